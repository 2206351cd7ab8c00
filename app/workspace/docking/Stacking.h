#pragma once
// Stacking order of sibling windows. Overlapping components of a placed
// area clip one another by their order among the area window's children:
// the last child is drawn on top and wins the hit test. The toolkit draws
// GTK 3 child windows in the order of their container, whatever Raise did
// to their native windows, so a window is brought to the front by moving it
// to the end of its parent's children.

class wxWindow;

namespace vorn {

void restackOnTop(wxWindow* window);
// The window's place among its parent's children counted from the bottom;
// -1 without a parent.
int stackingIndex(const wxWindow* window);

}  // namespace vorn
