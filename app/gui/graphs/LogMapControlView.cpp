/*
 * Shows and edits the automatic correction of one log map. setModel binds a model with its
 * LogMapHandler and fills the controls from it; typed text, the method box and the properties go
 * back through applySettings. The start button asks the handler and then shows what it answered.
 * Figures take another path: the handler's changed signal only marks them stale, and a timer tick
 * redraws them while the view is shown. Two flags, m_suppressApply and m_togglingStartStop, break
 * the loops that arise when the program itself sets a control.
 */
#include "app/gui/graphs/LogMapControlView.h"
#include "framework/core/HookSlots.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/graphs/LogMapModMethod.h"
#include "app/base/graphs/ModelReference.h"
#include "app/base/instruments/GaugeHelpers.h"
#include "app/base/session/Session.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/FromString.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/NumberValidators.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/controls/ToggleButton.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/EventProxy.h"

#include <wx/sizer.h>

#include <algorithm>
#include <cmath>

using vorn::PropertyPolicy;
using vorn::String;
using vorn::tr;
using vorn::gui::wx::Label;
using vorn::gui::wx::TextEdit;

// Runs during static initialisation and registers a factory under the type and a fixed name, the
// same name the constructor hands to its base. The new view belongs to its parent, as wx child
// windows do.
CALVIX_REGISTER(vorn::registerView(typeid(LogMapControlView), "LogMapControlView", [](wxWindow* parent) -> wxWindow* {
    return new LogMapControlView(parent);
}))

namespace {

// One picker serves every view of the program. As a local static it is built on first use,
// whatever the order in which static objects are initialised. It stays empty until setLogMapPicker
// is called, and selectNewObject does nothing until then.
LogMapControlView::LogMapPicker& logMapPicker() {
    static LogMapControlView::LogMapPicker picker;
    return picker;
}

// "%n" in general notation with up to ten significant digits.
String patternNumber(double value) { return String::Format(wxT("%.10g"), value); }

}  // namespace

void LogMapControlView::setLogMapPicker(LogMapPicker picker) { logMapPicker() = std::move(picker); }

namespace {
// The slot asks on each call whether a picker is set, so it may be registered long before one is.
const vorn::HookSlot kHookSlotLogMapControlPicker("LogMapControlPicker", [] { return bool(logMapPicker()); });
}  // namespace

// ---- figures ----

double LogMapControlView::displayRound(double value) {
    // Below 1000 three significant digits are kept, so 12.3456 reads 12.3. From 1000 on that would
    // lose whole units, so three decimals are kept instead: 1234.56789 reads 1234.568.
    if (std::fabs(value) < 1000.0) return vorn::roundToSignificantDigits(value, 3);
    return vorn::round(value * 1000.0) / 1000.0;
}

// Turns the error into text without letting a tiny remainder look like an exact hit: 0.0004 gives
// "+0.000" and -0.0004 gives "-0.000", while a true zero gives "0.0". Other values are printed as
// displayRound leaves them.
String LogMapControlView::targetErrorText(double error) {
    const double e = displayRound(error);
    if (std::fabs(e) < 0.001) {
        if (e == 0.0) return String(L"0.0");
        return String(e > 0.0 ? L"+0.000" : L"-0.000");
    }
    return vorn::toString(e);
}

// The share of the needed weight gathered so far, as whole percent. A needed weight of zero or
// less gives 0 and avoids the division.
String LogMapControlView::captureText(double captureWeight, double weightBeforeChange) {
    double percent = 0.0;
    // Truncated, not rounded, so that 100 appears only when the weight is really reached: 2 of 3
    // gives 66, and 2.99 of 3 gives 99. Weight beyond the need stays at 100.
    if (weightBeforeChange > 0.0) percent = std::trunc(std::min(100.0, captureWeight / weightBeforeChange * 100.0));
    String text = tr("%0 %%");
    // The number goes in first and the doubled percent sign is reduced last, because Replace knows
    // nothing of format escapes: "%0 %%" becomes "66 %%" and then "66 %".
    text.Replace(L"%0", patternNumber(percent));
    text.Replace(L"%%", L"%");
    return text;
}

