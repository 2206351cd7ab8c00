/*
 * Edits maths text in a code editor with colouring, completion, marks and call tips. The
 * provider's maths info is held in m_info and feeds the lexer's keywords, the completion lists and
 * the tips alike, so refreshKeywords must run when it changes. Typing goes through onCharAdded,
 * which filters or opens the completion list and then works out the call tip; the tip gives way
 * while the list is open. Errors, notes and warnings are kept as ranges and shown as indicators or
 * hover text. Positions are byte offsets in the editor's text, not character counts.
 */
#include "logdata/maths/gui/MathScriptPanel.h"

#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/services/units/Units.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/maths/MathsLexer.h"
#include "logdata/maths/gui/MathsEditor.h"

#include <wx/sizer.h>
#include <wx/stc/stc.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>

namespace yev {

namespace {

using vorn::gui::wx::CodeEditor;

// These tests know ASCII alone: the bytes of a UTF-8 letter such as "é" are neither letters nor
// word characters, so they end an identifier.
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isWordChar(int c) { return isLetter(c) || isDigit(c) || c == '_'; }
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The mask keeps the byte in 0 to 255, so bytes above 127 cannot turn up as negative values.
int charAt(CodeEditor& editor, int position) { return editor.GetCharAt(position) & 0xFF; }

// The text's bytes before a position, read where the editor keeps them: a
// scan back over a long text at one call a byte took milliseconds a
// keystroke. Good until the text next changes.
class BytesBefore {
public:
    // Without a pointer m_end is 0, so every later read and search finds nothing instead of
    // following null.
    BytesBefore(const CodeEditor& editor, int end)
        : m_bytes(end > 0 ? editor.GetRangePointer(0, end) : nullptr), m_end(m_bytes ? end : 0) {}
    // The byte at a position before the end, as charAt reads it.
    int operator[](int position) const {
        return position >= 0 && position < m_end ? static_cast<unsigned char>(m_bytes[position]) : 0;
    }
    // The last position before end (clamped to the bytes held) whose byte
    // is one of '(', ')' and ']'; -1 for none. Eight bytes a step: most of a
    // long text holds none of them, and the scan for an open call runs over
    // all of it at every keystroke.
    int lastCallByte(int end) const {
        int p = std::clamp(end, 0, m_end);
        constexpr uint64_t kOnes = 0x0101010101010101ull;
        constexpr uint64_t kHighs = 0x8080808080808080ull;
        // Nonzero when a byte of the word is c.
        const auto holds = [](uint64_t word, unsigned char c) {
            // The XOR turns bytes equal to c into 0, and the next line leaves a high bit set if
            // there is a zero byte. For c = 0x28, a byte 0x28 gives 0, then 0xFF & 0xFF & 0x80 =
            // 0x80; a byte 0x61 gives 0x49, then 0x48 & 0xB6 & 0x80 = 0.
            const uint64_t v = word ^ (kOnes * c);
            return (v - kOnes) & ~v & kHighs;
        };
        while (p >= 8) {
            uint64_t word;
            // Copied because the address need not be aligned for a 64-bit read. Byte order does
            // not matter: the test asks whether a byte occurs, not where.
            std::memcpy(&word, m_bytes + p - 8, sizeof word);
            if (holds(word, '(') | holds(word, ')') | holds(word, ']')) break;
            p -= 8;
        }
        // Finds the exact place, in at most eight steps: either the word just before p holds a
        // match, or fewer than eight bytes are left. From end 20 without a match, the words 12 to
        // 19 and 4 to 11 are skipped and bytes 3 to 0 read here.
        while (--p >= 0) {
            const char c = m_bytes[p];
            if (c == '(' || c == ')' || c == ']') return p;
        }
        return -1;
    }
    // The last position before end holding '[', or -1.
    int lastOpenBracket(int end) const {
        const int n = std::clamp(end, 0, m_end);
        const void* found = n > 0 ? ::memrchr(m_bytes, '[', static_cast<std::size_t>(n)) : nullptr;
        return found ? static_cast<int>(static_cast<const char*>(found) - m_bytes) : -1;
    }

private:
    const char* m_bytes;
    int m_end;
};

vorn::String range(CodeEditor& editor, int start, int end) {
    return end > start ? vorn::String(editor.GetTextRange(start, end)) : vorn::String();
}

void sortUnique(std::deque<vorn::String>& items) {
    std::sort(items.begin(), items.end(), [](const vorn::String& a, const vorn::String& b) { return a.compare(b) < 0; });
    // std::unique drops neighbouring duplicates, so the sort has to come first.
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

void replaceItems(MathCompletionModel& model, std::deque<vorn::String> items) {
    model.clear();
    model.items = std::move(items);
    if (model.count() > 0) model.notifyAllChanged();
}

// The first mark that covers the position.
const MathScriptPanel::Mark* covering(const std::vector<MathScriptPanel::Mark>& marks, int position) {
    // A mark without length still covers one position, so its message can be reached by hovering:
    // start 5, length 0 covers position 5. Where marks overlap, the earlier one in the list wins.
    for (const MathScriptPanel::Mark& m : marks)
        if (position >= m.start && position < m.start + std::max(m.length, 1)) return &m;
    return nullptr;
}

constexpr int kErrorIndicator = 0;
constexpr int kWarningIndicator = 1;

}  // namespace

MathCompletionTraits::MathCompletionTraits() {
    addColumn(vorn::tr("Name")).displayTextFunction = [](const vorn::String& s) { return s; };
}

MathScriptPanel::MathScriptPanel(wxWindow* parent)
    : Panel(parent),
      m_channels(new MathCompletionModel()),
      m_units(new MathCompletionModel()),
      m_functions(new MathCompletionModel()) {
    setBackgroundSmartColour(vorn::SmartColour(15));
    m_editor = new CodeEditor(this);
    m_editor->SetWrapMode(wxSTC_WRAP_WORD);
    m_editor->SetUseHorizontalScrollBar(false);
    m_editor->IndicatorSetStyle(kWarningIndicator, wxSTC_INDIC_SQUIGGLE);
    m_editor->IndicatorSetForeground(kWarningIndicator, wxColour(230, 140, 0));
    m_editor->autoCompleteHandler().setAutoSelect(true);
    m_editor->autoCompleteHandler().setMatchMode(1);
    // Attaches the lexer even before a provider is set; the function and constant lists are then
    // empty.
    refreshKeywords();

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_editor, 1, wxEXPAND);
    SetSizer(sizer);

