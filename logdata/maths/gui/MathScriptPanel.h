#pragma once
// The panel users write maths text in: the code editor with the "vornmath"
// colouring, keyword lists from a maths catalogue, completion of channel
// names, units and functions, call tips of the function being called and
// marks for the errors its owner reports. The owner compiles; the panel
// only shows. GUI thread only.

#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "logdata/files/MathInfo.h"
#include "logdata/maths/MathCompiler.h"

#include <cstdint>
#include <vector>

class wxStyledTextEvent;

namespace vorn::gui::wx {
class CodeEditor;
}

namespace yev {

struct MathCompletionTraits : vorn::FieldTraits<MathCompletionTraits, vorn::String> {
    MathCompletionTraits();
    vorn::String getDisplayText(const vorn::String& text, int) const { return text; }
};
using MathCompletionModel = vorn::DequeModel<vorn::String, MathCompletionTraits>;

class MathScriptPanel : public vorn::gui::wx::Panel {
public:
    struct Mark {
        int32_t start = 0;
        int32_t length = 0;
        vorn::String message;
    };
    enum class Completion { None, Channel, Units, Identifier };

    explicit MathScriptPanel(wxWindow* parent);
    ~MathScriptPanel() override;

    // Not owned; null for none. The keyword lists follow its catalogue.
    void setMathInfoProvider(MathInfoProvider* provider);
    void refreshKeywords();

    vorn::String text() const;
    void setText(const vorn::String& text);
    // In place of the selection, the caret after it.
    void insertText(const vorn::String& text);
    int caretPosition() const;
    void setCaretPosition(int position);

    void clearErrors();
    void clearNotes();
    // Offsets are byte positions of the editor's text.
    void addError(int32_t start, int32_t length, const vorn::String& message);
    void addNote(int32_t start, int32_t length, const vorn::String& message);
    // Marks the text a compile left unread after its expression with a
    // warning note, underlined; nothing when it read everything.
    void markUnreadText(const MathCompileResult& result);

    const std::vector<Mark>& errors() const { return m_errors; }
    const std::vector<Mark>& notes() const { return m_notes; }

    vorn::Signal<>& textChangedSignal();
    vorn::Signal<>& focusLostSignal();

    // Lists the completions of the context before the caret; without
    // explicit, nothing at the text's start.
    void showCompletion(bool explicitly);
    void updateCallTip();
    // What a hover at the position shows; empty for nothing.
    vorn::String hoverText(int position) const;

    vorn::gui::wx::CodeEditor* editor() const { return m_editor; }
    Completion completionContext() const { return m_context; }
    MathCompletionModel& channelCompletions() { return *m_channels; }
    MathCompletionModel& unitCompletions() { return *m_units; }
    MathCompletionModel& functionCompletions() { return *m_functions; }

    void colourChanged(vorn::IColourSource* source) override;

    static constexpr const char* kIgnoredTextWarning = "Text after the expression is ignored";

private:
    struct Context {
        Completion kind = Completion::None;
        int start = 0;
    };
    Context findContext(int position) const;
    void fillChannels();
    void fillUnits(int bracket, const vorn::String& typed);
    void fillIdentifiers();
    void insertCompletion(const vorn::ModelIndex& index);
    void onCharAdded(wxStyledTextEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onDwellStart(wxStyledTextEvent& event);
    void applyStyleColours();
    void drawMarks();
    MathCompletionModel* modelOf(Completion kind) const;

    MathInfoProvider* m_provider = nullptr;
    MathInfoPtr m_info;
    vorn::gui::wx::CodeEditor* m_editor = nullptr;
    vorn::RCPtr<MathCompletionModel> m_channels;
    vorn::RCPtr<MathCompletionModel> m_units;
    vorn::RCPtr<MathCompletionModel> m_functions;
    std::vector<Mark> m_errors;
    std::vector<Mark> m_notes;
    std::vector<Mark> m_warnings;
    vorn::SignalConnection m_providerConnection;
    vorn::SignalConnection m_chosenConnection;
    Completion m_context = Completion::None;
    int m_contextStart = 0;
    // Where a look back for the open call stood, with the depth of closed
    // calls it carried there and the "(" it went on to find (-1 for none);
    // position -1 when none is known.
    struct CallScanMark {
        int position = -1;
        int depth = 0;
        int open = -1;
    };
    CallScanMark m_callMark;
};

}  // namespace yev
