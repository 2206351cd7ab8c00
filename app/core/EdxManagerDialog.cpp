/*
 * Lists the ECU definition extensions of the session's calibration and lets the user import,
 * remove and reorder them. The calibration holds the real list and the grid's model is a working
 * copy: removing and moving change the model and write it back whole, while an import changes a
 * list read fresh from the calibration and then refills the model. Each write-back is followed by
 * the parser's messages. Resets of the ECU's definition or calibration refill the model as well.
 * Importing and showing messages are free functions that work without the dialog.
 */
#include "app/core/EdxManagerDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "ecu/definition/extension/EcuDefExtension.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/shell/ActionRuns.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/TaskDialog.h"
#include "framework/services/system/Registry.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

namespace gw = vorn::gui::wx;
using vorn::String;
using vorn::tr;

namespace qvcore {

namespace {

constexpr const char* kGeometryKey = "EdxManagerDialog/geometry";

EdxManagerDialog::FileChooser& chooserSlot() {
    // Empty until a chooser is set, and an empty one means the ordinary file dialog. Being local
    // to the function, it is built on first use, whatever the order of static initialisation.
    static EdxManagerDialog::FileChooser chooser;
    return chooser;
}

std::vector<String> chooseWithFileDialog(wxWindow* parent) {
    String folder;
    try {
        folder = appSettings().user.getLastFolder(String("edx"));
    } catch (const std::exception&) {
        // No remembered folder: the dialog's own start.
    }
    // The last pattern wants at least one character between the dot and "edx", so "x.zoledx" fits
    // and "x.edx" does not.
    const String filter = tr("ECU Definition Extension Files (*.%0)|*.%0;*.?*edx").arg(String("ZolEDX"));
    wxFileDialog dialog(parent, tr("Import ECU Definition Extensions"), folder, wxString(), filter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE);
    // An empty result is how the import learns that there is nothing to do.
    if (dialog.ShowModal() != wxID_OK) return {};
    wxArrayString chosen;
    dialog.GetPaths(chosen);
    const String directory = dialog.GetDirectory();
    if (!directory.empty()) {
        // Failing to remember the folder is only logged; the chosen files are still returned.
        try {
            appSettings().user.setLastFolder(String("edx"), directory);
            appSettings().user.save();
        } catch (const std::exception& e) {
            vorn::logging::warning(String("EdxManagerDialog: cannot remember the folder: ") + vorn::exceptionText(e));
        }
    }
    std::vector<String> paths;
    for (const wxString& path : chosen) paths.emplace_back(path);
    return paths;
}

// The file as a new source named by its path; none when it cannot be read.
std::optional<ExtensionSourcePtr> readSource(const String& path) {
    // Binary mode keeps the file's bytes, line ends included, as they are. The full path serves
    // just for opening: the source is named by the path as given, and that same string is compared
    // later to find duplicates.
    std::ifstream in(vorn::toNativePath(String(wxFileName(path).GetFullPath())), std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file is not an error; it becomes a source with empty text.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return vorncom::ExtensionFileSource::create(path, std::move(text));
}

std::vector<ExtensionSourcePtr> sourcesOf(const vorncom::Calibration& calibration) {
    // The list is made of new source objects, so replacing or reordering its entries leaves the
    // calibration alone until giveSources is called.
    std::vector<ExtensionSourcePtr> list;
    for (const vorncom::ExtensionSource& s : calibration.extensionSources()) {
        auto source = vorncom::ExtensionFileSource::create(s.name, s.text);
        // create is given only name and text, so the path has to be carried over by hand;
        // otherwise reading the list and giving it back would not preserve it.
        source->path = s.path;
        list.push_back(std::move(source));
    }
    return list;
}

void giveSources(vorncom::Calibration& calibration, const std::vector<ExtensionSourcePtr>& list) {
    // The whole list is replaced, not added to, so callers must pass every extension that is to
    // stay. Null entries are dropped.
    std::vector<vorncom::ExtensionSource> sources;
    for (const ExtensionSourcePtr& s : list)
        if (s) sources.push_back(vorncom::ExtensionSource{s->name, s->path, s->text});
    calibration.setExtensionSources(std::move(sources));
}

// The question for a path already in the list; the answer, and whether
// "Apply to all similar items" was checked.
int askConflict(wxWindow* parent, const String& path, bool& applyToAll) {
    gw::TaskDialogParams params;
    params.title = String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString());
    params.mainInstruction = tr("Replace %0?").arg(path);
    params.content = tr("An extension file with the same original path already exists.");
    auto button = [](int id, const char* label, const char* icon) {
        gw::TaskDialogButton b;
        b.id = id;
        b.label = tr(label);
        b.icon = gw::findThemedPng(String(icon));
        return b;
    };
    // The button ids double as the answers that addExtensionFiles tells apart.
    params.commandButtons = {button(EdxReplace, "Replace", "delete.png"), button(EdxSkip, "Skip", "skip.png"),
                             button(EdxContinue, "Continue", "plus.png")};
    gw::TaskDialogButton cancel;
    cancel.id = wxID_CANCEL;
    params.footerButtons = {cancel};
    params.checkBoxText = tr("Apply to all similar items");
    gw::TaskDialog dialog(parent, params);
    dialog.SetName("EdxConflictPrompt");
    const int answer = dialog.ShowModal();
    // The check box is read whatever the answer was, so the caller decides what a checked box
    // means together with Cancel.
    applyToAll = dialog.isChecked();
    return answer;
}

}  // namespace

// ---- the editor ----

class EdxManagerDialog::Editor : public gw::GenericModelEditor {
public:
    // The dialog owns the editor, so the reference stays valid for the editor's whole life.
    explicit Editor(EdxManagerDialog& dialog) : m_dialog(dialog) {}
    void onAdd() override { m_dialog.importExtensions(); }
    void onRemove() override { m_dialog.removeExtensions(); }
    // The sign is the direction in the list: -1 is towards the first row, 1 towards the last.
    void onMoveUp() override { m_dialog.moveExtensions(-1); }
    void onMoveDown() override { m_dialog.moveExtensions(1); }

private:
    EdxManagerDialog& m_dialog;
};

EdxManagerDialog::EdxManagerDialog(wxWindow* parent)
    : Dialog(parent, tr("Manage ECU Defintion Extensions"),
             wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER, wxID_ANY, "EdxManagerDialog"),
      m_editor(std::make_unique<Editor>(*this)) {
    m_editor->setAddRemoveIcons(gw::findThemedPng(String("folder-open.png")), gw::findThemedPng(String("delete.png")));
    wxSizer* sizer = m_editor->createGrid(
        this, gw::GenericModelEditor::ShowAdd | gw::GenericModelEditor::ShowRemove | gw::GenericModelEditor::ShowUp |
                  gw::GenericModelEditor::ShowDown | gw::GenericModelEditor::StretchLastColumn);
    m_editor->setModel(&m_model);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(sizer, 1, wxEXPAND | wxALL, gw::scaleSize(this, 5, 5).x);
    SetSizer(outer);
    SetSize(gw::scaleSize(this, 400, 500));
    CentreOnParent();
    setGeometryKey(String(kGeometryKey));
    // No session is set yet, so the buttons get their state for an empty list.
    m_editor->updateButtons();
}

// Defined here because the unique_ptr member needs the complete Editor type to delete it, and the
// header does not have that.
EdxManagerDialog::~EdxManagerDialog() = default;

vorn::gui::wx::GenericModelEditor& EdxManagerDialog::editor() { return *m_editor; }

void EdxManagerDialog::setFileChooser(FileChooser chooser) { chooserSlot() = std::move(chooser); }

// Looked up anew on each call, so the dialog follows a session that changes its calibration. The
// result is empty when no session is set or it is gone.
vorn::RefCountedGuardedPtr<vorncom::Calibration> EdxManagerDialog::calibration() const {
    Session* session = m_session.get();
    return session ? session->fileCalibration() : vorn::RefCountedGuardedPtr<vorncom::Calibration>();
}

void EdxManagerDialog::setSession(Session* session) {
    // The old connections go first, so that a reset of the previous ECU no longer refreshes this
    // dialog.
    m_definitionChanged.disconnect();
    m_calibrationReset.disconnect();
    m_session = vorn::GuardedPtr<Session>(session);
    m_model.clear();
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    // Without an ECU the list stays empty and no signal is connected.
    if (!ecu) return;
    m_definitionChanged = ecu->definitionReset.connect([this] { refreshList(); }, this);
    m_calibrationReset = ecu->calibrationReset.connect([this] { refreshList(); }, this);
    refreshList();
}

void EdxManagerDialog::refreshList() {
    // Cleared before the calibration is looked up, so that a calibration that has gone leaves no
    // stale rows behind.
    m_model.clear();
    const auto cal = calibration();
    if (!cal) return;
    // Inserting at the current count appends, which keeps the calibration's order.
    for (ExtensionSourcePtr& source : sourcesOf(*cal)) m_model.insert(m_model.count(), source);
    m_editor->updateButtons();
}

void EdxManagerDialog::applyExtensions() {
    const auto cal = calibration();
    if (!cal) return;
    // The rows are taken in their present order, so a removal or move already made in the model is
    // what the calibration receives.
    std::vector<ExtensionSourcePtr> list(m_model.items.begin(), m_model.items.end());
    giveSources(*cal, list);
    showExtensionParserMessages(this, cal.get());
}

void EdxManagerDialog::removeExtensions() {
    const auto cal = calibration();
    if (!cal) return;
    const vorn::ModelSelection selection = m_editor->rootSelection();
    if (selection.isEmpty()) return;
    // No is the default, and any answer other than Yes leaves both model and calibration
    // unchanged.
    const int answer = vorn::appBox(tr("Remove ECU Definition Extensions\n\nThis cannot be undone.  Continue?"),
                                    wxYES_NO | wxICON_QUESTION | wxNO_DEFAULT, this);
    if (answer != wxID_YES) return;
    m_model.removeRows(selection);
    applyExtensions();
}

void EdxManagerDialog::moveExtensions(int delta) {
    // Without a calibration the new order could not be written back, so nothing is moved.
    // Otherwise the move is handed applyExtensions as its way to write back.
    if (!calibration()) return;
    moveEdxSelection(m_model, m_editor->rootSelection(), delta, [this] { applyExtensions(); });
}

void EdxManagerDialog::importExtensions() {
    const auto cal = calibration();
    if (!cal) return;
    // What the import throws is shown; the dialog and its list stay.
    gw::runShowingErrors(this, [&] {
        const FileChooser& chooser = chooserSlot();
        const std::vector<String> paths = chooser ? chooser(this) : chooseWithFileDialog(this);
        // This leaves only the lambda; the refresh below still runs.
        if (paths.empty()) return;
        addExtensionFiles(this, cal.get(), paths);
    });
    // The calibration's reset does not come for a new extension list.
    refreshList();
}

// ---- free functions ----

void addExtensionFiles(wxWindow* parent, vorncom::Calibration* calibration, const std::vector<String>& paths) {
    if (!calibration) return;
    // Works from the calibration's own list and not from a dialog's model, so it can be called
    // with no dialog open.
    std::vector<ExtensionSourcePtr> list = sourcesOf(*calibration);
    std::optional<int> remembered;
    std::vector<String> unreadable;
    for (const String& path : paths) {
        // The list already includes files added earlier in this call, so a path given twice meets
        // itself as a conflict the second time.
        const bool known = std::any_of(list.begin(), list.end(),
                                       [&](const ExtensionSourcePtr& s) { return s && s->name == path; });
        int answer = EdxContinue;
        if (known) {
            if (remembered) {
                answer = *remembered;
            } else {
                bool applyToAll = false;
                answer = askConflict(parent, path, applyToAll);
                // Cancel is remembered even without the check box, so no further question comes.
                // It does not stop the import: if "a" is listed and a, b, a are given, cancelling
                // at the first "a" still adds "b" and passes over the second "a".
                if (applyToAll || answer == wxID_CANCEL) remembered = answer;
            }
        }
        if (answer == EdxSkip || answer == wxID_CANCEL) continue;
        if (answer != EdxReplace && answer != EdxContinue) continue;
        // Read only after the question, so a skipped file is never opened.
        std::optional<ExtensionSourcePtr> source = readSource(path);
        if (!source) {
            unreadable.push_back(path);
            continue;
        }
        if (answer == EdxReplace) {
            // Replacing keeps the position in the list. If an earlier Continue left two entries
            // with this path, both now point to the same new source.
            for (ExtensionSourcePtr& s : list)
                if (s && s->name == path) s = *source;
        } else {
            // Reached for a new path and for Continue, which keeps the old entry and adds a second
            // one of the same name.
            list.push_back(*source);
        }
    }
    // The list goes back once, after all the questions, and unreadable files do not hold up the
    // others.
    giveSources(*calibration, list);
    if (!unreadable.empty()) {
        String text = tr("These files could not be read and were not added:");
        for (const String& path : unreadable) text += String("\n") + path;
        vorn::appErrorBox(text, wxOK, parent);
    }
    showExtensionParserMessages(parent, calibration);
}

void addExtensionFile(wxWindow* parent, vorncom::Calibration* calibration, const String& path) {
    addExtensionFiles(parent, calibration, std::vector<String>{path});
}

int showExtensionParserMessages(wxWindow* parent, vorncom::Calibration* calibration) {
    // Zero with nothing shown when there is no calibration or no extension; otherwise the result
    // is that of the message display.
    if (!calibration) return 0;
    vorncom::EcuDefExtension* extension = calibration->extension();
    if (!extension) return 0;
    std::vector<gw::ParserMessage> messages;
    for (const auto& record : extension->reporter.records()) messages.emplace_back(record);
    return showParserMessages(parent, messages);
}

const String& definitionEditCommand() {
    // The lookup runs once per process and its result is kept, an empty one included, so a later
    // change in the registry goes unnoticed until the next start. The static also keeps the
    // returned reference valid.
    static const String command = [] {
        try {
            vorn::RegistryKey key(vorn::HKEY_CLASSES_ROOT);
            const String path("Vyn File\\shell\\edit\\command");
            if (!key.openSubKey(path)) return String();
            key.open(path, vorn::KEY_READ);
            bool ok = false;
            const String value = key.queryValue(String(), &ok).toString(String(), &ok);
            // A missing key, an unreadable value and an exception all end as an empty command,
            // which hasDefinitionEditCommand takes as none.
            return ok ? value : String();
        } catch (const std::exception&) {
            return String();
        }
    }();
    return command;
}

bool hasDefinitionEditCommand() { return !definitionEditCommand().empty(); }

}  // namespace qvcore
