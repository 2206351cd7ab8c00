/*
 * Draws static labels that can wrap themselves to their width, and adds commit signals to a rich
 * text control and a click signal to a hyperlink. When a label is resized, it breaks its original
 * text anew and, if it needs more height, queues an event that lays out the outermost window
 * later. The rich text edit marks itself dirty on each change that SetValue() did not make, and
 * reports the text once when focus leaves, the window closes, data is transferred or the control
 * is destroyed. Its text goes out with '\n' where the control stores its own line break character.
 */
#include "framework/gui/controls/Label.h"

#include "framework/core/MessageDelegate.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/App.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

namespace vorn::gui::wx {

namespace {
// A label's request to lay out its window again once the current event is over.
wxDEFINE_EVENT(EVT_LABEL_UPDATE_LAYOUT, wxCommandEvent);
}  // namespace

// --- Label --------------------------------------------------------------------

Label::Label(wxWindow* parent, const wxString& text, long style)
    : wxGenericStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, style, "staticText"),
      m_unwrapped(text) {
    Bind(EVT_LABEL_UPDATE_LAYOUT, &Label::onUpdateLayout, this);
    Bind(wxEVT_PAINT, &Label::onPaint, this);
}

Label::~Label() = default;

void Label::enableBitmapCache() {
    // Stops the system from erasing the background first; the cached bitmap covers the whole
    // client area, so erasing would only flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_cache = std::make_unique<BitmapCache>();
    m_cacheDirty = true;
}

void Label::SetLabel(const wxString& text) {
    // Has to run before the base call, while GetLabel() still returns the old text.
    if (m_cache && text != GetLabel()) {
        m_cacheDirty = true;
        Refresh();
    }
    // Wrapping also sets the label, with line breaks inserted. Storing that text would lose the
    // original, and later wraps could not join the lines again.
    if (!m_inWrap) m_unwrapped = text;
    wxGenericStaticText::SetLabel(text);
}

// Displays one text while remembering another: the flag keeps SetLabel() from storing the shown
// text, and a later wrap starts from the remembered one.
void Label::setLabelShown(const wxString& text, const wxString& shown) {
    m_inWrap = true;
    SetLabel(shown);
    m_inWrap = false;
    m_unwrapped = text;
}

bool Label::Enable(bool enable) {
    const bool changed = wxGenericStaticText::Enable(enable);
    if (changed) Refresh();
    return changed;
}

void Label::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
    // A width of -1 means "unchanged" and gives nothing to wrap to. The flag stops recursion,
    // since setting the label during a wrap can resize it and lead back here.
    if (m_autoWrap && !m_inWrap && width > 0) wrap(width, height);
    wxGenericStaticText::DoSetSize(x, y, width, height, sizeFlags);
    Refresh();
}

void Label::wrap(int width, int height) {
    m_inWrap = true;
    // Starting from the unbroken text lets lines join up again when the label gets wider.
    SetLabel(m_unwrapped);
    Wrap(width);
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    wxCoord w = 0, h = 0;
    dc.GetMultiLineTextExtent(GetLabel(), &w, &h);
    // Only the height is fixed, so the container can still make the label narrower. If the text
    // needs three lines of 15 pixels but gets 30, the minimum becomes 45 and a new layout is
    // requested.
    SetMinSize(wxSize(-1, h));
    if (height < h) requestLayoutUpdate();
    m_inWrap = false;
}

// Queued rather than done at once, because the request usually arises while a sizer is still
// placing the label. Further requests are merged into the pending one.
void Label::requestLayoutUpdate() {
    if (m_layoutPending) return;
    m_layoutPending = true;
    InvalidateBestSize();
    GetEventHandler()->QueueEvent(new wxCommandEvent(EVT_LABEL_UPDATE_LAYOUT, GetId()));
}

void Label::onUpdateLayout(wxEvent& event) {
    event.Skip();
    if (m_autoWrap) {
        // The outermost window whose sizer holds the chain of sizers that
        // leads to the label.
        wxWindow* target = nullptr;
        // For a label in a panel's sizer, with the panel in a frame's sizer, the target is first
        // the panel and then the frame, where the chain ends. A label in no sizer leaves it null.
        for (wxSizer* sizer = GetContainingSizer(); sizer;) {
            wxWindow* window = sizer->GetContainingWindow();
            if (!window) break;
            target = window;
            sizer = window->GetContainingSizer();
        }
        if (target) {
            target->Layout();
            target->Refresh();
            target->Update();
        }
    }
    // Cleared only after the layout, so that a wrap caused by Layout() cannot queue another event
    // and keep the cycle going.
    m_layoutPending = false;
}

void Label::drawText(wxDC& dc, const wxColour& colour) {
    dc.SetFont(GetFont());
    dc.SetTextForeground(colour);
    const wxRect client(GetClientSize());
    const int alignment = int(GetWindowStyleFlag() & 0x0F00);
    // DrawLabel() prints the text as it stands, so the '&' mnemonic markers have to go first.
    const wxString text = wxControl::RemoveMnemonics(GetLabel());
    dc.DrawLabel(text, client, alignment);
    if (m_divider && !text.empty()) {
        // The line starts one average character after the text: a text 60 pixels wide with 7-pixel
        // characters puts it at x = 67. It runs to the right edge at half height.
        const int x = dc.GetTextExtent(text).GetWidth() + dc.GetCharWidth();
        dc.SetPen(wxPen(themeColour(16), 1));
        dc.DrawLine(x, client.height / 2, client.width, client.height / 2);
    }
}

