/*
 * Opens script windows for scriptable objects and links an object's script to a temporary file
 * that an outside editor can change. Windows and file links are kept in two process-wide maps
 * keyed by the object's address, so a second request finds the first one's window or file. Text
 * goes from a window to its object through setScript(), and comes back through the scriptChanged
 * signal, which also refreshes the file. A save in the outside editor arrives through the shared
 * folder watcher and is stored in the object, which in turn can update an open window. The
 * destroyed signal of the object ends both, and must do so before its address can be used again.
 */
#include "app/gui/scripting/ScriptEditorFrame.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/scripting/Scriptable.h"
#include "app/base/sequencer/SeqProcessItems.h"
#include "app/gui/scripting/JSErrorDialog.h"
#include "app/gui/scripting/ScriptCodeEditor.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/platform/CurrentProcess.h"
#include "framework/services/system/DirectoryWatcher.h"
#include "framework/services/system/Process.h"
#include "framework/services/system/Uuid.h"

#include <wx/app.h>
#include <wx/sizer.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace jscript {

namespace {

namespace gw = vorn::gui::wx;

// Built on first use. The map does not own the windows; it holds guarded pointers, and forget()
// takes an entry out.
std::map<const vorn::IScriptable*, vorn::GuardedPtr<ScriptEditorFrame>>& openWindows() {
    static std::map<const vorn::IScriptable*, vorn::GuardedPtr<ScriptEditorFrame>> windows;
    return windows;
}

// This map owns its editors, so erasing an entry destroys the editor.
std::map<const vorn::IScriptable*, std::unique_ptr<ExternalScriptEditor>>& externalEditors() {
    static std::map<const vorn::IScriptable*, std::unique_ptr<ExternalScriptEditor>> editors;
    return editors;
}

// One watcher for every temporary file, kept for the rest of the process.
vorn::DirectoryWatcher& sharedWatcher() {
    static vorn::DirectoryWatcher* watcher = new vorn::DirectoryWatcher();
    return *watcher;
}

// The outside editors started; each is kept until it has ended.
std::vector<vorn::RCPtr<vorn::Process>>& startedEditors() {
    static std::vector<vorn::RCPtr<vorn::Process>> processes;
    return processes;
}

// A program that keeps the file open while it saves is retried this often.
constexpr int kMaxReadRetries = 50;

vorn::String temporaryScriptFolder() {
    return vorn::joinPath(vorn::joinPath(vorn::appDocumentsFolder(true), vorn::String(L"Scripts")),
                            vorn::String(L"Temp"));
}

// The whole file; throws when it cannot be opened or read.
vorn::String readUtf8File(const vorn::String& path) {
    vorn::FileHandle file;
    // Share mode lets the file be read while another program still has it open.
    if (!file.tryOpen(path.ToStdWstring(), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share))
        throw vorn::Exception(vorn::tr("Cannot open '%1'.").arg(path));
    std::string bytes;
    char buffer[16384];
    // A negative count is an error and zero is the end: a file of 20000 bytes is read as 16384,
    // then 3616, then 0. Decoding waits until all bytes are there, so a character split between
    // two reads stays whole.
    for (;;) {
        const int32_t n = file.read(buffer, static_cast<int32_t>(sizeof buffer));
        if (n < 0) throw vorn::Exception(vorn::tr("Cannot read '%1'.").arg(path));
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return vorn::String::FromUTF8(bytes.data(), bytes.size());
}

wxString externalEditorTip(bool set) {
    if (set) return vorn::tr("Edit the script in the outside editor; saving there updates it here");
    return vorn::tr("No outside editor is set: name its program and arguments, one a line, under "
                    "\"ScriptEditor/externalEditor\" in the program's settings, or set VISUAL or EDITOR");
}

// The user's editor of the environment, VISUAL before EDITOR: the program
// and its arguments split into words as a shell splits them, never handed
// to one. A value that does not split (an unclosed quote) is passed over.
std::vector<vorn::String> environmentEditorCommand() {
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const std::optional<std::string> value = vorn::platform::environmentVariable(name);
        if (!value) continue;
        try {
            // A value that splits into no words is passed over like an unset one, so EDITOR still
            // gets its turn after an empty VISUAL.
            std::vector<vorn::String> arguments = vorn::splitCommandArguments(vorn::String::FromUTF8(value->c_str()));
            if (!arguments.empty()) return arguments;
        } catch (const std::runtime_error&) {
            vorn::logging::warning(vorn::String(name) + vorn::String(" names no editor: ") +
                                   vorn::String::FromUTF8(value->c_str()));
        }
    }
    return {};
}

}  // namespace

