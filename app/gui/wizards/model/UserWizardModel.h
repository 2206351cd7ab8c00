#pragma once
// The user's wizards: one tree of folders and wizards, kept in the layout
// file as the element "wizards", with an index from script ID to wizard.
// The index is rebuilt in pre-order on every reset, so of several wizards
// sharing an ID the first in pre-order is found; an empty ID is never
// indexed. The one instance is the main frame's. GUI thread only.

#include "app/gui/wizards/model/UserWizard.h"
#include "framework/core/Signal.h"
#include "framework/core/TreeModel.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn {

namespace gui::wx {
class MenuPopup;
}

// A folder (no wizard) or a wizard.
struct UserWizardItem {
    UserWizardPtr wizard;
    // A folder's name; a wizard shows its title.
    String name = String(L"New Folder");

    bool isFolder() const { return !wizard; }
    String shownName() const { return wizard ? wizard->title : name; }
};

struct UserWizardModelTraits : FieldTraits<UserWizardModelTraits, UserWizardItem> {
    UserWizardModelTraits();
};

using UserWizardNode = TTreeModelValueNode<UserWizardItem>;

class UserWizardModel : public TTreeModel<UserWizardNode, UserWizardModelTraits> {
public:
    UserWizardModel();
    ~UserWizardModel() override;

    // The one instance; null while none exists.
    static UserWizardModel* instance();

    // Null for an empty ID or one the index lacks.
    UserWizardPtr findWizard(const std::string& id) const;
    // The index of the node holding that very wizard; invalid when none.
    // Looks at a node's children before descending into them.
    ModelIndex indexOfWizard(const UserWizardPtr& wizard) const;
    // Runs the wizard with the ID; false when there is none.
    bool runWizard(const std::string& id);
    // The wizard's script into out; out untouched when there is none.
    void readWizardScript(const std::string& id, String& out) const;
    // The indexed IDs, sorted.
    std::vector<std::string> scriptIds() const;

    // Appends as the last child of parent (null: the top level).
    UserWizardNode* append(const UserWizardItem& item, UserWizardNode* parent = nullptr);
    void removeChild(UserWizardNode* parent, int position);
    // Rebuilds the index, then tells the views the whole tree changed.
    void reset();
    void clear();

    void serialize(Archive& archive);

    // An editor saved a wizard: the layout that holds the tree should be
    // stored (the main frame does it, by its own saving rules).
    Signal<> storeRequested;

private:
    void rebuildIndex();
    static const UserWizardNode* findHolder(const UserWizardNode& node, const UserWizardPtr& wizard);
    void writeChildren(Archive& archive, UserWizardNode& node);
    void readChildren(Archive& archive, UserWizardNode& node);

    std::unordered_map<std::string, UserWizardPtr> m_index;
};

// One entry per child of folder (null: the top level) in child order: a
// wizard shown in menus as an item that runs it, a folder holding such a
// wizard at any depth as a submenu.
void BuildWizardMenu(UserWizardModel& model, gui::wx::MenuPopup& menu, UserWizardNode* folder = nullptr);

}  // namespace vorn
