#pragma once
// The views catalogue as a model: under an entry named after the open
// definition, the folders "Categorised", "Profiles" (only with profiles),
// "All", "All (Grouped)" and "Views", with the definition's channels,
// options, tables, maps and log maps grouped those ways and the fixed view
// kinds. A session owns one; the tree is rebuilt whenever its source reports
// another definition and emptied when the source or its definition goes.
//
// Indexes carry the parent entry as their node and the row in it. GUI
// thread only.

#include "app/base/workspace/ViewItem.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/core/Signal.h"

#include <vector>

class Session;

namespace vorncom {
class Vyn;
}

namespace vorn {

// Where the catalogue's definition comes from: the session's ECU session
// object, as the views layer presents it.
class ViewItemSource : public GuardedObject {
public:
    virtual ~ViewItemSource() = default;
    // The current definition; null while there is none.
    virtual vorncom::Vyn* currentDefinition() const = 0;
    // Raised whenever the definition may have changed.
    Signal<> definitionChanged;
};

class ViewItemModel : public Model {
public:
    explicit ViewItemModel(Session* session = nullptr);
    ~ViewItemModel() override;
    ViewItemModel(const ViewItemModel&) = delete;
    ViewItemModel& operator=(const ViewItemModel&) = delete;

    // ---- model operations ----
    Variant data(const ModelIndex& index, int role) const override;
    bool setData(const ModelIndex& index, int role, const Variant& value) override;
    // The data as text: what grids draw and type-to-find matches.
    String text(const ModelIndex& index, int role) const override { return data(index, role).toString(); }
    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override { return 1; }
    bool hasChildren(const ModelIndex& index) const override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex& index) const override;
    uint32_t flags(const ModelIndex& index) const override { return 7; }
    bool isExpanded(const ModelIndex& index) const override;
    void setExpanded(const ModelIndex& index, bool expanded) override;
    bool probe(const ModelIndex& index) const override { return false; }

    // ---- entries ----
    // Null for an invalid index or a row out of range.
    AbstractViewItem* itemAt(const ModelIndex& index) const;
    ModelIndex indexOf(const AbstractViewItem* entry) const;
    void insertItem(AbstractViewItem* parent, const ViewItemPtr& entry);
    void removeItem(AbstractViewItem* entry);
    void insertItems(AbstractViewItem* parent, const ViewItemList& entries);
    // Every entry bound to the object (an object's entry and the views
    // offered under it) leaves the tree: the object is being deleted.
    // Lists that hold it drop it. Children not made yet are not made.
    void removeEntriesOf(const vorncom::MetaObject* object);
    // Empty icons for no entry.
    ViewItemIcon iconAt(const ModelIndex& index) const;
    ViewItemIcon expandedIconAt(const ModelIndex& index) const;

    // ---- the catalogue ----
    // Stores the session and the source (the session's ECU session object);
    // another source empties the tree and is followed from now on. Then
    // refresh().
    void setSession(Session* session, ViewItemSource* source);
    Session* session() const { return m_session; }
    void refresh();
    void reset();

    AbstractViewItem* root() const { return m_root.get(); }
    AbstractViewItem* top() const { return m_top.get(); }
    AbstractViewItem* viewsFolder() const { return m_views.get(); }
    AbstractViewItem* allFolder() const { return m_all.get(); }
    AbstractViewItem* allGroupedFolder() const { return m_allGrouped.get(); }
    AbstractViewItem* categorisedFolder() const { return m_categorised.get(); }
    AbstractViewItem* profilesFolder() const { return m_profiles.get(); }
    AbstractViewItem* userFolder() const { return m_userFolder.get(); }
    vorncom::Vyn* definition() const { return m_definition.get(); }
    bool showUserFolderOnly() const { return m_showUserFolderOnly; }

    // The layout-changed signal, with the depth limit.
    void signalLayoutChanged();

    // Children grouped by the name up to the first space or digit.
    static void groupByPrefix(AbstractViewItem& folder);
    // Every entry's children sorted by name without regard to case,
    // recursively.
    static void sortChildren(AbstractViewItem& entry);

    Signal<> rebuilt;
    Signal<bool> userFolderFlagChanged;

private:
    void rebuild(vorncom::Vyn& definition);
    void fillObjects(vorncom::Vyn& definition, AbstractViewItem& parent, int profile, bool grouped);

    Session* m_session;
    GuardedPtr<vorncom::Vyn> m_definition;
    GuardedPtr<ViewItemSource> m_source;
    SignalConnection m_sourceConnection;
    RCPtr<ViewItemRoot> m_root;
    ViewItemPtr m_top, m_views, m_all, m_allGrouped, m_categorised, m_profiles, m_userFolder;
    std::vector<RCPtr<ViewItemCategory>> m_categories;
    bool m_showUserFolderOnly = false;
    int m_layoutDepth = 0;
};

}  // namespace vorn
