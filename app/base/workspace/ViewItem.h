#pragma once
// The entries of the views catalogue: a reference-counted, guarded tree of
// named entries, each standing for a definition object, a list of objects,
// a folder or one fixed kind of view. The catalogue model (ViewItemModel.h)
// builds and holds the tree; panels, clipboards, drag payloads and archives
// keep entries (and clones of them) of their own.
//
// This half has no windows: creating an entry's view, an object's shared
// model and the entry classes' names in archives come from the views layer
// above through setViewItemServices. Without them an entry creates nothing
// and archives no children.
//
// GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <vector>

class Session;
class wxWindow;

namespace vorncom {
class MetaObject;
}

namespace vorn {

class AbstractViewItem;
class Archive;
class PropertyModel;
class ViewItemModel;

using ViewItemPtr = RCPtr<AbstractViewItem>;
// A created view: its docked window (a window of the views layer), held by
// reference so that it lives until it is placed.
using ViewItemViewRef = RCPtr<RefCountedGuardedObject>;
using ViewItemList = std::vector<ViewItemPtr>;
ViewItemPtr readItem(Archive& archive, AbstractViewItem* parent);

// An icon by reference: a kind, a size and a name such as "folder.png".
struct ViewItemIcon {
    int kind = 0;
    int size = 0;
    String name;

    ViewItemIcon() = default;
    explicit ViewItemIcon(const String& iconName) : name(iconName) {}
    bool isEmpty() const { return name.empty(); }
    void serialize(Archive& archive);
    friend bool operator==(const ViewItemIcon&, const ViewItemIcon&) = default;
};

// The tree node: counted (the index of a child row holds its parent node),
// guarded, with an uncounted parent and counted children.
class ViewItemItemBase : public ModelPrivate, public GuardedObject {
public:
    ViewItemItemBase() = default;
    // The children are cloned by the entry's copy (AbstractViewItem), once
    // the node is a whole entry.
    ViewItemItemBase(const ViewItemItemBase& other);
    ViewItemItemBase& operator=(const ViewItemItemBase&) = delete;
    ~ViewItemItemBase() override;

    bool equals(const ModelPrivate* other) const override { return other == this; }

    AbstractViewItem* parentItem() const { return m_parent; }
    const ViewItemList& children() const { return m_children; }
    int indexOfChild(const AbstractViewItem* child) const;
    AbstractViewItem* childAt(int row) const;

protected:
    friend class ViewItemModel;
    friend class AbstractViewItem;
    friend ViewItemPtr readItem(Archive& archive, AbstractViewItem* parent);

    // Low-level tree edits; the model announces them.
    void appendChild(const ViewItemPtr& child);
    ViewItemPtr takeChildAt(int row);
    void takeAllChildren(ViewItemList& out);

    AbstractViewItem* m_parent = nullptr;
    ViewItemList m_children;
};

class AbstractViewItem : public ViewItemItemBase {
public:
    // The flag word; its bits are written by name ("NonUser", "CanDelete",
    // "CanRename", "CanAddChildren").
    static constexpr uint32_t kNonUser = 1;
    static constexpr uint32_t kRemovable = 2;
    static constexpr uint32_t kNameEditable = 4;
    static constexpr uint32_t kUserFolder = 8;
    static constexpr uint32_t kCanDelete = kRemovable;
    static constexpr uint32_t kCanRename = kNameEditable;
    static constexpr uint32_t kCanAddChildren = kUserFolder;

    AbstractViewItem() = default;
    explicit AbstractViewItem(const String& name) : m_name(name) {}
    // Clones every child of other, in order, under the copy.
    AbstractViewItem(const AbstractViewItem& other);

