#include "framework/gui/controls/CodeEditor.h"

#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/grids/TransientFrame.h"
#include "framework/gui/shell/App.h"

#include <wx/fontenum.h>
#include <wx/sizer.h>


namespace vorn::gui::wx {

namespace {

const char* const kLightDefaults[CodeEditorColourScheme::kSlots] = {
    "System/Window", "System/ButtonFace", "System/WindowText", "DodgerBlue", "Green",   "DarkSlateGray",
    "Orchid",        "Red",               "SlateGray",         "DarkGray",   "Teal",    "DarkGoldenRod",
    "Orange",        "Red",               "DarkGray",          "Gray"};

const char* const kDarkDefaults[CodeEditorColourScheme::kSlots] = {
    "System/Window", "System/ButtonFace", "System/WindowText", "MediumAquamarine", "#D69D85", "#9CDCFE",
    "#B5CEA8",       "#F14C4C",           "Gold",              "#6A9955",          "#DCDCAA", "#BEB7FF",
    "#8CDCFE",       "#F14C4C",           "System/ButtonFace", "Gray"};

struct EditorReservedKey {
    int code;
    int modifiers;
};

constexpr int kEditorAlt = wxMOD_ALT;
constexpr int kEditorCtrl = wxMOD_CONTROL;
constexpr int kEditorShift = wxMOD_SHIFT;

const EditorReservedKey kEditorReservedKeys[] = {
    {'C', kEditorCtrl},
    {'X', kEditorCtrl},
    {'V', kEditorCtrl},
    {'D', kEditorCtrl},
    {WXK_UP, kEditorCtrl},
    {WXK_DOWN, kEditorCtrl},
    {WXK_LEFT, kEditorCtrl},
    {WXK_RIGHT, kEditorCtrl},
    {WXK_LEFT, kEditorCtrl | kEditorShift},
    {WXK_RIGHT, kEditorCtrl | kEditorShift},
    {WXK_NUMPAD_ADD, kEditorCtrl},
    {WXK_NUMPAD_SUBTRACT, kEditorCtrl},
    {WXK_NUMPAD_DIVIDE, kEditorCtrl},
    {WXK_F3, kEditorCtrl},
    {WXK_F3, kEditorCtrl | kEditorShift},
    {WXK_HOME, kEditorAlt},
    {WXK_HOME, kEditorCtrl},
    {WXK_HOME, kEditorShift},
    {WXK_HOME, kEditorAlt | kEditorShift},
    {WXK_HOME, kEditorAlt | kEditorCtrl | kEditorShift},
    {WXK_HOME, kEditorAlt | kEditorCtrl},
    {WXK_END, kEditorAlt},
    {WXK_END, kEditorCtrl},
    {WXK_END, kEditorShift},
    {WXK_END, kEditorAlt | kEditorShift},
    {WXK_END, kEditorAlt | kEditorCtrl | kEditorShift},
    {WXK_END, kEditorAlt | kEditorCtrl},
};

// A call tip floats under the line; Escape closes it and, through the
// editor, the completion popup too (whichever frame hears the key first
// takes it).
class CallTipFrame : public EscapeReportingFrame {
public:
    explicit CallTipFrame(wxWindow* parent)
        : EscapeReportingFrame(parent, wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR) {
    }
};

}  // namespace

// ---- colour scheme ---------------------------------------------------------------------------

CodeEditorColourScheme::CodeEditorColourScheme() {
    for (int slot = 0; slot < kSlots; ++slot) {
        m_light[slot] = SmartColour(kLightDefaults[slot]);
        m_light[slot].makeDefault();
        m_dark[slot] = SmartColour(kDarkDefaults[slot]);
        m_dark[slot].makeDefault();
    }
    const Set& current = App::isDarkTheme() ? m_dark : m_light;
    for (int slot = 0; slot < kSlots; ++slot) m_active[slot] = current[slot];
    observeActive(true);
}

CodeEditorColourScheme::~CodeEditorColourScheme() { observeActive(false); }

CodeEditorColourScheme& CodeEditorColourScheme::instance() {
    // A function-local static is made once even when threads race for it.
    static CodeEditorColourScheme scheme;
    return scheme;
}

const char* CodeEditorColourScheme::lightDefault(int slot) {
    return slot >= 0 && slot < kSlots ? kLightDefaults[slot] : "";
}

const char* CodeEditorColourScheme::darkDefault(int slot) {
    return slot >= 0 && slot < kSlots ? kDarkDefaults[slot] : "";
}

void CodeEditorColourScheme::observeActive(bool on) {
    for (SmartColour& colour : m_active) {
        if (on)
            colour.addObserver(this);
        else
            colour.removeObserver(this);
    }
}

void CodeEditorColourScheme::setActiveColour(int slot, const SmartColour& colour) {
    if (slot < 0 || slot >= kSlots) return;
    m_active[slot] = colour;
    changed();
}

void CodeEditorColourScheme::copyFrom(const CodeEditorColourScheme& other) {
    if (&other == this) return;
    m_quiet = true;
    for (int slot = 0; slot < kSlots; ++slot) {
        m_light[slot] = other.m_light[slot];
        m_dark[slot] = other.m_dark[slot];
        m_active[slot] = other.m_active[slot];
    }
    m_quiet = false;
    changed();
}

void CodeEditorColourScheme::colourChanged(IColourSource*) {
    if (!m_quiet) changed();
}

void CodeEditorColourScheme::sourceReplaced(IColourSource*, IColourSource*) {
    if (!m_quiet) changed();
}

// ---- call tip panel --------------------------------------------------------------------------

CallTipPanel::CallTipPanel(wxWindow* parent, const wxString& text) : Panel(parent, wxString("CallTipPanel"), 0) {
    const bool dark = App::isDarkTheme();
    const wxColour border = dark ? wxColour(77, 77, 80) : wxColour(100, 100, 100);
    const wxColour background = dark ? wxColour(66, 66, 69) : wxColour(255, 255, 225);
    const wxColour textColour = dark ? wxColour(241, 241, 241) : *wxBLACK;
    SetBackgroundColour(border);
    m_inner = new Panel(this, 0);
    m_inner->SetBackgroundColour(background);
    m_label = new Label(m_inner, wxString());
    m_label->SetForegroundColour(textColour);
    m_label->SetBackgroundColour(background);
    m_label->SetLabel(text);
    m_label->Wrap(scaleInt(this, 400));

    auto* innerSizer = new wxBoxSizer(wxVERTICAL);
    innerSizer->Add(m_label, 1, wxEXPAND | wxALL, scaleInt(this, 10));
    m_inner->SetSizer(innerSizer);
    auto* outerSizer = new wxBoxSizer(wxVERTICAL);
    outerSizer->Add(m_inner, 1, wxEXPAND | wxALL, scaleInt(this, 1));
    SetSizer(outerSizer);
    outerSizer->Fit(this);
}

// ---- editor ----------------------------------------------------------------------------------

CodeEditor::CodeEditor(wxWindow* parent)
    : wxStyledTextCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                       adjustBorderForTheme(wxBORDER_THEME) | wxWANTS_CHARS, wxString("stcwindow")) {
    m_scheme = std::make_unique<CodeEditorColourScheme>();
    m_scheme->changed.connect(this, &CodeEditor::applyColours);

    // Scintilla keeps its own GTK scroll bars, which follow the GTK theme; the
    // dark theme needs no replacement bars here.
    Bind(wxEVT_KEY_DOWN, &CodeEditor::onKeyDown, this);
    Bind(wxEVT_CHAR_HOOK, &CodeEditor::onCharHook, this);
    Bind(wxEVT_STC_CHANGE, &CodeEditor::onChange, this);
    Bind(wxEVT_STC_MARGINCLICK, &CodeEditor::onMarginClick, this);
    Bind(wxEVT_STC_STYLENEEDED, &CodeEditor::onStyleNeeded, this);
    Bind(wxEVT_KILL_FOCUS, &CodeEditor::onKillFocus, this);

    m_autoComplete = std::make_unique<AutoCompleteHandler>(this);
    m_autoComplete->setMatchMode(2);
    m_autoComplete->escaped.connect([this] {
        hideCallTip();
        autoCompleteClosed();
    }, this);
    m_themedBorder = true;
    configure();
}

