/*
 * Shows the message slots of one channel as a scrolled column of panels and keeps each panel's
 * text in step with live data. Bytes arrive on the comms thread, are copied under a lock and raise
 * an atomic flag; the next animation tick takes the flag down and rebuilds the text from a
 * snapshot. Listeners are added when a panel is shown and removed when it is hidden or destroyed.
 * Edits go into the message object first, and the controls are then read back from it. The page
 * decides the selection from the presses its panels report.
 */
#include "app/gui/intlog/CanRxChannelPage.h"

#include "app/gui/intlog/CanRxSetupView.h"

#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AnimTimer.h"
#include "framework/gui/shell/ScrolledWindow.h"

#include <wx/dcscreen.h>
#include <wx/event.h>
#include <wx/font.h>
#include <wx/sizer.h>

#include <algorithm>
#include <string>

namespace gw = vorn::gui::wx;

namespace {

// Null without an ECU, and also when its comms are absent or of another kind; callers then go
// without live data.
vorncom::CommsApi* commsOf(vorncom::Ecu* ecu) {
    return ecu ? dynamic_cast<vorncom::CommsApi*>(ecu->comms()) : nullptr;
}

// Pads to two digits a byte and cuts nothing off: 0x1A in 4 bytes gives "0000001A", while 0x1234
// in 1 byte still gives "1234". A size of 0 counts as one byte, and the loop runs at least once,
// so zero gives "00".
vorn::String hexWord(uint64_t value, uint32_t bytes) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    const std::size_t width = std::size_t(bytes == 0 ? 1 : bytes) * 2;
    std::wstring digits;
    do {
        digits.insert(digits.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (digits.size() < width) digits.insert(0, width - digits.size(), L'0');
    return vorn::String(digits);
}

}  // namespace

// Takes the most significant byte first and shifts it up. The bytes 12 34 give 0x1234 in
// big-endian order; in little-endian order the index size - 1 - b starts at the last byte and
// gives 0x3412. The size is at most 8, as the callback caps it, so the value fits 64 bits.
uint64_t CANRxMessagePanel::wordFromBytes(const Received& word, bool bigEndian) {
    uint64_t value = 0;
    for (uint32_t b = 0; b < word.size; ++b) {
        const uint8_t byte = word.bytes[bigEndian ? b : word.size - 1 - b];
        value = value << 8 | byte;
    }
    return value;
}

// ---- CANRxMessagePanel -----------------------------------------------------------------------------------------

CANRxMessagePanel::CANRxMessagePanel(CANRxChannelPage* page, wxWindow* parent, std::shared_ptr<CANRxMessage> message)
    : gw::Panel(parent, wxString("CANRxMessagePanel"), wxTAB_TRAVERSAL), m_page(page), m_message(std::move(message)) {
    SetDoubleBuffered(true);
    m_number = new gw::Label(this, wxString(std::to_wstring(m_message->index() + 1)));
    m_idLabel = new gw::Label(this, wxString(vorn::tr("ID")));
    m_identifier = new gw::TextEdit(this, vorn::String());
    m_extended = new gw::CheckBox(this, wxString(vorn::tr("Ext")));
    m_extended->SetToolTip(wxString(vorn::tr("Use Extended ID")));
    m_data = new gw::Label(this, wxString());

    {
        // The field is as wide as "0x" with eight digits, enough for the largest 29-bit
        // identifier, 0x1FFFFFFF. The screen context must be given the field's own font, or it
        // would measure with another one.
        wxScreenDC dc;
        dc.SetFont(m_identifier->GetFont());
        const int width = dc.GetTextExtent(wxString("0x00000000")).x + 10;
        m_identifier->SetMinSize(wxSize(width, -1));
        m_identifier->SetSize(wxSize(width, -1));
    }
    // A fixed-width font keeps the digits in their columns while the values change.
    m_data->SetFont(wxFont(m_data->GetFont().GetPointSize(), wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL,
                           wxFONTWEIGHT_NORMAL, false, wxString()));

    const int gap = gw::defaultSpacing();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_number, 0, wxALIGN_CENTER_VERTICAL | wxALL, gap);
    row->Add(m_idLabel, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, gap);
    row->Add(m_identifier, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, gap);
    row->Add(m_extended, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, gap);
    row->Add(m_data, 1, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, gap);
    SetSizer(row);

