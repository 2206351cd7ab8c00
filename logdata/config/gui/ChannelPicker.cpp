/*
 * Lets the user choose a channel by typing, from suggestions, from a dialog or by dropping a name.
 * All these ways end in setChannel, which stores the name, raises the signal and then shows it,
 * while selectChannel stores and shows without a signal. Text set by the code is marked by a flag
 * so that it does not open the suggestions as typing does. Signal handlers and the modal dialog
 * run outside code that may destroy the picker, so guarded pointers are checked before members are
 * used again.
 */
#include "logdata/config/gui/ChannelPicker.h"

#include "framework/core/ModelIndex.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/NameListClipboardData.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/DragDrop.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/gui/ChannelSelectionDialog.h"
#include "logdata/files/LogContext.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/sizer.h>

namespace yev {

namespace gw = vorn::gui::wx;

namespace {
constexpr int kPanelColour = 5;
constexpr int kDropColour = 13;

// False as well for a drag that carries no info or no source.
bool offersNames(const gw::DragDropEvent& event) {
    gw::IDragSource* source = event.info() ? event.info()->source : nullptr;
    return source && source->hasFormat(vorn::String(gw::NameListClipboardData::kFormatName));
}
}  // namespace

ChannelPicker::ChannelPicker(wxWindow* parent, int flags) : gw::Panel(parent) {
    // Decides both the empty row among the suggestions and, in browse, the dialog's "none" choice.
    m_allowNone = (flags & NoNone) == 0;
    m_model.setIncludeEmptyRow(m_allowNone);

    m_edit = new gw::TextEdit(this, vorn::String());
    const int side = gw::textHeight() + 6;
    m_browse = new wxButton(this, wxID_ANY, wxString(L"\u2026"), wxDefaultPosition, wxSize(side, side),
                            wxBU_EXACTFIT);
    m_browse->SetMinSize(wxSize(side, side));
    // The label wins when both flags are set.
    if (flags & PropertiesLabel)
        m_properties = new wxButton(this, wxID_ANY, wxString(vorn::tr("Properties")));
    else if (flags & PropertiesIcon) {
        m_properties = new wxButton(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(side, side), wxBU_EXACTFIT);
        const gw::Icon icon = gw::findPngSilently(vorn::String("properties.png"));
        if (icon.hasSource()) m_properties->SetBitmap(icon.bitmap(this));
    }

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_edit, 1, wxALIGN_CENTRE_VERTICAL);
    sizer->Add(m_browse, 0, wxALIGN_CENTRE_VERTICAL);
    if (m_properties) {
        sizer->AddSpacer(2);
        sizer->Add(m_properties, 0, wxALIGN_CENTRE_VERTICAL);
    }
    SetSizer(sizer);
    setBackgroundSmartColour(vorn::SmartColour(kPanelColour));

    m_completion = std::make_unique<gw::AutoCompleteHandler>(m_edit, this);
    m_completion->setModel(&m_model);
    m_completion->setMatchMode(1);
    m_completion->chosen.connect([this](vorn::ModelIndex index) { onChosen(index); }, this);

    m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        // Lets the edit field's other handlers see the event too.
        event.Skip();
        if (!m_showing) onTyped();
    });
    m_edit->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        // Keys that the suggestion list does not use go on to the edit field.
        if (!m_completion->onKeyDown(event)) event.Skip();
    });
    m_edit->committed.connect(
        [this](vorn::String text) {
            // While the suggestions are open, the choice comes through onChosen; taking the text
            // here would store a half-typed name.
            if (!m_completion->isShown()) setChannel(text);
        },
        this);
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { browse(); });
    if (m_properties)
        m_properties->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_context && !m_channel.empty()) propertiesRequested(std::vector<vorn::String>{m_channel});
        });
    for (wxWindow* window : {static_cast<wxWindow*>(m_edit), static_cast<wxWindow*>(m_browse)})
        window->Bind(wxEVT_MOUSEWHEEL, &ChannelPicker::onWheel, this);
    if (m_properties) m_properties->Bind(wxEVT_MOUSEWHEEL, &ChannelPicker::onWheel, this);

    // Dragged channel names: the field lights up while they are over it and
    // a drop picks the first.
    for (wxWindow* window : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(m_edit)}) {
        window->Bind(gw::EVT_DRAG_ENTER, [this](gw::DragDropEvent& event) {
            if (!offersNames(event)) return;
            m_edit->SetBackgroundColour(gw::toWxColour(vorn::SmartColour(kDropColour)));
            m_edit->Refresh();
            event.setResult(wxDragCopy);
        });
        window->Bind(gw::EVT_DRAG_OVER, [](gw::DragDropEvent& event) {
            if (offersNames(event)) event.setResult(wxDragCopy);
        });
        window->Bind(gw::EVT_DRAG_LEAVE, [this](gw::DragDropEvent&) {
            m_edit->SetBackgroundColour(gw::toWxColour(vorn::SmartColour(kPanelColour)));
            m_edit->Refresh();
        });
        window->Bind(gw::EVT_DRAG_DROP, [this](gw::DragDropEvent& event) {
            if (!offersNames(event)) return;
            gw::NameListClipboardData names;
            if (!gw::transferData(event.info()->source->dataObject(), &names) || names.names().empty()) return;
            event.setResult(wxDragCopy);
            m_edit->SetBackgroundColour(gw::toWxColour(vorn::SmartColour(kPanelColour)));
            setChannel(names.names().front());
        });
    }
}

ChannelPicker::~ChannelPicker() {
    // The handler points to the edit field and the model, so it goes first, while both still
    // exist.
    m_completion.reset();
    // The dialog may still be open, so it is closed along with the picker.
    if (ChannelSelectionDialog* dialog = m_dialog.get()) dialog->Destroy();
}

