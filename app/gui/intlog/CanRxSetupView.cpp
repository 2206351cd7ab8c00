/*
 * Builds one tab for each receive channel of the current ECU and keeps the tabs in step with the
 * data, the ECU and the hex setting. A new session leads to setEcu, which drops the old
 * connections and pages, loads the channels and makes the pages anew. Data changes rewrite the
 * panels' values, whereas a reset of the definition or calibration asks for the view to be closed.
 * The number base lives in the application settings and is mirrored by the check box, which the
 * panels read. The dialog at the end is a floating frame around one such view.
 */
#include "app/gui/intlog/CanRxSetupView.h"

#include <wx/weakref.h>

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/intlog/CanRxChannelPage.h"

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

#include <wx/sizer.h>
#include <wx/utils.h>

#include <string>

namespace gw = vorn::gui::wx;

namespace {

void assignRxTopic(const char* topic, wxWindow* window) {
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(topic)) vorn::AssignHelpId(*record, window);
}

// Hexadecimal is the default, both when the setting was not stored and when there is no settings
// object.
bool hexIdsSetting() {
    vorn::Settings* settings = gw::appSettingsObject();
    return settings ? settings->value(vorn::String(CANRxSetupView::kHexIdsSetting), vorn::Variant(true)).toBool()
                    : true;
}

}  // namespace

// The factory passes just a parent, so a view starts without tabs and gets its channels later
// through setSession.
CALVIX_REGISTER(vorn::registerView(typeid(CANRxSetupView), vorn::String("CANRxSetupView"),
                                   [](wxWindow* parent) -> wxWindow* { return new CANRxSetupView(parent); }));

// ---- CANRxSetupView --------------------------------------------------------------------------------------------

CANRxSetupView::CANRxSetupView(wxWindow* parent) : AppViewPanel(parent, wxString("qvpanel")) {
    m_hexIds = new gw::CheckBox(this, wxString(vorn::tr("Hex IDs")));
    m_tabs = new gw::TabControl(this);
    m_close = new gw::Button(this, wxString(vorn::tr("&Close")));
    // The button appears only when the direct parent is the set-up dialog. The dialog makes this
    // view in the body of its constructor, where its type is already complete enough for the cast
    // to succeed.
    m_close->Show(dynamic_cast<CANRxSetupDialog*>(parent) != nullptr);
    m_close->clicked.connect([this] { closeRequested(); }, this);

    m_tabs->SetMinSize(gw::scaleSize(this, 350, 150));
    // The stored value goes in before the handler is connected, so filling the box does not count
    // as a change by the user.
    m_hexIds->SetValue(hexIdsSetting());
    m_hexIds->toggled.connect(this, &CANRxSetupView::onHexIdsToggled);
    shownChanged.connect(this, &CANRxSetupView::onShownChanged);

    assignRxTopic("CANRxSetupView/hexIdsCheck", m_hexIds);
    assignRxTopic("CANRxSetupView/channelTabs", m_tabs);
    assignRxTopic("CANRxSetupView/closeButton", m_close);

    const int gap = gw::defaultSpacing();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_hexIds, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer(1);
    row->Add(m_close, 0, wxALIGN_CENTER_VERTICAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tabs, 1, wxEXPAND | wxALL, gap);
    sizer->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizer(sizer);

    // The best size is raised to the scaled floor in each direction separately: at no scaling, 280
    // by 600 becomes 350 by 600.
    const wxSize floor = gw::scaleSize(this, 350, 500);
    const wxSize best = GetBestSize();
    setBestSize(wxSize(std::max(best.x, floor.x), std::max(best.y, floor.y)));
}

CANRxSetupView::~CANRxSetupView() {
    // The panels drop their listeners before the session loses the view.
    m_tabs->removeAllPages();
}

void CANRxSetupView::setSession(Session* session) {
    AppViewPanel::setSession(session);
    setEcu(session ? session->ecu() : nullptr);
}

void CANRxSetupView::setEcu(vorncom::Ecu* ecu) {
    wxBusyCursor busy;
    // The old ECU's signals are cut first, so none of them can refresh or close the view while its
    // pages are being exchanged.
    m_changedConnection.disconnect();
    m_definitionConnection.disconnect();
    m_resetConnection.disconnect();

    m_channels.clear();
    // The old pages are still there at this point; they share ownership of their channels and
    // messages, so replacing the list does not pull these away from them.
    m_channels = loadCANRxChannels(ecu);

    m_tabs->removeAllPages();
    // Set before the pages are made, because each message panel asks the view for its ECU in its
    // constructor to register for live words.
    m_ecu = ecu;
    if (ecu) {
        m_changedConnection = ecu->dataChanged.connect([this] { refreshAll(); }, this);
        m_definitionConnection = ecu->definitionReset.connect([this] { closeRequested(); }, this);
        m_resetConnection = ecu->calibrationReset.connect([this] { closeRequested(); }, this);
    }
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        vorn::String label = channelName(int(i));
        // A channel without a name is numbered from 1, so index 0 becomes "CAN 1".
        if (label.isEmpty()) label = vorn::tr("CAN %1").arg(vorn::String(std::to_wstring(i + 1)));
        auto* page = new CANRxChannelPage(m_tabs->pagePanel(), this, m_channels[i]);
        gw::TabBarPage info;
        info.label = label;
        m_tabs->addPage(page, info);
    }
}