    // ---- operations of every entry kind ----
    virtual void reserved() {}
    virtual bool isSame(const AbstractViewItem* other) const { return other == this; }
    // A deep copy with its children.
    virtual AbstractViewItem* clone() const = 0;
    virtual bool canMerge(const AbstractViewItem*) const { return false; }
    virtual bool merge(const AbstractViewItem*) { return false; }
    // openInPage with the main frame's current work page (through the
    // services); false when nothing was opened.
    virtual bool activate(Session* session);
    // Creates the view under the page's dock area, docks and activates it;
    // false when no view came. page is a work page of the views layer.
    virtual bool openInPage(Session* session, wxWindow* page);
    // The view's docked window, null when the entry makes none. Reaches the
    // views layer through the services.
    virtual ViewItemViewRef createView(Session* session, wxWindow* parent);
    virtual bool canDrag() const { return true; }
    virtual String name() const { return m_name; }
    // Stores the name and tells the owning model that its layout changed.
    virtual void setName(const String& text);
    virtual ViewItemIcon icon() const { return m_icon; }
    virtual ViewItemIcon expandedIcon() const { return m_expandedIcon.isEmpty() ? icon() : m_expandedIcon; }
    virtual int childCount() const { return static_cast<int>(m_children.size()); }
    virtual bool hasChildren() const { return !m_children.empty(); }
    virtual int dimension() const { return 0; }
    virtual void serialize(Archive& archive);
    // Category "item" ("Item") with the text property "Name".
    virtual void defineProperties(PropertyModel& model);
    virtual String toolTip() const;
    // What a drag of the entry carries beside its view: named lists of
    // strings (format name, strings).
    virtual void addDragData(std::vector<std::pair<String, std::vector<String>>>&) const {}
    virtual bool isFolder() const { return false; }
    virtual bool archivesChildren() const { return true; }
    virtual bool refersTo(const vorncom::MetaObject* object) const { return object && object == m_object; }
    virtual void collectObjects(std::vector<vorncom::MetaObject*>& out) const {
        if (m_object) out.push_back(m_object);
    }

    // ---- fields ----
    uint32_t flags() const { return m_flags; }
    void setFlags(uint32_t flags) { m_flags = flags; }
    bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    vorncom::MetaObject* object() const { return m_object; }
    void setObject(vorncom::MetaObject* object) { m_object = object; }
    const ViewItemIcon& ownIcon() const { return m_icon; }
    void setIcon(const ViewItemIcon& icon) { m_icon = icon; }
    const ViewItemIcon& ownExpandedIcon() const { return m_expandedIcon; }
    void setExpandedIcon(const ViewItemIcon& icon) { m_expandedIcon = icon; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool on) { m_expanded = on; }

    // ORs removable and name-editable into this entry and every descendant
    // (pasted and dropped entries).
    void markUserEntry();
    // The children by name, ascending, without regard to case; grandchildren
    // keep their order.
    void sortChildren();
    // Appends the entry, taking it from its old parent; nothing when it is
    // a child here already. Models are not told (ViewItemModel::insertItem
    // tells them).
    void insertChild(const ViewItemPtr& child);
    // Whether this entry is other or one of its ancestors.
    bool isAncestorOf(const AbstractViewItem* other) const;
    // The model of the tree's root, when the root is a catalogue root.
    ViewItemModel* owningModel() const;

protected:
    String m_name;
    ViewItemIcon m_icon;
    ViewItemIcon m_expandedIcon;
    uint32_t m_flags = 0;
    vorncom::MetaObject* m_object = nullptr;
    bool m_expanded = false;
};

// The root of a catalogue tree; knows its model.
class ViewItemRoot : public AbstractViewItem {
public:
    explicit ViewItemRoot(ViewItemModel* model = nullptr) : m_model(model) {}
    AbstractViewItem* clone() const override { return new ViewItemRoot(*this); }
    ViewItemModel* model() const { return m_model; }

private:
    ViewItemModel* m_model;
};

// A folder: its children are what a selection of it stands for.
class ViewItemFolder : public AbstractViewItem {
public:
    ViewItemFolder() = default;
    explicit ViewItemFolder(const String& name) : AbstractViewItem(name) {}
    AbstractViewItem* clone() const override { return new ViewItemFolder(*this); }
    bool isFolder() const override { return true; }
    ViewItemIcon icon() const override;
    ViewItemIcon expandedIcon() const override;
};

// A plain named entry (the definition's entry, the sub-folder heads).
class ViewItem : public AbstractViewItem {
public:
    ViewItem() = default;
    explicit ViewItem(const String& name) : AbstractViewItem(name) {}
    AbstractViewItem* clone() const override { return new ViewItem(*this); }
};

// One table, map or log map of the definition; it makes the object's
// default view (a graph view).
class ViewItemMetaObject : public AbstractViewItem {
public:
    ViewItemMetaObject() = default;
    explicit ViewItemMetaObject(vorncom::MetaObject* object);
    AbstractViewItem* clone() const override { return new ViewItemMetaObject(*this); }
    // The object kind's own icon, computed once while no icon is set.
    ViewItemIcon icon() const override;
    int dimension() const override;
    bool archivesChildren() const override { return false; }
    void serialize(Archive& archive) override;
    // The views that suit the object, made on first count.
    int childCount() const override;
    bool hasChildren() const override;
    void createChildren();
    bool childrenCreated() const { return m_childrenCreated; }

private:
    bool m_childrenCreated = false;
};

// A channel list: the channels it holds (none for the empty list).
class ViewItemParameterList : public AbstractViewItem {
public:
    ViewItemParameterList() = default;
    explicit ViewItemParameterList(const String& name) : AbstractViewItem(name) {}
    ViewItemParameterList(const String& name, vorncom::MetaObject* channel);
    AbstractViewItem* clone() const override { return new ViewItemParameterList(*this); }
    bool canMerge(const AbstractViewItem* other) const override;
    bool merge(const AbstractViewItem* other) override;
    ViewItemIcon icon() const override;
    bool archivesChildren() const override { return false; }
    bool refersTo(const vorncom::MetaObject* object) const override;
    void collectObjects(std::vector<vorncom::MetaObject*>& out) const override;
    void addDragData(std::vector<std::pair<String, std::vector<String>>>& out) const override;
    String toolTip() const override;

