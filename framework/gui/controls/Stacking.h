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
// A native child window (a video's) is drawn by the X server over all that
// the toolkit draws into the windows around it, whatever their order. At
// each level from the window up to its top-level window, every window
// stacked above one that holds a native window gets a native window of its
// own, so that the X server stacks them as the toolkit does and the later
// or raised one is seen and clicked. restackOnTop does it for the window it
// raises.
void keepNativeWindowsInOrder(wxWindow* window);
// The window's place among its parent's children counted from the bottom;
// -1 without a parent.
int stackingIndex(const wxWindow* window);
// A top-level window the program places over its others for a moment (a
// drag's caption frame, its drop sites and hint, a resize bar): a window
// manager would take it as a window of its own, frame, decorate and place
// it where it likes. Kept from the manager, it stays where the program puts
// it, as a popup does. Called before the window is first shown.
void keepFromWindowManager(wxWindow* topLevel);

}  // namespace vorn::gui::wx
