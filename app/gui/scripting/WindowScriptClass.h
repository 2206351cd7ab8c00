#pragma once
// The script class Window, the class of the scripts' global "window": its
// native is a work page. Through it a script finds the page's views by
// title or by script id (findViewByTitle, findViewByID, or a view's script
// id read as a property of "window"), gives a view a script id by assigning
// its object to a new property name, and installs the page's refresh
// callback (setRefreshTimer). Each found view is a new script object of the
// view's own class. GUI thread.

#include <v8.h>

namespace jscript {

class JScriptContext;

// Registers "Window" (idempotent). The native given is a vorn::GuardedObject:
// the page itself, or a window on it (a view's scripts), whose page is then
// the object's native; anything else makes no object. Registers "AppView"
// with it: the native, a view's guarded object, becomes an object of the
// view's own class; anything else makes no object.
void registerWindowScriptClass();

// Adds Window's members to a template: a class that extends Window (a user
// wizard's page) builds its own template over them.
void buildWindowMembers(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate);

}  // namespace jscript
