#pragma once
// Where a wizard page or message box goes: centred over the window behind it, kept on the work
// area of the screen.
namespace setup {

struct ScreenRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ScreenRect&) const = default;
};

// A window of width x height centred over `over`, then shifted onto workArea where it would stick
// out; a window larger than the work area keeps its top-left corner on it, so that its caption
// and the start of its text stay reachable.
ScreenRect CentredOver(const ScreenRect& over, int width, int height, const ScreenRect& workArea);

}  // namespace setup