// Builds the text by replacement so that a translation may reorder the two numbers. An adjustment
// of 1.5 with 12 raw percent gives "1.5 (12% raw)".
String LogMapControlView::adjustmentText(double adjustment, double rawPercent) {
    String text = tr("%1 (%2%% raw)");
    text.Replace(L"%1", patternNumber(displayRound(adjustment)));
    text.Replace(L"%2", patternNumber(displayRound(rawPercent)));
    text.Replace(L"%%", L"%");
    return text;
}

// ---- construction ----

LogMapControlView::LogMapControlView(wxWindow* parent) : MetaModelView(parent, wxT("LogMapControlView")) {
    // Lets the Tab key walk through the edits and buttons. The controls must exist before the two
    // calls after buildControls, which use the start button and the finished sizer.
    SetWindowStyleFlag(GetWindowStyleFlag() | wxTAB_TRAVERSAL);
    buildControls();
    updateStartStopButton();
    publishSizeHints();
}

// Cuts the signals whose slots use this view before its members go. The handler, the shared timer
// and the model manager can outlive the view and would otherwise call into it.
LogMapControlView::~LogMapControlView() {
    m_handlerConnections.clear();
    m_timerConnections.clear();
    m_timer = nullptr;
    m_removedConnection.disconnect();
}

