/*
 * Shows one column of knob, text box and step buttons for each trim channel of the ECU, and lets
 * one column at a time take over the mouse wheel. A column reads and writes its channel through
 * the session's ECU object, and refreshes when the watch delivers data or a calibration change
 * overlaps the channel. The panel creates the columns and owns the wheel link, which works through
 * an application-wide event listener. The frame holds the panel and replaces it when the
 * definition changes, which it checks on setSession and whenever the ECU signals a replacement.
 * Controls are refreshed with the knob's signal suppressed, so that showing a value does not write
 * it back.
 */
#include "app/gui/controllers/LiveTrimControl.h"

#include "app/base/controllers/ControllerManager.h"
#include "app/base/session/Session.h"
#include "app/base/tables/EcuObjectWatch.h"
#include "app/gui/tables/ProgramModifierMap.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/NumberValidators.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/KnobRenderer.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/EventProxy.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/event.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

namespace vorn {

namespace gw = gui::wx;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// The frame that is open now, or null. A new frame registers itself at the end of its constructor.
GuardedPtr<LiveTrimControlFrame> g_openFrame;

// A function-local static is created on first use, so the handler can be set at any point of
// start-up. It is empty until setLiveTrimHelpHandler fills it.
std::function<void(int, wxWindow*)>& helpHandler() {
    static std::function<void(int, wxWindow*)> handler;
    return handler;
}

// The help topic of the virtual pot box page.
constexpr int kPotBoxHelpTopic = 3;

void topic(const char* id, wxWindow* window) {
    if (window) AssignHelpId(HelpIds::instance().ensure(id), window);
}

// The listener is a plain function with a context pointer; the context is the panel that
// wheelListener put there.
int wheelFilter(void* context, wxEvent& event) { return static_cast<LiveTrimControlPanel*>(context)->filterEvent(event); }

// Adding and removing both build the listener here, so the pair given for removal equals the one
// that was added.
gw::App::Listener wheelListener(LiveTrimControlPanel* panel) { return {panel, &wheelFilter}; }

}  // namespace

// Replaces any earlier handler. An empty one makes the Help button do nothing.
void setLiveTrimHelpHandler(std::function<void(int topic, wxWindow* parent)> handler) {
    helpHandler() = std::move(handler);
}

// ---- one column ------------------------------------------------------------------------------------------------

