#include "app/base/core/StartUpServices.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptEngine.h"
#include "framework/core/HookSlots.h"

#include "framework/core/Logger.h"

#include <atomic>

namespace {

// Set before the event loop starts and read on the GUI thread; atomic so
// that a test swapping a fake in is not a data race with nothing.
std::atomic<ScriptPlatform*> g_scriptPlatform{nullptr};
std::atomic<HardwareControllers*> g_controllers{nullptr};
std::atomic<AutomationClassFactory*> g_classFactory{nullptr};

}  // namespace

namespace {

class EngineScriptPlatform final : public ScriptPlatform {
public:
    // The program's scripts (grid functions, value and channel scripts)
    // get their contexts from the engine once it runs.
    void initialize() override {
        jscript::initScriptPlatform();
        jscript::setContextMaker(jscript::applicationContextMaker());
    }
    bool pump() override { return jscript::pumpScriptPlatform(); }
    void shutdown() override {
        jscript::setContextMaker({});
        jscript::shutdownScriptPlatform();
    }
};

}  // namespace

ScriptPlatform& engineScriptPlatform() {
    static EngineScriptPlatform platform;
    return platform;
}

void setScriptPlatform(ScriptPlatform* platform) { g_scriptPlatform = platform; }

namespace {
const vorn::HookSlot kHookSlotScriptPlatform("ScriptPlatform", [] { return g_scriptPlatform.load() != nullptr; });
}  // namespace

void setHardwareControllers(HardwareControllers* controllers) { g_controllers = controllers; }

namespace {
const vorn::HookSlot kHookSlotHardwareControllers("HardwareControllers", [] {
    return g_controllers.load() != nullptr;
});
}  // namespace

void setAutomationClassFactory(AutomationClassFactory* factory) { g_classFactory = factory; }

namespace {
const vorn::HookSlot kHookSlotAutomationClassFactory("AutomationClassFactory", [] {
    return g_classFactory.load() != nullptr;
});
}  // namespace

void initScriptPlatform() {
    vorn::logging::info(vorn::String("JSInitialize"));
    if (ScriptPlatform* platform = g_scriptPlatform) platform->initialize();
}

bool pumpScriptPlatform() {
    ScriptPlatform* platform = g_scriptPlatform;
    return platform && platform->pump();
}

void shutdownScriptPlatform() {
    if (ScriptPlatform* platform = g_scriptPlatform) platform->shutdown();
}

void closeHardwareControllers() {
    if (HardwareControllers* controllers = g_controllers) controllers->closeAll();
}

void registerClassFactory() {
    if (AutomationClassFactory* factory = g_classFactory) factory->registerClassFactory();
}

void createApplicationAutomationObject() {
    if (AutomationClassFactory* factory = g_classFactory) factory->createApplicationObject();
}