    m_chosenConnection = m_editor->autoCompleteSelected().connect([this](vorn::ModelIndex index) { insertCompletion(index); }, this);
    // updateCallTip shows no tip while the list is open, so it is run again once the list has
    // closed.
    m_editor->autoCompleteClosed.connect([this] { updateCallTip(); }, this);
    m_editor->Bind(wxEVT_STC_CHARADDED, &MathScriptPanel::onCharAdded, this);
    m_editor->Bind(wxEVT_KEY_DOWN, &MathScriptPanel::onKeyDown, this);
    m_editor->Bind(wxEVT_STC_DWELLSTART, &MathScriptPanel::onDwellStart, this);
    // An edit exactly at the mark leaves the text before it alone, so the test is "less than" and
    // typing on the caret's line keeps the mark.
    m_editor->Bind(wxEVT_STC_MODIFIED, [this](wxStyledTextEvent& event) {
        // A change before the call look-back's mark ends what it knows.
        if ((event.GetModificationType() & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT)) &&
            event.GetPosition() < m_callMark.position)
            m_callMark.position = -1;
        event.Skip();
    });
    m_editor->Bind(wxEVT_STC_DWELLEND, [this](wxStyledTextEvent& event) {
        m_editor->hideCallTip();
        event.Skip();
    });
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        applyStyleColours();
        event.Skip();
    });

    const wxSize minimum = vorn::gui::wx::scaleSize(this, 200, 80);
    m_editor->SetMinSize(minimum);
    SetMinSize(minimum);
    Layout();
}