VirtualPotBoxChannel::VirtualPotBoxChannel(LiveTrimControlPanel* panel, Session* session, vorncom::Parameter* channel)
    : gw::Panel(panel, wxT("VirtualPotBoxChannel"), wxTAB_TRAVERSAL), m_panel(panel), m_session(session),
      m_channel(channel), m_watch(std::make_unique<EcuObjectWatch>()) {
    SetBackgroundColour(gw::themeColour(15));
    SetForegroundColour(gw::themeColour(18));
    auto* divider = new gw::DivBoxSizer(this, channel->name());

    // Keeps the channel read from the ECU while the column lives; values that
    // arrive are shown at once.
    m_watch->setSession(session);
    m_watch->setObject(channel);
    // The callback uses this column, so the destructor stops the watch before the controls go.
    m_watch->start([this](const vorncom::DataNotification&, const uint8_t*) {
        refreshKnob();
        refreshText();
    });

    // Sizes follow the font instead of fixed pixels. If the text measures 20 pixels, the knob is
    // at least 80 by 80 and, at 100 percent scaling, a step button is at least 32 wide.
    const int w = 4 * GetTextExtent(wxT("<<<")).GetWidth();
    const int narrow = GetTextExtent(wxT("<<<")).GetWidth() + FromDIP(12);
    m_knob = new gw::Knob(this, gui::gfx::KnobRendererPtr(new gui::gfx::EncoderKnobRenderer));
    m_knob->SetMinSize(wxSize(w, w));
    m_knob->SetBackgroundColour(gw::themeColour(15));
    m_knob->SetToolTip(tr("Drag up or down to change the trim"));
    m_value = new gw::TextEdit(this, String(), wxTE_CENTRE | wxTE_PROCESS_ENTER);
    m_value->setValidator(gw::ValidatorPtr(new gw::DoubleValidator()));
    m_value->SetMinSize(wxSize(w, -1));
    m_value->SetToolTip(tr("The trim; Enter writes it"));

    static const wchar_t* const kStepLabels[] = {L"<", L">", L"<<", L">>"};
    static const char* const kStepTips[] = {"One step down", "One step up", "Ten steps down", "Ten steps up"};
    // The order of labels and tips must match kSteps below: index 2 is "<<", "Ten steps down" and
    // -10.
    for (int i = 0; i < 4; ++i) {
        m_steps[i] = new gw::Button(this, wxString(kStepLabels[i]));
        m_steps[i]->SetMinSize(wxSize(narrow, -1));
        m_steps[i]->SetToolTip(tr(kStepTips[i]));
    }
    m_program = new gw::Button(this, tr("&Program"));
    m_program->SetToolTip(tr("Fold the trim into its map at the site the engine runs at"));
    m_link = new gw::Button(this, tr("Link..."));
    m_link->SetToolTip(tr("Link this trim to the mouse wheel or to a controller"));

    const int gap = 5;
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_knob, 0, wxALIGN_CENTER_HORIZONTAL | wxSHAPED);
    column->AddSpacer(gap);
    column->Add(m_value, 0, wxEXPAND);
    column->AddSpacer(gap);
    // Row 0 takes buttons 0 and 1, row 1 takes buttons 2 and 3, so single steps stand above the
    // steps of ten.
    for (int row = 0; row < 2; ++row) {
        auto* pair = new wxBoxSizer(wxHORIZONTAL);
        pair->AddStretchSpacer();
        pair->Add(m_steps[2 * row], 0);
        pair->AddSpacer(gap);
        pair->Add(m_steps[2 * row + 1], 0);
        pair->AddStretchSpacer();
        column->Add(pair, 0, wxEXPAND);
        column->AddSpacer(gap);
    }
    column->Add(m_program, 0, wxEXPAND);
    column->AddSpacer(gap);
    column->Add(m_link, 0, wxEXPAND);
    column->AddStretchSpacer();
    divider->Add(column, 1, wxEXPAND | wxALL, 5);
    SetSizer(divider);

    // The controls get their first values before their signals are connected, so filling them
    // triggers no handler.
    refreshKnob();
    refreshText();

    // The watch reports data read from the ECU; this connection reports changes to the
    // calibration. Both end in the same two refresh calls.
    if (vorncom::Ecu* ecu = session ? session->ecu() : nullptr)
        ecu->dataChanged.connect(this, &VirtualPotBoxChannel::onCalibrationChanged);
    m_knob->valueChanged.connect(this, &VirtualPotBoxChannel::onKnobMoved);
    m_value->enterPressed.connect(this, &VirtualPotBoxChannel::onEnter);
    // Static, because the lambdas read the table on a click, long after the constructor has
    // returned.
    static const int kSteps[] = {-1, 1, -10, 10};
    for (int i = 0; i < 4; ++i) m_steps[i]->clicked.connect([this, i] { step(kSteps[i]); }, this);
    m_program->clicked.connect([this] { onProgram(); }, this);
    m_link->clicked.connect([this] { onLink(); }, this);
}

VirtualPotBoxChannel::~VirtualPotBoxChannel() { m_watch->stop(); }

// Null when the channel object is gone or is not a parameter.
vorncom::Parameter* VirtualPotBoxChannel::channel() const {
    vorncom::MetaObject* object = m_channel.get();
    return object ? object->asParameter() : nullptr;
}

// The channels of the session's definition are read and written through the
// session's ECU object, which holds the calibration and the live values.
vorncom::ICalibration* VirtualPotBoxChannel::calibration() const {
    // Null when the session is gone or has no ECU.
    Session* session = m_session.get();
    return session ? session->ecu() : nullptr;
}

// Steps in raw units: the current raw value is read, stepRaw moves it by the signed count, and the
// result is written back. Both the buttons and the linked mouse wheel come through here. Like the
// other accesses of this class, it uses the empty site.
void VirtualPotBoxChannel::step(int steps) {
    vorncom::MetaObject* object = m_channel.get();
    if (!object || steps == 0) return;
    vorncom::ICalibration* cal = calibration();
    const SiteIndex& site = SiteIndex::empty();
    const Var current = object->getRaw(site, nullptr, cal);
    object->setRaw(object->stepRaw(current, steps, site, cal), site, vorncom::MetaObject::kSetterMode, cal);
    refreshKnob();
}

