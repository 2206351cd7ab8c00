#pragma once
// The members every view class begins with (View's). The layer above that
// binds them to the views sets the builder; cachedClassTemplate runs it on
// each view class it makes, before the class adds its own members, and a
// class that carries View's members without being a view (the sequencer's)
// runs it itself. Without a builder nothing is added. GUI thread.

#include "app/base/scripting/JScriptContext.h"

namespace jscript {

void setViewMembersBuilder(JScriptContext::TemplateBuilder build);
void buildViewMembers(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate);

}  // namespace jscript