std::vector<vorn::String> externalEditorCommand() {
    std::vector<vorn::String> arguments;
    vorn::ISettings* settings = vorn::appSettings();
    const vorn::String text =
        settings ? settings->value(vorn::String(kExternalEditorSetting)).toString() : vorn::String();
    // A setting of nothing but white space counts as not set and hands over to the environment.
    if (text.Strip(wxString::both).empty()) return environmentEditorCommand();
    std::wstring line;
    // The added line break closes the last line, so the loop needs no extra step after it.
    // "edit\r\n\r\n--wait" gives the two arguments "edit" and "--wait": the carriage returns are
    // cut off and the empty line is dropped. Blanks inside a line stay part of its argument.
    const std::wstring all = text.ToStdWstring() + L"\n";
    for (wchar_t c : all) {
        if (c == L'\n') {
            if (!line.empty() && line.back() == L'\r') line.pop_back();
            if (!line.empty()) arguments.emplace_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    return arguments;
}

// ---- ScriptEditorFrame ----------------------------------------------------------------------

ScriptEditorFrame* ScriptEditorFrame::existing(const vorn::IScriptable& scriptable) {
    const auto found = openWindows().find(&scriptable);
    return found == openWindows().end() ? nullptr : found->second.get();
}

ScriptEditorFrame* ScriptEditorFrame::open(vorn::IScriptable& scriptable) {
    ScriptEditorFrame* window = existing(scriptable);
    if (!window) window = new ScriptEditorFrame(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, scriptable);
    // The window is the one the user asked for: it takes the keyboard once
    // mapped, whichever window or view had it. The manager's own rule for a
    // new window weighs what was clicked before and may leave it behind.
    gw::showWithFocus(window);
    window->editor()->focusEditor();
    return window;
}

// Registers this class as what opens script windows, both on request and from the error dialog.
// Until it has run, neither hook leads here.
void ScriptEditorFrame::install() {
    vorn::setScriptEditorOpener([](vorn::IScriptable& scriptable) { open(scriptable); });
    JSErrorDialog::setErrorOpener([](const void* owner, int line, int column) { openAt(owner, line, column); });
}

ScriptEditorFrame* ScriptEditorFrame::openAt(const void* owner, int line, int column) {
    // The owner comes as an untyped pointer, so it is looked up among the living scriptables
    // rather than cast. Without a match no window is opened.
    vorn::IScriptable* scriptable = vorn::IScriptable::living(owner);
    if (!scriptable) return nullptr;
    ScriptEditorFrame* window = open(*scriptable);
    // The position is set after open(), because a new window fills its text in the constructor and
    // the line must exist to be found.
    window->editor()->gotoLineColumn(line, column);
    window->editor()->focusEditor();
    return window;
}

ScriptEditorFrame::ScriptEditorFrame(wxWindow* parent, vorn::IScriptable& scriptable)
    : Frame(parent, wxString(), wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxRESIZE_BORDER | wxFRAME_TOOL_WINDOW |
                                    wxFRAME_FLOAT_ON_PARENT),
      m_scriptable(&scriptable) {
    SetName(wxT("ScriptEditorFrame"));
    const vorn::String title = scriptable.title();
    SetTitle(title.empty() ? vorn::tr("Script") : title);
    SetBackgroundColour(gw::themeColour(15));

    m_editor = new CodeEditor(this);
    m_clear = new gw::Button(this, gw::findThemedPng("delete.png"), vorn::tr("Clear"));
    m_clear->SetToolTip(vorn::tr("Remove the script and close the window"));
    m_external = new gw::Button(this, gw::findThemedPng("script.png"), vorn::tr("Edit in External Editor"));
    // Looked up once, when the window is made. A setting changed later does not enable the button
    // of a window already open, though editExternally() reads the command afresh.
    const bool editorSet = !externalEditorCommand().empty();
    m_external->Enable(editorSet);
    m_external->SetToolTip(externalEditorTip(editorSet));
    m_apply = new gw::Button(this, vorn::tr("&Apply"));
    m_apply->SetToolTip(vorn::tr("Store the text as the script and keep the window open"));
    m_close = new gw::Button(this, vorn::tr("&Close"));
    m_close->SetToolTip(vorn::tr("Store the text as the script and close the window"));

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_editor, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    const int border = FromDIP(5);
    row->Add(m_clear, 0, wxALL, border);
    row->Add(m_external, 0, wxALL, border);
    row->AddStretchSpacer(1);
    row->Add(m_apply, 0, wxALL, border);
    row->Add(m_close, 0, wxTOP | wxBOTTOM | wxRIGHT, border);
    column->Add(row, 0, wxEXPAND);
    SetSizer(column);

    m_clear->clicked.connect([this] { clear(); }, this);
    m_apply->clicked.connect([this] { apply(); }, this);
    m_close->clicked.connect([this] { applyAndClose(); }, this);
    m_external->clicked.connect([this] { editExternally(); }, this);
    // Closing any other way keeps the object's script as it was.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        // Destroying a top-level window is put off until pending events are done. The entry goes
        // first, so that an open() in between makes a new window instead of finding this one.
        forget();
        Destroy();
    });

    scriptable.destroyed.connect(
        [this] {
            // Cleared first, so nothing that still runs before the window is gone reaches the dead
            // object. forget() then has no key left and searches the map by window.
            m_scriptable = nullptr;
            forget();
            Destroy();
        },
        this);
    scriptable.scriptChanged.connect(
        [this] {
            // Equal text is not set again, so storing the window's own text leaves the caret where
            // it is. A script that differs replaces what the window shows, including text not yet
            // applied.
            if (m_scriptable && m_scriptable->script() != m_editor->text()) m_editor->setText(m_scriptable->script());
        },
        this);

    // Size and centring are only the defaults; the stored placement loaded at the end of the
    // constructor goes over them.
    SetSize(gw::scaleSize(this, 550, 650));
    CentreOnParent(wxBOTH);
    m_editor->setScriptable(&scriptable);
    // An object without a script shows its default script. That text becomes the object's script
    // only when it is applied.
    m_editor->setText(scriptable.script().empty() ? scriptable.defaultScript() : scriptable.script());
    m_editor->focusEditor();

    openWindows()[&scriptable] = this;
    setSettingsKey(vorn::String(L"ScriptEditorFrame"));
    vorn::SettingsProperties placement;
    placement.add(geometrySetting());
    placement.loadFromAppSettings();
}

