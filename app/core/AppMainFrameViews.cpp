// What the views ask of the main frame (the page a new view goes on, the
// object picker, the layout's modified flag, the coarse step) and two small
// commands of the frame: the ECU information window and the reset of the
// calibration's modification states.

#include "app/base/core/PcLoggingServices.h"
#include "app/base/session/SessionUnits.h"
#include "app/base/tables/HoldMode.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/LoggingCommands.h"
#include "app/core/PropertyMerger.h"
#include "app/core/WizardLibrary.h"
#include "framework/services/units/Units.h"

#include "app/base/browser/FindInDefinitions.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptGlobals.h"
#include "app/base/session/CalibrationFill.h"
#include "app/base/session/Session.h"
#include "app/gui/browser/AddViewActions.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/graphs/LogMapControlView.h"
#include "app/gui/graphs/MapGraphWin.h"
#include "app/gui/graphs/MapSliceView.h"
#include "app/gui/graphs/TableGraphView.h"
#include "app/gui/install/EcuInfo.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/scripting/AppScript.h"
#include "app/gui/scripting/DefinitionConditions.h"
#include "app/gui/scripting/EcuScriptClass.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/msgdlg.h>

using vorn::String;
using vorn::tr;

namespace {

// A definition search's script conditions, on the scripts' own contexts.
class ScriptFindConditions : public FindConditionEngine {
public:
    // Both conditions are compiled together before a search asks about definitions and objects;
    // the two tests below take no condition text and rely on what was compiled here.
    void compile(const String& definitionCondition, const String& objectCondition) override {
        m_conditions.compile(definitionCondition, objectCondition);
    }
    bool definitionHolds(vorncom::Vyn& definition) override { return m_conditions.definitionHolds(definition); }
    bool objectHolds(vorncom::Vyn& definition, vorncom::MetaObject& object) override {
        return m_conditions.objectHolds(definition, object);
    }

private:
    // Belongs to this one engine. The factory in installScriptHooks() makes a new engine per
    // request, so two searches do not share compiled conditions.
    jscript::DefinitionConditions m_conditions;
};

// The views are told of one frame at a time: the frame alive now.
vorn::WorkPage* currentPageOfFrame() {
    // Null at any step (no frame, no document area, no current page) comes out as null, which
    // callers must expect. The frame is looked up on each call, so nothing here holds a pointer to
    // a closed one.
    AppMainFrame* frame = AppMainFrame::instance();
    vorn::MainDocumentPanel* area = frame ? frame->documentArea() : nullptr;
    return area ? area->currentWorkPage() : nullptr;
}

Session* sessionOfFrame() {
    AppMainFrame* frame = AppMainFrame::instance();
    return frame ? frame->session() : nullptr;
}

// This and the two functions below fit the pickers to the signature the views call. The text
// argument is not used, and without a session the answer is null and no picker opens.
vorncom::MetaObject* pickMapOfSession(wxWindow* parent, Session* session, const String&) {
    return session ? pickMap(parent, session) : nullptr;
}

vorncom::MetaObject* pickTableOfSession(wxWindow* parent, Session* session, const String&) {
    return session ? pickTable(parent, session) : nullptr;
}

vorncom::MetaObject* pickLogMapOfSession(wxWindow* parent, Session* session, const String&) {
    return session ? pickLogMap(parent, session) : nullptr;
}

}  // namespace

// Must run before views are created from this frame, as it gives them their way back to it. Most
// hooks look the frame up when called; those that capture this are valid only while this frame
// lives.
void AppMainFrame::installViewHooks() {
    setAddViewContext({&sessionOfFrame, &currentPageOfFrame});
    vorn::ViewCreationHooks hooks;
    hooks.currentWorkPage = &currentPageOfFrame;
    // Null stands both for a cancelled dialog and for a missing definition, so a caller cannot
    // tell the two apart and should simply create nothing.
    hooks.pickObject = [](wxWindow* parent, vorncom::Vyn* definition, const String& title) -> vorncom::MetaObject* {
        if (!definition) return nullptr;
        VynObjectSelectDialog dialog(parent, title, definition);
        return dialog.ShowModal() == wxID_OK ? dialog.selectedObject() : nullptr;
    };
    // A button view bound to a command is titled with the command's label.
    hooks.commandLabel = [](const String& name) -> String {
        // Actions are filed under "actions/", so a command named "open" is looked up as
        // "actions/open". The label loses its menu codes (mnemonic and shortcut). A command that
        // is not found is titled with its bare name.
        AppActions* actions = appActions();
        vorn::gui::wx::Action* action = actions ? actions->findAction("actions/" + name.ToStdString()) : nullptr;
        return action ? String(wxStripMenuCodes(action->label())) : name;
    };
    hooks.wizardTree = [this]() -> vorn::IWizardTree* { return m_wizardLibrary.get(); };
    vorn::setViewCreationHooks(std::move(hooks));
    // Several windows selected on a page edit as one: each property they
    // share becomes one that sets it in all of them.
    vorn::WorkPageHooks pageHooks = vorn::workPageHooks();
    // The current hooks are read, one member is changed and the whole set is put back, so the
    // members set elsewhere stay. installScriptHooks() does the same, and a set built from scratch
    // there would lose this merge function.
    pageHooks.mergeProperties = &qvcore::mergeSelectedProperties;
    vorn::setWorkPageHooks(std::move(pageHooks));
    MapGraphWin::setMapPicker(&pickMapOfSession);
    MapSliceView::setMapPicker(&pickMapOfSession);
    TableGraphView::setTablePicker(&pickTableOfSession);
    LogMapControlView::setLogMapPicker(&pickLogMapOfSession);
    MetaModelView::setCoarseStepSource([] {
        AppMainFrame* frame = AppMainFrame::instance();
        return frame && frame->coarseEdit();
    });
    // The handler is static and marks both modified flags. The connection is kept in m_connections
    // so that it lasts beyond this call.
    m_connections.emplace_back(vorn::viewLayoutModifiedSignal().connect([] { markLayoutModified(); }, this));
    installScriptHooks();
}