    void serialize(Archive& archive) override;
    // With exactly one channel, that channel's gauges, made on first count.
    int childCount() const override;
    bool hasChildren() const override;
    void createChildren();
    bool childrenCreated() const { return m_childrenCreated; }

    const std::vector<vorncom::MetaObject*>& objects() const { return m_objects; }
    virtual void addObject(vorncom::MetaObject* object) { m_objects.push_back(object); }
    // Drops the object from the list; false when it held none.
    virtual bool removeObject(const vorncom::MetaObject* object);
    // The title of the list's view; the view's own default when empty.
    const String& viewTitle() const { return m_viewTitle; }
    void setViewTitle(const String& title) { m_viewTitle = title; }

    // The format name of a channel list's drag data.
    static const wchar_t* kDragFormat;

protected:
    std::vector<vorncom::MetaObject*> m_objects;
    String m_viewTitle;
    bool m_childrenCreated = false;
};

// A list of options; merges with other option lists as channel lists do.
class ViewItemOptionSelectionList : public ViewItemParameterList {
public:
    ViewItemOptionSelectionList() = default;
    explicit ViewItemOptionSelectionList(const String& name) : ViewItemParameterList(name) {}
    ViewItemOptionSelectionList(const String& name, vorncom::MetaObject* option)
        : ViewItemParameterList(name, option) {
        m_object = option;
    }
    AbstractViewItem* clone() const override { return new ViewItemOptionSelectionList(*this); }
    // The entry stands for its option while it holds exactly one.
    void addObject(vorncom::MetaObject* option) override;
    bool removeObject(const vorncom::MetaObject* option) override;
    int childCount() const override { return static_cast<int>(m_children.size()); }
    bool hasChildren() const override { return !m_children.empty(); }
    bool canMerge(const AbstractViewItem* other) const override;
    ViewItemIcon icon() const override;
    bool archivesChildren() const override { return true; }
    void addDragData(std::vector<std::pair<String, std::vector<String>>>& out) const override;

    static const wchar_t* kDragFormat;
};

// Every option of the definition in one list.
class ViewItemOptionsFullList : public AbstractViewItem {
public:
    ViewItemOptionsFullList() = default;
    explicit ViewItemOptionsFullList(const String& name) : AbstractViewItem(name) {}
    AbstractViewItem* clone() const override { return new ViewItemOptionsFullList(*this); }
    ViewItemIcon icon() const override;
};

// A definition category: its tables, maps and log maps as children, and
// beside them, once a member needs it, a channel list "Channels" and an
// option list "Options" of its members. Its view shows the two lists.
class ViewItemCategory : public AbstractViewItem {
public:
    ViewItemCategory() : ViewItemCategory(nullptr) {}
    explicit ViewItemCategory(vorncom::MetaObject* category);
    // The copy's lists are its own cloned children.
    ViewItemCategory(const ViewItemCategory& other);
    AbstractViewItem* clone() const override { return new ViewItemCategory(*this); }
    ViewItemIcon icon() const override;
    ViewItemIcon expandedIcon() const override;
    // Reading finds the lists again among the children read.
    void serialize(Archive& archive) override;

