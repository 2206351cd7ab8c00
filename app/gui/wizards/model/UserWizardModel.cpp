/*
 * Keeps a tree of folders and wizards together with a lookup table from script ID to wizard, and
 * moves the tree through an archive. Loading appends nodes as they are read and then, through
 * reset(), rebuilds the table and tells the views; append() rebuilds the table at once. Lookups by
 * ID go through that table, while a search for a particular wizard object walks the tree itself.
 * The same tree is also turned into nested menus.
 */
#include "app/gui/wizards/model/UserWizardModel.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <algorithm>

namespace vorn {

namespace {

UserWizardModel* g_instance = nullptr;

// Stops at the first hit and descends only into folders, since a wizard answers with its own
// showInMenu. An empty folder, or one whose wizards are all hidden, gives false, which keeps empty
// submenus out of the menu.
bool holdsMenuWizard(const UserWizardNode& node) {
    for (const auto& child : node.children) {
        const UserWizardItem& item = child->value;
        if (item.wizard ? item.wizard->showInMenu : holdsMenuWizard(*child)) return true;
    }
    return false;
}

// A menu item needs a label: an untitled wizard shows its ID.
String menuLabel(const UserWizard& wizard) {
    if (!wizard.title.empty()) return wizard.title;
    if (!wizard.scriptId.empty()) return String(wxString::FromUTF8(wizard.scriptId.c_str()));
    return tr("Untitled Wizard");
}

}  // namespace

UserWizardModelTraits::UserWizardModelTraits() {
    auto& column = addColumn(String());
    column.titleFunction = [] { return tr("Name"); };
    column.displayTextFunction = [](const UserWizardItem& item) { return item.shownName(); };
    column.toolTipFunction = [](const UserWizardItem& item) {
        if (!item.wizard) return item.name;
        // Title and script ID take the first two lines even when one of them is empty; a
        // description follows after a blank line.
        String tip = item.wizard->title + L"\n" + String(wxString::FromUTF8(item.wizard->scriptId.c_str()));
        if (!item.wizard->description.empty()) tip += L"\n\n" + item.wizard->description;
        return tip;
    };
    column.roleData[IconRole] = [](const UserWizardItem& item) {
        const gui::wx::Icon icon = item.wizard ? item.wizard->icon : gui::wx::findThemedPng("folder-open.png");
        return icon.hasSource() ? Variant(icon) : Variant();
    };
    column.showIcon = true;
    // No editor: names and titles change through the dialogs.
    column.extraFlags = 0;
    column.flagsFunction = [](const UserWizardItem&) -> uint32_t { return ItemSelectable | ItemEnabled; };
}

UserWizardModel::UserWizardModel() {
    m_index.max_load_factor(1.0f);
    g_instance = this;
}

UserWizardModel::~UserWizardModel() {
    // Clears the pointer only while it still names this object: if a second model was built later,
    // the pointer is that one's, and the end of the first must not take it away.
    if (g_instance == this) g_instance = nullptr;
}

UserWizardModel* UserWizardModel::instance() { return g_instance; }

UserWizardPtr UserWizardModel::findWizard(const std::string& id) const {
    if (id.empty()) return UserWizardPtr();
    auto it = m_index.find(id);
    return it == m_index.end() ? UserWizardPtr() : it->second;
}

ModelIndex UserWizardModel::indexOfWizard(const UserWizardPtr& wizard) const {
    if (!wizard) return invalidIndex();
    const UserWizardNode* found = findHolder(*root, wizard);
    return found ? indexOfNode(found) : invalidIndex();
}

const UserWizardNode* UserWizardModel::findHolder(const UserWizardNode& node, const UserWizardPtr& wizard) {
    for (const auto& child : node.children)
        if (child->value.wizard == wizard) return child.get();
    for (const auto& child : node.children)
        if (const UserWizardNode* found = findHolder(*child, wizard)) return found;
    return nullptr;
}

bool UserWizardModel::runWizard(const std::string& id) {
    UserWizardPtr wizard = findWizard(id);
    if (!wizard) return false;
    wizard->run();
    return true;
}

void UserWizardModel::readWizardScript(const std::string& id, String& out) const {
    if (UserWizardPtr wizard = findWizard(id)) wizard->readScript(out);
}

std::vector<std::string> UserWizardModel::scriptIds() const {
    std::vector<std::string> ids;
    ids.reserve(m_index.size());
    for (const auto& entry : m_index) ids.push_back(entry.first);
    // The hash map iterates in no fixed order, so without the sort the list could change from one
    // run to the next.
    std::sort(ids.begin(), ids.end());
    return ids;
}

UserWizardNode* UserWizardModel::append(const UserWizardItem& item, UserWizardNode* parent) {
    RCPtr<UserWizardNode> node(new UserWizardNode(item));
    appendNode(node, parent);
    // Comes after the node is in the tree, because the rebuild walks the tree to find the wizards.
    rebuildIndex();
    return node.get();
}

void UserWizardModel::removeChild(UserWizardNode* parent, int position) {
    if (!parent) parent = root.get();
    parent->removeChildAt(position, this);
}

void UserWizardModel::reset() {
    // The index goes first, so that a view looking up a wizard while it handles the signals below
    // already finds the current one.
    rebuildIndex();
    layoutAboutToChange();
    layoutChanged();
    notifyAllChanged();
}

void UserWizardModel::clear() {
    // Counted before the children go, since the removal is reported as a range: three children
    // give rows 0 to 2. With none nothing is reported, as the range would end at -1.
    const int n = root->childCount();
    root->children.clear();
    if (n > 0) rowsRemoved(invalidIndex(), 0, n - 1);
    reset();
}

void UserWizardModel::rebuildIndex() {
    m_index.clear();
    for (RCPtr<UserWizardNode> node = root->children.empty() ? RCPtr<UserWizardNode>() : root->children.front(); node;
         node = nextNode(node.get())) {
        const UserWizardPtr& wizard = node->value.wizard;
        // emplace leaves an entry that is already there alone, and that is what lets the first
        // wizard in pre-order win over a later one with the same ID.
        if (wizard && !wizard->scriptId.empty()) m_index.emplace(wizard->scriptId, wizard);
    }
}

void UserWizardModel::serialize(Archive& archive) {
    ArchiveElement element(archive, L"wizards");
    if (!element) {
        if (archive.isLoading()) clear();
        return;
    }
    if (!archive.isLoading()) {
        writeChildren(archive, *root);
        return;
    }
    // A destructor rather than a call after the read, so that the index and the views are also
    // brought up to date when an exception leaves readChildren.
    struct Reset {
        UserWizardModel& model;
        // The nodes read before a failure stay, indexed.
        ~Reset() { model.reset(); }
    } reset{*this};
    readChildren(archive, *root);
}

void UserWizardModel::writeChildren(Archive& archive, UserWizardNode& node) {
    for (const auto& child : node.children) {
        UserWizardItem& item = child->value;
        if (item.wizard) {
            ArchiveElement element(archive, L"wizard");
            item.wizard->serialize(archive);
        } else {
            ArchiveElement element(archive, L"folder");
            archiveStringAttribute(archive, L"name", item.name);
            writeChildren(archive, *child);
        }
    }
}

void UserWizardModel::readChildren(Archive& archive, UserWizardNode& node) {
    {
        // Folders are read before wizards, so on each level they come first whatever the order in
        // the file: wizard A followed by folder F comes back as F, A. The block ends this iterator
        // before the one for the wizards starts.
        ArchiveElementIterator folders(archive, String(L"folder"));
        while (folders.next()) {
            UserWizardItem item;
            item.name.clear();
            archiveStringAttribute(archive, L"name", item.name);
            RCPtr<UserWizardNode> child(new UserWizardNode(item));
            // Appended before its own children are read, so that a failure deeper down still
            // leaves the folder and what it already holds in the tree.
            node.appendChild(child, this);
            readChildren(archive, *child);
        }
    }
    ArchiveElementIterator wizards(archive, String(L"wizard"));
    while (wizards.next()) {
        auto wizard = std::make_shared<UserWizard>();
        wizard->serialize(archive);
        UserWizardItem item;
        item.wizard = wizard;
        node.appendChild(RCPtr<UserWizardNode>(new UserWizardNode(item)), this);
    }
}

void BuildWizardMenu(UserWizardModel& model, gui::wx::MenuPopup& menu, UserWizardNode* folder) {
    if (!folder) folder = model.root.get();
    for (const auto& child : folder->children) {
        const UserWizardItem& item = child->value;
        if (UserWizardPtr wizard = item.wizard) {
            if (!wizard->showInMenu) continue;
            // The callback holds a share of the wizard, so the menu item can still run it after
            // the tree has dropped it.
            menu.append(menuLabel(*wizard), wizard->icon, [wizard] { wizard->run(); });
        } else if (holdsMenuWizard(*child)) {
            gui::wx::MenuPopup* sub = menu.appendSubMenu(item.name, gui::wx::Icon());
            BuildWizardMenu(model, *sub, child.get());
        }
    }
}

}  // namespace vorn
