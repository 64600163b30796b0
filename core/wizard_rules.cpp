/*
 * Window-free wizard rules written as pure functions over strings and numbers, so the pages may
 * call them in any order; WithoutByteOrderMark and IsRichText share the byte-order-mark constant.
 */
#include "core/wizard_rules.h"

namespace setup {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool StartMenuNameAcceptable(std::u16string_view name) {
  if (vk::Trim(name).empty()) return false;
  if (name.find_first_of(u"/\"<>|*?:;") != std::u16string_view::npos) return false;
  // The trim test above ensures name has a first character here; a name like " a" passes it and is
  // checked from its leading space.
  if (name.front() == u'\\') return false;
  return name.find(u"\\\\") == std::u16string_view::npos;
}

std::vector<BoxPlace> SummaryBoxPlaces(int style, size_t shownBoxes) {
  constexpr int kRight = 275, kStep = 14, kHeight = 9;
  // More than four boxes are laid out as four.
  const size_t n = shownBoxes > 4 ? 4 : shownBoxes;
  int x = 20, y = 98;  // header band
  if (style == 0) {
    x = 12;
    // Style 0 moves the block down by 7 for each missing box: with two boxes y = 64 + 7*2 = 78, so
    // they sit at 78 and 92; styles other than 0, 1 and 3 keep the header-band start.
    y = 64 + 7 * (4 - int(n));
  } else if (style == 1 || style == 3) {
    x = 98;
    y = 72;
  }
  std::vector<BoxPlace> places;
  for (size_t i = 0; i < n; ++i) places.push_back({x, y + int(i) * kStep, kRight - x, kHeight});
  return places;
}

size_t InitialLanguage(const std::vector<vk::Streng>& names, std::u16string_view systemLanguageName) {
  // Without a '(' find returns npos and substr keeps the whole name; "English (United States)"
  // becomes "English " before trimming.
  const std::u16string_view beforeParenthesis = systemLanguageName.substr(0, systemLanguageName.find(u'('));
  const vk::Streng wanted = vk::Trim(beforeParenthesis);
  for (std::u16string_view candidate : {std::u16string_view(wanted), std::u16string_view(u"English")}) {
    // An empty wanted name is skipped so that it cannot match a blank entry.
    if (candidate.empty()) continue;
    for (size_t i = 0; i < names.size(); ++i)
      if (vk::EqualsNoCase(vk::Trim(names[i]), candidate)) return i;
  }
  return 0;
}

vk::Streng GreetingLinkMarkup(std::u16string_view text, std::u16string_view address) {
  if (text.empty() || address.empty()) return {};
  vk::Streng out;
  const std::u16string_view tag = u"<a>";
  size_t from = 0;
  // Every "<a>" is replaced, each linking the same address; a text without the tag comes back
  // unchanged, and a closing "</a>" passes through as it stands.
  for (size_t at = text.find(tag); at != std::u16string_view::npos; at = text.find(tag, from)) {
    out.append(text.substr(from, at - from));
    out.append(u"<a href=\"").append(address).append(u"\">");
    from = at + tag.size();
  }
  out.append(text.substr(from));
  return out;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  // substr(0, 3) clamps on shorter text, so a text under three bytes compares unequal and is
  // returned whole.
  return text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? text.substr(kByteOrderMark.size()) : text;
}

bool IsRichText(std::string_view text) { return WithoutByteOrderMark(text).substr(0, 5) == "{\\rtf"; }

}  // namespace setup
