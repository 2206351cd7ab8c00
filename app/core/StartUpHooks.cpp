#include "app/core/StartUpHooks.h"

#include "app/core/base/AutomationBoxes.h"
#include "ecu/comms/ports/CanDriverLibraries.h"
#include "ecu/definition/extension/ExtensionHooks.h"
#include "ecu/definition/gui/CalibrationImageLoader.h"
#include "ecu/definition/gui/PinResolution.h"
#include "ecu/operations/internal_log/ProcessLogThread.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/services/parsers/ScriptErrors.h"

#include <mutex>

void registerAppResources(vorn::gui::wx::ResourceCollection& collection);

namespace {

// The help keys of the program's windows and actions.
const char* const kDeclaredHelpKeys[] = {"actions/exit"};

}  // namespace

void installStartUpHooks() {
    static std::once_flag once;
    std::call_once(once, [] {
        vorn::gui::wx::installPropertyEditorHost();
        vorncom::installCalibrationExtensionHooks();
        vorncom::installInternalLogConverters();
        vorncom::installPinHooks();
        vorncom::installCalibrationImageLoader();
        vorn::installExceptionPrompts();
        vorn::parsers::scriptErrorStatics().errorsPending.connect(&vorn::parsers::flushPendingScriptErrors);
        vorn::loadCanDriverLibraries();
    });
}

void loadStartUpResources() {
    vorn::gui::wx::ResourceCollection& resources = vorn::gui::wx::resourceCollection();
    vorn::gui::wx::registerGuiResources(resources);
    registerAppResources(resources);
    vorn::HelpIds& help = vorn::HelpIds::instance();
    for (const char* key : kDeclaredHelpKeys) help.ensure(key);
    for (const char* name : {"help-default.xml", "help.xml"}) {
        const vorn::gui::wx::ResourceEntry* entry =
            vorn::gui::wx::ResourceCollection::pick(resources.entries("xml", name), 0);
        if (!entry || !entry->data) throw vorn::ResourceNotFoundException(vorn::String("Could not load help resource"));
        const char* text = reinterpret_cast<const char*>(entry->data);
        help.load(text, text + entry->size);
    }
}
