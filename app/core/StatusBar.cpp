/*
 * Paints the panes from live state: a change signal makes a pane repaint, and look() then asks the
 * host for the current values. PC logging and the comms link differ, as their state arrives with
 * the signal and is stored in the pane. Double clicks go the other way, from pane to host. The
 * offline blink and the delayed hiding of the gauge both count ticks of the animation timer, and
 * each holds it only while it needs it. The constructor connects the host's signals once, while
 * setEcu() connects those of the session and its ECU.
 */
#include "app/core/StatusBar.h"

#include "app/base/session/Session.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/App.h"

#include <wx/dcbuffer.h>
#include <wx/dcscreen.h>
#include <wx/gauge.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

constexpr auto kBlinkInterval = std::chrono::milliseconds(500);

// The bar takes the same two theme entries when a colour theme is set, so a pane in its plain
// state blends into it.
wxColour panelBackground() { return gw::themeColour(15); }
wxColour panelText() { return gw::themeColour(18); }

wxFont boldFont() {
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    return font;
}

// Measures through a DC of the given window, with the font passed in rather than the one the
// window has. The panes call it with runs of digits as a sample width, so their size does not
// depend on the text they show at the moment.
int textWidth(wxWindow* window, const wxFont& font, const String& text) {
    wxClientDC dc(window);
    dc.SetFont(font);
    return dc.GetTextExtent(text).x;
}

}  // namespace

// The lambda runs on the first call only, and the static keeps its result, so panes built at
// different times share one base height. It needs a running GUI, because it opens a screen DC.
int StatusBar::lineHeight() {
    static const int height = [] {
        wxScreenDC dc;
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        return dc.GetTextExtent("Tp").y;
    }();
    return height;
}

// ---- StatePane ----------------------------------------------------------------

StatePane::StatePane(wxWindow* parent, const char* name, StatusBarHost* host)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, name), m_host(host) {
    // wxAutoBufferedPaintDC requires this style. Together with the empty erase handler it leaves
    // all drawing to onPaint(), which avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Set before a derived constructor runs, so the sample widths measured there with GetFont()
    // are those of bold text, which paint() may choose.
    SetFont(boldFont());
    Bind(wxEVT_PAINT, &StatePane::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    // The repaint follows the action, so look() already sees a state that the host switched at
    // once. A state that changes later needs the host's signal.
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent&) {
        doubleClicked();
        Refresh();
    });
}

// The bar only moves the state panes and never resizes them, so the size given here is the one
// they keep.
void StatePane::fixSize(const wxSize& size) {
    SetMinSize(size);
    SetMaxSize(size);
    SetSize(size);
}

void StatePane::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    paint(dc);
}

void StatePane::paint(wxDC& dc) {
    // Asked once per paint, so that box, text and colours come from the same answer of the host.
    const PaneLook l = look();
    const wxSize size = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(l.background));
    dc.DrawRectangle(0, 0, size.x, size.y);
    // The box is already drawn here, so an empty text gives a plain coloured pane. FreezeStatePane
    // relies on this and puts its icon on top.
    if (l.text.empty()) return;
    wxFont font = GetFont();
    font.SetWeight(l.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    dc.SetFont(font);
    dc.SetTextForeground(l.textColour);
    const wxSize extent = dc.GetTextExtent(l.text);
    // Half of the free space goes to each side: a text 60 wide in a pane 100 wide starts at 20. A
    // text wider than the pane gets a negative start and is cut at both ends.
    dc.DrawText(l.text, (size.x - extent.x) / 2, (size.y - extent.y) / 2);
}

// ---- FreezeStatePane ------------------------------------------------------------

FreezeStatePane::FreezeStatePane(wxWindow* parent, StatusBarHost* host) : StatePane(parent, "FreezeStatePane", host) {
    // With a line height of 16 the pane is 22 wide and 20 high.
    fixSize(wxSize(StatusBar::lineHeight() + 6, StatusBar::lineHeight() + 4));
    rebuildToolTip();
}

// Gives no text in either state, because paint() draws the icon in its place.
PaneLook FreezeStatePane::look() const {
    if (host()->freezeOn()) return {*wxRED, String(), *wxWHITE, false};
    return {panelBackground(), String(), panelText(), false};
}

