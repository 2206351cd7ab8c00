#include "framework/gui/shell/Dialog.h"

#include "framework/core/Logger.h"
#include "framework/gui/shell/AppSettings.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/DialogRules.h"
#include "framework/gui/shell/ImageWidget.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/weakref.h>
#include <wx/stockitem.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace vorn::gui::wx {

Dialog::Dialog(wxWindow* parent, const wxString& title, long style, wxWindowID id, const wxString& name)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, style, name) {
    installDialogRules();
    Centre(wxBOTH);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) { onCharHook(event); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) { onClose(event); });
    Bind(wxEVT_BUTTON, &Dialog::onButtonEvent, this);
    SetBackgroundColour(themeColour(15));
    SetForegroundColour(themeColour(18));
    // GTK dialogs have no size grip of their own to theme.
    m_normalRect.attach(this);
    m_constructedPlace = GetPosition();
}

void Dialog::DoCentre(int direction) {
    wxWindow* owner = GetParent() ? wxGetTopLevelParent(GetParent()) : nullptr;
    if (!owner && wxTheApp) owner = wxTheApp->GetTopWindow();
    if ((direction & wxCENTRE_ON_SCREEN) || !owner || owner == this || !owner->IsShown()) {
        wxDialog::DoCentre(direction);
        return;
    }
    const wxRect area = displayClientArea(owner);
    const wxRect on = owner->GetScreenRect();
    const wxSize size = GetSize();
    wxPoint at = GetPosition();
    if (direction & wxHORIZONTAL) at.x = on.x + (on.width - size.x) / 2;
    if (direction & wxVERTICAL) at.y = on.y + (on.height - size.y) / 2;
    const wxRect placed = fitRect(area, at.x, at.y, size.x, size.y);
    SetSize(placed.x, placed.y, placed.width, placed.height, wxSIZE_ALLOW_MINUS_ONE);
}

void Dialog::centreIfNeverPlaced() {
    if (m_placedOnShow)
        return;
    m_placedOnShow = true;
    // The constructor centred the dialog before its content gave it a size;
    // a kept geometry places it itself.
    if (m_geometryKey.empty() && GetPosition() == m_constructedPlace)
        Centre(wxBOTH);
}

// Members go first: the signals are released before the guard and the window.
Dialog::~Dialog() { saveGeometry(); }

void Dialog::setGeometryKey(const String& key, ISettings* settings) {
    m_geometryKey = key;
    m_geometrySettings = settings;
}

ISettings* Dialog::geometryStore() const {
    if (m_geometrySettings)
        return m_geometrySettings;
    return appSettingsObject();
}

namespace {

// True when the rectangle of text meets the work area of some display.
bool placeOnADisplay(const String& text, const DisplaySet& displays) {
    const GeometryFields fields = parseGeometryText(text);
    const wxRect rect(fields.x, fields.y, std::max(fields.width, 1), std::max(fields.height, 1));
    for (int i = 0; i < displays.count(); ++i)
        if (displays.workArea(i).Intersects(rect))
            return true;
    return false;
}

// The toolkit's showing can realise a dialog's window at the screen's
// origin and map it there, losing the place it was moved to before (seen
// under openbox for modal dialogs after the first of a run), and the window
// manager keeps the origin the program gave. Moving the realised window
// before it is mapped puts it where it was placed.
void keepPlaceOnMap(wxWindow* window, const wxPoint& place) {
    auto* widget = static_cast<GtkWidget*>(window->GetHandle());
    if (place == wxDefaultPosition || !widget || !GTK_IS_WINDOW(widget) || !gtk_widget_get_realized(widget) ||
        gtk_widget_get_mapped(widget))
        return;
    if (GdkWindow* gdkWindow = gtk_widget_get_window(widget))
        gdk_window_move(gdkWindow, place.x, place.y);
}

}  // namespace

bool Dialog::restoreGeometry() {
    if (m_geometryRestored || m_geometryKey.empty())
        return false;
    m_geometryRestored = true;
    ISettings* store = geometryStore();
    if (!store)
        return false;
    const String text = store->value(m_geometryKey).toString();
    const GeometryFields fields = parseGeometryText(text);
    if (text.empty() || fields.width < 0 || fields.height < 0)
        return false;
    applyGeometry(this, text);
    if (!placeOnADisplay(text, toolkitDisplays()))
        CentreOnParent(wxBOTH);
    return true;
}

void Dialog::restoreOnFirstShow() {
    if (m_geometryRestored || m_geometryKey.empty())
        return;
    if (!restoreGeometry())
        CentreOnParent(wxBOTH);
}

