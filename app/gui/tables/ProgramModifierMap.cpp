/*
 * Folds a channel's trim into one map site by a chain of steps that may wait for the ECU.
 * programModifierMap checks the context and hands over the transaction; onStart then reads axis 0,
 * axis 1 and goes on to program. An axis value is either taken at once or queued as a read whose
 * answer enters onAxisRead, and both ways continue with the same next step. The steps share
 * m_values and m_sources, and report their outcome through finish with a code. The editor's button
 * enters the same path through runProgramMap.
 */
#include "app/gui/tables/ProgramModifierMap.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/Session.h"
#include "app/base/tables/AxisLookup.h"
#include "app/base/tables/EcuObjectDAQ.h"
#include "app/base/tables/SiteOperations.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/tables/ComTypeEditor.h"
#include "app/gui/tables/KnobContextMenu.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <cmath>
#include <utility>

using vorn::String;
using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;

// ---- EcuProgramMap --------------------------------------------------------------------------------------------

EcuProgramMap::EcuProgramMap(vorncom::Parameter* channel, Session* session)
    : vorncom::EcuTransaction(vorn::tr("Programming Map")), m_channel(channel) {
    vorncom::Map* map = channel ? channel->modifierMap() : nullptr;
    m_map = map;
    // Stays null without a session or a map; onStart then ends the transaction with kNoMapOrEcu.
    m_mapModel = session && map ? session->metaObjectModel(map) : nullptr;
    // Through the session's ECU object: the definition's objects need not be
    // bound to it, and a trim read elsewhere would be lost when it is zeroed.
    if (channel) channel->getReal(m_trim, SiteIndex::empty(), nullptr, session ? session->ecu() : nullptr);
}

EcuProgramMap::~EcuProgramMap() = default;

// Returns true even when it has finished already: the outcome travels through finish, not through
// the return value.
bool EcuProgramMap::onStart() {
    if (!m_map.get() || !m_mapModel || !isEcuReady()) {
        finish(kNoMapOrEcu);
        return true;
    }
    readAxis(0);
    return true;
}

// Called once for each axis, the second time from the end of the first. The objects are fetched
// from their guarded pointers again, because a wait for the ECU can lie between the calls.
void EcuProgramMap::readAxis(int axis) {
    const auto next = [this, axis] {
        if (axis == 0)
            readAxis(1);
        else
            program();
    };
    MetaObject* map = m_map.get();
    vorncom::Ecu* session = ecu.get();
    if (!map || !session) {
        finish(kNoMapOrEcu);
        return;
    }
    MetaObject* source = map->axisChannel(axis, session);
    m_sources[axis] = source;
    if (!source) {
        // An axis without an input channel isn't an error: its entry in m_values stays
        // default-constructed and the chain goes on.
        next();
        return;
    }
    // Memory the calibration holds is read there; live memory from the ECU.
    if (!hasLiveData(*source)) {
        m_values[axis] = source->getRaw(SiteIndex::empty(), nullptr, session);
        next();
        return;
    }
    // The handlers hold their axis by value, so those connected for axis 0 must not hear the
    // answer for axis 1.
    resetRequestSignals();
    requestSignals.operation->connect([this, axis](const vorncom::EcuOperation& op, int) { onAxisRead(axis, op); },
                                      this);
    requestSignals.finished->connect([this](vorncom::EcuError code, int) { failIfError(code); }, this);
    // The value isn't there yet when this returns; onAxisRead stores it and carries on. If nothing
    // was queued no answer would come, so the transaction has to end here.
    if (!queueRead(source->dataRef(), axis)) finish(kReadNotQueued);
}

void EcuProgramMap::onAxisRead(int axis, const vorncom::EcuOperation& op) {
    // This request is answered; the mark is cleared before readAxis can queue the next one.
    pendingRequest = 0;
    if (op.error != 0) {
        finish(op.error);
        return;
    }
    // Kept since the request was made, but guarded, as the channel may have gone during the wait.
    MetaObject* source = m_sources[axis].get();
    if (!source) {
        finish(kNoMapOrEcu);
        return;
    }
    m_values[axis] = source->fromEcuRaw(vorncom::EcuRaw::fromBytes(op.reply.data(), int(op.reply.size())));
    if (axis == 0)
        readAxis(1);
    else
        program();
}

void EcuProgramMap::refuse(const String& message) {
    // Handlers of the message may release the transaction, so finish is called only if it still
    // exists.
    vorn::GuardedPtr<vorncom::EcuTransaction> self(this);
    postMessage(message, vorncom::MsgError);
    if (self) finish(kRefused);
}

