#pragma once
// The wizard's decisions that need no window: which Start Menu names may be taken, where the
// summary's check boxes go, which language the language page starts on, the greeting's link
// markup and whether a licence or readme text is rich text. The pages in ui/ apply them.
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "lib/strings.h"

namespace setup {

// The forward button of the Start Menu page is enabled only for a name that holds none of
// / " < > | * ? : ; , does not begin with a backslash and has no two backslashes in a row.
// A blank name is refused too: there is no folder to make.
bool StartMenuNameAcceptable(std::u16string_view name);

// The summary's boxes, in the order they are laid out from the top.
enum class SummaryBox { RunProgram, OpenDocument, OpenSecondDocument, ViewLog };
inline constexpr int kSummaryBoxIds[4] = {1025, 1023, 1029, 1027};

struct BoxPlace {
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
};

// The places of the shown boxes, in layout order, for the page's dialog style.
std::vector<BoxPlace> SummaryBoxPlaces(int style, size_t shownBoxes);

// The language the language page starts on: the one named like the system's user-interface
// language (its name before the first "(", trimmed, without regard to case), else "English",
// else the first.
size_t InitialLanguage(const std::vector<vk::Streng>& names, std::u16string_view systemLanguageName);

// Text 105 with its "<a>" turned into a link to the address; empty when either is empty.
vk::Streng GreetingLinkMarkup(std::u16string_view text, std::u16string_view address);

// A licence or readme text is rich text when it begins with "{\rtf", after a UTF-8 byte-order
// mark if there is one.
bool IsRichText(std::string_view text);
// The text without a leading UTF-8 byte-order mark.
std::string_view WithoutByteOrderMark(std::string_view text);

}  // namespace setup