void Dialog::saveGeometry() {
    // A dialog never shown has no place of its own to keep.
    if (!m_geometryRestored)
        return;
    ISettings* store = geometryStore();
    if (!store)
        return;
    try {
        // Hidden, it keeps the place and size it last showed at.
        const String text = IsShown() || m_shownGeometry.empty() ? geometryText(this) : m_shownGeometry;
        store->setValue(m_geometryKey, Variant(text));
    } catch (const std::exception& e) {
        // A store that refuses the write keeps the geometry it had.
        logging::debug(String("Dialog geometry not saved: ") + String(e.what()));
    }
}

void Dialog::accept() {
    endDialog(m_affirmativeCode);
}

void Dialog::reject() {
    endDialog(m_escapeCode);
}

void Dialog::emitResult(int code) {
    if (code == m_escapeCode)
        rejected();
    else if (code == m_affirmativeCode)
        accepted();
}

void Dialog::endDialog(int code) {
    if (m_ending)
        return;
    GuardedPtr<Dialog> self(this);
    const bool previous = m_ending;
    // A second ending of the same showing (a modeless dialog accepted after
    // it was rejected) must not report a second result.
    const bool signalled = m_resultSignalled;
    m_ending = true;
    m_resultSignalled = true;
    if (IsModal()) {
        EndModal(code);
        if (!signalled)
            emitResult(code);
    } else {
        SetReturnCode(code);
        if (!signalled)
            emitResult(code);
        if (self)
            EndDialog(code);
        if (self && m_destroyOnClose)
            Destroy();
    }
    if (self)
        m_ending = previous;
}

void Dialog::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
    if (!IsShown()) m_shownGeometry.clear();
    wxDialog::DoSetSize(x, y, width, height, sizeFlags);
}

bool Dialog::Show(bool show) {
    if (show) {
        m_resultSignalled = false;
        centreIfNeverPlaced();
        restoreOnFirstShow();
        // Whatever size the constructor or a kept geometry gave it, the
        // dialog opens showing all of its content.
        if (!IsShown()) growToContent(this);
    }
    const bool wasShown = IsShown();
    const wxPoint place = GetPosition();
    if (!show && wasShown && m_geometryRestored)
        m_shownGeometry = geometryText(this);
    const bool changed = wxDialog::Show(show);
    if (show && !wasShown)
        keepPlaceOnMap(this, place);
    if (!show && wasShown && !IsModal() && m_destroyOnClose && !m_destroying)
        Close(false);
    return changed;
}

int Dialog::ShowModal() {
    m_resultSignalled = false;
    centreIfNeverPlaced();
    restoreOnFirstShow();
    return wxDialog::ShowModal();
}

bool Dialog::Destroy() {
    m_destroying = true;
    return wxDialog::Destroy();
}

void Dialog::onCharHook(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE && onEscape())
        return;
    // Return presses the default button wherever the focus is, unless the
    // focused control takes Return itself.
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetModifiers() == wxMOD_NONE && pressReturn(this))
        return;
    event.Skip();
}

bool Dialog::onEscape() {
    // A box that offers only OK (or Close) has no other answer to give.
    if (wxWindow* only = escapeButton(this)) {
        pressButton(only);
        return true;
    }
    reject();
    return true;
}

void Dialog::onClose(wxCloseEvent& event) {
    if (!m_ending) {
        reject();
        return;
    }
    GuardedPtr<Dialog> self(this);
    if (!m_resultSignalled) {
        m_resultSignalled = true;
        rejected();
    }
    if (!self)
        return;
    closed();
    if (!self)
        return;
    if (m_destroyOnClose || !event.CanVeto())
        Destroy();
    else
        event.Skip();
}

void Dialog::onButtonEvent(wxCommandEvent& event) {
    const int id = event.GetId();
    if (id == GetAffirmativeId()) {
        accept();
    } else if (id == wxID_APPLY) {
        if (Validate())
            TransferDataFromWindow();
    } else if (id == GetEscapeId() || (id == wxID_CANCEL && GetEscapeId() == wxID_ANY)) {
        reject();
    } else {
        event.Skip();
    }
}

// ---------------------------------------------------------------------------