void VirtualPotBoxChannel::onKnobMoved(double value) {
    vorncom::MetaObject* object = m_channel.get();
    if (!object) return;
    object->setReal(Var(value), SiteIndex::empty(), vorncom::MetaObject::kSetterMode, calibration());
    // Only the text is refreshed: the knob is the source of the value and already stands where the
    // user dragged it.
    refreshText();
}

void VirtualPotBoxChannel::onEnter(const String& text) {
    vorncom::MetaObject* object = m_channel.get();
    if (!object) return;
    object->setText(text, SiteIndex::empty(), vorncom::MetaObject::kSetterMode, calibration());
    refreshKnob();
    // What the channel accepted, also when it refused the text.
    refreshText();
}

void VirtualPotBoxChannel::onProgram() {
    if (vorncom::Parameter* p = channel()) runProgramMap(p);
}

void VirtualPotBoxChannel::onLink() {
    // One button does both jobs. On the column that holds the wheel it unlinks, on another column
    // it opens the link question; showLinked keeps the label in step.
    if (m_panel->wheelChannel() == this) {
        m_panel->unlinkWheel();
        return;
    }
    m_panel->showLinkDialog(this);
}

void VirtualPotBoxChannel::showLinked(bool linked) { m_link->SetLabel(linked ? tr("Unlink") : tr("Link...")); }

void VirtualPotBoxChannel::refreshKnob() {
    vorncom::MetaObject* object = m_channel.get();
    if (!object) return;
    vorncom::ICalibration* cal = calibration();
    Var lower, upper, real;
    object->limits(&lower, &upper, cal);
    object->getReal(real, SiteIndex::empty(), nullptr, cal);
    // Without this guard, setting the range or the value would raise valueChanged, and onKnobMoved
    // would write a value that was only meant to be shown. The range is set first, so the new
    // value is not placed against old limits.
    gw::UpdateSuppressionGuard<gw::Knob> quiet(*m_knob);
    m_knob->setRange(lower.toDouble(), upper.toDouble());
    m_knob->setKnobValue(real.toDouble());
}

void VirtualPotBoxChannel::refreshText() {
    vorncom::MetaObject* object = m_channel.get();
    if (!object) return;
    String text;
    object->getText(text, SiteIndex::empty(), nullptr, calibration());
    // Unchanged text is not set again: a live value that did not move
    // repaints nothing.
    if (m_value->text() != text) m_value->setText(text);
}

void VirtualPotBoxChannel::onCalibrationChanged(const std::vector<vorncom::ChangeDetail>& changes) {
    vorncom::MetaObject* object = m_channel.get();
    // A change list can concern any part of the calibration; the column refreshes only when an
    // entry overlaps its own data.
    if (!object || !vorncom::dataRefOverlapsAny(*object, changes)) return;
    refreshKnob();
    refreshText();
}

// ---- the columns ----------------------------------------------------------------------------------------------

LiveTrimControlPanel::LiveTrimControlPanel(wxWindow* parent, Session* session)
    : gw::ScrolledWindow(parent, wxHSCROLL, wxT("panel")), m_session(session) {
    SetBackgroundColour(gw::themeColour(15));
    SetForegroundColour(gw::themeColour(18));
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    // A panel cannot exist without an ECU and a definition. LiveTrimControlFrame::rebuild checks
    // for both before it makes one.
    if (!ecu) throw Exception(tr("Invalid ECU pointer"));
    vorncom::Vyn* definition = session->vyn();
    if (!definition) throw Exception(tr("Invalid ECU definition pointer"));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);

    // Integer scaling of 5 pixels: 100 percent gives 5, and 150 percent gives 750 / 100 = 7.
    const int gap = gw::dpiScalePercent(this) * 5 / 100;
    wxSize best;
    const vorncom::EcuItemCollection& all = definition->channels();
    for (int i = 0; i < all.count(); ++i) {
        vorncom::MetaObject* object = all.at(i);
        vorncom::Parameter* channel = object ? object->asParameter() : nullptr;
        // Only parameters with a nonzero modifier map index get a column, since the Program button
        // needs a map to fold the trim into.
        if (!channel || channel->modifierMapIndex() == 0) continue;
        if (!m_channels.empty()) sizer->AddSpacer(gap);
        auto* column = new VirtualPotBoxChannel(this, session, channel);
        sizer->Add(column, 1, wxEXPAND);
        m_channels.push_back(column);
        // The columns hold the same set of controls, so the size of the last one serves for the
        // minimum size below.
        best = column->GetBestSize();
    }
    if (m_channels.empty()) {
        m_empty = new gw::Label(this, tr("No modifiers available\nfor this ECU."));
        sizer->Add(m_empty, 1, wxEXPAND);
    }
    SetSizer(sizer);

    // At most three columns count towards the minimum width; further ones are reached by
    // scrolling. With five channels, a best width of 100 and a gap of 5, the minimum is 3 * 105 =
    // 315. With no channels the width is 0.
    const int shown = int(std::min<std::size_t>(m_channels.size(), 3));
    m_minWidth = shown * (best.GetWidth() + gap);
    int bar = wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this);
    // GetMetric returns -1 when the platform does not know the value, so a usual bar height stands
    // in.
    if (bar <= 0) bar = 16;
    m_minHeight = best.GetHeight() + FromDIP(bar);
    SetMinSize(wxSize(m_minWidth, m_minHeight));
    // Scrolls sideways by single pixels and not at all vertically.
    SetScrollRate(1, 0);
    setVerticalAllowed(false);
    FitInside();
}