    // Mouse presses do not travel from a child window to its parent, so the panel and each child
    // need a handler of their own. The flag records whether the press landed on an editing
    // control.
    for (wxWindow* w : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(m_number),
                        static_cast<wxWindow*>(m_idLabel), static_cast<wxWindow*>(m_data)})
        w->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { onLeftDown(e, false); });
    for (wxWindow* w : {static_cast<wxWindow*>(m_identifier), static_cast<wxWindow*>(m_extended)})
        w->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) { onLeftDown(e, true); });

    m_identifier->committed.connect([this] { applyIdentifier(); }, this);
    m_extended->toggled.connect([this](bool checked) { applyExtended(checked); }, this);

    // The comms thread only raises the flag; the GUI thread reads it on the
    // next animation tick.
    m_callback = std::make_shared<vorncom::DataListenerCallback>([this](const vorncom::DataNotification& n) {
        // The tag is the word's index, as registerListeners set it. A notification without bytes
        // or with a tag out of range copies nothing but still raises the flag.
        if (n.bytes && n.tag >= 0 && n.tag < CANRxMessage::kWords) {
            std::lock_guard<std::mutex> lock(m_receivedLock);
            Received& word = m_received[std::size_t(n.tag)];
            // Cut to the buffer's 8 bytes, so a longer range cannot write past it.
            word.size = std::min<uint32_t>(n.range.size, uint32_t(word.bytes.size()));
            std::copy(n.bytes, n.bytes + word.size, word.bytes.begin());
            word.valid = true;
        }
        m_dataChanged.store(true);
    });

    // The callback must exist by now, because each listener takes a copy of its pointer. Child
    // windows start out shown, so this usually registers at once, and refreshValues below then
    // finds listeners to show data for.
    if (IsShown()) registerListeners();
    setSelected(false);
    refreshValues();

    m_timer = gw::AnimTimer::instance();
    if (m_timer) m_tick = m_timer->tick.connect([this] { onAnimationTick(); }, this);
}

// The callback writes to this panel's members, so its listeners are taken out before those members
// are destroyed.
CANRxMessagePanel::~CANRxMessagePanel() { unregisterListeners(); }

bool CANRxMessagePanel::Show(bool show) {
    const bool result = gw::Panel::Show(show);
    if (show) {
        // Show(true) may come repeatedly; the check keeps the same words from being registered
        // twice. The values are refreshed every time.
        if (m_listeners.empty()) registerListeners();
        refreshValues();
    } else {
        unregisterListeners();
    }
    return result;
}

void CANRxMessagePanel::onLeftDown(wxMouseEvent& event, bool onControl) {
    event.Skip();
    mouse(this, event, onControl);
}

void CANRxMessagePanel::onAnimationTick() {
    // The flag is taken down before the bytes are read. A word that arrives during the redraw
    // raises it again and is shown on the next tick.
    if (!m_dataChanged.exchange(false)) return;
    updateDataText();
    Refresh();
    Update();
}

// Adds one listener for each word the message has, tagged with the word's index. It does not look
// at what is already registered, so callers make sure that m_listeners is empty.
void CANRxMessagePanel::registerListeners() {
    vorncom::CommsApi* comms = commsOf(m_page->view()->ecu());
    if (!comms) return;
    for (int i = 0; i < CANRxMessage::kWords; ++i) {
        const std::optional<CANRxWord> word = m_message->word(i);
        if (!word) continue;
        vorncom::DataListener listener;
        listener.callback = m_callback;
        listener.range = word->ref;
        listener.tag = i;
        listener.level = 3;
        try {
            comms->listeners().add(listener);
        } catch (const vorncom::DuplicateDataListenerException&) {
            // A refused listener is not remembered, so unregisterListeners will not remove an
            // entry this panel did not add.
            continue;
        }
        m_listeners.push_back(listener);
    }
    // With nothing added, m_comms stays unset and the comms are not told to update.
    if (m_listeners.empty()) return;
    m_comms = comms;
    comms->updateListeners();
}

