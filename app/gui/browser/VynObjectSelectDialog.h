#pragma once
// The object picker: a modal dialog that binds something to one or more ECU
// objects. One tab per list model (maps and tables side by side, say), each
// a searchable, sortable, optionally grouped list; beside them the tree of
// the definition's categories, which filters the lists; below, a byte
// selector that callers may show. The search text and the category carry
// over to the next picker of the run; the grouping, the sort order, the
// size and the category pane are kept in the user settings.
//
// The pick operations below give a titled dialog for one kind, placed at
// the mouse, and answer what was picked. GUI thread only.

#include "app/base/browser/MetaObjectListModel.h"
#include "framework/core/BytePack.h"
#include "framework/core/FolderScan.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/KeyboardFind.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelProxyHide.h"
#include "framework/core/Signal.h"
#include "framework/core/TreeModel.h"
#include "framework/gui/grids/FoldingListView.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <vector>

class ObjectModelSession;

namespace vorncom {
class Category;
class LogMap;
class Map;
class MetaObject;
class Parameter;
class Table;
class Vyn;
}  // namespace vorncom

namespace vorn::gui::wx {
class BitmapToggleButton;
class Button;
class ByteSelector;
class CheckBox;
class ImageWidget;
class Panel;
class Splitter;
class TabControl;
class TextEdit;
}  // namespace vorn::gui::wx

// The one column of the category tree: a category's title, "All" for the
// node without category, folder icons.
struct CategoryTraits : vorn::FieldTraits<CategoryTraits, vorncom::Category*> {
    CategoryTraits();
    static vorn::String titleOf(const vorncom::Category* category);
};
using CategoryNode = vorn::TTreeModelValueNode<vorncom::Category*>;
using CategoryTreeModel = vorn::TTreeModel<CategoryNode, CategoryTraits>;

class CategoryTreeView : public vorn::gui::wx::TreeGrid {
public:
    explicit CategoryTreeView(wxWindow* parent);
    ~CategoryTreeView() override;

    // Only the row "All".
    void clearCategories();
    // "All", then the definition's categories under their parents in
    // definition order (top-level ones beside "All"), the top level open.
    void fill(vorncom::Vyn* definition);
    // Selects the category of that name (which announces it); false when
    // none has it.
    bool selectCategoryNamed(const vorn::String& name);
    // Selects the row of the category (null: "All").
    void selectCategory(vorncom::Category* category);
    CategoryTreeModel& categoryModel() { return m_model; }

    vorn::Signal<vorncom::Category*> categorySelected;

private:
    CategoryNode* nodeOf(vorncom::Category* category) const;

    CategoryTreeModel m_model;
};

// One tab's list: the folding list view with type-to-find on its grid.
class VynObjectSelectView : public vorn::gui::wx::FoldingListView {
public:
    explicit VynObjectSelectView(wxWindow* parent);
    ~VynObjectSelectView() override;
    vorn::GridKbdFindController& findController() { return m_find; }

private:
    vorn::GridKbdFindController m_find;
};

class VynObjectSelectDialog : public vorn::gui::wx::Dialog {
public:
    using ListModels = std::vector<vorn::GuardedPtr<AbstractMetaObjectListModel>>;

    VynObjectSelectDialog(wxWindow* parent, const vorn::String& title, vorncom::Vyn* definition);
    // The definition the session's ECU object reports (none for null).
    VynObjectSelectDialog(wxWindow* parent, const vorn::String& title, ObjectModelSession* context);
    ~VynObjectSelectDialog() override;

    void setModels(const ListModels& models);
    void setModel(AbstractMetaObjectListModel* model);
    void setMultipleSelection(bool on);
    bool multipleSelection() const { return m_multipleSelection; }
    // Shows the first tab that lists the object and selects its row.
    void selectObject(const vorncom::MetaObject* object);
    // Of the current tab: the first selected row's object (null for the none
    // row or no selection), all selected objects (none rows skipped).
    vorncom::MetaObject* selectedObject() const;
    void selectedObjects(std::vector<vorncom::MetaObject*>& out) const;
    bool hasSelection() const;

    void setByteSelectorShown(bool shown);
    vorn::BytePack bytes() const;
    void setBytes(const vorn::BytePack& pack);

    // The handlers of the controls, callable as the controls call them.
    void onSearchTextChanged();
    void clearSearch();
    void onCategorySelected(vorncom::Category* category);
    void onGroupedToggled(bool grouped);
    void onSortToggled(int mode);
    void onCategoriesToggled(bool shown);
    void onSelectNone();
    void saveState();
    void updateBytePane();

