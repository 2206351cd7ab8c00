/*
 * Turns the ECU's telemetry description into tabs and keeps them in step with the ECU and the user
 * settings. A session change runs through setSession into setEcu, which builds the new set-up,
 * drops the old pages and connections, then adds a page per channel and listens to the ECU again.
 * Edits come back as the ECU's changed signal and are passed on to the pages, while a replaced
 * definition or calibration raises closeRequested. The dialog wraps one view and turns that signal
 * into closing its window. The hexadecimal switch travels through the settings object and a
 * broadcast, so that views in other windows pick it up.
 */
#include "app/gui/intlog/CanTelemetrySetupView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/intlog/CanTelemetrySetupPage.h"

#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/PageContainer.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <algorithm>
#include <string>
#include <utility>

namespace gw = vorn::gui::wx;

namespace {

// A topic without a record leaves the window without a help id.
void assignTopic(const char* topic, wxWindow* window) {
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(topic)) vorn::AssignHelpId(*record, window);
}

// True both when there is no settings object and when nothing is stored yet.
bool hexIdsSetting() {
    vorn::Settings* settings = gw::appSettingsObject();
    return settings ? settings->value(vorn::String(CanTelemetrySetupView::kHexIdsSetting), vorn::Variant(true)).toBool()
                    : true;
}

// One handler for the whole program, shared by the views. It is empty until
// setRadioTelemetryExport installs one.
CanTelemetrySetupView::RadioTelemetryExport& radioExport() {
    static CanTelemetrySetupView::RadioTelemetryExport handler;
    return handler;
}

}  // namespace

CALVIX_REGISTER(vorn::registerView(typeid(CanTelemetrySetupView), vorn::String("CanTelemetrySetupView"),
                                   [](wxWindow* parent) -> wxWindow* { return new CanTelemetrySetupView(parent); }));

// ---- CanTelemetrySetupView -------------------------------------------------------------------------------------

CanTelemetrySetupView::CanTelemetrySetupView(wxWindow* parent) : AppViewPanel(parent, wxString("qvpanel")) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    m_tabs = new gw::TabControl(this, 6);
    m_hexIds = new gw::CheckBox(this, wxString(vorn::tr("Hex IDs")));
    m_close = new gw::Button(this, wxString(vorn::tr("&Close")));
    // The cast succeeds although the dialog is still being constructed: the view is created in the
    // body of the dialog's constructor, when the object already has the dialog's type. With
    // another parent the button stays hidden.
    m_close->Show(dynamic_cast<CanTelemetrySetupDialog*>(parent) != nullptr);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tabs, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_hexIds, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(m_close, 0, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);

    // The larger value wins per direction: at unscaled DPI a sizer minimum of 640 x 520 gives a
    // best size of 700 x 520.
    const wxSize floor = gw::scaleSize(this, 700, 500);
    const wxSize minimum = sizer->GetMinSize();
    setBestSize(wxSize(std::max(minimum.x, floor.x), std::max(minimum.y, floor.y)));

    assignTopic("CanTelemetrySetupView/channelTabs", m_tabs);
    assignTopic("CanTelemetrySetupView/hexIdsCheck", m_hexIds);
    assignTopic("CanTelemetrySetupView/closeButton", m_close);

    m_close->clicked.connect([this] { closeRequested(); }, this);
    // Set before the handler is connected, so that loading the stored value cannot run
    // onHexIdsToggled.
    m_hexIds->SetValue(hexIdsSetting());
    m_hexIds->toggled.connect(this, &CanTelemetrySetupView::onHexIdsToggled);

    // The tabs take the focus once the view is shown, unless it went into
    // the view meanwhile: an edit begun there keeps its keys.
    focusRequested.connect(
        [this] {
            wxWindow* focus = wxWindow::FindFocus();
            if (focus && (focus == this || IsDescendant(focus))) return;
            m_tabs->SetFocus();
        },
        this);
    // The call runs later from the event loop, after the constructor has returned. The guarded
    // pointer is asked then whether the view still exists.
    vorn::GuardedPtr<CanTelemetrySetupView> self(this);
    CallAfter([self] {
        if (CanTelemetrySetupView* view = self.get()) view->focusRequested();
    });
}

CanTelemetrySetupView::~CanTelemetrySetupView() {
    // The connections are cut first, so that an ECU signal raised during the teardown cannot call
    // into pages that are being removed.
    m_changedConnection.disconnect();
    m_definitionConnection.disconnect();
    m_resetConnection.disconnect();
    // The pages go while the set-up they show still exists.
    m_tabs->removeAllPages();
}