MathScriptPanel::~MathScriptPanel() = default;

void MathScriptPanel::setMathInfoProvider(MathInfoProvider* provider) {
    // The old connection goes first, so a former provider can no longer trigger a refresh here.
    // Null is accepted and empties the maths info. The panel keeps a plain pointer and does not
    // own the provider.
    m_providerConnection.disconnect();
    m_provider = provider;
    if (m_provider) m_providerConnection = m_provider->mathsChangedSignal().connect([this] { refreshKeywords(); }, this);
    refreshKeywords();
}

void MathScriptPanel::refreshKeywords() {
    // The same m_info later serves completion and call tips, so colouring and suggestions agree: a
    // disabled function is neither coloured as a keyword nor offered.
    m_info = m_provider ? m_provider->getMathInfo() : MathInfoPtr();
    qvcore::MathsKeywords keywords;
    if (m_info) {
        if (m_info->functions)
            for (const MathFunctionPtr& f : m_info->functions->items)
                if (f && f->enabled) keywords.lists[0].insert(vorn::toUtf8(f->name));
        for (const MathConstant& c : m_info->constants) keywords.lists[1].insert(vorn::toUtf8(c.name));
    }
    keywords.lists[2] = {"W", "X", "Y", "Z", "w", "x", "y", "z"};
    // Rebinding the colouring restyles the whole text.
    qvcore::attachMathsLexer(*m_editor, std::move(keywords));
    applyStyleColours();
}

void MathScriptPanel::applyStyleColours() {
    m_editor->applyColours();
    const auto colour = [this](int slot) { return vorn::gui::wx::toWxColour(m_editor->colourScheme().activeColour(slot)); };
    m_editor->StyleSetBackground(qvcore::MathsDefault, colour(0));
    // Indexed by lexer style, giving a slot of the colour scheme. The loop runs up to
    // MathsDollarDigits, so the table needs an entry for each style; a new style without one would
    // read past its end.
    static constexpr int kForeground[] = {2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 12, 12};
    for (int style = 0; style <= qvcore::MathsDollarDigits; ++style) {
        m_editor->StyleSetForeground(style, colour(kForeground[style]));
        m_editor->StyleSetBackground(style, colour(0));
    }
}

void MathScriptPanel::colourChanged(vorn::IColourSource* source) {
    Panel::colourChanged(source);
    // The constructor sets the background colour before it creates the editor, so a change
    // arriving in between has no editor to colour.
    if (!m_editor) return;
    m_editor->setColourScheme(vorn::gui::wx::CodeEditorColourScheme::instance());
    applyStyleColours();
}

vorn::String MathScriptPanel::text() const { return m_editor->text(); }

void MathScriptPanel::setText(const vorn::String& text) { m_editor->SetText(text); }

void MathScriptPanel::insertText(const vorn::String& text) { m_editor->insertAtCaret(text); }

int MathScriptPanel::caretPosition() const { return m_editor->GetCurrentPos(); }

void MathScriptPanel::setCaretPosition(int position) { m_editor->GotoPos(position); }

vorn::Signal<>& MathScriptPanel::textChangedSignal() { return m_editor->textChanged; }
vorn::Signal<>& MathScriptPanel::focusLostSignal() { return m_editor->focusLost; }

// ---- marks -----------------------------------------------------------------------------------

void MathScriptPanel::clearErrors() {
    m_errors.clear();
    drawMarks();
}

void MathScriptPanel::clearNotes() {
    m_notes.clear();
    m_warnings.clear();
    drawMarks();
}

void MathScriptPanel::addError(int32_t start, int32_t length, const vorn::String& message) {
    // Keeps the errors sorted by start. upper_bound puts an equal start behind those already
    // there, so with errors at 4 and 9 a second one at 4 goes between them and hovering still
    // shows the first.
    const auto at = std::upper_bound(m_errors.begin(), m_errors.end(), start,
                                     [](int32_t s, const Mark& m) { return s < m.start; });
    m_errors.insert(at, Mark{start, length, message});
    drawMarks();
}

