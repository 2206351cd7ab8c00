#include "framework/gui/shell/DialogRules.h"

#include "framework/gui/controls/AppEventFilter.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/shell/Dialog.h"

#include <wx/anybutton.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace vorn::gui::wx {

namespace {

// A push button of either kind; toggles and check boxes are not what a
// box's keys press.
bool isPushButton(const wxWindow* window) {
    if (dynamic_cast<const ButtonBase*>(window)) return true;
    return dynamic_cast<const wxButton*>(window) != nullptr;
}

bool usable(const wxWindow* window) { return window && window->IsShown() && window->IsEnabled(); }

// The shown, enabled push buttons of the dialog in tree order, those of
// other top-level windows it owns left out.
std::vector<wxWindow*> buttonsOf(wxTopLevelWindow* dialog) {
    std::vector<wxWindow*> found;
    std::function<void(wxWindow*)> walk = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            if (child->IsTopLevel() || !child->IsShown()) continue;
            if (isPushButton(child)) {
                if (child->IsEnabled()) found.push_back(child);
                continue;
            }
            walk(child);
        }
    };
    walk(dialog);
    return found;
}

wxWindow* buttonWithId(const std::vector<wxWindow*>& buttons, int id) {
    const auto at = std::find_if(buttons.begin(), buttons.end(), [id](wxWindow* b) { return b->GetId() == id; });
    return at == buttons.end() ? nullptr : *at;
}

// Whether the window handles Return itself: an edit that commits on it, a
// control that asks for every key (a grid), a multi-line text one types
// lines into.
bool takesReturn(const wxWindow* focus) {
    if (focus->HasFlag(wxTE_PROCESS_ENTER) || focus->HasFlag(wxWANTS_CHARS)) return true;
    if (const auto* text = dynamic_cast<const wxTextCtrl*>(focus))
        return text->IsMultiLine() && text->IsEditable();
    return false;
}

// The dialog's window that holds the keyboard; null when it is elsewhere.
wxWindow* focusIn(wxTopLevelWindow* dialog) {
    wxWindow* focus = wxWindow::FindFocus();
    return focus && wxGetTopLevelParent(focus) == dialog ? focus : nullptr;
}

// Below this a dialog's client area is a manager's passing state.
constexpr int kTransientSize = 16;

}  // namespace

bool growToContent(wxTopLevelWindow* window) {
    wxSizer* sizer = window ? window->GetSizer() : nullptr;
    if (!sizer || window->IsMaximized() || window->IsIconized()) return false;
    wxSize needed = sizer->GetMinSize();
    needed.IncTo(window->GetMinClientSize());
    const wxSize client = window->GetClientSize();
    if (client.x >= needed.x && client.y >= needed.y) return false;
    const wxRect before = window->GetRect();
    // The frame the window has around its client area now (what the
    // toolkit knows of the manager's decorations), kept as it grows.
    const wxSize frame = before.GetSize() - client;
    const wxRect area = displayClientArea(window);
    wxSize wanted(std::max(client.x, needed.x), std::max(client.y, needed.y));
    wanted.DecToIfSpecified(wxSize(area.width - frame.x, area.height - frame.y));
    if (wanted == client) return false;
    const wxSize outer = wanted + frame;
    const wxPoint centre(before.x + before.width / 2, before.y + before.height / 2);
    const wxRect placed = fitRect(area, centre.x - outer.x / 2, centre.y - outer.y / 2, outer.x, outer.y);
    window->SetSize(placed);
    return true;
}

wxWindow* returnButton(wxTopLevelWindow* dialog) {
    if (!dialog) return nullptr;
    const std::vector<wxWindow*> buttons = buttonsOf(dialog);
    for (wxWindow* item : {dialog->GetTmpDefaultItem(), dialog->GetDefaultItem()})
        if (item && usable(item) && std::find(buttons.begin(), buttons.end(), item) != buttons.end()) return item;
    for (int id : {wxID_OK, wxID_YES})
        if (wxWindow* button = buttonWithId(buttons, id)) return button;
    return buttons.size() == 1 ? buttons.front() : nullptr;
}

wxWindow* escapeButton(wxTopLevelWindow* dialog) {
    if (!dialog) return nullptr;
    const std::vector<wxWindow*> buttons = buttonsOf(dialog);
    if (buttons.size() != 1) return nullptr;
    const int id = buttons.front()->GetId();
    return id == wxID_OK || id == wxID_CLOSE ? buttons.front() : nullptr;
}

