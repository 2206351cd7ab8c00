#pragma once
// The ECU definition extension manager: the extension files of the open
// calibration in the order the calibration applies them, with import,
// removal and reordering. Every change goes to the calibration at once,
// which applies the whole list again; the extension parser's messages are
// shown afterwards when there are any. The main frame keeps one dialog,
// shown modelessly, and rebinds it to each new session.

#include "app/core/EdxManagerModels.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <functional>
#include <memory>
#include <vector>

class Session;

namespace vorncom {
class Calibration;
}

namespace vorn::gui::wx {
class GenericModelEditor;
}

namespace qvcore {

class EdxManagerDialog : public vorn::gui::wx::Dialog {
public:
    // Chooses the files to import (an empty list: none); the file dialog
    // unless replaced.
    using FileChooser = std::function<std::vector<vorn::String>(wxWindow* parent)>;

    explicit EdxManagerDialog(wxWindow* parent);
    ~EdxManagerDialog() override;

    // Rebinds the dialog to the session (null: none) and shows its list.
    void setSession(Session* session);
    Session* session() const { return m_session.get(); }

    void importExtensions();
    void removeExtensions();
    void moveExtensions(int delta);
    void applyExtensions();
    void refreshList();

    EdxManagerModel& model() { return m_model; }
    vorn::gui::wx::GenericModelEditor& editor();

    static void setFileChooser(FileChooser chooser);

private:
    class Editor;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration() const;

    vorn::GuardedPtr<Session> m_session;
    EdxManagerModel m_model;
    std::unique_ptr<Editor> m_editor;
    vorn::SignalConnection m_definitionChanged;
    vorn::SignalConnection m_calibrationReset;
};

// Adds the files to the calibration's extension list: a file whose path is
// new is appended; for a path already in the list the user chooses Replace
// (every entry of that path), Skip, Continue (both stay) or Cancel, and
// "Apply to all similar items" keeps the choice for the later files of the
// same call (Cancel is always kept). The list then goes to the calibration,
// and the parser's messages are shown. Nothing without a calibration. A
// file that cannot be read is reported and left out.
void addExtensionFiles(wxWindow* parent, vorncom::Calibration* calibration, const std::vector<vorn::String>& paths);
void addExtensionFile(wxWindow* parent, vorncom::Calibration* calibration, const vorn::String& path);
// The messages of the calibration's extension parser in the parser-message
// list, modally; nothing without messages. The number of rows shown.
int showExtensionParserMessages(wxWindow* parent, vorncom::Calibration* calibration);

// The desktop's edit command for definition files: the default value of
// "Vyn File\shell\edit\command" under the classes root, read once; empty
// when missing.
const vorn::String& definitionEditCommand();
bool hasDefinitionEditCommand();

// The answers of the import conflict question (the task dialog's ids).
enum EdxConflictAnswer : int { EdxReplace = 5900, EdxSkip = 5901, EdxContinue = 5902 };

}  // namespace qvcore