// Can be called again at no cost: the list is empty and m_comms null after the first time.
void CANRxMessagePanel::unregisterListeners() {
    // The facade it registered with, so that this works while the view is
    // being torn down too.
    vorncom::CommsApi* comms = m_comms.get();
    if (comms) {
        for (const vorncom::DataListener& listener : m_listeners) comms->listeners().remove(listener);
        if (!m_listeners.empty()) comms->updateListeners();
    }
    m_listeners.clear();
    m_comms = nullptr;
    // Old bytes are dropped so that a panel shown again starts from the word object's value. The
    // lock is needed because the callback writes the same array on the comms thread.
    std::lock_guard<std::mutex> lock(m_receivedLock);
    m_received = {};
}

// Blank while no listener is registered. A word the message lacks still leaves its separating
// space, so one-byte words 0A and FF at places 0 and 2 have two spaces between them.
void CANRxMessagePanel::updateDataText() {
    if (m_listeners.empty()) {
        m_data->SetLabel(wxString());
        return;
    }
    // The lock is held just for the copy, so the comms thread does not wait for the formatting and
    // the label.
    std::array<Received, CANRxMessage::kWords> received;
    {
        std::lock_guard<std::mutex> lock(m_receivedLock);
        received = m_received;
    }
    vorncom::Ecu* ecu = m_page->view()->ecu();
    // Without an ECU or a definition the bytes are read as big-endian.
    const bool bigEndian = !ecu || !ecu->definition() || ecu->definition()->isBigEndian();
    vorn::String text;
    for (int i = 0; i < CANRxMessage::kWords; ++i) {
        if (i > 0) text += vorn::String(" ");
        const std::optional<CANRxWord> word = m_message->word(i);
        if (!word) continue;
        const Received& live = received[std::size_t(i)];
        const uint64_t value = live.valid ? wordFromBytes(live, bigEndian) : m_message->wordValue(i);
        text += hexWord(value, word->ref.size);
    }
    m_data->SetLabel(wxString(text));
}

// The check box is set first, because the identifier's text depends on its state. A message
// without the flag or without an identifier has that control disabled.
void CANRxMessagePanel::refreshValues() {
    if (m_message->hasExtendedFlag()) {
        m_extended->Enable(true);
        m_extended->SetValue(m_message->extendedFlag() != 0);
    } else {
        m_extended->Enable(false);
    }
    if (CANRxIdObject* id = m_message->identifier()) {
        m_identifier->Enable(true);
        m_identifier->setText(id->toText(m_extended->GetValue(), m_page->view()->isHexIds() ? 16 : 10));
    } else {
        m_identifier->Enable(false);
    }
    updateDataText();
}

void CANRxMessagePanel::applyIdentifier() {
    if (CANRxIdObject* id = m_message->identifier()) id->fromText(m_identifier->text(), m_page->view()->isHexIds() ? 16 : 10);
    // The field is rewritten from the stored identifier whatever became of the typed text, so it
    // shows what the message really holds.
    refreshValues();
}

void CANRxMessagePanel::applyExtended(bool checked) {
    if (!m_message->hasExtendedFlag()) return;
    m_message->setExtendedFlag(checked ? 1u : 0u);
    // The identifier is formatted by the extended flag, so its text has to be made anew.
    refreshValues();
}