wxString wrapToWidth(wxWindow* window, const wxString& text, int width) {
    wxClientDC dc(window);
    dc.SetFont(window->GetFont());
    const auto wide = [&](const wxString& s) { return dc.GetTextExtent(s).x; };
    wxString out;
    const wxArrayString paragraphs = wxSplit(text, '\n', '\0');
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0) out += '\n';
        wxString line;
        bool firstLine = true;
        const auto emit = [&](const wxString& s) {
            if (!firstLine) out += '\n';
            out += s;
            firstLine = false;
        };
        const wxArrayString words = wxSplit(paragraphs[p], ' ', '\0');
        for (wxString word : words) {
            const wxString joined = line.empty() ? word : line + ' ' + word;
            if (wide(joined) <= width || (line.empty() && word.empty())) {
                line = joined;
                continue;
            }
            if (!line.empty()) emit(line);
            line.clear();
            // A word wider than a line (a path) breaks after the last
            // separator that lets its first part fit, else after the last
            // character that does.
            while (word.length() > 1 && wide(word) > width) {
                wxArrayInt extents;
                dc.GetPartialTextExtents(word, extents);
                size_t fits = 1;
                while (fits < word.length() && extents[fits] <= width) ++fits;
                size_t cut = fits;
                for (size_t i = fits; i-- > fits / 2;)
                    if (wxString("/\\-_.,;:").Find(word[i]) != wxNOT_FOUND) {
                        cut = i + 1;
                        break;
                    }
                emit(word.Left(cut));
                word = word.Mid(cut);
            }
            line = word;
        }
        emit(line);
    }
    return out;
}

std::pair<wxString, wxString> splitHeading(const wxString& description) {
    const size_t pair = description.find("\n\n");
    if (pair != wxString::npos && pair == description.find('\n'))
        return {description.substr(0, pair), description.substr(pair + 2)};
    return {wxString(), description};
}

wxFont mainInstructionFont(wxWindow* window) {
    // GTK has no visual-style font for the main instruction.
    wxFont font(wxFontInfo(12).Family(wxFONTFAMILY_SWISS).FaceName("Segoe UI"));
    if (!font.IsOk() && window) {
        font = window->GetFont();
        font.SetPointSize(12);
    }
    return font;
}

wxColour mainInstructionColour() {
    return App::isDarkTheme() ? wxColour(122, 192, 255) : wxColour(0, 51, 153);
}

CustomDialog::CustomDialog(wxWindow* parent, const wxString& title, const wxString& description)
    : Dialog(parent, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL) {
    m_main = new wxBoxSizer(wxVERTICAL);
    SetSizer(m_main);
    // Under a window manager the first box of a kind is shown before the
    // toolkit knows the frame's size: the frame's title bar came out of the
    // client area the box was fitted to, cutting the text and the icon.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (IsShown()) CallAfter([guard = wxWeakRef<CustomDialog>(this)] {
            if (guard) guard->keepContentWhole();
        });
    });
    m_contentArea = new wxBoxSizer(m_contentOrientation == wxHORIZONTAL ? wxVERTICAL : wxHORIZONTAL);
    m_main->Add(m_contentArea, 1, wxALL | wxEXPAND, 5);

    m_buttonPanel = new Panel(this, wxTAB_TRAVERSAL | wxBORDER_NONE);
    m_buttonPanel->SetBackgroundColour(themeColour(15));
    m_main->Add(m_buttonPanel, 0, wxALL | wxEXPAND, 0);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_left = new wxBoxSizer(wxHORIZONTAL);
    m_middle = new wxBoxSizer(wxHORIZONTAL);
    m_right = new wxBoxSizer(wxHORIZONTAL);
    row->AddSpacer(10);
    row->Add(m_left, 0, wxTOP | wxBOTTOM | wxEXPAND, 12);
    row->AddStretchSpacer(1);
    row->Add(m_middle, 0, wxTOP | wxBOTTOM | wxEXPAND, 12);
    row->AddStretchSpacer(1);
    row->Add(m_right, 0, wxTOP | wxBOTTOM | wxEXPAND, 12);
    m_buttonPanel->SetSizer(row);

    // The box's text lines are at most this wide, and narrower on a screen
    // too small for them.
    int wrapWidth = 400 * dpiScalePercent(this) / 100;
    const int display = wxDisplay::GetFromWindow(parent ? parent : this);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
    wrapWidth = std::max(100, std::min(wrapWidth, screen.width / 2));
    if (description.empty())
        return;
    auto [heading, body] = splitHeading(description);
    m_body = new Label(this, wxString());
    m_body->setLabelShown(body, wrapToWidth(m_body, body, wrapWidth));
    if (heading.empty()) {
        contentSizer()->Add(m_body, 1, wxALL | wxALIGN_CENTRE_VERTICAL, 5);
        return;
    }
    m_heading = new Label(this, heading);
    m_heading->SetFont(mainInstructionFont(this));
    m_heading->SetForegroundColour(mainInstructionColour());
    m_heading->setLabelShown(heading, wrapToWidth(m_heading, heading, wrapWidth));
    auto* box = new BoxSizer(wxVERTICAL, defaultSpacing());
    box->Add(m_heading, 0, wxEXPAND);
    box->Add(m_body, 1, wxEXPAND);
    contentSizer()->Add(box, 1, wxALL, 5);
}

