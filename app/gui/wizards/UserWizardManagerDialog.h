#pragma once
// The window in which the user arranges his wizards: the wizard tree with
// Add Wizard, Add Folder, Import, Configure, Edit, Run and Remove, and rows
// moved between folders by dragging. It keeps no wizard state: every change
// goes to the model at once. Modeless, one at a time (the main frame keeps
// it). GUI thread.

#include "app/gui/wizards/model/UserWizardModel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelSelection.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/DragDrop.h"

#include <vector>

namespace vorn::gui::wx {
class Button;
class TreeGridAuto;
}  // namespace vorn::gui::wx

namespace vorn {

class UserWizardManagerDialog : public gui::wx::Dialog, public gui::wx::IDragHandler, public gui::wx::IDragSource {
public:
    // The import's remembered answer to an ID conflict; 0 until one is
    // remembered.
    enum ConflictAnswer : int { NoAnswer = 0, Replace = 5039, Skip = 5117, Continue = 5118, Cancel = 5101 };

    UserWizardManagerDialog(wxWindow* parent, UserWizardModel* model);
    ~UserWizardManagerDialog() override;

    void onAddWizard();
    void onAddFolder();
    void onImport();
    // One file of an import; answer is shared by the files of one import.
    void importWizardFile(const String& path, int& answer);
    void onConfigure();
    void onEdit();
    void onRun();
    void onRemove();
    void updateButtons();

    UserWizardNode* selectedNode() const;
    UserWizardPtr selectedWizard() const;
    // Null also for the top level.
    UserWizardNode* targetFolder() const;
    void addWizard(const UserWizardPtr& wizard);
    // Into folder (null: the top level) instead of the selection's.
    void addWizardTo(const UserWizardPtr& wizard, UserWizardNode* folder);
    void sortFolder(UserWizardNode* folder);
    void expandNode(UserWizardNode* node);
    void selectNodes(const std::vector<UserWizardNode*>& nodes);

    // Where a drop at a row's client y goes: beside the row, or into it
    // (the middle third of a folder row).
    enum class DropPlace { Above, Below, Into };
    static DropPlace dropPlaceAt(int y, const wxRect& row, bool folder);

    // ---- dragging ----
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;
    void onDragSourceEnd(bool) override {}

    gui::wx::TreeGridAuto* grid() const { return m_grid; }
    gui::wx::Button* addWizardButton = nullptr;
    gui::wx::Button* addFolderButton = nullptr;
    gui::wx::Button* importButton = nullptr;
    gui::wx::Button* configureButton = nullptr;
    gui::wx::Button* editButton = nullptr;
    gui::wx::Button* runButton = nullptr;
    gui::wx::Button* removeButton = nullptr;

private:
    struct DropSpot {
        UserWizardNode* node = nullptr;
        DropPlace place = DropPlace::Above;
    };
    bool dropAcceptable(const wxPoint& screen) const;
    // Shows the indication for the pointer and returns where it points.
    DropSpot updateIndication(const wxPoint& screen);
    UserWizardNode* nodeOf(const ModelIndex& rootIndex) const;
    void startDragFromGrid(int button);

    GuardedPtr<UserWizardModel> m_model;
    gui::wx::TreeGridAuto* m_grid = nullptr;
    ModelSelection m_dragSelection;
};

}  // namespace vorn