// Needs no redraw: notes appear as hover text and have no indicator of their own.
void MathScriptPanel::addNote(int32_t start, int32_t length, const vorn::String& message) {
    m_notes.push_back(Mark{start, length, message});
}

// A negative offset means that nothing was left unread. Otherwise the range runs to the end of the
// text, such as length 3 for offset 7 in 10 bytes, and is stored twice: as a note for hovering and
// as a warning for the indicator.
void MathScriptPanel::markUnreadText(const MathCompileResult& result) {
    if (result.unreadOffset < 0) return;
    const int32_t length = std::max(0, m_editor->GetLength() - result.unreadOffset);
    const vorn::String message = vorn::tr(kIgnoredTextWarning);
    addNote(result.unreadOffset, length, message);
    m_warnings.push_back(Mark{result.unreadOffset, length, message});
    drawMarks();
}

// Clears and refills both indicators over the whole text, so it can run after any change to the
// lists.
void MathScriptPanel::drawMarks() {
    const int length = m_editor->GetLength();
    const auto fill = [&](int indicator, const std::vector<Mark>& marks) {
        m_editor->SetIndicatorCurrent(indicator);
        m_editor->IndicatorClearRange(0, length);
        for (const Mark& m : marks) {
            // The text may have become shorter since the mark was added. In 10 bytes, start 8 with
            // length 5 fills 8 to 10, and start 12 fills nothing. Clamping the start first also
            // keeps the bounds of the second clamp in order.
            const int start = std::clamp(m.start, 0, length);
            const int end = std::clamp(m.start + std::max(m.length, 0), start, length);
            if (end > start) m_editor->IndicatorFillRange(start, end - start);
        }
    };
    fill(kWarningIndicator, m_warnings);
    fill(kErrorIndicator, m_errors);
}

vorn::String MathScriptPanel::hoverText(int position) const {
    const Mark* error = covering(m_errors, position);
    const Mark* note = covering(m_notes, position);
    vorn::String text;
    if (error) text = error->message;
    if (error && note) text += "\n\n";
    if (note) text += note->message;
    return text;
}

void MathScriptPanel::onDwellStart(wxStyledTextEvent& event) {
    event.Skip();
    const int position = event.GetPosition();
    // The pointer can rest where there is no text position.
    if (position < 0) return;
    const vorn::String text = hoverText(position);
    if (!text.isEmpty()) m_editor->showCallTip(position, text);
}

// ---- completion ------------------------------------------------------------------------------

MathScriptPanel::Context MathScriptPanel::findContext(int position) const {
    // Walks back from the caret until a byte decides the context. In "'Oil te" the letters first
    // suggest an identifier, but the walk goes on over the blank to the quote, and the result is a
    // channel name starting at 1. In "'A' + b" the "+" ends the walk, leaving the identifier at 6.
    Context context;
    bool inWord = false;
    const BytesBefore text(*m_editor, position);
    for (int p = position - 1; p >= 0; --p) {
        const int c = text[p];
        if (isBlank(c)) {
            inWord = false;
            continue;
        }
        // Letters further back, past a blank, no longer move the start, but they do not end the
        // walk either: a quote or bracket before them can still change the context.
        if (isLetter(c) || c == '_') {
            // The identifier is the run of letters nearest the caret.
            if (context.kind == Completion::None) {
                context.kind = Completion::Identifier;
                inWord = true;
            }
            if (inWord) context.start = p;
            continue;
        }
        inWord = false;
        if (c == ':') continue;
        if (c == '[') return Context{Completion::Units, p + 1};
        if (c == '\'') {
            int quotes = 0;
            for (int q = 0; q < p; ++q)
                if (text[q] == '\'') ++quotes;
            // An even count before it: this quote opens a name.
            if (quotes % 2 == 0) return Context{Completion::Channel, p + 1};
        }
        // An operator, a parenthesis, a digit or a closing quote ends the walk with what has been
        // found so far.
        break;
    }
    return context;
}