    void EndModal(int code) override;

protected:
    void onCharHook(wxKeyEvent& event) override;

public:
    // ---- parts ----
    vorncom::Vyn* definition() const { return m_definition.get(); }
    bool hasCategories() const { return m_hasCategories; }
    vorncom::Category* selectedCategory() const { return m_selectedCategory; }
    const std::vector<vorn::String>& searchPatternTexts() const { return m_patternTexts; }
    const vorn::WildcardList& searchPatterns() const { return m_searchPatterns; }
    vorn::gui::wx::Splitter* splitter() const { return m_splitter; }
    CategoryTreeView* categoryTree() const { return m_categoryTree; }
    vorn::gui::wx::Panel* listPanel() const { return m_listPanel; }
    vorn::gui::wx::TextEdit* searchBox() const { return m_searchBox; }
    vorn::gui::wx::Button* clearSearchButton() const { return m_clearSearch; }
    vorn::gui::wx::BitmapToggleButton* sortButton() const { return m_sortButton; }
    vorn::gui::wx::CheckBox* groupedBox() const { return m_groupedBox; }
    vorn::gui::wx::CheckBox* categoriesBox() const { return m_categoriesBox; }
    vorn::gui::wx::TabControl* tabs() const { return m_tabs; }
    vorn::gui::wx::ByteSelector* byteSelector() const { return m_byteSelector; }
    vorn::gui::wx::Button* selectNoneButton() const { return m_selectNone; }
    vorn::gui::wx::Button* okButton() const { return m_ok; }
    vorn::gui::wx::Button* cancelButton() const { return m_cancel; }
    const std::vector<VynObjectSelectView*>& views() const { return m_views; }
    const std::vector<std::unique_ptr<vorn::ModelProxyHide>>& hideProxies() const { return m_hideProxies; }
    VynObjectSelectView* currentView() const;
    int currentTab() const;
    bool doubleClickArmed() const { return m_doubleClickArmed; }

private:
    void build(const vorn::String& title);
    void clearTabs();
    void applyFilters();
    bool rowHidden(const AbstractMetaObjectListModel* model, int row) const;
    AbstractMetaObjectListModel* modelOfView(const VynObjectSelectView* view) const;
    void onViewDoubleClick(wxMouseEvent& event);
    void onUpdateUi(wxUpdateUIEvent& event);

    vorn::gui::wx::Splitter* m_splitter = nullptr;
    CategoryTreeView* m_categoryTree = nullptr;
    vorn::gui::wx::Panel* m_listPanel = nullptr;
    ListModels m_models;
    std::vector<std::unique_ptr<vorn::ModelProxyHide>> m_hideProxies;
    std::vector<VynObjectSelectView*> m_views;
    vorn::WildcardList m_searchPatterns;
    std::vector<vorn::String> m_patternTexts;
    vorn::gui::wx::ImageWidget* m_searchIcon = nullptr;
    vorn::gui::wx::TextEdit* m_searchBox = nullptr;
    vorn::gui::wx::Button* m_clearSearch = nullptr;
    vorn::gui::wx::BitmapToggleButton* m_sortButton = nullptr;
    vorn::gui::wx::CheckBox* m_groupedBox = nullptr;
    vorn::gui::wx::CheckBox* m_categoriesBox = nullptr;
    vorn::gui::wx::TabControl* m_tabs = nullptr;
    vorn::gui::wx::ByteSelector* m_byteSelector = nullptr;
    vorn::gui::wx::Button* m_selectNone = nullptr;
    vorn::gui::wx::Button* m_ok = nullptr;
    vorn::gui::wx::Button* m_cancel = nullptr;
    vorn::GuardedPtr<vorncom::Vyn> m_definition;
    bool m_hasCategories = false;
    vorncom::Category* m_selectedCategory = nullptr;
    bool m_doubleClickArmed = false;
    bool m_multipleSelection = false;
    bool m_byteSelectorShown = false;
    bool m_stateSaved = false;
};

// ---- pick operations ----
// Null (or false) without a session or a definition, and no dialog shown.
// A single pick preselects current; the result is null unless the pick is
// of the kind. A multiple pick fills out (emptied first).
vorncom::MetaObject* pickChannel(wxWindow* parent, ObjectModelSession* session,
                                 const vorncom::MetaObject* current = nullptr);
bool pickChannels(wxWindow* parent, ObjectModelSession* session, std::vector<vorncom::MetaObject*>& out);
vorncom::MetaObject* pickTable(wxWindow* parent, ObjectModelSession* session,
                               const vorncom::MetaObject* current = nullptr);
bool pickTables(wxWindow* parent, ObjectModelSession* session, std::vector<vorncom::MetaObject*>& out);
vorncom::MetaObject* pickMap(wxWindow* parent, ObjectModelSession* session,
                             const vorncom::MetaObject* current = nullptr);
bool pickMaps(wxWindow* parent, ObjectModelSession* session, std::vector<vorncom::MetaObject*>& out);
vorncom::MetaObject* pickLogMap(wxWindow* parent, ObjectModelSession* session,
                                const vorncom::MetaObject* current = nullptr);
bool pickLogMaps(wxWindow* parent, ObjectModelSession* session, std::vector<vorncom::MetaObject*>& out);

// The common first step: a dialog over the session's list of kind T,
// placed at the mouse; null without a session or a definition.
// Defined for Parameter, Table, Map and LogMap.
template <class T>
std::unique_ptr<VynObjectSelectDialog> createObjectPicker(const vorn::String& title, wxWindow* parent,
                                                          ObjectModelSession* session);

// Places the dialog centred on the point, inside the client area of the
// display that holds it; not moved when no display does.
void placeDialogAt(wxWindow* dialog, const wxPoint& point);
