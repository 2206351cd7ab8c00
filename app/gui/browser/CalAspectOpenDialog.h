#pragma once
// Opening a calibration aspect file into the current calibration: the
// command that picks the file, the item-selection dialog, the application
// of the chosen items and the report of what went wrong. The aspect file's
// reader, the mediator's problem report, the main frame's tab opening, the
// calibration file dialog and the help live above or beside this layer; the
// program installs them as CalAspectOpening services. GUI thread only.

#include "app/base/browser/ImportedAspect.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/KeyboardFind.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <functional>
#include <memory>
#include <vector>

class CalAspectOpenModel;
class EcuMediator;

namespace vorncom {
class CalibrationAspect;
class Ecu;
class Vyn;
}  // namespace vorncom

namespace vorn::gui::wx {
class Button;
class CheckBox;
class ModelGridAuto;
}  // namespace vorn::gui::wx

// An aspect read from its file: its items, its work-page tab file and the
// writing of the items it still holds into a calibration.
class OpenedAspect : public ImportedAspect {
public:
    virtual bool hasTabFile() const = 0;
    // The work page stored with the aspect: the text of a tab template.
    virtual vorn::String tabFile() const = 0;
    // What cannot be written adds a warning; the other items are written.
    virtual void applyTo(vorncom::Ecu* calibration, std::vector<vorn::String>& warnings) = 0;
};

struct CalAspectOpening {
    // Reads the file, its warnings into warnings; throws vorn::Exception
    // when it cannot be read.
    std::function<std::unique_ptr<OpenedAspect>(const vorn::String& path, std::vector<vorn::String>& warnings)> load;
    // The calibration file dialog with that title in the aspect mode,
    // starting in folder: the chosen path, or empty.
    std::function<vorn::String(wxWindow* parent, const vorn::String& title, const vorn::String& folder)> chooseFile;
    // The mediator's problem report; shows the warnings when there are any.
    std::function<void(const std::vector<vorn::String>& warnings)> reportProblems;
    // The main frame opens the aspect's tab template as a new tab; its
    // scripts belong to the aspect file at aspectPath.
    std::function<void(const vorn::String& tabTemplate, const vorn::String& aspectPath)> openTabFile;
    std::function<void(int topic)> showHelp;
};
// The aspect file at path as an OpenedAspect (the calibration model's
// reader): warnings into warnings; throws vorn::Exception for a file that
// cannot be read. The items are written through the session's definition,
// as one undo step of the session's undo handler.
std::unique_ptr<OpenedAspect> readAspectFile(const vorn::String& path, std::vector<vorn::String>& warnings);
// The same file as a selection for a template (CalAspectLoader); throws as
// readAspectFile does.
bool readAspectSelection(const vorn::String& path, vorncom::CalibrationAspect& out,
                         std::vector<vorn::String>& warnings);

// The services in use (none set: each step that needs one is skipped).
CalAspectOpening& calAspectOpening();
void setCalAspectOpening(CalAspectOpening services);

class CalAspectOpenDialog : public vorn::gui::wx::Dialog {
public:
    static constexpr int kApplyCode = 5100;
    static constexpr int kCancelId = 5101;

    // The aspect is not owned; definition may be null (no ECU session).
    CalAspectOpenDialog(wxWindow* parent, OpenedAspect& aspect, const vorn::String& path, vorncom::Vyn* definition);
    ~CalAspectOpenDialog() override;

    // Whether the tab file of the aspect is to be opened too.
    bool loadTabFile() const;
    // The unchecked items leave the aspect; the dialog ends with Apply.
    void apply();

    const vorn::String& path() const { return m_path; }
    CalAspectOpenModel* model() const { return m_model; }
    vorn::gui::wx::ModelGridAuto* grid() const { return m_grid; }
    vorn::gui::wx::CheckBox* loadTabBox() const { return m_loadTab; }
    vorn::gui::wx::Button* applyButton() const { return m_apply; }
    vorn::gui::wx::Button* cancelButton() const { return m_cancel; }
    vorn::gui::wx::Button* helpButton() const { return m_help; }

private:
    OpenedAspect& m_aspect;
    vorn::String m_path;
    CalAspectOpenModel* m_model = nullptr;  // kept alive by m_keepModel
    vorn::RefCountedGuardedPtr<vorn::Model> m_keepModel;
    std::unique_ptr<vorn::ModelProxySort> m_sort;
    vorn::gui::wx::ModelGridAuto* m_grid = nullptr;
    vorn::gui::wx::CheckBox* m_loadTab = nullptr;
    vorn::gui::wx::Button* m_help = nullptr;
    vorn::gui::wx::Button* m_apply = nullptr;
    vorn::gui::wx::Button* m_cancel = nullptr;
    vorn::GridKbdFindController m_find;
};

// Asks for an aspect file, starting in the folder last used for aspects
// (remembered when one is chosen), and imports it.
void openCalibrationAspect(wxWindow* parent, EcuMediator* mediator);
// Loads the file, lets the user choose its items and applies them to the
// mediator's calibration; anything but Apply changes nothing. Load
// warnings go to the problem report, apply warnings into one message, and
// a failure's text into a message box.
void applyCalibrationAspect(wxWindow* parent, EcuMediator* mediator, const vorn::String& path);
// The same over a calibration and its definition (either may be null).
void applyCalibrationAspect(wxWindow* parent, vorncom::Ecu* calibration, vorncom::Vyn* definition,
                            const vorn::String& path);