ScriptEditorFrame::~ScriptEditorFrame() {
    vorn::SettingsProperties placement;
    placement.add(geometrySetting());
    placement.saveToAppSettings();
    // Covers a window that is deleted without a close event, for example together with its parent.
    // After a normal close the entry is already gone and this changes nothing.
    forget();
}

void ScriptEditorFrame::forget() {
    if (!m_scriptable) {
        for (auto it = openWindows().begin(); it != openWindows().end(); ++it)
            if (it->second.get() == this) {
                openWindows().erase(it);
                break;
            }
        return;
    }
    const auto found = openWindows().find(m_scriptable);
    // The entry is removed only if it still means this window. A window whose destruction is
    // pending could otherwise remove the entry of its successor for the same object.
    if (found != openWindows().end() && found->second.get() == this) openWindows().erase(found);
}

void ScriptEditorFrame::clear() {
    // The editor is emptied before the object, so a scriptChanged signal finds both texts equal
    // and has nothing to do.
    m_editor->setText(vorn::String());
    if (m_scriptable) m_scriptable->setScript(vorn::String());
    Close(true);
}

void ScriptEditorFrame::apply() {
    if (m_scriptable) m_scriptable->setScript(m_editor->text());
}

void ScriptEditorFrame::applyAndClose() {
    apply();
    // Close(true) cannot be vetoed and runs the close handler bound in the constructor, which
    // takes the window out of the map and destroys it. The handler stores nothing, so apply() has
    // to come first.
    Close(true);
}

bool ScriptEditorFrame::editExternally() {
    if (!m_scriptable) return false;
    std::vector<vorn::String> arguments = externalEditorCommand();
    if (arguments.empty()) return false;
    try {
        ExternalScriptEditor* external = ExternalScriptEditor::forScriptable(*m_scriptable);
        // The file goes last, behind the program and the user's own arguments.
        arguments.push_back(external->filePath());
        auto& started = startedEditors();
        // Ended processes are dropped only here, when the next one is started, so the list holds
        // the running editors and those that ended since the last start.
        std::erase_if(started, [](const vorn::RCPtr<vorn::Process>& p) { return !p->isRunning(); });
        vorn::RCPtr<vorn::Process> process(new vorn::Process());
        process->start(arguments);
        started.push_back(process);
        return true;
    } catch (const vorn::Exception& e) {
        vorn::appMessageBox(vorn::tr("The outside editor could not be started:\n%1").arg(e.message()),
                            wxOK | wxICON_ERROR, this);
        return false;
    }
}

