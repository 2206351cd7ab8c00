#pragma once
// The members every view's script object has, whatever its class: enabled,
// the view's properties by id (getViewProperty, setViewProperty,
// getViewProperties, and any id the object lacks as a name read or
// assigned), and the listeners of its events (on, removeListener,
// removeAllListeners, callListener). Each view class's template receives
// them before its own members. The native is the view (vorn::AppView),
// reached through the guarded slot of its object: a view that is gone
// makes the accessors report the cast's failure and the methods refuse
// their receiver. GUI thread.

#include "app/base/scripting/ScriptBinding.h"

namespace vorn {
class AppView;
}

namespace jscript {

JSCRIPT_TYPE_NAME(vorn::AppView, "class vorn::AppView");

// Gives every view class made from now on View's members (idempotent); the
// page scripts' installation does it at start-up.
void registerViewScriptMembers();

// Adds View's members to a template.
void buildViewScriptMembers(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate);

}  // namespace jscript
