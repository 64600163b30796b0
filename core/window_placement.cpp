#include "core/window_placement.h"

namespace setup {

namespace {

// The start of a span of `size` centred over [from, to), then moved into [lowest, highest).
int Place(int from, int to, int size, int lowest, int highest) {
  int start = from + (to - from - size) / 2;
  if (start + size > highest) start = highest - size;
  if (start < lowest) start = lowest;
  return start;
}

}  // namespace

ScreenRect CentredOver(const ScreenRect& over, int width, int height, const ScreenRect& workArea) {
  const int left = Place(over.left, over.right, width, workArea.left, workArea.right);
  const int top = Place(over.top, over.bottom, height, workArea.top, workArea.bottom);
  return {left, top, left + width, top + height};
}

}  // namespace setup