void pressButton(wxWindow* button) {
    if (!usable(button)) return;
    if (auto* own = dynamic_cast<ButtonBase*>(button)) {
        own->click();
        return;
    }
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

bool pressReturn(wxTopLevelWindow* dialog) {
    wxWindow* focus = focusIn(dialog);
    if (focus && isPushButton(focus) && usable(focus)) {
        pressButton(focus);
        return true;
    }
    if (focus && takesReturn(focus)) return false;
    wxWindow* button = returnButton(dialog);
    if (!button) return false;
    pressButton(button);
    return true;
}

namespace {

bool transient(wxWindow* window) {
    const wxSize client = window->GetClientSize();
    return client.x < kTransientSize || client.y < kTransientSize;
}

}  // namespace

// The size each hidden dialog was last given. The toolkit sizes a window of
// a kind it has not framed yet as though the manager added no frame, and
// when the manager's frame extents arrive, just before the window maps, it
// keeps the outer size and takes the frame out of the client area: the first
// dialog of its kind opened a border's width short of its content. At that
// first size while shown the client area gets back what its content needs
// of what the frame took, so the window maps showing it whole; a dialog
// whose content fits keeps the outer size it was given (a size the program
// set, or the one the user left it at).
struct AskedSize {
    wxWeakRef<wxDialog> dialog;
    wxSize outer;
    wxSize client;
};

std::vector<AskedSize>& askedSizes() {
    static std::vector<AskedSize> asked;
    return asked;
}

void keepContentInFrame(wxDialog* dialog) {
    auto& asked = askedSizes();
    std::erase_if(asked, [](const AskedSize& entry) { return !entry.dialog.get(); });
    const auto at =
        std::find_if(asked.begin(), asked.end(), [dialog](const AskedSize& e) { return e.dialog == dialog; });
    const wxSize client = dialog->GetClientSize();
    if (!dialog->IsShown()) {
        if (transient(dialog)) return;
        if (at != asked.end())
            *at = AskedSize{dialog, dialog->GetSize(), client};
        else
            asked.push_back(AskedSize{dialog, dialog->GetSize(), client});
        return;
    }
    // A manager's passing state says nothing yet; the first real size does.
    if (at == asked.end() || transient(dialog)) return;
    const AskedSize was = *at;
    asked.erase(at);
    wxSizer* sizer = dialog->GetSizer();
    // The same outer size with less inside is the frame taken out; a new
    // outer size is someone's resize, which stays.
    if (!sizer || dialog->IsMaximized() || dialog->IsIconized() || dialog->GetSize() != was.outer) return;
    wxSize needed = sizer->GetMinSize();
    needed.IncTo(dialog->GetMinClientSize());
    wxSize wanted(std::max(client.x, needed.x), std::max(client.y, needed.y));
    // The framework's dialogs grew before they showed: no more than the frame
    // took. Another's growth as it showed is skipped where the toolkit told
    // of the show in a manager's passing state, so it is made here.
    if (dynamic_cast<Dialog*>(dialog)) wanted.DecTo(was.client);
    // Inside the display's work area, frame and all.
    const wxSize frame = dialog->GetSize() - client;
    const wxRect area = displayClientArea(dialog);
    wanted.DecTo(wxSize(area.width - frame.x, area.height - frame.y));
    wanted.IncTo(client);
    if (wanted != client) dialog->SetClientSize(wanted);
}

void installDialogRules() {
    // Every dialog's showing passes here, those of classes that are not the
    // framework's among them.
    static AppEventFilter filter([](wxEvent& event) {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_SIZE) {
            if (auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject())) keepContentInFrame(dialog);
            return -1;
        }
        // Only as it shows: growing it again as the manager sizes it
        // fought the manager and moved a placed dialog off its owner.
        if (type != wxEVT_SHOW) return -1;
        auto* dialog = dynamic_cast<wxDialog*>(event.GetEventObject());
        if (!dialog || !static_cast<wxShowEvent&>(event).IsShown()) return -1;
        // The framework's dialogs have grown before they show. A window
        // manager maps a new window a few pixels wide for a moment and the
        // toolkit tells of that too: that is no size the program gave it,
        // and growing from it would lose the one it did.
        if (!dynamic_cast<Dialog*>(dialog) && !transient(dialog)) growToContent(dialog);
        return -1;
    });
}

}  // namespace vorn::gui::wx