LiveTrimControlPanel::~LiveTrimControlPanel() {
    // The application's listener holds a bare pointer to this panel. Left in place, it would be
    // called with a destroyed panel on the next event.
    if (m_filtering)
        if (gw::App* app = gw::App::instancePointer()) app->removeListener(wheelListener(this));
}

// Gives the wheel to one column and takes it from the previous one. The listener is added once and
// stays when the link moves from column to column, because filterEvent looks up m_wheel at each
// event.
void LiveTrimControlPanel::linkWheel(VirtualPotBoxChannel* channel) {
    if (!channel) return;
    if (m_wheel && m_wheel != channel) m_wheel->showLinked(false);
    m_wheel = channel;
    // A part of a notch collected for the previous column must not move the new one.
    m_accumulator = 0;
    channel->showLinked(true);
    if (!m_filtering)
        if (gw::App* app = gw::App::instancePointer()) {
            app->addListener(wheelListener(this));
            m_filtering = true;
        }
}

// Can be called when nothing is linked: each step then has no effect.
void LiveTrimControlPanel::unlinkWheel() {
    if (m_wheel) m_wheel->showLinked(false);
    m_wheel = nullptr;
    m_accumulator = 0;
    if (m_filtering)
        if (gw::App* app = gw::App::instancePointer()) app->removeListener(wheelListener(this));
    m_filtering = false;
}

void LiveTrimControlPanel::showLinkDialog(VirtualPotBoxChannel* channel) {
    VirtualPotBoxLinkDialog dialog(this);
    // The dialog only answers with a result code; acting on it is left to applyLinkChoice, which
    // can thus be called without the modal loop.
    const int result = dialog.ShowModal();
    applyLinkChoice(channel, result);
}

void LiveTrimControlPanel::applyLinkChoice(VirtualPotBoxChannel* channel, int result) {
    // The pointer is compared with the panel's own columns before it is followed, so a null or
    // foreign one is ignored.
    if (!channel || std::find(m_channels.begin(), m_channels.end(), channel) == m_channels.end()) return;
    // The codes come from the buttons of VirtualPotBoxLinkDialog: wxID_YES is the controller,
    // wxID_OK the mouse wheel. Other results, such as wxID_CANCEL, leave the links unchanged.
    if (result == wxID_YES) {
        ControllerTarget target;
        target.setObject(channel->channel());
        ControllerManager::instance().linkObjectToController(target, nullptr);
    } else if (result == wxID_OK) {
        linkWheel(channel);
    }
}

