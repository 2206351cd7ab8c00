#pragma once
// A wizard the user builds himself, as data: its properties, its steps and
// its page layout, which it keeps only in stored form (a recorded archive of
// its "layout" element). The wizard window that shows it lives above this
// library: it installs the window maker through which run and edit open it,
// and exchanges the live layout through UserWizardLayoutHost. The same
// archive form is used inside the layout file and in wizard files. GUI
// thread only.

#include "framework/core/Archive.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

#include <functional>
#include <memory>
#include <string>

class wxWindow;

namespace vorn {

// One step: a page of the wizard.
struct UserWizardStep {
    UserWizardStep();

    // Names the step's page in the layout: 36 lower-case characters 8-4-4-4-12.
    std::string uuid;
    String title;
    std::string scriptId;
    // IDs of the steps Back and Next lead to.
    std::string prev;
    std::string next;
    bool showInList = true;

    void serialize(Archive& archive);
};

struct UserWizardStepModelTraits : FieldTraits<UserWizardStepModelTraits, UserWizardStep> {
    UserWizardStepModelTraits();
};

// The steps in wizard order. Copied by value: dialogs edit a copy and
// assign it back.
class UserWizardStepModel : public DequeModel<UserWizardStep, UserWizardStepModelTraits> {
public:
    UserWizardStepModel() = default;
    UserWizardStepModel(const UserWizardStepModel& other);
    UserWizardStepModel& operator=(const UserWizardStepModel& other);

    void append(const UserWizardStep& step) { insert(count(), step); }
    // "length" only when there is a step; reading replaces the steps.
    void serialize(Archive& archive);
};

enum class UserWizardMode { Run = 0, Edit = 1, View = 2 };

// What the wizard asks of the window showing it (the controller).
class UserWizardLayoutHost {
public:
    virtual ~UserWizardLayoutHost() = default;
    // Transfers the live layout: the element "wizard_layout" and its content.
    virtual void serializeLayout(Archive& archive) = 0;
};

// An open wizard window, as the wizard watches it.
class UserWizardWindow : public GuardedObject {
public:
    ~UserWizardWindow() override = default;
    // Raises the window and asks for the user's attention.
    virtual void raiseAndFlash() = 0;
};

class UserWizard;
// Opens the window of the mode for the wizard (modeless) and returns it;
// installed by the wizard window's library.
using UserWizardWindowMaker = std::function<UserWizardWindow*(UserWizardMode, std::shared_ptr<UserWizard>)>;
void setUserWizardWindowMaker(UserWizardWindowMaker maker);

class UserWizard : public std::enable_shared_from_this<UserWizard> {
public:
    static constexpr const char* kFileExtension = "ZolWizard";

    UserWizard();

    String title;
    std::string scriptId;
    String description;
    gui::wx::Icon icon;
    bool showInMenu = true;
    bool showStepsSidebar = true;
    bool allowStepSelect = false;
    bool showButtonStrip = true;
    bool showBackButton = true;
    bool showNextButton = true;
    bool showFinishButton = true;
    bool showCancelButton = true;
    bool showHelpButton = false;
    bool showCustomButton = false;
    bool showOnZolSidebar = false;
    String customButtonText;
    String customButtonAction;
    String finishText;
    String helpUrl;
    String helpHtml;
    UserWizardStepModel steps;
    bool saveGeometry = false;
    RCPtr<ArchiveMemento> layout;
    GuardedPtr<UserWizardWindow> runDialog;
    GuardedPtr<UserWizardWindow> editDialog;
    // The file the wizard was imported from; empty for the layout's own.
    // Its scripts run only when the user trusts that file.
    String importedFrom;
    // Where the editor last exported the wizard; not stored.
    String exportPath;

    // Every member with an archive name but "layout", in file order.
    void serializeProperties(Archive& archive);
    // The whole form; reading first drops the steps and the layout.
    void serialize(Archive& archive);
    // The properties, then "layout" from the window's live layout.
    void serializeWithLayout(Archive& archive, UserWizardLayoutHost& host);

    // Reads a wizard file (root "wizard") into this wizard; a file with
    // another root changes nothing. Throws the archive's exception for a
    // file that does not parse.
    void loadFile(const String& path);
    // Writes a wizard file through a temporary file; with a host its live
    // layout, else the kept one. Throws vorn::Exception "Failed to
    // overwrite %0" when the target cannot be replaced.
    void saveFile(const String& path, UserWizardLayoutHost* host = nullptr);
    // Keeps the host's live layout as the stored one.
    void captureLayout(UserWizardLayoutHost& host);
    // Replays the stored layout into the host; nothing without one.
    void restoreLayout(UserWizardLayoutHost& host);
    // The text of "wizard_layout"/"script" of the stored layout; out stays
    // as it is when there is none.
    void readScript(String& out) const;
    // Whether the wizard's scripts may run: always for the layout's own,
    // after the trust question for an imported one.
    bool scriptsMayRun() const;

    void run();
    void edit();
    void showDialog(GuardedPtr<UserWizardWindow>& window, UserWizardMode mode);

    static String fileWildcard();
};

using UserWizardPtr = std::shared_ptr<UserWizard>;

}  // namespace vorn
