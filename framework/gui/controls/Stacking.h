#pragma once
// Stacking order of sibling windows. Overlapping siblings (the components
// of a placed area, a panel that widens over its neighbours) clip one
// another by their order among the parent's children: the last child is
// drawn on top and wins the hit test. The toolkit draws
// GTK 3 child windows in the order of their container, whatever Raise did
// to their native windows, so a window brought to the front goes to the end
// of its container's children and of its parent's, and its native window
// is raised for the hit test.

class wxWindow;

namespace vorn::gui::wx {

void restackOnTop(wxWindow* window);
// The window's place among its parent's children counted from the bottom;
// -1 without a parent.
int stackingIndex(const wxWindow* window);

}  // namespace vorn::gui::wx