// Makes all its checks before the first write, so a refusal leaves both the trim and the map as
// they were.
void EcuProgramMap::program() {
    MetaObject* map = m_map.get();
    MetaObject* channel = m_channel.get();
    vorncom::Ecu* session = ecu.get();
    if (!map || !channel || !session || !m_mapModel) {
        finish(kNoMapOrEcu);
        return;
    }
    AxisLookup xLookup(m_mapModel, 0), yLookup(m_mapModel, 1);
    int x = 0, y = 0;
    double xFraction = 0, yFraction = 0;
    xLookup.lookup(m_values[0], &x, &xFraction);
    yLookup.lookup(m_values[1], &y, &yFraction);
    // The offset may lie on either side of the site, hence the absolute value. With the tolerance
    // of 0.25, 0.2 and -0.25 pass and 0.3 is refused.
    if (std::fabs(xFraction) > kSiteTolerance) {
        refuse(String(L"The current x-axis position of the map is not close enough to a site to program"));
        return;
    }
    if (std::fabs(yFraction) > kSiteTolerance) {
        refuse(String(L"The current y-axis position of the map is not close enough to a site to program"));
        return;
    }
    // SiteIndex is unsigned: a negative index is raised to 0, as the cast would turn -1 into
    // 4294967295.
    const SiteIndex site{uint32_t(std::max(x, 0)), uint32_t(std::max(y, 0))};
    Var value;
    uint8_t status = 0;
    map->getReal(value, site, &status, session);
    if (status & site_ops::kLockFlag) {
        refuse(String(L"The current map site is locked - cannot program it."));
        return;
    }
    vorncom::Parameter* parameter = channel->asParameter();
    const bool percentage = parameter && parameter->modifierKind() == 1;
    const double current = value.toDouble();
    const double trim = m_trim.toDouble();
    // For a site value of 50 and a trim of 4, a percentage modifier gives 50 + 50 * 4 * 0.01 = 52
    // and any other kind gives 54.
    const Var programmed(percentage ? current + current * trim * 0.01 : current + trim);
    // The new map value is already computed from the trim copied in the constructor, so zeroing
    // the channel first doesn't change what the map receives.
    channel->setReal(Var(0.0), SiteIndex::empty(), 2, session);
    map->setReal(programmed, site, 1, session);
    finish(0);
}

// ---- programModifierMap ----------------------------------------------------------------------------------------

bool programModifierMap(vorncom::Parameter* channel, Session* session) {
    if (!session)
        if (const vorn::WorkPageHooks& hooks = vorn::workPageHooks(); hooks.currentSession) session = hooks.currentSession();
    EcuMediator* mediator = session ? session->mediator() : nullptr;
    // Returns false after showing the text, so that each check can report and leave in one
    // statement.
    const auto fail = [](const wchar_t* text) {
        vorn::appErrorBox(vorn::tr(text), wxOK | wxICON_ERROR);
        return false;
    };
    if (!mediator) return fail(L"Invalid ECU.");
    if (!session) return fail(L"Invalid Session");
    if (!channel || channel->modifierMapIndex() == 0) return fail(L"Channel is not a modifier");
    if (!channel->modifierMap()) return fail(L"Channel modifier map is not valid");
    // Holds a counted reference across the hand-over. The outcome of the programming itself isn't
    // known from the true returned below.
    vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> transaction(new EcuProgramMap(channel, session));
    mediator->runImmediately(transaction.get(), vorncom::EcuCommsSignals());
    return true;
}

namespace {
ProgramMapRunner& programMapRunner() {
    // Built on first use, so a runner can be set at any time, even during static initialisation.
    static ProgramMapRunner runner;
    return runner;
}
}  // namespace

void setProgramMapRunner(ProgramMapRunner runner) { programMapRunner() = std::move(runner); }

bool runProgramMap(vorncom::Parameter* channel) {
    const ProgramMapRunner& runner = programMapRunner();
    return runner ? runner(channel) : programModifierMap(channel);
}

// ---- ProgrammingKnobEditor -------------------------------------------------------------------------------------

ProgrammingKnobEditor::ProgrammingKnobEditor(vorncom::Parameter* parameter, wxWindow* parent, const SiteIndex& site,
                                             IEditorChangeNotify* notify, uint32_t flags, const String& initialText,
                                             long style)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style), m_parameter(parameter) {
    SetName(wxT("ProgrammingDialEditor"));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // The factory may return another kind of editor. m_edit is then null, and the text methods
    // have no field to work on.
    m_edit = dynamic_cast<vorn::gui::wx::AbstractKnobEdit*>(
        CreateKnobValueEditor(parameter, this, site, notify, flags, initialText, wxBORDER_NONE));
    if (m_edit) {
        sizer->Add(m_edit, 1, wxEXPAND);
        bindKnobContextMenu(m_edit->knob(), parameter);
    }
    m_program = new vorn::gui::wx::BitmapButton(this, vorn::gui::wx::findThemedPng("store-flash.png"), wxBORDER_NONE);
    m_program->SetName(wxT("program"));
    m_program->SetMinSize(FromDIP(wxSize(16, 16)));
    m_program->SetCursor(wxCursor(wxCURSOR_HAND));
    vorncom::Map* map = parameter ? parameter->modifierMap() : nullptr;
    if (map)
        m_program->SetToolTip(vorn::tr("Program %0 Map").arg(map->name()));
    else
        m_program->SetToolTip(vorn::tr("Program"));
    // The parameter may go before the editor does. A click then passes null, which
    // programModifierMap answers with an error box once it has a mediator.
    vorn::GuardedPtr<vorncom::Parameter> target(parameter);
    m_program->clicked.connect([target] { runProgramMap(target.get()); }, this);
    // The knob edit takes the spare width; the button has proportion 0 and keeps its aspect ratio.
    sizer->Add(m_program, 0, wxSHAPED);
    SetSizer(sizer);
    sizer->SetSizeHints(this);
}

String ProgrammingKnobEditor::text() const {
    vorn::gui::wx::TextEdit* field = m_edit ? m_edit->edit() : nullptr;
    // An empty string can mean an empty field or no field at all.
    return field ? field->text() : String();
}

void ProgrammingKnobEditor::setText(const String& text) {
    if (vorn::gui::wx::TextEdit* field = m_edit ? m_edit->edit() : nullptr) field->setText(text);
}