CodeEditor::~CodeEditor() {
    if (TransientFrame* tip = m_callTip.get()) tip->Destroy();
    m_autoComplete.reset();
}

void CodeEditor::configure() {
    SetUseHorizontalScrollBar(true);
    SetWrapMode(wxSTC_WRAP_NONE);
    StyleClearAll();

    const wxSize cell = scaleSize(this, 7, 12);
    // GTK keeps any face name and draws a substitute for a face it lacks, so
    // the face must be installed to count.
    wxFont font;
    if (wxFontEnumerator::IsValidFacename("Consolas"))
        font = wxFont(wxFontInfo(cell).Family(wxFONTFAMILY_TELETYPE).FaceName("Consolas"));
    if (!font.IsOk()) font = wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
    for (int style = 0; style <= 31; ++style) StyleSetFont(style, font);
    StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    StyleSetFont(wxSTC_STYLE_CALLTIP, font);

    applyColours();

    SetMarginType(2, wxSTC_MARGIN_SYMBOL);
    SetMarginMask(2, wxSTC_MASK_FOLDERS);
    SetMarginWidth(2, 16);
    SetMarginSensitive(2, true);
    StyleSetBackground(2, *wxWHITE);

    SetProperty("fold", "0");
    SetFoldFlags(20);

    SetTabWidth(4);
    SetUseTabs(false);
    SetTabIndents(true);
    SetBackSpaceUnIndents(true);
    SetIndent(4);

    SetMarginWidth(0, 0);
    SetMarginWidth(1, 0);
    SetMarginLeft(0);
    SetMarginRight(0);

    MarkerDefine(wxSTC_MARKNUM_FOLDER, wxSTC_MARK_DOTDOTDOT, *wxBLACK, *wxBLACK);
    MarkerDefine(wxSTC_MARKNUM_FOLDEROPEN, wxSTC_MARK_ARROWDOWN, *wxBLACK, *wxBLACK);
    MarkerDefine(wxSTC_MARKNUM_FOLDERSUB, wxSTC_MARK_EMPTY, *wxBLACK, *wxBLACK);
    MarkerDefine(wxSTC_MARKNUM_FOLDEREND, wxSTC_MARK_DOTDOTDOT, *wxBLACK, *wxWHITE);
    MarkerDefine(wxSTC_MARKNUM_FOLDEROPENMID, wxSTC_MARK_ARROWDOWN, *wxBLACK, *wxWHITE);
    MarkerDefine(wxSTC_MARKNUM_FOLDERMIDTAIL, wxSTC_MARK_EMPTY, *wxBLACK, *wxBLACK);
    MarkerDefine(wxSTC_MARKNUM_FOLDERTAIL, wxSTC_MARK_EMPTY, *wxBLACK, *wxBLACK);

    SetMouseDwellTime(500);
}