MathCompletionModel* MathScriptPanel::modelOf(Completion kind) const {
    switch (kind) {
    case Completion::Channel: return m_channels.get();
    case Completion::Units: return m_units.get();
    case Completion::Identifier: return m_functions.get();
    default: return nullptr;
    }
}

void MathScriptPanel::fillChannels() {
    std::deque<vorn::String> names;
    if (m_info)
        for (const LogChannelInfoPtr& channel : m_info->channels)
            if (channel) names.push_back(channel->name);
    // Channels that share a name appear once in the list.
    sortUnique(names);
    replaceItems(*m_channels, std::move(names));
}

void MathScriptPanel::fillUnits(int bracket, const vorn::String& typed) {
    (void)typed;
    // Stays empty when the text before the bracket gives no hint; the list below then offers the
    // units of every quantity.
    std::set<vorn::String> quantities;
    const vorn::units::UnitsModel* units = m_info ? m_info->units.get() : nullptr;
    // What stands before the bracket: a channel name gives its units'
    // quantities, a word the quantities of the unit it spells.
    int p = bracket - 1;
    while (p >= 0 && isBlank(charAt(*m_editor, p))) --p;
    // The quote before the bracket is the closing one, so the search goes back to its partner. In
    // "'Speed' [" the bracket is at 8, the quotes at 6 and 0, and the name is bytes 1 to 5.
    if (p >= 0 && charAt(*m_editor, p) == '\'') {
        int open = p - 1;
        while (open >= 0 && charAt(*m_editor, open) != '\'') --open;
        if (open >= 0 && m_info) {
            const vorn::String name = range(*m_editor, open + 1, p);
            for (const LogChannelInfoPtr& channel : m_info->channels) {
                // No break after a match: several channels can share the name, and the quantities
                // of each are collected.
                if (!channel || channel->name != name) continue;
                const vorn::units::UnitID id = channel->displayUnits();
                // The channel's own quantity is the narrower answer. A bare unit may belong to
                // several quantities, and then all of them are taken.
                if (!id.quantity.isEmpty()) {
                    quantities.insert(id.quantity);
                } else if (units && !id.unit.isEmpty()) {
                    std::vector<vorn::String> found;
                    units->quantitiesForUnit(id, found);
                    quantities.insert(found.begin(), found.end());
                }
            }
        }
    } else if (p >= 0 && isLetter(charAt(*m_editor, p)) && units) {
        int start = p;
        while (start > 0 && isWordChar(charAt(*m_editor, start - 1))) --start;
        std::vector<vorn::String> found;
        units->quantitiesForUnit(vorn::units::UnitID(range(*m_editor, start, p + 1)), found);
        quantities.insert(found.begin(), found.end());
    }
    std::deque<vorn::String> items;
    if (units) {
        for (int q = 0; q < units->quantityCount(); ++q) {
            const vorn::units::UnitQuantity& quantity = units->quantity(q);
            if (!quantities.empty() && !quantities.count(quantity.id())) continue;
            for (const vorn::units::Unit& unit : quantity.units()) {
                const vorn::String text = unit.unitText.isEmpty() ? unit.id.unit : unit.unitText;
                // Skips texts already listed, as quantities can share a unit. The order of the
                // quantities is kept, not sorted as in the other lists.
                if (!text.isEmpty() && std::find(items.begin(), items.end(), text) == items.end()) items.push_back(text);
            }
        }
    }
    replaceItems(*m_units, std::move(items));
}

void MathScriptPanel::fillIdentifiers() {
    std::deque<vorn::String> names;
    if (m_info) {
        for (const MathConstant& c : m_info->constants) names.push_back(c.name);
        if (m_info->functions)
            for (const MathFunctionPtr& f : m_info->functions->items)
                if (f && f->enabled) names.push_back(f->name);
    }
    sortUnique(names);
    replaceItems(*m_functions, std::move(names));
}

