#pragma once
// The globals every new script context gets from the layers above the
// engine (the application, the ECU, its definition, the view, ...): each
// layer registers a provider under the global's name at start-up, and
// makeContext runs the providers in the context it made, so the contexts of
// lower layers get those globals without knowing the layers that make
// them. GUI thread.

#include "app/base/scripting/ScriptContext.h"

#include <functional>

namespace jscript {

// Defines the global of its name in the context (entered by the caller
// where the provider needs it; Context's value face enters by itself).
using GlobalProvider = std::function<void(Context& context)>;

// A second registration of a name replaces the first in its place.
void registerGlobalProvider(const vorn::String& name, GlobalProvider provider);
void unregisterGlobalProvider(const vorn::String& name);

// Runs, in the order registered, each provider whose global the context
// does not have yet. A provider that throws is queued as a script error and
// the context goes on without its global.
void provideGlobals(Context& context);

}  // namespace jscript