void CustomDialog::keepContentWhole() {
    wxSizer* sizer = GetSizer();
    if (!sizer || !IsShown()) return;
    const wxSize needed = sizer->GetMinSize();
    const wxSize client = GetClientSize();
    if (client.x >= needed.x && client.y >= needed.y) return;
    // A manager that keeps refusing is not asked for ever.
    if (++m_regrowths > 3) return;
    SetClientSize(wxSize(std::max(client.x, needed.x), std::max(client.y, needed.y)));
}

wxSizer* CustomDialog::contentSizer() {
    if (!m_content) {
        m_content = new wxBoxSizer(m_contentOrientation);
        m_contentArea->Add(m_content, 0, wxALL | wxEXPAND, 0);
    }
    return m_content;
}

wxSizer* CustomDialog::addContentSizer(int proportion, int flags) {
    m_content = new wxBoxSizer(m_contentOrientation);
    m_contentArea->Add(m_content, proportion, flags);
    return m_content;
}

void CustomDialog::addImage(const Icon& icon) {
    auto* image = new ImageWidget(this, icon);
    contentSizer()->Prepend(image, 0, wxALL, 5);
}

void CustomDialog::addWindow(wxWindow* window, int proportion, int flags, int border) {
    contentSizer()->Add(window, proportion, flags, border);
}

void CustomDialog::addStretchSpacer() {
    contentSizer()->AddStretchSpacer(1);
}

void CustomDialog::setModernStyle(bool on) {
    // The Windows message-box colours have no GTK counterpart: only the flag.
    m_modern = on;
}

Button* CustomDialog::addButton(const CustomDialogButton& spec) {
    const wxString label = spec.label.empty() ? wxGetStockLabel(spec.id, wxSTOCK_WITH_MNEMONIC) : wxString(spec.label);
    Button* button = spec.icon ? new Button(m_buttonPanel, *spec.icon, label, 0, spec.id)
                               : new Button(m_buttonPanel, label, 0, spec.id);
    // The system style places every button by the platform's rule: the right
    // group only on Windows Vista and later, so the left one here.
    const int group = m_modern ? 0 : spec.alignment & 0xF00;
    wxSizer* sizer = group == 0 ? m_left : group == wxALIGN_RIGHT ? m_right : m_middle;
    sizer->Add(button, 0, wxRIGHT, 5 * dpiScalePercent(this) / 100);
    if (!(spec.flags & CustomDialogButton::KeepOpen)) {
        const int id = spec.id;
        button->clicked.connect([this, id]() {
            if (IsModal())
                EndModal(id);
            else
                endDialog(id);
        }, this);
    }
    if (spec.flags == CustomDialogButton::Default) {
        button->SetFocus();
        SetDefaultItem(button);
    }
    return button;
}

void CustomDialog::addButtons(const std::vector<CustomDialogButton>& specs) {
    for (const auto& spec : specs)
        addButton(spec);
}

int CustomDialog::ShowModal() {
    if (m_fitOnShow)
        Fit();
    // A box none of whose buttons was made the default still has one, with
    // the keyboard, so that Return and Space answer it.
    if (!GetDefaultItem())
        if (wxWindow* button = returnButton(this)) {
            SetDefaultItem(button);
            if (!FindFocus() || wxGetTopLevelParent(FindFocus()) != this) button->SetFocus();
        }
    // A dialog without an owner still opens over the program, on its top
    // window, rather than in the middle of the screen.
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (GetParent()) {
        CentreOnParent(wxBOTH);
    } else if (top && top != this && top->IsShown()) {
        const wxRect on = top->GetScreenRect();
        const wxSize size = GetSize();
        SetPosition(wxPoint(on.x + (on.width - size.x) / 2, on.y + (on.height - size.y) / 2));
    } else {
        Centre(wxBOTH);
    }
    return Dialog::ShowModal();
}

void CustomDialog::accept() {
    if (IsModal())
        EndModal(wxID_OK);
    else
        Dialog::accept();
}

void CustomDialog::reject() {
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Dialog::reject();
}

void raiseBelowModalDialogs(wxTopLevelWindow* window) {
    if (!window) return;
    window->Raise();
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(w); dialog && dialog != window && dialog->IsModal() &&
                                                       dialog->IsShown())
            dialog->Raise();
}

}  // namespace vorn::gui::wx