// Returns the first row that fits and has a name, or an empty string. For index 1 the row
// "CAN_CHANNEL_NAME", " 2 ", "Body" gives "Body", as blanks around the number are stripped. The
// size is tested first, so short rows are not read past their end.
vorn::String CANRxSetupView::channelName(int index) const {
    vorncom::Ecu* ecu = m_ecu.get();
    if (!ecu || !ecu->definition()) return vorn::String();
    // A naming row is "CAN_CHANNEL_NAME", the channel's number as its tab
    // counts it (from 1), then the name.
    const vorn::String number(std::to_wstring(index + 1));
    for (const vorncom::Vyn::Constant& row : ecu->definition()->systemConstants())
        if (row.size() >= 3 && row[0] == vorn::String("CAN_CHANNEL_NAME") && vorn::String(row[1].Strip(wxString::both)) == number &&
            !row[2].isEmpty())
            return row[2];
    return vorn::String();
}

std::vector<CANRxChannelPage*> CANRxSetupView::pages() const {
    std::vector<CANRxChannelPage*> out;
    // The tab control gives null past its last page, and that ends the loop.
    for (int i = 0;; ++i) {
        wxWindow* window = m_tabs->windowAt(i);
        if (!window) break;
        if (auto* page = dynamic_cast<CANRxChannelPage*>(window)) out.push_back(page);
    }
    return out;
}

void CANRxSetupView::onShownChanged(bool shown) {
    // A hidden set-up asks for no live words; shown again, the panels of
    // the current page ask once more.
    for (CANRxChannelPage* page : pages())
        for (CANRxMessagePanel* panel : page->panels()) {
            if (!shown) {
                // Hiding takes the listeners from the panels of every page, not just the current
                // one.
                panel->unregisterListeners();
            } else if (page->IsShown() && panel->IsShown() && panel->listeners().empty()) {
                panel->registerListeners();
                // Unregistering threw away the received bytes, so the text is rebuilt once the
                // listeners are back.
                panel->refreshValues();
            }
        }
}

void CANRxSetupView::refreshAll() {
    for (CANRxChannelPage* page : pages())
        for (CANRxMessagePanel* panel : page->panels()) panel->refreshValues();
}

bool CANRxSetupView::isHexIds() const { return m_hexIds->GetValue(); }

vorn::gui::wx::Icon CANRxSetupView::icon() const { return gw::findThemedPng(vorn::String("can-signal.png")); }

void CANRxSetupView::onHexIdsToggled(bool checked) {
    vorn::Settings* settings = gw::appSettingsObject();
    // Stops when the setting already has this value, which also ends any toggle that comes from
    // onSettingsChanged bringing the box in line.
    if (!settings || hexIdsSetting() == checked) return;
    // Stored before the broadcast, because the views that receive it read the value back from the
    // settings.
    settings->setValue(vorn::String(kHexIdsSetting), vorn::Variant(checked));
    // Every open set-up follows the setting.
    for (wxWindow* top : wxTopLevelWindows) gw::SettingsChangedEvent::broadcast(top);
    // This view's box already matches the setting, so onSettingsChanged returns early here and the
    // panels have to be refreshed directly.
    refreshAll();
}

void CANRxSetupView::settingsChanged(vorn::gui::wx::SettingsChangedEvent& event) {
    AppViewPanel::settingsChanged(event);
    onSettingsChanged();
}

void CANRxSetupView::onSettingsChanged() {
    const bool hex = hexIdsSetting();
    // The event comes for other settings too; without a change of base there is nothing to
    // rewrite.
    if (hex == m_hexIds->GetValue()) return;
    // The box is set before the refresh, since the panels take the number base from it through
    // isHexIds.
    m_hexIds->SetValue(hex);
    refreshAll();
}

// ---- CANRxSetupDialog ------------------------------------------------------------------------------------------

CANRxSetupDialog::CANRxSetupDialog(wxWindow* parent)
    : gw::Frame(parent, wxString(vorn::tr("CAN RX Setup")),
                wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW) {
    setSettingsKey(vorn::String("CANRxSetupDialog"));
    m_view = new CANRxSetupView(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);
    SetSize(gw::scaleSize(this, 350, 500));
    Centre(wxBOTH);
    // Saved geometry is loaded last, so it replaces the default size and the centred position set
    // just above.
    if (vorn::Settings* settings = gw::appSettingsObject()) geometrySetting()->load(*settings);
    // A non-forced close; closing destroys the window.
    m_view->closeRequested.connect([this] { Close(false); }, this);
}

CANRxSetupDialog::~CANRxSetupDialog() {
    if (vorn::Settings* settings = gw::appSettingsObject()) geometrySetting()->save(*settings);
}

void CANRxSetupDialog::setSession(Session* session) {
    m_view->stopFollowingFrameSession();
    m_view->setSession(session);
}

// Keeps one dialog at a time: an earlier one is destroyed, not reused. The weak reference turns
// null by itself when the user closes the dialog, so a destroyed window is not touched here.
CANRxSetupDialog* CANRxSetupDialog::open(wxWindow* owner, Session* session) {
    static wxWeakRef<CANRxSetupDialog> current;
    if (CANRxSetupDialog* previous = current.get()) previous->Destroy();
    auto* dialog = new CANRxSetupDialog(owner);
    current = dialog;
    // The session is given before the dialog is shown, so it appears with its tabs already filled.
    dialog->setSession(session);
    dialog->Show();
    dialog->Raise();
    return dialog;
}