void Label::draw(wxDC& dc) {
    const wxColour colour = IsEnabled() ? GetForegroundColour() : themeColour(17);
    if (!m_cache) {
        drawText(dc, colour);
        return;
    }
    const wxSize size = GetClientSize();
    bool fresh = false;
    if (!m_cache->bitmap.IsOk() || m_cache->bitmap.GetSize() != size) {
        // A bitmap needs at least one pixel each way, while a client area can be empty.
        m_cache->bitmap = wxBitmap(std::max(1, size.x), std::max(1, size.y));
        fresh = true;
    }
    if (fresh || m_cacheDirty) {
        wxMemoryDC memory(m_cache->bitmap);
        // The bitmap is opaque, so it is filled with the parent's colour to blend in with its
        // surroundings.
        const wxColour background = GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour();
        memory.SetBackground(wxBrush(background));
        memory.Clear();
        drawText(memory, colour);
        // The bitmap must be released from the memory DC before it can be drawn through another
        // one.
        memory.SelectObject(wxNullBitmap);
        m_cacheDirty = false;
    }
    dc.DrawBitmap(m_cache->bitmap, 0, 0);
}

void Label::onPaint(wxPaintEvent& event) {
    // With nothing special to draw, the toolkit's own painting is used. In the other case a
    // wxPaintDC has to be created, even if little is drawn, to complete the paint event.
    if (!m_ownPaint && !m_divider && !App::hasColourTheme() && !m_cache) {
        event.Skip();
        return;
    }
    wxPaintDC dc(this);
    draw(dc);
}

LabelDivider::LabelDivider(wxWindow* parent, const wxString& text) : Label(parent, text) { setDivider(true); }

// --- RichTextEdit -------------------------------------------------------------

RichTextEdit::RichTextEdit(wxWindow* parent, const wxString& value, long style)
    : RichTextEdit(parent, value, style, "text") {}

RichTextEdit::RichTextEdit(wxWindow* parent, const wxString& value, long style, const wxString& name)
    : wxRichTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, adjustBorderForThemeDefault(style),
                     wxDefaultValidator, name) {
    construct();
}

void RichTextEdit::construct() {
    Bind(wxEVT_TEXT, &RichTextEdit::onText, this);
    Bind(wxEVT_KILL_FOCUS, &RichTextEdit::onKillFocus, this);
    Bind(wxEVT_SET_FOCUS, &RichTextEdit::onSetFocus, this);
    Bind(wxEVT_CLOSE_WINDOW, &RichTextEdit::onClose, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, &RichTextEdit::onSysColourChanged, this);
    Bind(wxEVT_CHAR_HOOK, &RichTextEdit::onCharHook, this);
    applyTheme();
}

void RichTextEdit::applyTheme() {
    if (App::hasColourTheme()) {
        // Keeps the colour changes out of the undo history, so that the user's undo does not take
        // back the theme.
        BeginSuppressUndo();
        SetBackgroundColour(themeColour(5));
        SetForegroundColour(themeColour(8));
        wxRichTextAttr basic = GetBasicStyle();
        basic.SetTextColour(themeColour(8));
        SetBasicStyle(basic);
        // The basic style covers existing text without colours of its own; the default style
        // applies to text inserted from now on.
        wxRichTextAttr defaults = GetDefaultStyle();
        defaults.SetTextColour(themeColour(8));
        defaults.SetBackgroundColour(themeColour(5));
        SetDefaultStyle(defaults);
        EndSuppressUndo();
        // Styling is not an edit by the user, so the control's modified flag is reset.
        DiscardEdits();
    }
    wxScreenDC dc;
    dc.SetFont(GetFont());
    // Room for six lines of the current font, with or without a colour theme.
    SetMinSize(wxSize(-1, 6 * dc.GetCharHeight()));
}

// The flag makes onText() ignore the resulting event, so text set by the program is neither
// announced nor marked for commit.
void RichTextEdit::SetValue(const wxString& value) {
    m_blockTextSignal = true;
    wxRichTextCtrl::SetValue(value);
    m_blockTextSignal = false;
}

namespace {

wxString withNewLines(wxString text) {
    text.Replace(wxString(wxRichTextLineBreakChar), wxString('\n'));
    return text;
}

}  // namespace

wxString RichTextEdit::GetValue() const { return withNewLines(wxRichTextCtrl::GetValue()); }

wxString RichTextEdit::GetRange(long from, long to) const { return withNewLines(wxRichTextCtrl::GetRange(from, to)); }

// Puts plain text without formatting on the clipboard, with ordinary newlines for other programs.
// The clipboard takes ownership of the data object; if it cannot be opened, nothing is copied.
void RichTextEdit::Copy() {
    if (!CanCopy()) return;
    const wxString text = GetStringSelection();
    wxClipboardLocker locker;
    if (!locker) return;
    wxTheClipboard->SetData(new wxTextDataObject(withNewLines(text)));
}