void CanTelemetrySetupView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    setEcu(session ? session->ecu() : nullptr);
}

// The new set-up is built into a local while the old pages still stand. If the build throws, the
// local stays default-constructed and replaces the old set-up, but the ECU is still stored and its
// signals are still connected.
void CanTelemetrySetupView::setEcu(vorncom::Ecu* ecu) {
    wxBusyCursor busy;
    TelemetrySetup setup;
    try {
        setup = TelemetrySetup::build(ecu);
    } catch (const vorn::Exception& e) {
        // A view placed for such an ECU shows no channels rather than let
        // the description's error escape the session change.
        reportInvalidTelemetry(e);
    }

    m_changedConnection.disconnect();
    m_definitionConnection.disconnect();
    m_resetConnection.disconnect();
    // The old pages go before the set-up they were made from is overwritten. Set-up and ECU must
    // both be in place before the loop below, because channelName reads them.
    m_tabs->removeAllPages();
    m_setup = std::move(setup);
    m_ecu = ecu;

    if (ecu) {
        // A change of values only refreshes the pages. After a reset nothing is rebuilt here: the
        // view asks to be closed instead.
        m_changedConnection = ecu->changed.connect([this] { refreshOnChange(); }, this);
        m_definitionConnection = ecu->definitionReset.connect([this] { closeRequested(); }, this);
        m_resetConnection = ecu->calibrationReset.connect([this] { closeRequested(); }, this);
    }
    for (std::size_t i = 0; i < m_setup.channels.size(); ++i) {
        // Labels fall back to the position counted from 1: the channel at position 0 without a
        // name becomes "CAN 1".
        vorn::String label = channelName(int(i));
        if (label.isEmpty()) label = vorn::tr("CAN %1").arg(vorn::String(std::to_wstring(i + 1)));
        auto* page = new CanTelemetrySetupPage(m_tabs->pagePanel(), this, m_setup.channels[i], ecu);
        gw::TabBarPage info;
        info.label = label;
        m_tabs->addPage(page, info);
    }
}

// The index is a position in the set-up, but the definition's rows are matched by the channel's
// own number, which need not be the same.
vorn::String CanTelemetrySetupView::channelName(int index) const {
    vorncom::Ecu* ecu = m_ecu.get();
    if (!ecu || !ecu->definition() || index < 0 || std::size_t(index) >= m_setup.channels.size() ||
        !m_setup.channels[std::size_t(index)])
        return vorn::String();
    // A naming row is "CAN_CHANNEL_NAME", the channel's number as the
    // telemetry model counts it, then the name.
    const vorn::String number(std::to_wstring(m_setup.channels[std::size_t(index)]->number()));
    // The first matching row with a name wins. A row with fewer than three fields or an empty name
    // is passed over, so a later row for the same number can still supply the name.
    for (const vorncom::Vyn::Constant& row : ecu->definition()->systemConstants())
        if (row.size() >= 3 && row[0] == vorn::String("CAN_CHANNEL_NAME") &&
            vorn::String(row[1]).trimmed() == number && !row[2].isEmpty())
            return row[2];
    return vorn::String();
}

int CanTelemetrySetupView::pageCount() const {
    // Probes positions from 0 until windowAt gives null: with three tabs, 0, 1 and 2 succeed and
    // the count ends at 3.
    int count = 0;
    while (m_tabs->windowAt(count)) ++count;
    return count;
}

CanTelemetrySetupPage* CanTelemetrySetupView::page(int index) const {
    return dynamic_cast<CanTelemetrySetupPage*>(m_tabs->windowAt(index));
}

CanTelemetrySetupPage* CanTelemetrySetupView::currentPage() const {
    return dynamic_cast<CanTelemetrySetupPage*>(m_tabs->currentPage().window());
}

void CanTelemetrySetupView::showInfo() {
    if (CanTelemetrySetupPage* p = currentPage()) p->showInfo();
}

void CanTelemetrySetupView::exportDbc() {
    if (CanTelemetrySetupPage* p = currentPage()) p->exportDbc();
}

void CanTelemetrySetupView::exportSetup() {
    if (CanTelemetrySetupPage* p = currentPage()) p->exportSetup();
}

void CanTelemetrySetupView::importSetup() {
    if (CanTelemetrySetupPage* p = currentPage()) p->importSetup();
}

void CanTelemetrySetupView::exportRadioTelemetry() {
    CanTelemetrySetupPage* p = currentPage();
    // Without a page or an installed handler the command does nothing.
    if (p && radioExport()) radioExport()(*this, *p);
}