// The base paints first, since its box covers the whole pane and would hide the icon. If the icon
// has no source or gives no valid bitmap, the box alone shows the state.
void FreezeStatePane::paint(wxDC& dc) {
    StatePane::paint(dc);
    gw::Icon icon = gw::findThemedPng(String("freeze.png"));
    if (!icon.hasSource()) return;
    // On the red box the icon is recoloured to white, the text colour that look() pairs with red.
    if (host()->freezeOn()) icon = gw::makeColourizedIcon(icon, *wxWHITE);
    const wxBitmap bitmap = icon.bitmap(this);
    if (!bitmap.IsOk()) return;
    const wxSize size = GetClientSize();
    dc.DrawBitmap(bitmap, (size.x - int(bitmap.GetLogicalWidth())) / 2, (size.y - int(bitmap.GetLogicalHeight())) / 2,
                  true);
}

void FreezeStatePane::doubleClicked() { host()->toggleFreeze(); }

// Asks the host for state and shortcut at the time of the call. With freeze on and the shortcut
// "F8" the result is "Freeze ON. Toggle with F8"; without a shortcut it ends after the full stop.
String FreezeStatePane::toolTipText() const {
    String text = String(tr("Freeze %0.")).arg(String(host()->freezeOn() ? "ON" : "OFF"));
    const String shortcut = host()->freezeShortcutText();
    if (!shortcut.empty()) text += String(" Toggle with ") + shortcut;
    return text;
}

// The tool tip is a copy of the text, so it has to be rebuilt whenever the freeze state or the
// shortcut changes. The bar does that from freezeChanged and actionsReloaded.
void FreezeStatePane::rebuildToolTip() { SetToolTip(toolTipText()); }

// ---- CoarseFineStatePane -----------------------------------------------------------

CoarseFineStatePane::CoarseFineStatePane(wxWindow* parent, StatusBarHost* host)
    : StatePane(parent, "CoarseFineStatePane", host) {
    // Room for nine digits in the bold font set by the base, whichever of the two words is shown.
    fixSize(wxSize(textWidth(this, GetFont(), tr("012345678")), StatusBar::lineHeight() + 4));
}

PaneLook CoarseFineStatePane::look() const {
    if (host()->coarseEdit()) return {*wxRED, tr("Coarse"), *wxWHITE, true};
    return {panelBackground(), tr("Fine"), panelText(), false};
}

void CoarseFineStatePane::doubleClicked() { host()->toggleCoarseEdit(); }

// ---- PcLoggingStatePane --------------------------------------------------------------

PcLoggingStatePane::PcLoggingStatePane(wxWindow* parent, StatusBarHost* host)
    : StatePane(parent, "PcLoggingStatePane", host) {
    fixSize(wxSize(textWidth(this, GetFont(), tr("012345678901234")), StatusBar::lineHeight() + 4));
}

// Works from the stored state, as the host offers no query for it. States 1 and 0 share a text and
// differ only in colour, and a value other than 1 or 2 looks like 0.
PaneLook PcLoggingStatePane::look() const {
    switch (m_state) {
    case 2: return {wxColour(0, 170, 0), tr("PC Logging ON"), *wxWHITE, true};
    case 1: return {wxColour(255, 119, 0), tr("PC Logging OFF"), *wxWHITE, false};
    default: return {panelBackground(), tr("PC Logging OFF"), panelText(), false};
    }
}

void PcLoggingStatePane::setState(int state) {
    m_state = state;
    Refresh();
}

// State 1 counts as running here: a double click stops logging in states 1 and 2 and starts it
// only from 0. m_state is not touched, because the new state comes back through
// pcLoggingStateChanged.
void PcLoggingStatePane::doubleClicked() {
    if (m_state != 0)
        host()->stopPcLogging();
    else
        host()->startPcLogging();
}

// ---- AutoStoreStatePane ------------------------------------------------------------------

