#pragma once
// The floating window that edits the script of one scriptable object (at
// most one per object), and the binding that lets the script be edited in
// an outside editor program through a temporary ".js" file that is read
// back whenever it changes on disk.
//
// GUI thread only; the folder watcher hands its reports to the GUI thread.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Frame.h"

#include <cstdint>
#include <vector>

namespace vorn {
class IScriptable;
namespace gui::wx {
class Button;
}
}  // namespace vorn

namespace jscript {

class CodeEditor;

// The outside editor program as an argument vector, one argument a line;
// the file's path is added as the last argument. A setting that is empty
// takes the user's VISUAL, else EDITOR. Empty: none is set.
inline constexpr const wchar_t* kExternalEditorSetting = L"ScriptEditor/externalEditor";
std::vector<vorn::String> externalEditorCommand();

class ScriptEditorFrame : public vorn::gui::wx::Frame {
public:
    // The object's window when it is open, else a new one over the
    // application's top window; shown either way.
    static ScriptEditorFrame* open(vorn::IScriptable& scriptable);
    // The open window of the object, or null.
    static ScriptEditorFrame* existing(const vorn::IScriptable& scriptable);
    // The window of the script's owner, when it still lives, with the caret
    // at the 0-based line and the column and the focus in the text; null
    // when the owner is gone.
    static ScriptEditorFrame* openAt(const void* owner, int line, int column);
    // Makes open the program's script editor, also for the script error
    // window's "&Goto Error".
    static void install();

    ScriptEditorFrame(wxWindow* parent, vorn::IScriptable& scriptable);
    ~ScriptEditorFrame() override;

    CodeEditor* editor() const { return m_editor; }
    vorn::gui::wx::Button* clearButton() const { return m_clear; }
    vorn::gui::wx::Button* externalButton() const { return m_external; }
    vorn::gui::wx::Button* applyButton() const { return m_apply; }
    vorn::gui::wx::Button* closeButton() const { return m_close; }
    vorn::IScriptable* scriptable() const { return m_scriptable; }

    void clear();
    void apply();
    void applyAndClose();
    // Starts the outside editor on the object's temporary file; false when
    // none is set or it cannot start (the reason is shown).
    bool editExternally();

private:
    void forget();

    vorn::IScriptable* m_scriptable;
    CodeEditor* m_editor = nullptr;
    vorn::gui::wx::Button* m_clear = nullptr;
    vorn::gui::wx::Button* m_external = nullptr;
    vorn::gui::wx::Button* m_apply = nullptr;
    vorn::gui::wx::Button* m_close = nullptr;
};

class ExternalScriptEditor : public vorn::GuardedObject {
public:
    // The object's editor, made and registered on first use.
    static ExternalScriptEditor* forScriptable(vorn::IScriptable& scriptable);
    static ExternalScriptEditor* existing(const vorn::IScriptable& scriptable);

    explicit ExternalScriptEditor(vorn::IScriptable& scriptable);
    ~ExternalScriptEditor() override;

    const vorn::String& filePath() const { return m_filePath; }
    // Reads the file when its last-write time moved.
    void checkFileTime();
    void onFileChanged();
    int retryCount() const { return m_retries; }

private:
    void writeText(const vorn::String& text);

    vorn::IScriptable& m_scriptable;
    vorn::String m_filePath;
    uint64_t m_fileTime = 0;
    vorn::String m_lastText;
    int32_t m_retries = 0;
    vorn::SignalConnection m_watch;
};

}  // namespace jscript
