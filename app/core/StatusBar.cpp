#include "app/core/StatusBar.h"

#include "app/mediator/Session.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/dcbuffer.h>
#include <wx/gauge.h>

#include <algorithm>
#include <cmath>

using vorn::String;
using vorn::tr;

// ---- CommsStatePane -------------------------------------------------------------

CommsStatePane::CommsStatePane(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, "CommsStatePane") {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CommsStatePane::onPaint, this);
    setState(Disconnected);
}

CommsStatePane::State CommsStatePane::stateOf(const vorncom::CommsStatus& status) {
    if (!status.isConnected()) return Disconnected;
    if (status.isOffline()) return Offline;
    if (!status.isIdentified()) return Connecting;
    return status.hasErrors() ? Errors : Online;
}

void CommsStatePane::onCommsStatus(const vorncom::CommsStatus& status) { setState(stateOf(status)); }

void CommsStatePane::setState(int state) {
    m_state = state;
    SetToolTip(longText(state));
    Refresh();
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

wxSize CommsStatePane::DoGetBestSize() const {
    int widest = 0;
    for (int state = Disconnected; state <= Errors; ++state) widest = std::max(widest, GetTextExtent(shortLabel(state)).x);
    return wxSize(widest + FromDIP(16 + 6), std::max(GetCharHeight(), FromDIP(16)));
}

void CommsStatePane::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const wxSize size = GetClientSize();
    int x = 0;
    const String icon = iconName(m_state);
    if (!icon.empty()) {
        const wxBitmap bitmap = vorn::gui::wx::findThemedPng(icon).bitmap(const_cast<CommsStatePane*>(this));
        if (bitmap.IsOk()) {
            dc.DrawBitmap(bitmap, 0, (size.y - bitmap.GetLogicalHeight()) / 2, true);
            x = int(bitmap.GetLogicalWidth()) + FromDIP(4);
        }
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetParent()->GetForegroundColour());
    const String label = shortLabel(m_state);
    dc.DrawText(label, x, (size.y - dc.GetTextExtent(label).y) / 2);
}

// ---- AutoStoreStatePane ---------------------------------------------------------

AutoStoreStatePane::AutoStoreStatePane(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, "AutoStoreStatePane") {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &AutoStoreStatePane::onPaint, this);
}

wxSize AutoStoreStatePane::DoGetBestSize() const { return wxSize(FromDIP(20), FromDIP(16)); }

void AutoStoreStatePane::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    ++m_paints;
}

// ---- StatusBar ------------------------------------------------------------------

StatusBar::StatusBar(wxWindow* parent) : wxStatusBar(parent, wxID_ANY, wxSTB_DEFAULT_STYLE, "StatusBar") {
    m_gauge = new wxGauge(this, wxID_ANY, kGaugeRange, wxDefaultPosition, wxSize(kGaugeWidth, -1),
                          wxGA_HORIZONTAL | wxGA_SMOOTH);
    m_gauge->Hide();
    m_autoStorePane = new AutoStoreStatePane(this);
    m_commsPane = new CommsStatePane(this);

    // Fields 2 to 4 and 6 belong to panes this bar does not have yet: they
    // take no room until then.
    int widths[FieldCount] = {-1, kGaugeWidth, 0, 0, 0, 0, 0, 0};
    widths[AutoStoreField] = m_autoStorePane->GetBestSize().x - 2;
    widths[CommsField] = m_commsPane->GetBestSize().x + 20;
    SetFieldsCount(FieldCount, widths);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        placePanes();
        event.Skip();
    });
    placePanes();
}

StatusBar::~StatusBar() {
    m_commsConnections.clear();
    m_autoStoreConnections.clear();
    releaseClock();
}

void StatusBar::placePanes() {
    wxRect rect;
    if (GetFieldRect(ProgressField, rect)) m_gauge->SetSize(rect);
    if (GetFieldRect(AutoStoreField, rect)) m_autoStorePane->SetSize(rect);
    if (GetFieldRect(CommsField, rect)) m_commsPane->SetSize(rect);
}

void StatusBar::progress(double p) {
    // Out-of-range fractions mean "done"; the gauge itself never leaves its
    // range.
    const double clamped = std::isnan(p) ? 0.0 : std::clamp(p, 0.0, 1.0);
    const int value = int(std::trunc(clamped * kGaugeRange));
    if (m_gauge->GetValue() != value) m_gauge->SetValue(value);
    if (!(p >= 0.0 && p < 1.0)) {
        if (!m_clock.get()) {
            m_clock = vorn::gui::wx::AnimTimer::instance();
            if (m_clock.get()) m_tick = m_clock->tick.connect(this, &StatusBar::countdownStep);
        }
        m_hideCountdown = vorn::gui::wx::AnimTimer::defaultFramesPerSecond();
        return;
    }
    if (!m_gauge->IsShown()) {
        m_gauge->Show();
        placePanes();
    }
    m_hideCountdown = -1;
    releaseClock();
}

void StatusBar::countdownStep() {
    if (m_hideCountdown < 0) return;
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
    if (!ecu) return;
    m_commsConnections.clear();
    m_autoStoreConnections.clear();
    m_commsConnections.emplace_back(holder->commsStatusChanged.connect(m_commsPane, &CommsStatePane::onCommsStatus));
    m_autoStoreConnections.emplace_back(ecu->dataChanged.connect(this, &StatusBar::refreshAutoStore));
    m_autoStoreConnections.emplace_back(ecu->changed.connect(this, &StatusBar::refreshAutoStore));
    refreshAutoStore();
}

void StatusBar::refreshAutoStore() { m_autoStorePane->Refresh(true, nullptr); }