// Inner newlines become line breaks within one paragraph, and only a final newline ends the
// paragraph. "a\nb\n" is thus written as a, line break, b and one real newline.
void RichTextEdit::appendLines(const wxString& text) {
    wxString piece = text;
    const bool ends = !piece.empty() && piece.Last() == '\n';
    if (ends) piece.RemoveLast();
    piece.Replace(wxString('\n'), wxString(wxRichTextLineBreakChar));
    if (ends) piece += '\n';
    SetInsertionPointEnd();
    WriteText(piece);
}

void RichTextEdit::Clear() {
    wxRichTextCtrl::Clear();
    // Clearing resets the control's styles.
    applyTheme();
}

void RichTextEdit::onText(wxCommandEvent& event) {
    event.Skip();
    if (m_blockTextSignal) return;
    // Set before the signal, so that a slot calling commit() finds the change.
    m_dirty = true;
    // The whole text is read only for a listener: a program that keeps
    // writing into a long text would otherwise copy all of it per write.
    if (textChanged.hasLiveSlots()) textChanged(String(GetValue()));
}

void RichTextEdit::commit() {
    if (!m_dirty) return;
    // Cleared before the signal: a slot that moves the focus away leads back here through
    // onKillFocus() and would otherwise commit the same text twice. It is also cleared when nobody
    // listens.
    m_dirty = false;
    if (committed.hasLiveSlots()) committed(String(GetValue()));
}

bool RichTextEdit::Destroy() {
    // The pending text is committed while the control can still be read. A slot may destroy the
    // control itself, in which case there is nothing left to do.
    GuardedPtr<RichTextEdit> self(this);
    commit();
    if (!self.get()) return true;
    return wxRichTextCtrl::Destroy();
}

bool RichTextEdit::TransferDataFromWindow() {
    // A dialog can be accepted while the edit still has the focus, so pending text is committed
    // here without waiting for focus loss.
    commit();
    return wxRichTextCtrl::TransferDataFromWindow();
}

void RichTextEdit::onKillFocus(wxFocusEvent& event) {
    event.Skip();
    GuardedPtr<RichTextEdit> self(this);
    commit();
    // The commit may have destroyed the control, and the signal is a member of it.
    if (self.get()) focusLost();
}

void RichTextEdit::onSetFocus(wxFocusEvent& event) {
    event.Skip();
    focusGained();
}

void RichTextEdit::onClose(wxCloseEvent& event) {
    event.Skip();
    GuardedPtr<RichTextEdit> self(this);
    commit();
    if (!self.get()) return;
    wxWeakRef<wxWindow> weak(this);
    // Destruction is handed on instead of happening inside the control's own event handler. The
    // window may be gone before the delegate runs, so both references are tested there.
    postDelegate([weak, self] {
        if (self.get() && weak) weak->Destroy();
    });
}

void RichTextEdit::onSysColourChanged(wxSysColourChangedEvent& event) {
    event.Skip();
    // Fetches the theme colours again, as the ones stored in the basic style do not follow a
    // system change by themselves.
    wxRichTextAttr basic = GetBasicStyle();
    basic.SetTextColour(themeColour(8));
    SetBasicStyle(basic);
    SetBackgroundColour(themeColour(5));
    Refresh();
}

void RichTextEdit::onCharHook(wxKeyEvent& event) {
    // The hook sees a key before normal key handling. A key that was delivered stops here; any
    // other continues on its usual way.
    if (!deliverTypingKeyFirst(this, event)) event.Skip();
}

// Scrolls only; moveToEnd() also takes the insertion point along.
void RichTextEdit::showEnd() { ShowPosition(GetLastPosition()); }

void RichTextEdit::moveToEnd() {
    SetInsertionPointEnd();
    ShowPosition(GetLastPosition());
}

// --- Hyperlink ----------------------------------------------------------------

Hyperlink::Hyperlink(wxWindow* parent, const wxString& label, const wxString& url)
    : wxGenericHyperlinkCtrl(parent, wxID_ANY, label, url, wxDefaultPosition, wxDefaultSize,
                             wxHL_CONTEXTMENU | wxHL_ALIGN_LEFT | wxNO_BORDER, "hyperlink") {
    Bind(wxEVT_HYPERLINK, &Hyperlink::onLink, this);
    const bool dark = App::isDarkTheme();
    const wxColour normal = dark ? wxColour(122, 192, 255) : wxColour(0, 74, 255);
    SetNormalColour(normal);
    // The same as the normal colour, so a link looks no different after it has been followed.
    SetVisitedColour(normal);
    SetHoverColour(dark ? wxColour(241, 241, 241) : wxColour(170, 0, 0));
}

void Hyperlink::onLink(wxHyperlinkEvent& event) {
    // Unhandled, the toolkit opens the URL with wxLaunchDefaultBrowser.
    if (!clicked.hasLiveSlots()) {
        event.Skip();
        return;
    }
    clicked();
}

}  // namespace vorn::gui::wx
