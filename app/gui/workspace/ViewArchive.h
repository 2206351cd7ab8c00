#pragma once
// View windows in layouts. A layout names each view window by the class
// name it was registered with (ViewRegistry); writing stores the name in
// "class" and then the view's own state, reading creates the window from
// the name under the parent the reader published and lets the new view
// read its state. Docked windows reach these operations through the window
// archiver this layer installs in docking at start-up.

class wxWindow;

namespace vorn {

class Archive;
class String;

namespace ViewArchive {

// Reading: the "class" attribute, then createWindow. Writing: nothing for a
// null window; the registered name (an ArchiveException for an unregistered
// type) and then serializeView.
void serialize(Archive& ar, wxWindow*& window, wxWindow* parent);
// The window of the name under parent, having read its state; null (and no
// error) for an unknown name. A window whose reading throws is deleted and
// the exception passed on.
wxWindow* createWindow(Archive& ar, const String& name, wxWindow*& window, wxWindow* parent);
// The state of a view window; an ArchiveException for any other window.
void serializeView(Archive& ar, wxWindow* window);

}  // namespace ViewArchive

// The same in the child element "window", with the newest window the
// archive's readers published as the parent. Returns whether the element
// was there (reading) or written.
bool serializeWindow(Archive& ar, wxWindow*& window);

}  // namespace vorn