void CodeEditor::applyColours() {
    const auto colour = [this](int slot) { return toWxColour(m_scheme->activeColour(slot)); };
    const wxColour background = colour(0);
    const wxColour text = colour(2);
    StyleSetBackground(wxSTC_STYLE_DEFAULT, background);
    StyleSetForeground(wxSTC_STYLE_DEFAULT, text);
    StyleSetBackground(wxSTC_STYLE_LINENUMBER, background);
    StyleSetForeground(wxSTC_STYLE_LINENUMBER, text);
    SetCaretForeground(text);
    SetFoldMarginColour(true, colour(1));
    SetFoldMarginHiColour(true, colour(1));
    SetBackgroundColour(background);
    StyleSetForeground(wxSTC_STYLE_INDENTGUIDE, colour(14));
    StyleSetForeground(wxSTC_STYLE_FOLDDISPLAYTEXT, colour(14));
    for (int style = 0; style <= 31; ++style) {
        StyleSetForeground(style, text);
        StyleSetBackground(style, background);
    }
    IndicatorSetForeground(0, colour(13));
    Refresh();
}

void CodeEditor::setColourScheme(const CodeEditorColourScheme& scheme) {
    // copyFrom announces the change once, which applies the colours.
    m_scheme->copyFrom(scheme);
}

// ---- completion ------------------------------------------------------------------------------

wxRect CodeEditor::caretScreenRect(int position) {
    const wxPoint point = PointFromPosition(position);
    const int height = TextHeight(LineFromPosition(position));
    return wxRect(ClientToScreen(point), wxSize(1, height));
}

void CodeEditor::showAutoComplete(int startPosition) {
    const int caret = GetCurrentPos();
    m_autoCompleteStart = startPosition;
    m_caretRect = caretScreenRect(caret);
    const String prefix = caret > startPosition ? String(GetTextRange(startPosition, caret)) : String();
    m_autoComplete->close();
    m_autoComplete->show(prefix, m_caretRect);
    hideCallTip();
}

void CodeEditor::acceptAutoComplete() {
    const bool shown = m_autoComplete->isShown();
    if (shown && !m_autoComplete->currentIndex().isInvalid()) m_autoComplete->accept();
    hideAutoComplete();
    // accept closes the popup itself; the owners still hear that it closed.
    if (shown && !m_autoComplete->isShown()) autoCompleteClosed();
}

void CodeEditor::hideAutoComplete() {
    if (!m_autoComplete->isShown()) return;
    m_autoComplete->close();
    autoCompleteClosed();
}

void CodeEditor::insertCompletion(const String& text) {
    const int caret = GetCurrentPos();
    const wxString inserted(text);
    if (caret > m_autoCompleteStart) {
        SetTargetStart(m_autoCompleteStart);
        SetTargetEnd(caret);
        ReplaceTarget(inserted);
    } else {
        InsertText(m_autoCompleteStart, inserted);
    }
    // Positions count the bytes of the control's UTF-8 text.
    const int length = static_cast<int>(inserted.utf8_str().length());
    GotoPos(m_autoCompleteStart + length);
}

