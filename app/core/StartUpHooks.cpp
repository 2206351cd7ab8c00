#include "app/core/StartUpHooks.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/core/DiagnosticsFrame.h"
#include "app/gui/mediator/ChannelValueWatch.h"
#include "app/gui/scripting/AsyncScriptCancelDialog.h"
#include "app/gui/scripting/JSErrorDialog.h"
#include "app/gui/scripting/JsMessageDialog.h"
#include "app/gui/scripting/PageScript.h"
#include "app/gui/scripting/ScriptEditorFrame.h"
#include "ecu/comms/ports/CanDriverLibraries.h"
#include "ecu/definition/extension/ExtensionHooks.h"
#include "ecu/definition/gui/CalibrationImageLoader.h"
#include "ecu/definition/gui/PinResolution.h"
#include "ecu/operations/internal_log/ProcessLogThread.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/platform/CurrentProcess.h"
#include "framework/services/parsers/ScriptErrors.h"
#include "framework/services/streams/WholeFile.h"

#include <cstdint>
#include <optional>
#include <mutex>
#include <string>
#include <vector>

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
        installLiveChannelValueWatch();
        installDiagnosticsCommsMonitor();
        vorn::parsers::scriptErrorStatics().errorsPending.connect(&vorn::parsers::flushPendingScriptErrors);
        vorn::loadCanDriverLibraries();
        // What the scripts' global functions reach of the program so far.
        jscript::ScriptHost scriptHost = jscript::scriptHost();
        scriptHost.print = showScriptOutput;
        jscript::setScriptHost(std::move(scriptHost));
        installScriptErrorWindow();
        // A long or sleeping page or button script pauses with the program running.
        jscript::installAsyncScriptPauseHost();
        // Work pages run their scripts when they load (their files permitting).
        jscript::installPageScripts();
        // Every object's script opens in the one editor window.
        jscript::ScriptEditorFrame::install();
    });
}

namespace {

// Test builds can make a built-in resource look absent, so that a run of the
// real program meets the failure a broken build would give.
bool resourceHidden(const char* name) {
#if CALVIX_FAULT_INJECTION
    const std::optional<std::string> hidden = vorn::platform::environmentVariable("CALVIX_FAULT_HIDDEN_RESOURCES");
    if (!hidden) return false;
    std::string list = "," + *hidden + ",";
    return list.find(std::string(",") + name + ",") != std::string::npos;
#else
    (void)name;
    return false;
#endif
}

}  // namespace

void loadHelpResources(const vorn::String& programFolder) {
    vorn::gui::wx::ResourceCollection& resources = vorn::gui::wx::resourceCollection();
    vorn::HelpIds& help = vorn::HelpIds::instance();
    const vorn::gui::wx::ResourceEntry* entry =
        vorn::gui::wx::ResourceCollection::pick(resources.entries("xml", "help-default.xml"), 0);
    if (!entry || !entry->data || resourceHidden("help-default.xml"))
        throw vorn::ResourceNotFoundException(vorn::tr("Could not load help resource"));
    const char* text = reinterpret_cast<const char*>(entry->data);
    help.load(text, text + entry->size);
    // The optional file beside the program replaces built-in texts and may
    // add entries.
    const vorn::String overrides = vorn::joinPath(programFolder, vorn::String("help.xml"));
    if (!vorn::fileExists(overrides)) return;
    std::vector<uint8_t> bytes;
    if (!vorn::readWholeFile(overrides, bytes))
        throw vorn::Exception(vorn::tr("Could not read help file %0").arg(overrides));
    if (bytes.empty()) return;
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    help.load(begin, begin + bytes.size());
}

void loadStartUpResources() {
    vorn::gui::wx::ResourceCollection& resources = vorn::gui::wx::resourceCollection();
    vorn::gui::wx::registerGuiResources(resources);
    registerAppResources(resources);
    vorn::HelpIds& help = vorn::HelpIds::instance();
    for (const char* key : kDeclaredHelpKeys) help.ensure(key);
    loadHelpResources(vorn::applicationFolder());
}