void ChannelPicker::setLogContext(LogContext* context) {
    m_context = context;
    // Without a context the model has no source, and the browse and properties buttons do nothing.
    m_model.setSource(context ? &context->channelsModel() : nullptr);
}

void ChannelPicker::showName(const vorn::String& name) {
    // Changing the text can raise the same event as typing, and the flag keeps that event from
    // reaching onTyped.
    m_showing = true;
    m_edit->setText(name);
    m_showing = false;
}

void ChannelPicker::setChannel(const vorn::String& name) {
    // An unchanged name raises no signal and leaves the shown text alone.
    if (name == m_channel) return;
    m_channel = name;
    // A handler of the signal may destroy the picker. The name is stored before the signal, so
    // handlers that ask for the channel get the new one.
    vorn::GuardedPtr<ChannelPicker> alive(this);
    channelChanged(name);
    if (alive) showName(name);
}

void ChannelPicker::selectChannel(const vorn::String& name) {
    m_channel = name;
    showName(name);
}

void ChannelPicker::setMultiple(bool on) { m_edit->SetHint(on ? wxString(vorn::tr("{Multiple}")) : wxString()); }

void ChannelPicker::onTyped() {
    // Showing the list may move the caret, so it is put back for the user to go on typing in the
    // same place.
    const long caret = m_edit->GetInsertionPoint();
    m_completion->show(vorn::String(m_edit->GetValue()), m_edit->GetScreenRect());
    m_edit->SetInsertionPoint(caret);
}

void ChannelPicker::onChosen(const vorn::ModelIndex& index) {
    // The name is the text of the row the list shows chosen; the empty row
    // has none.
    vorn::String name;
    gw::ModelGrid* list = m_completion->grid();
    // A negative row, no list or no selection leaves the name empty, which clears the channel.
    if (index.row() >= 0 && list && list->model() && !list->selection().isEmpty()) {
        vorn::Model* rows = list->model();
        name = rows->text(rows->index(list->selection().front().row(), 0, vorn::rootIndex()), 0);
    }
    vorn::GuardedPtr<ChannelPicker> alive(this);
    setChannel(name);
    if (!alive) return;
    // Needed when the choice equals the current channel: with "Speed" stored and "Spe" typed,
    // choosing "Speed" makes setChannel return early, and the field would keep "Spe".
    showName(m_channel);
    m_edit->SelectAll();
}

void ChannelPicker::onWheel(wxMouseEvent& event) {
    // Falls back to the usual 120 so that the division below never has a zero divisor.
    const int step = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
    m_wheelRemainder += event.GetWheelRotation();
    const int steps = m_wheelRemainder / step;
    // Keeps the part that does not fill a step. With a step of 120, three turns of 50 add up to
    // 150, which scrolls one line and leaves 30. Division rounds toward zero, so backward turns
    // work the same way.
    m_wheelRemainder -= steps * step;
    if (steps != 0 && m_completion->isShown()) m_completion->scrollLines(-steps);
}

void ChannelPicker::browse() {
    if (!m_context) return;
    // Only one dialog is kept at a time.
    if (ChannelSelectionDialog* open = m_dialog.get()) open->Destroy();
    int flags = 0;
    if (m_multipleSelection) flags |= ChannelSelectionDialog::MultipleSelection;
    if (m_allowNone) flags |= ChannelSelectionDialog::AllowNone;
    auto* dialog = new ChannelSelectionDialog(this, m_context, flags);
    // Stored before the dialog is shown, so the destructor can reach it while it is open.
    m_dialog = vorn::GuardedPtr<ChannelSelectionDialog>(dialog);
    dialog->selectChannel(m_channel);
    dialog->propertiesRequested.connect([this](const std::vector<vorn::String>& names) { propertiesRequested(names); },
                                        this);

    // Centred on the picker, kept inside the client area of its display.
    const wxRect mine = GetScreenRect();
    const wxPoint centre(mine.x + mine.width / 2, mine.y + mine.height / 2);
    wxRect placed(wxPoint(centre.x - dialog->GetSize().x / 2, centre.y - dialog->GetSize().y / 2), dialog->GetSize());
    int display = wxDisplay::GetFromPoint(centre);
    // A centre outside every display falls back to the first one.
    if (display == wxNOT_FOUND) display = 0;
    const wxRect area = wxDisplay(unsigned(display)).GetClientArea();
    // GetRight is the last column inside, hence the + 1: with the area ending at 1919 and a width
    // of 400, x becomes 1520.
    if (placed.GetRight() > area.GetRight()) placed.x = area.GetRight() - placed.width + 1;
    if (placed.GetBottom() > area.GetBottom()) placed.y = area.GetBottom() - placed.height + 1;
    // Tested after the right and bottom edges, so a dialog larger than the area keeps its top left
    // corner in view.
    if (placed.x < area.x) placed.x = area.x;
    if (placed.y < area.y) placed.y = area.y;
    dialog->Move(placed.GetPosition());

    // Events run while the dialog is modal, so the picker or the dialog may be gone when ShowModal
    // returns.
    vorn::GuardedPtr<ChannelPicker> alive(this);
    const vorn::GuardedPtr<ChannelSelectionDialog> shown(dialog);
    const int answer = dialog->ShowModal();
    if (answer == wxID_OK && alive && shown) {
        const std::vector<vorn::String> names = shown->selectedChannels();
        // Accepting with nothing selected clears the channel.
        setChannel(names.empty() ? vorn::String() : names.front());
        // Checked again, as setChannel may have led to the picker's end. The full list is sent
        // even when the first name has not changed.
        if (alive && m_multipleSelection) channelsSelected(names);
    }
    if (ChannelSelectionDialog* open = shown.get()) open->Destroy();
}

}  // namespace yev