// Page, button, check-box and sequencer-step scripts see the frame's
// AppScript as "app": pages through their hook, every other context through
// the global provider.
void AppMainFrame::installScriptHooks() {
    // The script classes are registered before the providers that define objects of them by class
    // name ("App" here, "Ecu" further down).
    jscript::registerAppScriptClass();
    vorn::WorkPageHooks pageHooks = vorn::workPageHooks();
    pageHooks.appScriptObject = []() -> void* {
        AppMainFrame* frame = AppMainFrame::instance();
        // The cast to the operations base comes before the turn into void*. The receiver can cast
        // back only to the type that went in, and with several bases the frame script's own
        // address may differ from that of this base.
        return frame ? static_cast<jscript::AppScriptOperations*>(frame->appScript()) : nullptr;
    };
    vorn::setWorkPageHooks(std::move(pageHooks));
    jscript::registerGlobalProvider(String("app"), [](jscript::Context& context) {
        if (jscript::AppScriptOperations* operations = jscript::AppScriptOperations::application())
            jscript::defineRegisteredObject(context, String("app"), String("App"), operations);
    });
    // Every context's "ecu" is the mediator's session object.
    jscript::registerEcuScriptClass();
    jscript::EcuScriptHost ecuHost;
    ecuHost.mediator = []() -> EcuMediator* {
        AppMainFrame* frame = AppMainFrame::instance();
        return frame ? frame->ecuMediator() : nullptr;
    };
    // Answers for the mediator's own ECU only. A script that still holds another ECU object gets
    // null, so its operations do not run against the calibration now open.
    ecuHost.operationRunner = [](vorncom::Ecu& ecu) -> vorncom::IEcuTxnMediator* {
        AppMainFrame* frame = AppMainFrame::instance();
        EcuMediator* mediator = frame ? frame->ecuMediator() : nullptr;
        return mediator && mediator->calibration() == &ecu ? mediator : nullptr;
    };
    // The same test against the session's ECU. The pointer leads to a member of the session, so it
    // must not be kept longer than the session.
    ecuHost.commsStatusSignal = [](vorncom::Ecu& ecu) -> const vorn::Signal<const vorncom::CommsStatus&>* {
        AppMainFrame* frame = AppMainFrame::instance();
        Session* session = frame ? frame->session() : nullptr;
        return session && session->ecu() == &ecu ? &session->commsStatusChanged : nullptr;
    };
    jscript::setEcuScriptHost(std::move(ecuHost));
    jscript::registerGlobalProvider(String("ecu"), [](jscript::Context& context) {
        // Looked up when the provider runs: with no calibration open at that moment the context
        // gets no "ecu" at all, rather than a null one.
        AppMainFrame* frame = AppMainFrame::instance();
        EcuMediator* mediator = frame ? frame->ecuMediator() : nullptr;
        if (vorncom::Ecu* ecu = mediator ? mediator->calibration() : nullptr)
            jscript::defineRegisteredObject(context, String("ecu"), String("Ecu"), ecu);
    });
    // Definition searches run their script conditions on contexts of their own.
    setFindConditionEngineFactory([]() -> std::unique_ptr<FindConditionEngine> {
        return std::make_unique<ScriptFindConditions>();
    });
    // "def" and "vyn" are that ecu's definition object, once one is loaded.
    for (const char* name : {"def", "vyn"})
        jscript::registerGlobalProvider(String(name), [](jscript::Context& context) {
            jscript::defineDefinitionGlobals(context);
        });
}