void MathScriptPanel::showCompletion(bool explicitly) {
    const int caret = m_editor->GetCurrentPos();
    if (caret == 0 && !explicitly) return;
    const Context context = findContext(caret);
    if (context.kind == Completion::None) return;
    switch (context.kind) {
    case Completion::Channel: fillChannels(); break;
    // For units the context starts one past the "[", so start - 1 is the bracket itself.
    case Completion::Units: fillUnits(context.start - 1, range(*m_editor, context.start, caret)); break;
    default: fillIdentifiers(); break;
    }
    // Kept for as long as the list is open: onCharAdded filters from this start, and
    // insertCompletion picks model and closing character by this kind. Both must be set before the
    // list is shown.
    m_context = context.kind;
    m_contextStart = context.start;
    m_editor->autoCompleteHandler().setModel(modelOf(context.kind));
    m_editor->showAutoComplete(context.start);
}

void MathScriptPanel::insertCompletion(const vorn::ModelIndex& index) {
    const MathCompletionModel* model = modelOf(m_context);
    // The row comes from the list's signal, so it is checked against the model before use.
    if (!model || index.isInvalid() || index.row() < 0 || index.row() >= model->count()) return;
    vorn::String text = model->items[static_cast<std::size_t>(index.row())];
    // Closes what the user opened: choosing "Speed" after a quote inserts "Speed'". This is why
    // onCharAdded does not add the typed quote or bracket again.
    if (m_context == Completion::Channel) text += "'";
    if (m_context == Completion::Units) text += "]";
    m_editor->insertCompletion(text);
}

void MathScriptPanel::onCharAdded(wxStyledTextEvent& event) {
    event.Skip();
    const int c = event.GetKey();
    if (m_editor->isAutoCompleteShown()) {
        const bool closes = (m_context == Completion::Channel && c == '\'') ||
                            (m_context == Completion::Units && c == ']') ||
                            (m_context == Completion::Identifier && !isWordChar(c));
        if (closes) {
            // The typed character is part of what the name replaces; an
            // identifier gets it back behind the name.
            const Completion context = m_context;
            // Accepting replaces the text up to the caret, the character just typed included. With
            // "sin" selected, typing "(" after "si" gives "sin" here, and the "(" is then inserted
            // again. The context is copied beforehand, so the test below uses the one the list was
            // opened for.
            m_editor->acceptAutoComplete();
            if (context == Completion::Identifier && c > 0 && c < 0x80) {
                const wchar_t typed[2] = {static_cast<wchar_t>(c), 0};
                insertText(typed);
            }
        } else {
            // The list follows what is typed. Filtered in place: hiding and
            // showing the popup again races with its mapping on GTK.
            m_editor->autoCompleteHandler().show(range(*m_editor, m_contextStart, m_editor->GetCurrentPos()),
                                                 m_editor->autoCompleteCaretRect());
        }
    } else if (c == '\n' || c == '\r') {
        const int line = m_editor->LineFromPosition(m_editor->GetCurrentPos());
        // With CR LF line ends both characters arrive, and acting on the LF indents the new line
        // once. With CR alone no LF follows, so the CR has to do it.
        if (line > 0 && (c == '\n' || m_editor->GetEOLMode() == wxSTC_EOL_CR)) {
            m_editor->SetLineIndentation(line, m_editor->GetLineIndentation(line - 1));
            m_editor->GotoPos(m_editor->GetLineIndentPosition(line));
        }
    } else if (c == '\'' || c == '[') {
        showCompletion(false);
    }
    updateCallTip();
}

void MathScriptPanel::onKeyDown(wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_SPACE && event.GetModifiers() == wxMOD_CONTROL) {
        // Returning without Skip keeps the space out of the text.
        showCompletion(true);
        return;
    }
    event.Skip();
}

// ---- call tips -------------------------------------------------------------------------------

