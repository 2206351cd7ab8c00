/*
 * Holds named provider functions in one process-wide list and runs them one after another against
 * a context. A provider can use globals made by those registered before it, since they have
 * already had their turn.
 */
#include "app/base/scripting/ScriptGlobals.h"

#include "framework/core/Exception.h"

#include <exception>
#include <utility>
#include <vector>

namespace jscript {

namespace {

std::vector<std::pair<vorn::String, GlobalProvider>>& globalProviders() {
    static std::vector<std::pair<vorn::String, GlobalProvider>> providers;
    return providers;
}

}  // namespace

void registerGlobalProvider(const vorn::String& name, GlobalProvider provider) {
    for (auto& [known, existing] : globalProviders())
        if (known == name) {
            // The entry keeps its position: after registering A, B and A again, the list is still
            // A, B, and A's new function runs first.
            existing = std::move(provider);
            return;
        }
    globalProviders().emplace_back(name, std::move(provider));
}

void unregisterGlobalProvider(const vorn::String& name) {
    std::erase_if(globalProviders(), [&](const auto& entry) { return entry.first == name; });
}

void provideGlobals(Context& context) {
    // A copy: a provider may register or unregister others.
    const std::vector<std::pair<vorn::String, GlobalProvider>> providers = globalProviders();
    for (const auto& [name, provider] : providers) {
        ScriptValue existing;
        // A global that already exists wins, so a second run on the same context only fills gaps.
        // An empty function is skipped, because calling it would throw.
        if (!provider || context.getGlobal(name, existing)) continue;
        // The context goes on without that global; the error window says why.
        try {
            provider(context);
        } catch (const vorn::Exception& e) {
            queueScriptError(e.message());
        } catch (const std::exception& e) {
            queueScriptError(vorn::String(e.what()));
        }
    }
}

}  // namespace jscript