void AppMainFrame::showEcuInfo() {
    // Built on first use and shown again afterwards. The mediator is handed over at creation only,
    // and Raise() brings a window that is already open but covered to the front.
    if (!m_ecuInfoDialog) {
        auto* dialog = new qvcore::EcuInfoDialog(this);
        dialog->setMediator(m_ecuMediator.get());
        m_ecuInfoDialog = dialog;
    }
    m_ecuInfoDialog->Show();
    m_ecuInfoDialog->Raise();
}

qvcore::EcuInfoDialog* AppMainFrame::ecuInfoDialog() const {
    return dynamic_cast<qvcore::EcuInfoDialog*>(m_ecuInfoDialog.get());
}

// Each entry captures this frame, so the returned table must not be used once the frame is gone.
// Most entries test the mediator or session on each call, because both can be missing while
// scripts run.
AppScriptServices AppMainFrame::appScriptServices() {
    AppScriptServices services;
    services.setFullScreen = [this](bool on) { setFullScreenMode(on); };
    services.isFullScreen = [this] { return isFullScreenMode(); };
    // True means the connect may go on. Without a mediator there is nothing to save, so that case
    // answers true as well.
    services.askToSaveBeforeConnect = [this] { return !m_ecuMediator || m_ecuMediator->checkAndPromptSave(false); };
    services.disconnectEcu = [this] {
        if (m_ecuMediator) m_ecuMediator->closeConnection();
    };
    services.readDataLog = [this] {
        if (m_ecuMediator) m_ecuMediator->readDataLog();
    };
    services.startPcLogging = [this] { startPcLogging(); };
    services.stopPcLogging = [this] { stopPcLogging(); };
    services.setFreezeChannels = [this](bool on) { setFreeze(on); };
    services.freezeChannels = [this] { return freezeOn(); };
    // Bit 0 of the comms status is the link.
    services.isConnected = [this] {
        return m_ecuMediator && m_ecuMediator->calibration() && (m_ecuMediator->commsStatus() & 1u) != 0;
    };
    // The gate for the next two entries: displayUnits and convertUnits use the session and its
    // units model without testing them, so a caller must get true here first.
    services.hasUnits = [this] { return m_session && m_session->unitsModel(); };
    services.displayUnits = [this](const vorn::String& text) {
        // A unit the model has no symbol for is shown by its own unit name, so the display is not
        // left blank.
        const vorn::units::UnitID id(text);
        const vorn::String symbol = m_session->unitsModel()->current().unitSymbol(id);
        return symbol.isEmpty() ? id.unit : symbol;
    };
    services.convertUnits = [this](double value, const vorn::String& fromText,
                                   const vorn::String& toText) -> std::optional<double> {
        const vorn::units::UnitID from(fromText), to(toText);
        // Units of two different named quantities are refused at once. If either text names no
        // quantity the check is skipped and convert() decides.
        if (!from.quantity.isEmpty() && !to.quantity.isEmpty() && from.quantity != to.quantity) return std::nullopt;
        vorn::LinearTransform transform;
        if (!m_session->unitsModel()->current().convert(from, to, transform)) return std::nullopt;
        return transform.apply(value);
    };
    // The displays' held extremes: nothing without a loaded definition.
    services.resetChannelMinMax = [this] {
        if (m_ecuMediator && m_ecuMediator->calibration()) HoldModeHandler::instance().resetMinMax();
    };
    services.startLogPlayback = [this] { playbackRun(*this, true); };
    services.stopLogPlayback = [this] { playbackRun(*this, false); };
    services.setLogPlaybackPosition = [this](int64_t milliseconds) {
        // Seeking needs the transport panel, so this shows it first. With no logging services the
        // panel is not opened, and with no panel the position is ignored.
        PcLoggingServices* logging = pcLoggingServices();
        if (wxWindow* panel = logging ? showLogTransportPanel(*this) : nullptr) logging->seek(panel, milliseconds);
    };
    services.unitPreference = [this](const vorn::String& name) -> std::optional<vorn::String> {
        auto* units = m_session ? dynamic_cast<SessionUnits*>(m_session->unitPreferences()) : nullptr;
        // No session, another kind of unit preferences and a name with no stored choice all end in
        // an empty result.
        const std::optional<vorn::UnitSelection> selection =
            units ? units->preferences().findSelection(name) : std::nullopt;
        if (!selection) return std::nullopt;
        return selection->unit.toString();
    };
    services.setUnitPreference = [this](const vorn::String& name, const vorn::String& unit) {
        auto* units = m_session ? dynamic_cast<SessionUnits*>(m_session->unitPreferences()) : nullptr;
        if (!units) return false;
        const vorn::units::UnitID wanted(unit);
        // The preferences answer true for any stored choice: a choice equal
        // to the one held changes nothing.
        const std::optional<vorn::UnitSelection> held = units->preferences().findSelection(name);
        // The answer tells whether something changed. With "kPa" held, setting "kPa" gives false
        // here, while setting "psi" goes on to the store and returns its answer.
        if (held && held->unit == wanted) return false;
        return units->preferences().setSelectionByName(name, wanted);
    };
    return services;
}