AutoStoreStatePane::AutoStoreStatePane(wxWindow* parent, StatusBarHost* host)
    : StatePane(parent, "AutoStoreStatePane", host) {
    fixSize(wxSize(textWidth(this, GetFont(), tr("012345678901234")), StatusBar::lineHeight() + 4));
}

PaneLook AutoStoreStatePane::look() const {
    switch (host()->autoStoreState()) {
    case 1: return {*wxBLACK, tr("Auto Store ON"), *wxWHITE, true};
    case 0: return {*wxRED, tr("Auto Store OFF"), *wxWHITE, true};
    // Without an auto-store object the pane fills itself with its own background colour and shows
    // no text.
    default: return {GetBackgroundColour(), String(), panelText(), false};
    }
}

void AutoStoreStatePane::paint(wxDC& dc) {
    // Counted before drawing; paintCount() hands the number out, which tells whether a refresh
    // request led to a paint.
    ++m_paints;
    StatePane::paint(dc);
}

void AutoStoreStatePane::doubleClicked() {
    const int state = host()->autoStoreState();
    // Passes the opposite of the present state: 0 asks for on, 1 asks for off. With -1 there is
    // nothing to switch, so the click is ignored.
    if (state >= 0) host()->setAutoStore(state == 0);
}

// ---- EEStatePane ----------------------------------------------------------------------------

EEStatePane::EEStatePane(wxWindow* parent, StatusBarHost* host) : StatePane(parent, "EEStatePane", host) {
    // Replaces the font of the base with a bold one of 8 points. The size comes from scaled
    // constants here and not from measured text, as the pane shows two letters at most.
    wxFont font = boldFont();
    font.SetPointSize(8);
    SetFont(font);
    fixSize(gw::scaleSize(this, 24, 16));
    rebuildToolTip();
}

PaneLook EEStatePane::look() const {
    if (host()->eeChecksumError()) return {*wxRED, String("EE"), *wxWHITE, true};
    return {panelBackground(), String(), panelText(), false};
}

// The text depends on the checksum state, so the bar rebuilds the tool tip on eeStateChanged along
// with the repaint.
String EEStatePane::toolTipText() const {
    if (host()->eeChecksumError())
        return tr("EE Checksum Error.\nECU may be busy writing to non-volatile memory.\nDouble click to store changes in "
                  "ECU.");
    return tr("Double click to store changes in ECU.\n");
}

void EEStatePane::rebuildToolTip() { SetToolTip(toolTipText()); }

void EEStatePane::doubleClicked() {
    // Storing depends on canStoreChanges() alone, not on a checksum error, so the double click
    // also works while the pane is blank.
    if (host()->canStoreChanges()) host()->storeChanges();
}

// ---- CommsStatePane -------------------------------------------------------------

CommsStatePane::CommsStatePane(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE,
               "CommsStatePane"),
      m_clock([] { return std::chrono::steady_clock::now(); }) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetFont(boldFont());
    Bind(wxEVT_PAINT, &CommsStatePane::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    // Takes the same path as a real status, so state and tool tip agree from the start. The clock
    // must be set by then, because an offline status reads it.
    onCommsStatus(vorncom::CommsStatus{0});
}

// The order of the tests sets the priority. A link that is connected and not offline but has
// errors before it is identified gives Errors, not Connecting.
CommsStatePane::State CommsStatePane::stateOf(const vorncom::CommsStatus& status) {
    if (!status.isConnected()) return Disconnected;
    if (status.isOffline()) return Offline;
    if (status.hasErrors()) return Errors;
    if (!status.isIdentified()) return Connecting;
    return Online;
}

void CommsStatePane::onCommsStatus(const vorncom::CommsStatus& status) {
    // Must come first, since the timer decisions below go by the new m_state. Calling setState()
    // alone neither takes nor releases the timer.
    setState(stateOf(status));
    // Taken only on entering Offline. A further offline status finds the timer held and leaves the
    // blink running in its rhythm; if no timer could be had, the next status tries again.
    if (m_state == Offline && !m_timer.get()) {
        m_timer = gw::AnimTimer::instance();
        if (m_timer.get()) m_tick = m_timer->tick.connect(this, &CommsStatePane::blinkTick);
        m_blinkStart = m_clock();
        // Starts with the red box, so going offline shows at once and not after the first
        // interval.
        m_blinkPhase = true;
    } else if (m_state != Offline && m_timer.get()) {
        releaseTimer();
    }
    repaintWithBar();
}