void CANRxMessagePanel::setSelected(bool selected) {
    m_selected = selected;
    const wxColour background = gw::themeColour(selected ? 13 : 15);
    const wxColour text = gw::themeColour(selected ? 14 : 18);
    // The identifier field is left out and keeps its own colours when the panel is selected.
    for (wxWindow* w : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(m_number),
                        static_cast<wxWindow*>(m_idLabel), static_cast<wxWindow*>(m_extended),
                        static_cast<wxWindow*>(m_data)}) {
        w->SetBackgroundColour(background);
        w->SetForegroundColour(text);
    }
    Refresh();
}

// ---- CANRxChannelPage ------------------------------------------------------------------------------------------

CANRxChannelPage::CANRxChannelPage(wxWindow* parent, CANRxSetupView* view, std::shared_ptr<CANRxChannel> channel)
    : gw::Panel(parent, wxString("CANRxChannelPage"), wxTAB_TRAVERSAL), m_view(view), m_channel(std::move(channel)) {
    m_scrolled = new gw::ScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxHSCROLL | wxVSCROLL | wxBORDER_NONE, wxString("panel"));
    m_scrolled->SetBackgroundColour(gw::themeColour(15));

    auto* list = new wxBoxSizer(wxVERTICAL);
    for (const std::shared_ptr<CANRxMessage>& message : m_channel->messages()) {
        // Empty slots get no panel, so an index into m_panels can differ from the message's index.
        // The number on the panel comes from the message.
        if (!message) continue;
        // The panel's constructor already asks this page for its view and ECU, so m_view has to be
        // set before this loop.
        auto* panel = new CANRxMessagePanel(this, m_scrolled, message);
        list->Add(panel, 0, wxEXPAND);
        auto* divider = new gw::LabelDivider(m_scrolled, wxString());
        divider->SetMaxSize(wxSize(-1, 3));
        list->Add(divider, 0, wxEXPAND);
        panel->mouse.connect(this, &CANRxChannelPage::onPanelClicked);
        m_panels.push_back(panel);
        m_dividers.push_back(divider);
    }
    m_scrolled->SetSizer(list);
    m_scrolled->Layout();
    // One scroll step is one message with its divider.
    int step = 1;
    if (!m_panels.empty()) {
        // The divider counts as at most 3 pixels, the maximum set above: a panel 30 high with a
        // divider that would like 5 gives a step of 33. The step is at least 1, since a rate of 0
        // would turn vertical scrolling off.
        const int divider = std::min(m_dividers.front()->GetBestSize().y, 3);
        step = std::max(1, m_panels.front()->GetBestSize().y + divider);
    }
    m_scrolled->SetScrollRate(1, step);
    updateVirtualSize();
    m_scrolled->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        updateVirtualSize();
    });

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_scrolled, 1, wxEXPAND);
    SetSizer(sizer);
}

void CANRxChannelPage::updateVirtualSize() {
    if (wxSizer* list = m_scrolled->GetSizer()) m_scrolled->SetVirtualSize(list->GetMinSize());
}

bool CANRxChannelPage::Show(bool show) {
    // Showing a parent does not call Show on its children, so the panels are told one by one; that
    // is where they add and remove their listeners.
    for (CANRxMessagePanel* panel : m_panels) panel->Show(show);
    const bool result = gw::Panel::Show(show);
    updateVirtualSize();
    return result;
}

void CANRxChannelPage::onPanelClicked(CANRxMessagePanel* panel, wxMouseEvent& event, bool onControl) {
    if (panel->page() != this) return;
    // A plain press clears all panels and then toggles the pressed one, so it ends up selected
    // even if it was before. With Control just that panel toggles: with A and B selected, a press
    // on A leaves B.
    if (!event.ControlDown())
        for (CANRxMessagePanel* p : m_panels) p->setSelected(false);
    panel->setSelected(!panel->isSelected());
    // On the edit or the check box the event stays skipped, so the control gets its press.
    // Elsewhere the focus goes to the list, and Skip(false) takes back the skip from onLeftDown.
    if (!onControl) {
        m_scrolled->SetFocus();
        event.Skip(false);
    }
}