// Sees events ahead of the windows they are meant for. A result of -1, the value of
// wxEventFilter::Event_Skip, lets an event go on as usual; Event_Processed ends it here. While a
// column is linked, wheel and middle-button events therefore reach no other control of the
// application.
int LiveTrimControlPanel::filterEvent(wxEvent& event) {
    if (!m_wheel) return -1;
    const wxEventType type = event.GetEventType();
    // Programming happens on release. The press is consumed as well, so that no window sees half
    // of a click.
    if (type == wxEVT_MIDDLE_DOWN) return wxEventFilter::Event_Processed;
    if (type == wxEVT_MIDDLE_UP) {
        // The column may go while the map is programmed (a refusal's box runs
        // a loop).
        GuardedPtr<vorncom::MetaObject> channel(m_wheel->channel());
        if (vorncom::MetaObject* object = channel.get()) runProgramMap(object->asParameter());
        return wxEventFilter::Event_Processed;
    }
    if (type == wxEVT_MOUSEWHEEL) {
        // The cast relies on the type check above: wxEVT_MOUSEWHEEL events are wxMouseEvent
        // objects.
        auto& wheel = static_cast<wxMouseEvent&>(event);
        const int delta = wheel.GetWheelDelta();
        // Fine-grained wheels send less than a notch per event, so rotation is summed until it
        // makes a full one. With a delta of 120, three events of 40 give one step. A single
        // rotation of 300 gives two steps and leaves 60 for the next event.
        m_accumulator += wheel.GetWheelRotation();
        // A delta of zero would divide by zero below, so such an event is consumed without a step.
        if (delta > 0 && std::abs(m_accumulator) >= delta) {
            const int steps = m_accumulator / delta;
            // Division and remainder both round towards zero, so turning down works the same way:
            // -150 gives -1 step and leaves -30.
            m_accumulator %= delta;
            m_wheel->step(steps);
        }
        return wxEventFilter::Event_Processed;
    }
    return -1;
}

// ---- the link question ------------------------------------------------------------------------------------------

VirtualPotBoxLinkDialog::VirtualPotBoxLinkDialog(wxWindow* parent)
    : gw::Dialog(parent, tr("Link"), wxDEFAULT_DIALOG_STYLE, wxID_ANY, wxT("VirtualPotBoxLinkDialog")) {
    const int gap = gw::defaultSpacing();
    auto* info = new gw::IconLabel(
        this, gw::findThemedPng("info.png"),
        tr("This sets up a linkage to an external controller.\nIf using the mouse, then this will take over the mouse "
           "wheel until \nthe virtual pot box window is closed or the channel is unlinked.\nIf linking the mouse wheel "
           "does not appear to work, click 'Help'\n"));
    m_controller = new gw::Button(this, tr("Link to &Controller..."));
    m_controller->SetToolTip(tr("Link the trim to a control of a hardware controller"));
    m_wheel = new gw::Button(this, tr("Link to &Mouse Wheel"));
    m_wheel->SetToolTip(tr("Step the trim with the mouse wheel; the middle button programs it"));
    m_cancel = new gw::Button(this, tr("&Cancel"));
    m_cancel->SetToolTip(tr("Link nothing"));
    m_help = new gw::Button(this, tr("&Help"));
    m_help->SetToolTip(tr("How the virtual pot box is linked"));

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(info, 0, wxEXPAND | wxALL, gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_controller, 0, wxRIGHT, gap);
    buttons->Add(m_wheel, 0, wxRIGHT, gap);
    buttons->AddStretchSpacer();
    buttons->Add(m_cancel, 0, wxRIGHT, gap);
    buttons->Add(m_help, 0);
    main->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizerAndFit(main);
    CentreOnParent();

    topic("VirtualPotBoxLinkDialog/info", info);
    topic("VirtualPotBoxLinkDialog/linkController", m_controller);
    topic("VirtualPotBoxLinkDialog/linkWheel", m_wheel);
    topic("VirtualPotBoxLinkDialog/cancelButton", m_cancel);
    topic("VirtualPotBoxLinkDialog/helpButton", m_help);

    // The result codes are the contract with LiveTrimControlPanel::applyLinkChoice; a change here
    // needs the same change there.
    m_controller->clicked.connect([this] { EndModal(wxID_YES); }, this);
    m_wheel->clicked.connect([this] { EndModal(wxID_OK); }, this);
    m_cancel->clicked.connect([this] { EndModal(wxID_CANCEL); }, this);
    m_help->clicked.connect(
        [this] {
            // Help does not end the dialog, so the question is still open when the user returns.
            // Without a handler the click does nothing.
            if (const auto& handler = helpHandler()) handler(kPotBoxHelpTopic, this);
        },
        this);
}

// ---- the window -----------------------------------------------------------------------------------------------