void CommsStatePane::blinkTick() {
    // Ticks come more often than flips, so the elapsed time decides. With ticks 40 ms apart the
    // first flip comes on the thirteenth, at 520 ms, and the next interval is measured from there.
    if (m_state != Offline || m_clock() - m_blinkStart < kBlinkInterval) return;
    m_blinkPhase = !m_blinkPhase;
    m_blinkStart = m_clock();
    repaintWithBar();
}

void CommsStatePane::releaseTimer() {
    // The connection goes before the reference, so no tick can reach this pane once it has let go
    // of the timer.
    m_tick.disconnect();
    m_timer.reset();
}

// The bar is repainted along with the pane, and Update() makes it paint now instead of waiting for
// the event loop.
void CommsStatePane::repaintWithBar() {
    Refresh();
    if (wxWindow* bar = GetParent()) {
        bar->Refresh();
        bar->Update();
    }
}

void CommsStatePane::setState(int state) {
    m_state = state;
    SetToolTip(longText(state));
    Refresh();
}

// A blink swaps the colours: a red box with white text in one phase, a white box with red text in
// the other. textColour() tests the same phase and must change together with this. The invalid
// colour for Disconnected makes onPaint() leave the box out.
wxColour CommsStatePane::boxColour() const {
    switch (m_state) {
    case Offline: return m_blinkPhase ? *wxRED : *wxWHITE;
    case Errors: return *wxRED;
    case Connecting:
    case Online: return wxColour(0, 127, 0);
    default: return wxColour();
    }
}

wxColour CommsStatePane::textColour() const {
    if (m_state == Disconnected) return GetForegroundColour();
    if (m_state == Offline && !m_blinkPhase) return *wxRED;
    return *wxWHITE;
}

String CommsStatePane::shortLabel(int state) {
    switch (state) {
    case Disconnected: return tr("Disconnected");
    case Connecting: return tr("Connecting");
    case Online: return tr("Online");
    case Offline: return tr("Offline");
    case Errors: return tr("Errors");
    default: return String();
    }
}

String CommsStatePane::longText(int state) {
    switch (state) {
    case Disconnected: return tr("Disconnected");
    case Connecting: return tr("Establishing connection");
    case Online: return tr("Online");
    case Offline: return tr("Offline");
    case Errors: return tr("Online, experiencing comms errors");
    default: return String();
    }
}

String CommsStatePane::iconName(int state) {
    switch (state) {
    case Disconnected: return "disconnect.png";
    case Connecting: return "search.png";
    case Online: return "connect.png";
    case Offline: return "error.png";
    case Errors: return "warning.png";
    default: return String();
    }
}

// Reserves the width of eighteen digits, so the bar's field does not change with the label. The
// cast is needed because a client DC takes a non-const window, which is only measured here.
wxSize CommsStatePane::DoGetBestSize() const {
    return wxSize(textWidth(const_cast<CommsStatePane*>(this), GetFont(), tr("012345678901234567")),
                  StatusBar::lineHeight() + 4);
}

void CommsStatePane::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    // Stays 0 when the state has no usable icon, and box and text then move to the left edge. With
    // an icon 16 wide the box starts at 21 and the text at 22.
    int iconWidth = 0;
    const wxBitmap bitmap = gw::findThemedPng(iconName(m_state)).bitmap(this);
    if (bitmap.IsOk()) {
        dc.DrawBitmap(bitmap, 0, (size.y - int(bitmap.GetLogicalHeight())) / 2, true);
        iconWidth = int(bitmap.GetLogicalWidth());
    }
    const wxColour box = boxColour();
    if (box.IsOk()) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(box));
        dc.DrawRectangle(iconWidth + 5, 0, size.x - iconWidth - 5, size.y);
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(textColour());
    dc.DrawText(shortLabel(m_state), iconWidth + 6, 1);
}

// ---- StatusBar ------------------------------------------------------------------