void MathScriptPanel::updateCallTip() {
    if (m_editor->isAutoCompleteShown()) {
        m_editor->hideCallTip();
        return;
    }
    // The innermost "(" still open before the caret.
    int depth = 0;
    // Looks back counting ")" as one level deeper and "(" as one level up; a "(" met at depth 0 is
    // the open call. In "max(a, min(b), c" the pair of min cancels out, and the "(" of max is
    // found.
    int open = -1;
    const int caret = m_editor->GetCurrentPos();
    const BytesBefore text(*m_editor, caret);
    // The look back from a position on depends on the depth there and the
    // text before it only: where an earlier look stood at the mark, its
    // outcome holds while nothing before the mark changed. This one leaves
    // the next its own mark at the start of the caret's line.
    const int lineStart = m_editor->PositionFromLine(m_editor->LineFromPosition(caret));
    // Position -1 means that the look has not passed the start of the caret's line yet.
    CallScanMark mark{-1, 0, -1};
    // All bytes from stand on are read; only parentheses and the units'
    // closing brackets matter on the way.
    int stand = caret;
    for (int p = text.lastCallByte(stand); open < 0; p = text.lastCallByte(stand)) {
        // No call byte lies between p and stand, so the depth here is also the depth at the line
        // start. A unit bracket reaching across the line start jumps over this point, and no new
        // mark is made.
        if (mark.position < 0 && stand >= lineStart && p < lineStart) mark = CallScanMark{lineStart, depth, -1};
        // Reuses the earlier outcome when this look crosses the old mark at the same depth. At a
        // greater depth that works just for "none found": if the shallower look met no open call,
        // the deeper one cannot.
        if (m_callMark.position >= 0 && stand >= m_callMark.position && p < m_callMark.position &&
            (depth == m_callMark.depth || (depth > m_callMark.depth && m_callMark.open < 0))) {
            // A deeper look passes every "(" a shallower one passed.
            open = m_callMark.open;
            // Needed because the stored outcome may be -1, which the loop condition alone would
            // take as a reason to go on.
            break;
        }
        if (p < 0) break;
        const int c = text[p];
        if (c == ')') {
            ++depth;
            stand = p;
        } else if (c == ']') {
            // Back to its '[' (to the start without one).
            stand = std::max(text.lastOpenBracket(p), 0);
        } else {
            // At depth 0 this "(" has no partner before the caret; deeper, it closes off a ")"
            // seen earlier.
            if (depth == 0)
                open = p;
            else
                --depth;
            stand = p;
        }
    }
    // If the call was found on the caret's own line, no new mark exists and the old one stays in
    // force.
    if (mark.position >= 0) {
        mark.open = open;
        m_callMark = mark;
    }
    vorn::String tip;
    int at = -1;
    // An open parenthesis at position 0 has no name before it, so it gets no tip.
    if (open > 0 && m_info && m_info->functions) {
        int end = open;
        while (end > 0 && isBlank(text[end - 1])) --end;
        int start = end;
        while (start > 0 && isWordChar(text[start - 1])) --start;
        // A word starting with a digit cannot be a function name, as in "2(".
        if (start < end && !isDigit(text[start])) {
            const vorn::String name = range(*m_editor, start, end);
            for (const MathFunctionPtr& f : m_info->functions->items) {
                // Several enabled functions may share the name; each adds its signature and help,
                // with a blank line between them.
                if (!f || !f->enabled || f->name != name) continue;
                if (!tip.isEmpty()) tip += "\n";
                tip += f->signature + "\n";
                if (!f->help.isEmpty()) tip += "\n" + f->help + "\n";
            }
            const int line = m_editor->LineFromPosition(open);
            // Blanks, line breaks included, may stand between the name and its "(". The tip sits
            // at the name when both share a line, otherwise at the start of the line with the "(".
            at = m_editor->LineFromPosition(start) == line ? start : m_editor->PositionFromLine(line);
        }
    }
    // No open call, no maths info or an unknown name all end here, which also removes a tip left
    // from before.
    if (tip.isEmpty()) {
        m_editor->hideCallTip();
        return;
    }
    // Trailing line breaks would only pad the tip.
    while (tip.EndsWith("\n")) tip.RemoveLast();
    m_editor->showCallTip(at, tip);
}

}  // namespace yev