LiveTrimControlFrame::LiveTrimControlFrame(wxWindow* parent)
    : gw::Frame(parent, tr("Live Trim Control"),
                (wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX) | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT,
                wxT("LiveTrimControlFrame"), wxDefaultSize) {
    SetBackgroundColour(gw::themeColour(15));
    SetForegroundColour(gw::themeColour(18));
    m_sizer = new wxBoxSizer(wxVERTICAL);
    m_info = new gw::IconLabel(this, gw::findThemedPng("info.png"),
                               tr("Trim values are not permanently stored until applied to their base map"));
    // The line is wider than a narrow window: it wraps rather than being cut.
    m_info->label()->setAutoWrap(true);
    // Its height follows the wrapped lines, not the one line it was made with.
    m_info->SetMinSize(wxDefaultSize);
    m_sizer->Add(m_info, 0, wxEXPAND | wxALL, gw::defaultSpacing());
    topic("LiveTrimControlFrame/info", m_info);
    SetSizer(m_sizer);
    // The scaled size and the centring are defaults for a first run; stored geometry, loaded
    // below, replaces them.
    SetSize(gw::scaleSize(this, 400, 500));
    Centre(wxBOTH);
    setSettingsKey(String(kSettingsKey));
    if (Settings* settings = gw::appSettingsObject()) geometrySetting()->load(*settings);
    g_openFrame = GuardedPtr<LiveTrimControlFrame>(this);
}

LiveTrimControlFrame::~LiveTrimControlFrame() {
    if (Settings* settings = gw::appSettingsObject()) geometrySetting()->save(*settings);
    // When showLiveTrimControl replaces a frame, the old one can be destroyed after the new one
    // has registered. The comparison keeps the old frame from erasing the new one's entry.
    if (g_openFrame.get() == this) g_openFrame = GuardedPtr<LiveTrimControlFrame>();
}

void LiveTrimControlFrame::setSession(Session* session) {
    if (session != m_session.get()) {
        m_session = GuardedPtr<Session>(session);
        // Connections to the previous session's ECU are dropped first, so its replacement no
        // longer rebuilds this frame.
        m_connections.clear();
        if (vorncom::Ecu* ecu = session ? session->ecu() : nullptr)
            m_connections.emplace_back(ecu->replaced.connect([this] { rebuild(); }, this));
    }
    // Also called for an unchanged session, where rebuild returns early if the definition is still
    // the same.
    rebuild();
}

// Brings the panel in line with the session's definition. Without a session, an ECU or a
// definition, the frame shows only its information line.
void LiveTrimControlFrame::rebuild() {
    Session* session = m_session.get();
    vorncom::Vyn* definition = session && session->ecu() ? session->vyn() : nullptr;
    // m_built covers the first call: with no definition, null would equal the still empty
    // m_definition and the minimum size would never be set.
    if (m_built && definition == m_definition.get()) return;
    m_built = true;
    m_definition = GuardedPtr<vorncom::Vyn>(definition);
    if (m_panel) {
        // The sizer must let go of the panel before it is destroyed, or the next layout could
        // touch it.
        m_sizer->Detach(m_panel);
        m_panel->Destroy();
        m_panel = nullptr;
    }
    if (definition) {
        m_panel = new LiveTrimControlPanel(this, session);
        m_sizer->Add(m_panel, 1, wxEXPAND | wxALL, 5);
    }
    if (m_panel && !m_panel->channels().empty()) {
        // With columns, the smallest frame size comes from the sizer; an empty or absent panel
        // gets a small fixed minimum instead.
        m_sizer->SetSizeHints(this);
    } else {
        SetMinSize(wxSize(100, 200));
    }
    Layout();
    if (m_panel) {
        // The panel's own minimum, never below what the frame needs to show it.
        const wxSize wanted = m_panel->minimumSize() + wxSize(10, 10);
        // The larger value wins on each axis. A wanted size of 325 by 300 against a minimum of 340
        // by 280 gives 340 by 300.
        SetSize(wxSize(std::max(wanted.x, GetMinSize().x), std::max(wanted.y, GetMinSize().y)));
        Layout();
    }
}

LiveTrimControlFrame* showLiveTrimControl(wxWindow* parent, Session* session) {
    if (LiveTrimControlFrame* open = g_openFrame.get()) {
        // An open frame is replaced rather than reused, so the new one stands over the given
        // parent. The entry is cleared first because Destroy may delete a top-level window only
        // later, and nobody should find the old frame until then.
        g_openFrame = GuardedPtr<LiveTrimControlFrame>();
        open->Destroy();
    }
    auto* frame = new LiveTrimControlFrame(parent);
    // The panel is built before the frame is shown, so it appears with its columns and final size.
    frame->setSession(session);
    frame->Show();
    return frame;
}

LiveTrimControlFrame* openLiveTrimControl() { return g_openFrame.get(); }

}  // namespace vorn