StatusBar::StatusBar(wxWindow* parent, StatusBarHost* host)
    : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE, "statusBar") {
    // A null host is replaced by the bar's own neutral one, so panes and connections below need no
    // null tests.
    StatusBarHost* source = host ? host : &m_neutralHost;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_label = new gw::Label(this, tr(" "));
    m_label->SetName("StatusBarLabel");
    m_gauge = new wxGauge(this, wxID_ANY, kGaugeRange, wxDefaultPosition, wxSize(kGaugeWidth, 15),
                          wxGA_HORIZONTAL | wxGA_SMOOTH, wxDefaultValidator, "gauge");
    m_gauge->SetName("StatusBarProgress");
    // Hidden until progress() gets a fraction of work under way.
    m_gauge->Hide();
    m_freezePane = new FreezeStatePane(this, source);
    m_coarseFinePane = new CoarseFineStatePane(this, source);
    m_pcLoggingPane = new PcLoggingStatePane(this, source);
    m_autoStorePane = new AutoStoreStatePane(this, source);
    m_eePane = new EEStatePane(this, source);
    m_commsPane = new CommsStatePane(this);

    // Set once, from the panes' fixed sizes.
    int widths[FieldCount] = {-1, kGaugeWidth, 0, 0, 0, 0, 0, 0};
    widths[FreezeField] = m_freezePane->GetSize().x - 2;
    widths[CoarseFineField] = m_coarseFinePane->GetSize().x - 2;
    widths[PcLoggingField] = m_pcLoggingPane->GetSize().x - 2;
    widths[AutoStoreField] = m_autoStorePane->GetSize().x - 2;
    widths[EEField] = m_eePane->GetSize().x - 2;
    widths[CommsField] = m_commsPane->GetBestSize().x + 20;
    SetFieldsCount(FieldCount, widths);
    if (gw::App::hasColourTheme()) {
        SetBackgroundColour(gw::themeColour(15));
        SetForegroundColour(gw::themeColour(18));
    }
    m_label->SetForegroundColour(gw::themeColour(18));
    // Copied from the bar, so it must follow the theme colours set above.
    m_label->SetBackgroundColour(GetBackgroundColour());

    // The tool tip names the state, so it is rebuilt with the repaint, and Update() shows the
    // change at once. The pane passed last is the receiver that guards the slot.
    m_hostConnections.emplace_back(source->freezeChanged.connect(
        [this] {
            m_freezePane->Refresh();
            m_freezePane->rebuildToolTip();
            Update();
        },
        m_freezePane));
    // Reloaded actions can change the shortcut but not the freeze state, so only the tool tip is
    // renewed.
    m_hostConnections.emplace_back(
        source->actionsReloaded.connect([this] { m_freezePane->rebuildToolTip(); }, m_freezePane));
    m_hostConnections.emplace_back(source->coarseEditChanged.connect(
        [this] {
            m_coarseFinePane->Refresh();
            Update();
        },
        m_coarseFinePane));
    m_hostConnections.emplace_back(source->pcLoggingStateChanged.connect(
        [this](int state) {
            m_pcLoggingPane->setState(state);
            Update();
        },
        m_pcLoggingPane));
    m_hostConnections.emplace_back(source->eeStateChanged.connect(
        [this] {
            m_eePane->Refresh();
            m_eePane->rebuildToolTip();
            Update();
        },
        m_eePane));

    // Fills the background only, in place of the native field drawing. The message is shown by the
    // label and the other fields by their child windows.
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
    });
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        placePanes();
        m_commsPane->Refresh();
        Refresh();
        // Skipping lets wxStatusBar handle the size event as well.
        event.Skip();
    });
    placePanes();
}

// The signals belong to objects that may live longer than the bar, so the slots are taken off
// before the members they use go away.
StatusBar::~StatusBar() {
    m_commsConnections.clear();
    m_autoStoreConnections.clear();
    m_hostConnections.clear();
    releaseClock();
}

