#pragma once
// The script class Window, the class of the scripts' global "window": its
// native is a work page. Through it a script finds the page's views by
// title or by script id (findViewByTitle, findViewByID, or a view's script
// id read as a property of "window"), gives a view a script id by assigning
// its object to a new property name, and installs the page's refresh
// callback (setRefreshTimer). Each found view is a new script object of the
// view's own class. GUI thread.

namespace jscript {

// Registers "Window" (idempotent). The native given is a vorn::GuardedObject:
// the page itself, or a window on it (a view's scripts), whose page is then
// the object's native; anything else makes no object.
void registerWindowScriptClass();

}  // namespace jscript