// ---- ExternalScriptEditor -------------------------------------------------------------------

ExternalScriptEditor* ExternalScriptEditor::existing(const vorn::IScriptable& scriptable) {
    const auto found = externalEditors().find(&scriptable);
    return found == externalEditors().end() ? nullptr : found->second.get();
}

ExternalScriptEditor* ExternalScriptEditor::forScriptable(vorn::IScriptable& scriptable) {
    if (ExternalScriptEditor* editor = existing(scriptable)) return editor;
    auto editor = std::make_unique<ExternalScriptEditor>(scriptable);
    ExternalScriptEditor* made = editor.get();
    externalEditors()[&scriptable] = std::move(editor);
    return made;
}

ExternalScriptEditor::ExternalScriptEditor(vorn::IScriptable& scriptable) : m_scriptable(scriptable) {
    const vorn::String folder = temporaryScriptFolder();
    vorn::createDirectories(folder);
    vorn::Uuid id(vorn::Uuid::Create);
    // The identifier keeps the files of two objects with the same title apart.
    m_filePath = vorn::joinPath(folder, vorn::externalScriptFileStem(scriptable.title()) +
                                              vorn::String::FromUTF8(id.toPacked()) + vorn::String(L".js"));
    m_lastText = scriptable.script();
    writeText(m_lastText);
    // The time is taken after the write, so the watcher's notice of this write finds no difference
    // and is not treated as a save from outside. The scriptChanged handler below keeps the same
    // order.
    m_fileTime = vorn::lastWriteTime(m_filePath);

    const vorn::IScriptable* key = &scriptable;
    const vorn::String path = m_filePath;
    scriptable.destroyed.connect(
        [key, path] {
            // Key and path are copies held by the handler, because erasing the entry destroys this
            // object and its members.
            vorn::deleteFile(path);
            externalEditors().erase(key);
        },
        this);
    scriptable.scriptChanged.connect(
        [this] {
            // Equal texts mean the file already holds this script, as after a save from outside.
            // Writing it again would touch a file the outside editor has open.
            if (m_scriptable.script() == m_lastText) return;
            m_lastText = m_scriptable.script();
            writeText(m_lastText);
            m_fileTime = vorn::lastWriteTime(m_filePath);
        },
        this);
    // The watcher outlives this object, so its callback holds a guarded pointer and does nothing
    // once the object is gone.
    vorn::GuardedPtr<ExternalScriptEditor> self(this);
    m_watch = sharedWatcher().watch(folder, [self](const vorn::String&) {
        if (self) self->checkFileTime();
    });
}

ExternalScriptEditor::~ExternalScriptEditor() = default;

void ExternalScriptEditor::writeText(const vorn::String& text) {
    const wxScopedCharBuffer bytes = text.utf8_str();
    try {
        vorn::writeFile(m_filePath, bytes.data(), bytes.length());
    } catch (const vorn::Exception&) {
        // The next change writes it again; the object keeps its script.
    }
}

void ExternalScriptEditor::checkFileTime() {
    const uint64_t time = vorn::lastWriteTime(m_filePath);
    // The callback does not look at which file changed, and all temporary scripts share one
    // folder, so each editor compares its own file's time. A time of 0 is ignored.
    if (time == 0 || time == m_fileTime) return;
    m_fileTime = time;
    onFileChanged();
}

void ExternalScriptEditor::onFileChanged() {
    vorn::String text;
    try {
        text = readUtf8File(m_filePath);
    } catch (const vorn::Exception&) {
        // The next attempt is posted instead of looped, which gives the other program time to
        // finish and keeps the window responsive. The count starts again after a successful read.
        if (++m_retries < kMaxReadRetries) {
            vorn::GuardedPtr<ExternalScriptEditor> self(this);
            vorn::postDelegate([self] {
                if (self) self->onFileChanged();
            });
        }
        return;
    }
    m_retries = 0;
    if (text == m_lastText) return;
    // Remembered before setScript(), because that can raise scriptChanged. Its handler then finds
    // the script equal to m_lastText and does not write the file back.
    m_lastText = text;
    m_scriptable.setScript(text);
}

}  // namespace jscript