    // Adds the member to the category's list, making the list (titled
    // "Channels: <category>" or "Options: <category>") as its last child
    // when it has none yet.
    void addParameter(vorncom::MetaObject* parameter);
    void addOption(vorncom::MetaObject* option);
    // The lists; null until made.
    ViewItemParameterList* parameterList() const { return m_parameterList; }
    ViewItemOptionSelectionList* optionList() const { return m_optionList; }

private:
    void findLists();

    ViewItemOptionSelectionList* m_optionList = nullptr;
    ViewItemParameterList* m_parameterList = nullptr;
};

// One fixed kind of view ("Button", "Notes" ...), made by the view
// creation function named by creator().
class ViewItemViewKind : public AbstractViewItem {
public:
    ViewItemViewKind(const String& name, const char* creator, const char* defaultIcon)
        : AbstractViewItem(name), m_creator(creator), m_defaultIcon(defaultIcon) {}
    const char* creator() const { return m_creator; }
    ViewItemIcon icon() const override;

private:
    const char* m_creator;
    const char* m_defaultIcon;
};

#define VORN_VIEW_ITEM_KIND(Class, text, creatorName, iconName)                  \
    class Class : public ViewItemViewKind {                                      \
    public:                                                                      \
        Class() : ViewItemViewKind(String(text), creatorName, iconName) {}       \
        AbstractViewItem* clone() const override { return new Class(*this); }    \
    };

VORN_VIEW_ITEM_KIND(ViewItemAspectSelector, L"Aspect Selector", "createAspectSelectorView", "aspect.png")
VORN_VIEW_ITEM_KIND(ViewItemAudit, L"Audit", "createAuditView", "audit.png")
VORN_VIEW_ITEM_KIND(ViewItemButton, L"Button", "createButtonView", "button.png")
VORN_VIEW_ITEM_KIND(ViewItemCheckBox, L"Check Box", "createCheckBoxView", "checkbox.png")
VORN_VIEW_ITEM_KIND(ViewItemPot, L"Dial", "createPotView", "potbox.png")
VORN_VIEW_ITEM_KIND(ViewItemGroupPanel, L"Group", "createGroupView", "gauge-group.png")
VORN_VIEW_ITEM_KIND(ViewItemImage, L"Image", "createImageView", "gauge-image.png")
VORN_VIEW_ITEM_KIND(ViewItemLabel, L"Label", "createLabelView", "gauge-text.png")
VORN_VIEW_ITEM_KIND(ViewItemMedia, L"Media", "createMediaView", "play.png")
VORN_VIEW_ITEM_KIND(ViewItemNotes, L"Notes", "createNotesView", "notes.png")
VORN_VIEW_ITEM_KIND(ViewItemNumberEdit, L"Number Edit", "createNumberEditView", "numberedit.png")
VORN_VIEW_ITEM_KIND(ViewItemOptionEditor, L"Option Editor", "createOptionEditorView", "option.png")
VORN_VIEW_ITEM_KIND(ViewItemRadioButton, L"Radio Button", "createRadioButtonView", "radio-checked.png")
VORN_VIEW_ITEM_KIND(ViewItemSequencer, L"Sequencer", "createSequencerView", "sequencer.png")
VORN_VIEW_ITEM_KIND(ViewItemSignalGenerator, L"Signal Generator", "createSignalGeneratorView", "generator.png")
VORN_VIEW_ITEM_KIND(ViewItemToggleButton, L"Toggle Button", "createToggleButtonView", "toggle-button.png")

#undef VORN_VIEW_ITEM_KIND

// A view of the bound object (a map's graph, grid, slice ...); creates
// nothing without an object. The stored catalogue names the object.
class ViewItemObjectView : public ViewItemViewKind {
public:
    using ViewItemViewKind::ViewItemViewKind;
    void serialize(Archive& archive) override;
    bool archivesChildren() const override { return false; }
};

#define VORN_OBJECT_VIEW_ITEM_KIND(Class, text, creatorName, iconName)           \
    class Class : public ViewItemObjectView {                                    \
    public:                                                                      \
        Class() : ViewItemObjectView(String(text), creatorName, iconName) {}     \
        AbstractViewItem* clone() const override { return new Class(*this); }    \
    };

VORN_OBJECT_VIEW_ITEM_KIND(ViewItemSlice, L"Slice", "createSliceView", "map-slice.png")
VORN_OBJECT_VIEW_ITEM_KIND(ViewItemMapSiteTarget, L"Site Target", "createSiteTargetView", "map-target.png")
VORN_OBJECT_VIEW_ITEM_KIND(ViewItemLogMapControlView, L"Controller", "createLogMapControlView", "logmap-grid.png")
// No chart-recorder view exists: the entry is kept in stored catalogues and
// creates nothing.
VORN_OBJECT_VIEW_ITEM_KIND(ViewItemChartRecorder, L"Chart Recorder", "", "scope.png")
// Gauges of the bound channel; without one the user picks a channel.
VORN_OBJECT_VIEW_ITEM_KIND(ViewItemBarGauge, L"Bar Gauge", "createBarGaugeView", "gauge-bar.png")
VORN_OBJECT_VIEW_ITEM_KIND(ViewItemNumberGauge, L"Number Gauge", "createNumberGaugeView", "gauge-value.png")
VORN_OBJECT_VIEW_ITEM_KIND(ViewItemScope, L"Scope", "createScopeView", "scope.png")
VORN_OBJECT_VIEW_ITEM_KIND(ViewItemTachoGauge, L"Tacho", "createTachoView", "gauge-needle.png")

#undef VORN_OBJECT_VIEW_ITEM_KIND

// The graph or the grid of the bound object; a table's icon for one axis,
// a map's for two.
class ViewItemGraph : public ViewItemObjectView {
public:
    ViewItemGraph() : ViewItemObjectView(String(L"Graph"), "createGraphView", "map-graph.png") {}
    AbstractViewItem* clone() const override { return new ViewItemGraph(*this); }
    ViewItemIcon icon() const override;
};

class ViewItemGrid : public ViewItemObjectView {
public:
    ViewItemGrid() : ViewItemObjectView(String(L"Grid"), "createGridView", "map-grid.png") {}
    AbstractViewItem* clone() const override { return new ViewItemGrid(*this); }
    ViewItemIcon icon() const override;
};

// The names of the flags set in flags, from bit 0 upward, joined by "|".
String viewItemFlagsText(uint32_t flags);
// The flags named in text ("|" between names, blanks around them, names in
// any case); unknown names are ignored. A plain number (as catalogues
// written before the names were used hold) is taken as it is.
uint32_t parseViewItemFlags(const String& text);

// An entry as an element: the attribute "class" with its registered class
// name, then its keys. An ArchiveException "Unrecognized type when writing,
// '%1'" (the entry's type) when its class is not registered.
void writeItem(Archive& archive, AbstractViewItem& entry);
// The entry of the element, made by class name under parent; null for an
// unknown class. What reading the entry throws is passed on.
ViewItemPtr readItem(Archive& archive, AbstractViewItem* parent);

// What the views layer lends the entries.
struct ViewItemServices {
    // The entry's view as a docked window under parent; null when none.
    std::function<ViewItemViewRef(AbstractViewItem& entry, Session* session, wxWindow* parent)> createView;
    // Docks the created window in the page's dock area and activates it;
    // false when it is not alive.
    std::function<bool(wxWindow* page, RefCountedGuardedObject* dockedWindow)> addToPage;
    // The main frame's current work page; null when there is none.
    std::function<wxWindow*()> currentPage;
    // The registered class name of an entry (empty when it has none), and a
    // new entry of a registered class (null for an unknown name).
    std::function<String(const AbstractViewItem& entry)> className;
    std::function<AbstractViewItem*(const String& className)> createEntry;
    // An object reference as the attributes "class" and "name" of the
    // current element; reading finds it in the archive's session (null, and
    // the failure reported to the archive, when it is not there). ownClass
    // names the class the object reports for itself rather than its kind.
    std::function<void(Archive& archive, vorncom::MetaObject*& object, bool ownClass)> archiveObject;
    // The icon that suits the object's kind; empty for none.
    std::function<ViewItemIcon(vorncom::MetaObject& object)> objectIcon;
    // Makes the entries that suit the object under entry (through its model
    // when it has one); for a channel list, those of its one channel.
    std::function<void(AbstractViewItem& entry, vorncom::MetaObject& object)> createChildren;
};
void setViewItemServices(ViewItemServices services);
const ViewItemServices& viewItemServices();

}  // namespace vorn