CanTelemetrySetupView::RadioTelemetryExport CanTelemetrySetupView::setRadioTelemetryExport(
    RadioTelemetryExport handler) {
    // The replaced handler is returned, so the caller can put it back later. An empty function
    // switches the command off again.
    return std::exchange(radioExport(), std::move(handler));
}

void CanTelemetrySetupView::refreshPages() {
    for (int i = 0, n = pageCount(); i < n; ++i)
        if (CanTelemetrySetupPage* p = page(i)) p->refresh();
}

// Runs on the ECU's changed signal and calls the pages' onChange, whereas refreshPages calls their
// refresh after a display switch.
void CanTelemetrySetupView::refreshOnChange() {
    for (int i = 0, n = pageCount(); i < n; ++i)
        if (CanTelemetrySetupPage* p = page(i)) p->onChange();
}

// The flag is shared by the view's pages, so all of them are refreshed, even when the value stays
// the same.
void CanTelemetrySetupView::setAutoByteCount(bool on) {
    m_autoByteCount = on;
    refreshPages();
}

bool CanTelemetrySetupView::hexIds() const { return m_hexIds->GetValue(); }

vorn::gui::wx::Icon CanTelemetrySetupView::icon() const { return gw::findThemedPng(vorn::String("can-bus.png")); }

void CanTelemetrySetupView::onHexIdsToggled(bool checked) {
    if (vorn::Settings* settings = gw::appSettingsObject()) {
        // Writing and broadcasting only on a real difference ends the round trip: a view that
        // follows the broadcast finds the setting already equal and sends nothing further.
        if (hexIdsSetting() != checked) {
            settings->setValue(vorn::String(kHexIdsSetting), vorn::Variant(checked));
            // Every open CAN set-up follows the setting.
            for (wxWindow* top : wxTopLevelWindows) gw::SettingsChangedEvent::broadcast(top);
        }
    }
    // Needed here as well, because the broadcast finds this view's check box already up to date
    // and preferencesChanged returns early.
    refreshPages();
}

void CanTelemetrySetupView::settingsChanged(vorn::gui::wx::SettingsChangedEvent& event) {
    AppViewPanel::settingsChanged(event);
    preferencesChanged();
}

void CanTelemetrySetupView::preferencesChanged() {
    const bool hex = hexIdsSetting();
    if (hex == m_hexIds->GetValue()) return;
    m_hexIds->SetValue(hex);
    refreshPages();
}

// ---- CanTelemetrySetupDialog -----------------------------------------------------------------------------------

CanTelemetrySetupDialog::CanTelemetrySetupDialog(wxWindow* parent)
    : gw::Frame(parent, wxString(vorn::tr("CAN Telemetry Setup")),
                wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT) {
    // The key is set before the stored geometry is loaded further down. The default size and
    // centring come before that load, so they do not override what it restores.
    setSettingsKey(vorn::String("cts"));
    m_view = new CanTelemetrySetupView(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND | wxALL, gw::defaultSpacing());
    SetSizer(sizer);
    SetSize(gw::scaleSize(this, 600, 500));
    Centre(wxBOTH);
    if (vorn::Settings* settings = gw::appSettingsObject()) geometrySetting()->load(*settings);
    // A non-forced close; closing destroys the window.
    m_view->closeRequested.connect([this] { Close(false); }, this);
}

CanTelemetrySetupDialog::~CanTelemetrySetupDialog() {
    // The destructor body runs before the base class takes the window down, so its geometry can
    // still be read.
    if (vorn::Settings* settings = gw::appSettingsObject()) geometrySetting()->save(*settings);
}

void CanTelemetrySetupDialog::setSession(Session* session) {
    // Comes first, so that the view no longer takes its session from the main frame when this one
    // is set.
    m_view->stopFollowingFrameSession();
    m_view->setSession(session);
}

CanTelemetrySetupDialog* CanTelemetrySetupDialog::open(wxWindow* owner, Session* session) {
    // One reference for the whole program, whatever the owner: opening the dialog for a second
    // owner also destroys the first owner's. It turns null when the dialog is destroyed, so one
    // the user has closed is not destroyed again.
    static wxWeakRef<CanTelemetrySetupDialog> current;
    if (CanTelemetrySetupDialog* previous = current.get()) previous->Destroy();
    auto* dialog = new CanTelemetrySetupDialog(owner);
    current = dialog;
    // The pages are built before the dialog is shown.
    dialog->setSession(session);
    dialog->Show();
    dialog->Raise();
    return dialog;
}