// Creates the controls once; binding a model later only changes their contents. The statistics and
// the buttons stay outside m_main, so hiding the groups inside it leaves them in place.
void LogMapControlView::buildControls() {
    const int gap = vorn::gui::wx::defaultSpacing();
    // Every number edit is made here, so each gets the number validator and the link to
    // applySettings. minWidth is in device-independent pixels.
    auto edit = [this](int minWidth) {
        auto* e = new TextEdit(this, String(), wxBORDER_THEME);
        e->SetMinSize(wxSize(FromDIP(minWidth), -1));
        e->setValidator(vorn::gui::wx::ValidatorPtr(new vorn::gui::wx::DoubleValidator()));
        // Typed changes only: the program sets texts without this event.
        e->textChanged.connect([this](const String&) { applySettings(); }, this);
        return e;
    };
    auto grid = [] {
        auto* g = new wxFlexGridSizer(2, 5, 5);
        g->AddGrowableCol(1);
        return g;
    };
    // A row takes either a control or a sizer as its second cell. The grid has two columns, so
    // exactly one of them must be given or the following rows shift.
    auto row = [this](wxFlexGridSizer* g, const String& label, wxWindow* control, wxSizer* sizer, int flags) {
        g->Add(new Label(this, label), 0, wxALIGN_CENTER_VERTICAL);
        if (control) g->Add(control, 0, flags);
        if (sizer) g->Add(sizer, 0, flags);
    };

    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* statistics = new vorn::gui::wx::DivBoxSizer(this, tr("Automapping"));
    auto* figures = grid();
    m_capture = new Label(this, String());
    m_targetError = new Label(this, String());
    m_adjustment = new Label(this, String());
    row(figures, tr("Capturing:"), m_capture, nullptr, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    row(figures, tr("Target Error:"), m_targetError, nullptr, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    row(figures, tr("Map Adjustment:"), m_adjustment, nullptr, wxALIGN_CENTER_VERTICAL | wxEXPAND);
    statistics->Add(figures, 1, wxEXPAND);
    column->Add(statistics, 0, wxEXPAND);
    column->AddSpacer(gap);

    m_main = new wxBoxSizer(wxVERTICAL);
    auto* targeting = new vorn::gui::wx::DivBoxSizer(this, tr("Targeting"));
    auto* targetGrid = grid();
    m_targetAccuracy = edit(80);
    m_weightBeforeChange = edit(80);
    row(targetGrid, tr("Target Accuracy"), m_targetAccuracy, nullptr, wxALIGN_CENTER_VERTICAL);
    row(targetGrid, tr("Weight Before Change"), m_weightBeforeChange, nullptr, wxALIGN_CENTER_VERTICAL);
    targeting->Add(targetGrid, 1, wxEXPAND);
    m_main->Add(targeting, 0, wxEXPAND);
    m_main->AddSpacer(5);

    auto* modifications = new vorn::gui::wx::DivBoxSizer(this, tr("Modifications"));
    auto* modGrid = grid();
    m_method = new vorn::gui::wx::DataBoundComboBox<LogMapModMethod>(this, wxCB_READONLY);
    vorn::gui::wx::fillEnumCombo(*m_method);
    // Set before the signal is connected, so the initial choice is not taken for a change by the
    // user.
    m_method->setValue(LogMapModMethod::Percentage);
    m_method->SetMinSize(wxSize(FromDIP(80), -1));
    m_method->valueChanged.connect([this](LogMapModMethod) { applySettings(); }, this);
    m_multiplier = edit(80);
    m_offset = edit(80);
    row(modGrid, tr("Modify Base Map By"), m_method, nullptr, wxEXPAND);
    row(modGrid, tr("Multiplier"), m_multiplier, nullptr, wxEXPAND);
    row(modGrid, tr("Offset"), m_offset, nullptr, wxEXPAND);
    modifications->Add(modGrid, 1, wxEXPAND);
    m_main->Add(modifications, 0, wxEXPAND);
    m_main->AddSpacer(5);

    auto* limits = new vorn::gui::wx::DivBoxSizer(this, tr("Limit Changes to Map"));
    auto* limitGrid = grid();
    // Fills the two members through its reference parameters and returns the box that holds them,
    // so one call both creates the edits and places them.
    auto pair = [&](TextEdit*& plus, TextEdit*& minus) {
        auto* box = new wxBoxSizer(wxHORIZONTAL);
        plus = edit(30);
        minus = edit(30);
        box->Add(new Label(this, wxT("+")), 0, wxALIGN_CENTER_VERTICAL);
        box->AddSpacer(5);
        box->Add(plus, 1);
        box->AddSpacer(5);
        box->Add(new Label(this, wxT("-")), 0, wxALIGN_CENTER_VERTICAL);
        box->AddSpacer(5);
        box->Add(minus, 1);
        return box;
    };
    row(limitGrid, tr("Max Absolute Change"), nullptr, pair(m_maxValuePositive, m_maxValueNegative),
        wxALIGN_CENTER_VERTICAL | wxEXPAND);
    row(limitGrid, tr("Max Percent Change"), nullptr, pair(m_maxPercentPositive, m_maxPercentNegative),
        wxALIGN_CENTER_VERTICAL | wxEXPAND);
    limits->Add(limitGrid, 1, wxEXPAND);
    m_main->Add(limits, 0, wxEXPAND);
    m_main->AddSpacer(5);
    // The groups are kept as sizers because updateGroupVisibility shows and hides them through
    // m_main.
    m_targeting = targeting;
    m_modifications = modifications;
    m_limits = limits;
    column->Add(m_main, 0, wxEXPAND);
    column->AddSpacer(gap);
    // Takes up the spare height, which keeps the buttons at the bottom when the groups above are
    // hidden.
    column->AddStretchSpacer(1);
    column->AddSpacer(gap);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* steps = new wxBoxSizer(wxVERTICAL);
    m_restart = new vorn::gui::wx::Button(this, vorn::gui::wx::findThemedPng("zero-clear"), tr("Restart Capturing"));
    m_apply = new vorn::gui::wx::Button(this, vorn::gui::wx::findThemedPng("store-flash"), tr("&Apply One Adjustment"));
    m_restart->clicked.connect([this] { restartCapturing(); }, this);
    m_apply->clicked.connect([this] { applyOneAdjustment(); }, this);
    steps->Add(m_restart, 0, wxEXPAND);
    steps->AddSpacer(gap);
    steps->Add(m_apply, 0, wxEXPAND);
    buttons->Add(steps, 0, wxEXPAND);
    buttons->AddSpacer(gap);
    buttons->AddStretchSpacer(1);
    buttons->AddSpacer(gap);
    m_startStop = new vorn::gui::wx::ToggleButton(this, vorn::gui::wx::findThemedPng("play"), tr("Start Auto Mapping"));
    m_startStop->valueChanged.connect(
        [this](bool on) {
            // The program's own SetValue comes back here with the same state.
            if (!m_togglingStartStop) onStartStopToggled(on);
        },
        this);
    buttons->Add(m_startStop, 0, wxEXPAND);
    column->Add(buttons, 0, wxEXPAND);

    outer->Add(column, 1, wxEXPAND | wxALL, gap);
    SetSizer(outer);
}

String LogMapControlView::titleSuffix() const { return tr(" Log Map Control"); }

// ---- binding ----

void LogMapControlView::setLogMap(vorncom::LogMap* logMap) {
    // Goes from the log map to the session's model for it. Without a session, a log map or a model
    // the view keeps its present binding and title.
    Session* s = session();
    if (!s || !logMap) return;
    IMetaObjectModel* model = s->metaObjectModel(logMap);
    if (!model) return;
    setModel(model);
    String title = tr("%0 Log Map Control");
    title.Replace(L"%0", logMap->name());
    setTitle(title);
}

// Rebinds the view; null unbinds it. The old handler's connections are dropped first, so that a
// late signal from it cannot mark the new figures. Without a handler the edits keep their text,
// and applySettings then has nowhere to write it.
void LogMapControlView::setModel(IMetaObjectModel* model) {
    m_handlerConnections.clear();
    m_handler = nullptr;
    m_model = model;
    if (!m_proxy) m_proxy = vorn::RefCountedGuardedPtr<MetaObjectModelProxy>(new MetaObjectModelProxy());
    m_proxy->setSource(model, 0);
    attachModel(model);
    if (model) {
        vorncom::MetaObject* object = model->object();
        vorncom::LogMap* logMap = object ? object->asLogMap() : nullptr;
        // asLogMap may answer with a log map that is not the model's own object; m_logMap is kept
        // only when the two are the same object.
        m_logMap = logMap && static_cast<vorncom::MetaObject*>(logMap) == object ? logMap : nullptr;
        m_handler = model->logMapHandler();
        if (m_handler) m_handlerConnections.push_back(m_handler->changed.connect([this] { markStatisticsDirty(); }, this));
    } else {
        m_logMap = nullptr;
    }
    // Set even without a signal from the new handler, so that the next tick draws its figures.
    m_statisticsDirty = true;
    if (!m_handler) return;
    // The controls are filled one by one. Were applySettings to run halfway, it would write values
    // still left from the previous model into the new handler. The earlier state is put back
    // rather than false, so a surrounding suppression stays in force.
    const bool previous = m_suppressApply;
    m_suppressApply = true;
    setEditNumber(m_targetAccuracy, m_handler->targetAccuracy);
    setEditNumber(m_weightBeforeChange, m_handler->weightBeforeChange);
    m_method->setValue(m_handler->modMethod);
    setEditNumber(m_multiplier, m_handler->modMultiplier);
    setEditNumber(m_offset, m_handler->modOffset);
    setEditNumber(m_maxValuePositive, m_handler->maxValueChangePositive);
    setEditNumber(m_maxValueNegative, m_handler->maxValueChangeNegative);
    setEditNumber(m_maxPercentPositive, m_handler->maxPercentChangePositive);
    setEditNumber(m_maxPercentNegative, m_handler->maxPercentChangeNegative);
    m_suppressApply = previous;
}

// Lets the user choose another log map. A cancelled pick returns null and changes nothing. The
// choice is part of the layout, so it is marked modified here, which setLogMap does not do.
void LogMapControlView::selectNewObject() {
    Session* s = session();
    if (!s || !logMapPicker()) return;
    vorncom::MetaObject* chosen = logMapPicker()(this, s, tr("Pick Log Map"));
    if (!chosen) return;
    IMetaObjectModel* next = s->metaObjectModel(chosen);
    if (!next) return;
    setModel(next);
    setTitle(next->title());
    markLayoutModified();
}

void LogMapControlView::setObjectByName(const String& name) {
    Session* s = session();
    ModelManager* manager = s ? s->modelManager() : nullptr;
    // A name that designates no log map leaves the view as it is.
    IMetaObjectModel* found = manager ? manager->findModel(name, typeid(vorncom::LogMap)) : nullptr;
    vorncom::MetaObject* object = found ? found->object() : nullptr;
    vorncom::LogMap* logMap = object ? object->asLogMap() : nullptr;
    if (logMap) setLogMap(logMap);
}

// Moves the watch for removed models to the new session's manager. The old connection is cut
// first, and with a null session or no manager none replaces it.
void LogMapControlView::setSession(Session* s) {
    MetaModelView::setSession(s);
    m_removedConnection.disconnect();
    if (ModelManager* manager = s ? s->modelManager() : nullptr)
        m_removedConnection = manager->modelRemoved.connect([this](IMetaObjectModel* m) { onModelRemoved(m); }, this);
}

// Hears of every removed model and reacts only to its own. The view unbinds first, so nothing
// refers to the model while the window closes. No member may be touched after the last step, as
// Destroy may delete the view.
void LogMapControlView::onModelRemoved(IMetaObjectModel* removed) {
    if (!removed || removed != m_model.get()) return;
    setModel(nullptr);
    if (isInDockedWindow())
        closeInDock();
    else
        Destroy();
}

// ---- settings ----

bool LogMapControlView::parsed(TextEdit* edit, double& out) {
    // The whole text must be a number: "12" is accepted, "12x" and an empty edit are not. On
    // failure out keeps its value, which lets the caller leave the old setting alone.
    const String text = edit->GetValue();
    if (text.IsEmpty()) return false;
    bool ok = false;
    const double value = vorn::fromWholeString<double>(text, &ok);
    if (!ok) return false;
    out = value;
    return true;
}

// ChangeValue sends no text event, unlike SetValue, so filling an edit does not write settings
// back. Callers that want the value applied must call applySettings themselves.
void LogMapControlView::setEditNumber(TextEdit* edit, double value) { edit->ChangeValue(vorn::toString(value)); }

// Writes all controls to the handler, whichever one changed. An edit that is empty or half typed
// is passed over: if Multiplier is cleared while the handler holds 2, the handler keeps 2 and the
// other fields are still written.
void LogMapControlView::applySettings() {
    if (m_suppressApply || !m_handler) return;
    struct Field {
        TextEdit* edit;
        double LogMapHandler::*setting;
    } const fields[] = {
        {m_targetAccuracy, &LogMapHandler::targetAccuracy},
        {m_weightBeforeChange, &LogMapHandler::weightBeforeChange},
        {m_multiplier, &LogMapHandler::modMultiplier},
        {m_offset, &LogMapHandler::modOffset},
        {m_maxValuePositive, &LogMapHandler::maxValueChangePositive},
        {m_maxValueNegative, &LogMapHandler::maxValueChangeNegative},
        {m_maxPercentPositive, &LogMapHandler::maxPercentChangePositive},
        {m_maxPercentNegative, &LogMapHandler::maxPercentChangeNegative},
    };
    for (const Field& f : fields) {
        double value = 0.0;
        if (parsed(f.edit, value)) m_handler->*f.setting = value;
    }
    // A box with no selection has no valid value to read, so the empty text is converted instead
    // and logMapModMethodFromText decides what it means.
    m_handler->modMethod = logMapModMethodFromText(m_method->currentIndex() >= 0
                                                       ? logMapModMethodText(m_method->value())
                                                       : String());
    markLayoutModified();
}

// ---- start, stop and the manual steps ----

void LogMapControlView::onStartStopToggled(bool on) {
    // The enable property comes here as well as the click, and there the button has not moved yet,
    // so it is set first. The flag stops the button's own signal from entering this method a
    // second time.
    m_togglingStartStop = true;
    m_startStop->SetValue(on);
    m_togglingStartStop = false;
    // A handler may refuse (no base map, or a log playing into the
    // session): the button shows what it does.
    if (m_handler && !m_handler->setAutomapping(on)) {
        // After a refused start setAutomapping returns false; with enabled false the button
        // springs back up. The handler's state is read instead of assuming the opposite of on.
        m_togglingStartStop = true;
        m_startStop->SetValue(m_handler->enabled);
        m_togglingStartStop = false;
    }
    updateStartStopButton();
}

// Derives label, colours and icon from the button's state alone, so it must run after each change
// of that state.
void LogMapControlView::updateStartStopButton() {
    const bool pressed = m_startStop->GetValue();
    const bool dark = vorn::gui::wx::App::isDarkTheme();
    wxColour base;
    if (pressed) {
        m_startStop->SetLabel(tr("Stop Auto Mapping"));
        base = dark ? wxColour(255, 85, 85) : wxColour(200, 55, 55);
    } else {
        m_startStop->SetLabel(tr("Start Auto Mapping"));
        base = dark ? wxColour(95, 211, 95) : wxColour(2, 202, 2);
    }
    const vorn::gui::wx::Icon icon =
        pressed ? vorn::gui::wx::FindPng(String(L"stop.png")) : vorn::gui::wx::findThemedPng("play");
    // A lightness of 120 moves each channel a fifth of the way to 255, so a red part of 200
    // becomes 211. The text colour is chosen against the base and used for the hover colours too.
    const wxColour light = base.ChangeLightness(120);
    const wxColour text = vorn::gui::wx::contrastingTextColour(base);
    auto smart = [](const wxColour& c) {
        return vorn::SmartColour(vorn::ColourRgba{c.Red(), c.Green(), c.Blue(), 255});
    };
    m_startStop->setBackground(smart(base));
    m_startStop->setHoverBackground(smart(light));
    m_startStop->setPressedBackground(smart(base));
    m_startStop->setPressedHoverBackground(smart(light));
    m_startStop->setForeground(smart(text));
    // The icon is tinted like the text so that both stand out from the background. An icon without
    // a source has nothing to tint and is passed on as it is.
    m_startStop->setIcon(icon.hasSource() ? vorn::gui::wx::makeColourizedIcon(icon, text) : icon);
    m_startStop->Refresh();
}

void LogMapControlView::applyOneAdjustment() {
    if (m_handler) m_handler->applyOneAdjustment();
}

void LogMapControlView::restartCapturing() {
    if (m_handler) m_handler->restartCapturing();
}

// ---- figures ----

bool LogMapControlView::Show(bool show) {
    // Ticks are taken only while the view is shown. Testing m_timer keeps a repeated Show(true)
    // from connecting twice. If no timer was available, m_timer stays null and the next Show(true)
    // tries again.
    if (show && !m_timer) {
        m_timer = vorn::gui::wx::AnimTimer::instance();
        if (m_timer) m_timerConnections.push_back(m_timer->tick.connect([this] { refreshStatistics(); }, this));
    } else if (!show) {
        // Changes that arrive while the view is hidden still set the dirty flag, so the first tick
        // after it is shown again brings the figures up to date.
        m_timerConnections.clear();
        m_timer = nullptr;
    }
    return MetaModelView::Show(show);
}

// Runs on every tick but touches the labels only after a change, so many signals between two ticks
// cost one redraw. Clearing the flag without a handler loses nothing, because setModel sets it
// again.
void LogMapControlView::refreshStatistics() {
    if (!m_statisticsDirty) return;
    m_statisticsDirty = false;
    if (!m_handler) return;
    m_adjustment->SetLabel(adjustmentText(m_handler->adjustment, m_handler->adjustmentRawPercent));
    m_targetError->SetLabel(targetErrorText(m_handler->targetError));
    m_capture->SetLabel(captureText(m_handler->captureWeight, m_handler->weightBeforeChange));
}

// ---- groups and sizes ----

void LogMapControlView::updateGroupVisibility() {
    // A group needs both its own flag and the advanced flag. Turning advanced off hides all three
    // without changing their flags, so turning it on again brings back the same selection.
    m_main->Show(m_targeting, m_showTargetControls && m_showAdvanced, true);
    m_main->Show(m_modifications, m_showModificationControls && m_showAdvanced, true);
    m_main->Show(m_limits, m_showMaximumControls && m_showAdvanced, true);
    publishSizeHints();
}

// Measures the view anew and publishes the result as style lengths. The order counts: SetSizeHints
// sets the minimum from the sizer, and GetMinSize then reads it. The parent is laid out last, when
// the new figures are in place.
void LogMapControlView::publishSizeHints() {
    Layout();
    if (wxSizer* sizer = GetSizer()) sizer->SetSizeHints(this);
    const wxSize best = GetBestSize();
    const wxSize minimum = GetMinSize();
    vorn::gui::wx::StyleSheet* styles = defaultStyleSheet();
    auto length = [styles](const char* name, int pixels) {
        // wx uses -1 for a length that is not set; such a value is not published, and the sheet
        // keeps what it had.
        if (pixels >= 0) styles->setLength(name, pixels);
    };
    length("best_height", best.y);
    length("best_width", best.x);
    length("min_height", minimum.y);
    length("min_width", minimum.x);
    if (wxWindow* parent = GetParent()) parent->Layout();
}

// A group that appears or goes changes the room the view needs, so every ancestor is laid out
// again, up to and including the top-level window.
void LogMapControlView::showFlagChanged() {
    updateGroupVisibility();
    for (wxWindow* w = this; w; w = w->GetParent()) {
        w->Layout();
        if (w->IsTopLevel()) break;
    }
}

void LogMapControlView::setShowAdvanced(bool on) {
    // An unchanged flag returns early and spares the layout of the whole window chain; the other
    // three setters do the same.
    if (m_showAdvanced == on) return;
    m_showAdvanced = on;
    showFlagChanged();
}

void LogMapControlView::setShowTargetControls(bool on) {
    if (m_showTargetControls == on) return;
    m_showTargetControls = on;
    showFlagChanged();
}

void LogMapControlView::setShowModificationControls(bool on) {
    if (m_showModificationControls == on) return;
    m_showModificationControls = on;
    showFlagChanged();
}

void LogMapControlView::setShowMaximumControls(bool on) {
    if (m_showMaximumControls == on) return;
    m_showMaximumControls = on;
    showFlagChanged();
}

// ---- context menu, properties, archive ----

void LogMapControlView::addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style,
                                            wxContextMenuEvent* event) {
    // The map and table commands of the base view do not apply here.
    vorn::AppView::addContextMenuItems(menu, style, event);
}

void LogMapControlView::defineProperties(vorn::PropertyModel& model) {
    // The property functions can be called after the view is gone. Each one tests this guarded
    // pointer before it uses a member.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    // Ties a property to an edit, not to the handler, so it works without a bound log map. The
    // setter calls applySettings itself because setEditNumber raises no event.
    auto real = [&](const char* key, const char* label, const char* help, TextEdit* LogMapControlView::*member) {
        model.addProperty(vorn::makeFunctionProperty<double>(
            key, tr(label), tr(help), vorn::RealPropertyPolicy(0.0, PropertyPolicy::SaveAlways),
            [this, alive, member] {
                // An empty edit reads 0; other text that is no number throws.
                const String text = alive ? String((this->*member)->GetValue()) : String();
                return text.IsEmpty() ? 0.0 : vorn::fromWholeString<double>(text);
            },
            [this, alive, member](const double& value) {
                if (!alive) return;
                setEditNumber(this->*member, value);
                applySettings();
            }));
    };
    model.addProperty(vorn::makeFunctionProperty<bool>(
        "enable_automapping", tr("Enable Automapping"), tr("Turns on/off automapping."),
        vorn::BoolPropertyPolicy(PropertyPolicy::SaveAlways), [this, alive] { return alive && m_startStop->GetValue(); },
        [this, alive](const bool& on) {
            // Takes the same path as a click, so a handler that refuses also leaves the property
            // reading false. An equal value is ignored and does not ask the handler again.
            if (alive && m_startStop->GetValue() != on) onStartStopToggled(on);
        }));
    real("target_accuracy", "Target accuracy",
         "Sets the accuracy that the current position on the map must be before considering for auto-mapping.",
         &LogMapControlView::m_targetAccuracy);
    real("weight_before_change", "Weight before change",
         "Sets the weighting value that must be reached on a site before the value will be able to change.",
         &LogMapControlView::m_weightBeforeChange);
    model.addProperty(vorn::makeFunctionProperty<LogMapModMethod>(
        "mod_method", tr("Modification method"), tr("Sets the method used to modify the target map."),
        vorn::EnumPolicy<LogMapModMethod>(PropertyPolicy::SaveAlways),
        [this, alive] { return alive && m_method->currentIndex() >= 0 ? m_method->value() : LogMapModMethod::Percentage; },
        [this, alive](const LogMapModMethod& method) {
            // With no entry selected the getter reports Percentage, while applySettings converts
            // an empty text; setting the property selects an entry, and both then agree.
            if (!alive) return;
            m_method->setValue(method);
            applySettings();
        }));
    real("mod_multiplier", "Modifier multiplier", "Sets the multiplier used to modify the target map.",
         &LogMapControlView::m_multiplier);
    real("mod_offset", "Modifier offset", "Sets the offset used to modify the target map.",
         &LogMapControlView::m_offset);
    real("max_value_change_positive", "Max value change positive", "Sets the maximum positive value change allowed.",
         &LogMapControlView::m_maxValuePositive);
    real("max_value_change_negative", "Max value change negative", "Sets the maximum negative value change allowed.",
         &LogMapControlView::m_maxValueNegative);
    real("max_percent_change_positive", "Max percent change positive",
         "Sets the maximum positive percent change allowed.", &LogMapControlView::m_maxPercentPositive);
    real("max_percent_change_negative", "Max percent change negative",
         "Sets the maximum negative percent change allowed.", &LogMapControlView::m_maxPercentNegative);

    MetaModelView::defineProperties(model);

    // Found or added, so the flags join an existing category of that key instead of making a
    // second one.
    vorn::PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    // Goes through the public setters, so a changed property also shows or hides its group and
    // lays the windows out.
    auto flag = [&](const char* key, const char* label, const char* help, bool (LogMapControlView::*get)() const,
                    void (LogMapControlView::*set)(bool)) {
        model.addProperty(vorn::makeFunctionProperty<bool>(
                              key, tr(label), tr(help), vorn::BoolPropertyPolicy(PropertyPolicy::SaveAlways),
                              [this, alive, get] { return alive && (this->*get)(); },
                              [this, alive, set](const bool& on) {
                                  if (alive) (this->*set)(on);
                              }),
                          appearance);
    };
    flag("show_advanced_controls", "Show Advanced Controls", "Show advanced settings.", &LogMapControlView::showAdvanced,
         &LogMapControlView::setShowAdvanced);
    flag("show_target_controls", "Show Target Controls", "Show target settings.",
         &LogMapControlView::showTargetControlsFlag, &LogMapControlView::setShowTargetControls);
    flag("show_modification_controls", "Show Modification Controls", "Show modification settings.",
         &LogMapControlView::showModificationControlsFlag, &LogMapControlView::setShowModificationControls);
    flag("show_maximum_controls", "Show Maximum Controls", "Show maximum change settings.",
         &LogMapControlView::showMaximumControlsFlag, &LogMapControlView::setShowMaximumControls);
}

// Reads or writes by the archive's direction. The flags, the model reference and the base class
// keep the same order in both directions.
void LogMapControlView::serialize(vorn::Archive& archive) {
    const bool loading = archive.isLoading();
    vorn::archiveBoolAttribute(archive, L"show_advanced", m_showAdvanced);
    vorn::archiveBoolAttribute(archive, L"show_target_controls", m_showTargetControls);
    vorn::archiveBoolAttribute(archive, L"show_modification_controls", m_showModificationControls);
    vorn::archiveBoolAttribute(archive, L"show_maximum_controls", m_showMaximumControls);
    if (loading) {
        // The archive wrote straight into the members and bypassed the setters, so the groups are
        // brought in line here.
        updateGroupVisibility();
        IMetaObjectModel* read = nullptr;
        bool found = false;
        // Only a missing object is forgiven, so that a layout still opens when its log map is
        // gone; other failures go on to the caller. setModel is called only when a model was
        // really read.
        try {
            found = archiveModelReference(archive, L"model", read);
        } catch (const ArchiveMissingObjectException&) {
            found = false;  // a log map no longer in the definition leaves the view empty
        }
        if (found && read) setModel(read);
    } else if (IMetaObjectModel* bound = m_model.get()) {
        // A model that no longer has an object is not written, as there is nothing left to refer
        // to.
        if (bound->object()) archiveModelReference(archive, L"model", bound);
    }
    MetaModelView::serialize(archive);
}