// wxWidgets calls this when the text of a field changes. The label needs its own copy, because the
// bar's paint handler draws no text; the null test covers calls made before the label exists.
void StatusBar::DoUpdateStatusText(int field) {
    wxStatusBar::DoUpdateStatusText(field);
    if (field == TextField && m_label) m_label->SetLabel(GetStatusText(TextField));
}

void StatusBar::placePanes() {
    wxRect rect;
    if (m_label && GetFieldRect(TextField, rect))
        m_label->SetSize(rect.x + gw::dpiScalePercent(this) * 5 / 100, rect.y, std::max(1, rect.width),
                         std::max(1, rect.height));
    // The order must match the Field values from ProgressField on, as the loop uses field -
    // ProgressField for the index: EEField, 6, picks entry 5.
    wxWindow* const children[] = {m_gauge, m_freezePane, m_coarseFinePane, m_pcLoggingPane,
                                  m_autoStorePane, m_eePane, m_commsPane};
    for (int field = ProgressField; field < FieldCount; ++field) {
        if (!GetFieldRect(field, rect)) continue;
        wxWindow* child = children[field - ProgressField];
        // Only the comms pane is fitted to its field. The others keep their fixed size and are
        // just moved, and the lower limit of 1 avoids an empty size in a very narrow bar.
        if (child == m_commsPane)
            child->SetSize(rect.x + 3, rect.y + 1, std::max(1, rect.width - 3), std::max(1, rect.height - 2));
        else
            child->Move(rect.x + 3, rect.y + 1);
    }
}

void StatusBar::progress(double p) {
    // Out-of-range fractions mean "done"; the gauge itself never leaves its
    // range.
    const double clamped = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
    // Cutting instead of rounding keeps the full gauge for finished work: 0.999 gives 99.
    const int value = int(std::trunc(clamped * kGaugeRange));
    if (m_gauge->GetValue() != value) m_gauge->SetValue(value);
    // Written as a negation so that NaN, which fails every comparison, also counts as done.
    if (!(p >= 0.0 && p < 1.0)) {
        if (!m_clock.get()) {
            m_clock = vorn::gui::wx::AnimTimer::instance();
            if (m_clock.get()) m_tick = m_clock->tick.connect(this, &StatusBar::countdownStep);
        }
        // Each further "done" call starts the countdown afresh. A hidden gauge is not shown by it.
        m_hideCountdown = vorn::gui::wx::AnimTimer::defaultFramesPerSecond();
        return;
    }
    if (!m_gauge->IsShown()) {
        m_gauge->Show();
        placePanes();
    }
    // New work cancels a pending hide, so a gauge counting down from an earlier job stays visible.
    m_hideCountdown = -1;
    releaseClock();
}

void StatusBar::countdownStep() {
    if (m_hideCountdown < 0) return;
    // Starting from 25 the gauge hides on the 25th tick. A start value of 0 hides it on the first.
    if (m_hideCountdown > 0) --m_hideCountdown;
    if (m_hideCountdown > 0) return;
    m_hideCountdown = -1;
    m_gauge->Hide();
    releaseClock();
}

void StatusBar::releaseClock() {
    m_tick.disconnect();
    m_clock.reset();
}

void StatusBar::setEcu(Session* holder) {
    vorncom::Ecu* ecu = holder ? holder->ecu() : nullptr;
    // Returns before anything is cleared, so a call without an ECU leaves the present connections
    // as they are.
    if (!ecu) return;
    // Dropping the old slots first keeps a second call from doubling them. After a hook-up
    // connectionCount() is 3: one for comms, two for auto store.
    m_commsConnections.clear();
    m_autoStoreConnections.clear();
    m_commsConnections.emplace_back(holder->commsStatusChanged.connect(m_commsPane, &CommsStatePane::onCommsStatus));
    m_autoStoreConnections.emplace_back(ecu->dataChanged.connect(this, &StatusBar::refreshAutoStore));
    m_autoStoreConnections.emplace_back(ecu->changed.connect(this, &StatusBar::refreshAutoStore));
    // The new ECU may differ in its auto-store state without either signal firing, so the first
    // repaint is asked for here.
    refreshAutoStore();
}

void StatusBar::refreshAutoStore() { m_autoStorePane->Refresh(true, nullptr); }