bool CodeEditor::isAutoCompleteShown() const { return m_autoComplete->isShown(); }

Signal<ModelIndex>& CodeEditor::autoCompleteSelected() { return m_autoComplete->chosen; }

// ---- call tips -------------------------------------------------------------------------------

void CodeEditor::showCallTip(int position, const wxString& text) {
    hideCallTip();
    auto* frame = new CallTipFrame(this);
    frame->setDestroyOnClose();
    frame->escaped = [guard = GuardedPtr<CodeEditor>(this)] {
        if (CodeEditor* editor = guard.get()) editor->hideAutoComplete();
    };
    auto* panel = new CallTipPanel(frame, text);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizerAndFit(sizer);
    const wxRect line = caretScreenRect(position);
    frame->Move(line.GetLeft(), line.GetBottom() + 1);
    m_callTip = frame;
    m_callTipPanel = panel;
    frame->Show();
}

void CodeEditor::hideCallTip() {
    TransientFrame* tip = m_callTip.get();
    m_callTip = nullptr;
    m_callTipPanel = nullptr;
    if (!tip) return;
    tip->Hide();
    tip->Destroy();
}

bool CodeEditor::isCallTipShown() const {
    const TransientFrame* tip = m_callTip.get();
    return tip && tip->IsShown();
}

CallTipPanel* CodeEditor::callTipPanel() const { return isCallTipShown() ? m_callTipPanel.get() : nullptr; }

// ---- keys ------------------------------------------------------------------------------------

bool CodeEditor::isReservedKey(int keyCode, int modifiers) {
    for (const EditorReservedKey& key : kEditorReservedKeys)
        if (key.code == keyCode && key.modifiers == modifiers) return true;
    return false;
}

int CodeEditor::reservedKeyCount() { return static_cast<int>(std::size(kEditorReservedKeys)); }

bool CodeEditor::escapeClosesPopups() {
    const bool open = isAutoCompleteShown() || isCallTipShown();
    hideAutoComplete();
    hideCallTip();
    return open;
}

void CodeEditor::onCharHook(wxKeyEvent& event) {
    // The hook reaches a dialog before the editor's key-down: Escape must
    // close the popups before it can cancel the dialog.
    if (event.GetKeyCode() == WXK_ESCAPE && escapeClosesPopups()) return;
    event.Skip();
}

void CodeEditor::onKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) {
        if (!escapeClosesPopups()) event.Skip();
        return;
    }
    if (isAutoCompleteShown()) {
        if (!m_autoComplete->onKeyDown(event)) event.Skip();
        return;
    }
    if (isReservedKey(event.GetKeyCode(), event.GetModifiers())) {
        // The control acts on the key here and now, and the key counts as
        // handled, so no accelerator of the window sees it.
        wxStyledTextCtrl::OnKeyDown(event);
        event.Skip(false);
        return;
    }
    // With a call tip shown the key still edits; the tip stays until Escape,
    // a click elsewhere or the next completion.
    event.Skip();
}

// ---- control events --------------------------------------------------------------------------

void CodeEditor::onChange(wxStyledTextEvent& event) {
    m_modified = true;
    textChanged();
    event.Skip();
}

void CodeEditor::onMarginClick(wxStyledTextEvent& event) {
    if (event.GetMargin() == 2) {
        const int line = LineFromPosition(event.GetPosition());
        if (GetFoldLevel(line) & wxSTC_FOLDLEVELHEADERFLAG) ToggleFold(line);
    }
    event.Skip();
}

void CodeEditor::onKillFocus(wxFocusEvent& event) {
    focusLost();
    if (m_modified) {
        m_modified = false;
        edited();
    }
    event.Skip();
}

void CodeEditor::setContainerLexer(StyleFunction function) {
    m_styleFunction = std::move(function);
    SetLexer(m_styleFunction ? wxSTC_LEX_CONTAINER : wxSTC_LEX_NULL);
    if (m_styleFunction) Colourise(0, -1);
}

void CodeEditor::onStyleNeeded(wxStyledTextEvent& event) {
    if (!m_styleFunction) return;
    // Restyle from the start of the line of the first unstyled byte, so a
    // token cut by the last pass is coloured whole.
    const int start = PositionFromLine(LineFromPosition(GetEndStyled()));
    const int end = event.GetPosition();
    if (end > start) m_styleFunction(*this, start, end);
}

String CodeEditor::text() const { return String(GetText()); }

String CodeEditor::lineText(int line) const { return String(GetLine(line)); }

void CodeEditor::insertAtCaret(const String& text) {
    ReplaceSelection(text);
    EnsureCaretVisible();
}

}  // namespace vorn::gui::wx
