/*
 * Implements the tree of workspace entries: parent and child links, names and flags, archiving,
 * tool tips, icons and the entry kinds that refer to ECU objects. Parents hold their children by
 * counted pointers, while the link back to the parent is a raw pointer that each attach and detach
 * here has to keep in step. Whatever needs views, pages, class names or object lookup goes through
 * one shared set of callbacks, tested before each use so that entries also work without them.
 * Archiving recurses: an entry's serialize hands its children to writeItem or readItem, which call
 * serialize on the child.
 */
#include "app/base/workspace/ViewItem.h"
#include "app/base/workspace/ViewItemModel.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/HookSlots.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace vorn {

namespace {

// A function-local static is built on the first call, so the services can be installed or read
// during static initialization, whatever order the source files are initialized in.
ViewItemServices& serviceStore() {
    static ViewItemServices services;
    return services;
}

}  // namespace

// Replaces the whole set: a callback left empty in the new one is gone, not kept from before.
// References from viewItemServices() name the same store and so see the change.
void setViewItemServices(ViewItemServices services) { serviceStore() = std::move(services); }

namespace {
const vorn::HookSlot kHookSlotViewItemServices("ViewItemServices", [] {
    // One callback set is enough to answer true, so a filled slot does not mean that a particular
    // callback is there; the users below still test the one they need.
    const auto& h = serviceStore();
    return bool(h.createView) || bool(h.addToPage) || bool(h.currentPage) || bool(h.className) ||
           bool(h.createEntry) || bool(h.archiveObject) || bool(h.objectIcon) || bool(h.createChildren);
});
}  // namespace

const ViewItemServices& viewItemServices() { return serviceStore(); }

// ---- icon references ----

void ViewItemIcon::serialize(Archive& archive) {
    archiveIntAttribute(archive, L"kind", kind);
    archiveIntAttribute(archive, L"size", size);
    archiveStringAttribute(archive, L"name", name);
}

// ---- the tree node ----

ViewItemItemBase::ViewItemItemBase(const ViewItemItemBase& other) : ModelPrivate(other), GuardedObject(other) {}

// A child can outlive its parent when someone else holds a reference, so its raw parent pointer is
// cleared here. A child that already names another parent is left alone.
ViewItemItemBase::~ViewItemItemBase() {
    for (const ViewItemPtr& child : m_children)
        if (child->m_parent == this) child->m_parent = nullptr;
}

int ViewItemItemBase::indexOfChild(const AbstractViewItem* child) const {
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child) return static_cast<int>(i);
    return -1;
}

AbstractViewItem* ViewItemItemBase::childAt(int row) const {
    return row >= 0 && row < static_cast<int>(m_children.size()) ? m_children[std::size_t(row)].get() : nullptr;
}

// Does not detach the child from an earlier parent, so it is meant for entries that have none;
// insertChild handles the others. The cast relies on the object being an AbstractViewItem.
void ViewItemItemBase::appendChild(const ViewItemPtr& child) {
    child->m_parent = static_cast<AbstractViewItem*>(this);
    m_children.push_back(child);
}

// The row must be valid: unlike childAt there is no range check. The local pointer keeps the child
// alive once the list has dropped it, and the caller receives that reference.
ViewItemPtr ViewItemItemBase::takeChildAt(int row) {
    ViewItemPtr child = m_children[std::size_t(row)];
    m_children.erase(m_children.begin() + row);
    child->m_parent = nullptr;
    return child;
}

void ViewItemItemBase::takeAllChildren(ViewItemList& out) {
    out = std::move(m_children);
    // A moved-from container may hold anything, so it is emptied explicitly.
    m_children.clear();
    for (const ViewItemPtr& child : out) child->m_parent = nullptr;
}

// ---- the entry base ----

AbstractViewItem::AbstractViewItem(const AbstractViewItem& other)
    : ViewItemItemBase(other),
      m_name(other.m_name),
      m_icon(other.m_icon),
      m_expandedIcon(other.m_expandedIcon),
      m_flags(other.m_flags),
      m_object(other.m_object),
      m_expanded(other.m_expanded) {
    // The copy gets clones of the children, in the same order, so the two trees share no entries.
    // ViewItemCategory's copy constructor depends on that order. The object pointer is copied as
    // it is: both entries refer to the same object.
    m_children.reserve(other.m_children.size());
    for (const ViewItemPtr& child : other.m_children) {
        ViewItemPtr copy(child->clone());
        copy->m_parent = this;
        m_children.push_back(std::move(copy));
    }
}

// Answers false when no callback supplies a page or there is no current page, before a view is
// created.
bool AbstractViewItem::activate(Session* session) {
    const ViewItemServices& services = viewItemServices();
    wxWindow* page = services.currentPage ? services.currentPage() : nullptr;
    return page && openInPage(session, page);
}

// The check for addToPage comes first, so no view is made that could not be placed. The result is
// true only if the view was created and the page accepted it.
bool AbstractViewItem::openInPage(Session* session, wxWindow* page) {
    const ViewItemServices& services = viewItemServices();
    if (!page || !services.addToPage) return false;
    ViewItemViewRef view = createView(session, page);
    return view && services.addToPage(page, view.get());
}

ViewItemViewRef AbstractViewItem::createView(Session* session, wxWindow* parent) {
    const ViewItemServices& services = viewItemServices();
    return services.createView ? services.createView(*this, session, parent) : ViewItemViewRef();
}

// Signals even when the text is unchanged. An entry outside a model's tree is renamed silently, as
// owningModel() finds nothing to tell.
void AbstractViewItem::setName(const String& text) {
    m_name = text;
    if (ViewItemModel* model = owningModel()) model->signalLayoutChanged();
}

// Climbs to the topmost entry on each call, as no entry stores its model. A detached subtree ends
// at an entry that is not a ViewItemRoot, which gives null.
ViewItemModel* AbstractViewItem::owningModel() const {
    const AbstractViewItem* top = this;
    while (top->m_parent) top = top->m_parent;
    auto* root = dynamic_cast<const ViewItemRoot*>(top);
    return root ? root->model() : nullptr;
}

// An entry counts as its own ancestor; null has none and gives false.
bool AbstractViewItem::isAncestorOf(const AbstractViewItem* other) const {
    for (const AbstractViewItem* item = other; item; item = item->m_parent)
        if (item == this) return true;
    return false;
}

// Only adds bits and reaches the whole subtree as it is now; children attached later are not
// marked.
void AbstractViewItem::markUserEntry() {
    m_flags |= kRemovable | kNameEditable;
    for (const ViewItemPtr& child : m_children) child->markUserEntry();
}

// The current value is shown only for an ECU object without axes that has an address and a region;
// others give the description alone. With name N, value 850, unit rpm and description Speed, the
// text is "N: 850 rpm", a blank line, then "Speed".
String AbstractViewItem::toolTip() const {
    if (!m_object) return String();
    const String description = m_object->text(1);
    const vorncom::EcuObject* ecuObject = const_cast<vorncom::MetaObject*>(m_object)->asEcuObject();
    const bool scalar = m_object->axisCount() == 0;
    if (!ecuObject || !scalar || ecuObject->baseDataRef().address == vorncom::kNoEcuAddress || !ecuObject->region())
        return description;
    String text = m_object->name() + L": " + m_object->getText() + L" " + m_object->units();
    if (!description.empty()) text += L"\n\n" + description;
    return text;
}

namespace {

// The "Name" row: editable only for entries whose names the user may edit.
template <class Accessor>
class EntryNameProperty : public Property2<Accessor, StringPropertyPolicy> {
public:
    EntryNameProperty(Accessor accessor, GuardedPtr<AbstractViewItem> entry)
        : Property2<Accessor, StringPropertyPolicy>(
              makePropertyDescription(String(L"name"), tr("Name"), String()), StringPropertyPolicy(),
              std::move(accessor)),
          m_entry(std::move(entry)) {}
    // Asked anew on each call, so a change of the flag takes effect at once; when the entry is
    // gone the guarded pointer reads null and the row is not editable.
    bool isEditable() const override { return m_entry && m_entry->hasFlag(AbstractViewItem::kNameEditable); }

private:
    GuardedPtr<AbstractViewItem> m_entry;
};

}  // namespace

void AbstractViewItem::defineProperties(PropertyModel& model) {
    PropertyCategory* category = model.findOrAddCategory(String(L"item"), tr("Item"));
    // The accessors capture a guarded pointer instead of this, because the property can outlive
    // the entry: reading then gives an empty name and writing does nothing. The setter tests the
    // flag itself and does not rely on isEditable().
    GuardedPtr<AbstractViewItem> self(this);
    auto accessor = makePropertyAccessor([self] { return self ? self->name() : String(); },
                                         [self](const String& text) {
                                             if (self && self->hasFlag(kNameEditable)) self->setName(text);
                                         });
    model.addProperty(RCPtr<Property>(new EntryNameProperty<decltype(accessor)>(std::move(accessor), self)),
                      category);
}

void AbstractViewItem::serialize(Archive& archive) {
    // The name is read into a local and applied through setName only after flags and icons are in,
    // so the model is signalled once this entry's own data is complete.
    String text = m_name;
    Archive::serializeNamed(archive, L"name", text);
    const bool loading = archive.isLoading();
    // Binary archives carry the flags as a number, the others as names joined by "|". A text
    // archive without a "flags" element leaves the entry's flags as they were.
    if (archive.isBinary()) {
        ArchiveElement element(archive, L"flags");
        if (element) Archive::transferValue(archive, m_flags);
    } else if (!loading || archive.hasChild(L"flags")) {
        String names = loading ? String() : viewItemFlagsText(m_flags);
        ArchiveElement element(archive, L"flags");
        if (element) {
            Archive::transferValue(archive, names);
            if (loading) m_flags = parseViewItemFlags(names);
        }
    }
    if (loading || !m_icon.isEmpty()) Archive::serializeChildObject(archive, L"icon", m_icon);
    if (loading || !m_expandedIcon.isEmpty()) Archive::serializeChildObject(archive, L"icon_exp", m_expandedIcon);
    if (loading) setName(text);

    // An entry without children writes no "items" element, and a kind whose archivesChildren() is
    // false neither writes nor reads one.
    if (!archivesChildren() || (!loading && m_children.empty())) return;
    ArchiveElement items(archive, L"items");
    if (!items) return;
    if (!loading) {
        int length = static_cast<int>(m_children.size());
        {
            ArchiveElement count(archive, L"length");
            if (count) Archive::transferValue(archive, length);
        }
        ArchiveElementIterator each(archive, String(L"item"));
        for (const ViewItemPtr& child : m_children) {
            if (!each.next()) break;
            writeItem(archive, *child);
        }
        return;
    }
    ArchiveElementIterator each(archive, String(L"item"));
    while (each.next()) {
        // A child that fails to read costs only itself: the error becomes a warning and the loop
        // goes on to its siblings. A null result, from a class name that createEntry does not
        // know, is skipped without a warning.
        try {
            if (ViewItemPtr child = readItem(archive, static_cast<AbstractViewItem*>(this))) appendChild(child);
        } catch (const Exception& error) {
            archive.reportWarning(error.message());
        }
    }
}

// Sorts this level only, not the grandchildren. std::sort is not stable, so names that differ only
// in case may end up in either order.
void AbstractViewItem::sortChildren() {
    std::sort(m_children.begin(), m_children.end(), [](const ViewItemPtr& a, const ViewItemPtr& b) {
        return a->name().CmpNoCase(b->name()) < 0;
    });
}

void AbstractViewItem::insertChild(const ViewItemPtr& child) {
    if (!child || child->m_parent == this) return;
    // The argument may be a reference to the very slot in the old parent's list that takeChildAt
    // erases. This copy keeps the entry alive and reachable until it is appended at the end of the
    // new list.
    ViewItemPtr keep = child;
    if (AbstractViewItem* old = child->m_parent) {
        const int row = old->indexOfChild(child.get());
        if (row >= 0) old->takeChildAt(row);
    }
    appendChild(keep);
}

// ---- flags and entries by class name ----

namespace {

struct FlagName {
    uint32_t bit;
    const wchar_t* name;
};
// These names are what text archives store: changing one makes the flag unreadable in archives
// written before. A bit without a row here is left out of the text form, though the binary form
// keeps it.
constexpr FlagName kFlagNames[] = {{AbstractViewItem::kNonUser, L"NonUser"},
                                   {AbstractViewItem::kCanDelete, L"CanDelete"},
                                   {AbstractViewItem::kCanRename, L"CanRename"},
                                   {AbstractViewItem::kCanAddChildren, L"CanAddChildren"}};

String demangledTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter. When it fails,
    // the raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return String::FromUTF8(status == 0 && demangled ? demangled.get() : type.name());
}

}  // namespace

// The table decides the order, not the bit values: kCanRename and kNonUser together give
// "NonUser|CanRename". No known flag gives an empty text.
String viewItemFlagsText(uint32_t flags) {
    String text;
    for (const FlagName& flag : kFlagNames) {
        if (!(flags & flag.bit)) continue;
        if (!text.empty()) text += L"|";
        text += flag.name;
    }
    return text;
}

// Accepts both forms: "5" is taken as the number 5, while "CanDelete | canrename" is split,
// trimmed and matched without regard to case. Unknown names are ignored. Digits too large for
// ToULong fall through to the names and match none, giving 0.
uint32_t parseViewItemFlags(const String& text) {
    const String trimmed = String(text).Trim(true).Trim(false);
    unsigned long number = 0;
    if (!trimmed.empty() && trimmed.find_first_not_of(L"0123456789") == String::npos && trimmed.ToULong(&number))
        return static_cast<uint32_t>(number);
    uint32_t flags = 0;
    std::size_t start = 0;
    // The test includes start == size, so an empty text or a trailing "|" yields one empty part,
    // which matches no name; start then passes the size and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find(L'|', start);
        if (end == String::npos) end = text.size();
        const String part = String(text.substr(start, end - start)).Trim(true).Trim(false);
        for (const FlagName& flag : kFlagNames)
            if (part.CmpNoCase(flag.name) == 0) flags |= flag.bit;
        start = end + 1;
    }
    return flags;
}

// The class name goes first because readItem needs it to create the entry that reads the rest. An
// entry without one throws, and serialize does not catch that while writing, so the save stops,
// whereas a failed read only warns.
void writeItem(Archive& archive, AbstractViewItem& entry) {
    const ViewItemServices& services = viewItemServices();
    String className = services.className ? services.className(entry) : String();
    if (className.empty()) {
        String message = tr("Unrecognized type when writing, '%1'");
        message.Replace(L"%1", demangledTypeName(typeid(entry)));
        throw ArchiveException(message);
    }
    archiveStringAttribute(archive, L"class", className);
    entry.serialize(archive);
}

ViewItemPtr readItem(Archive& archive, AbstractViewItem* parent) {
    String className;
    archiveStringAttribute(archive, L"class", className);
    const ViewItemServices& services = viewItemServices();
    ViewItemPtr entry(services.createEntry ? services.createEntry(className) : nullptr);
    if (!entry) return entry;
    // The parent is lent for the duration of the read, so that code in serialize, such as
    // owningModel() under setName, can climb the tree. It is taken back on success and on failure
    // alike, as the entry is not yet in the parent's list; attaching it is the caller's step.
    entry->m_parent = parent;
    try {
        entry->serialize(archive);
    } catch (...) {
        entry->m_parent = nullptr;
        throw;
    }
    entry->m_parent = nullptr;
    return entry;
}

// ---- entry kinds ----

namespace {

// The "class" and "name" of the "object" element the archive stands on.
void archiveObjectReferenceHere(Archive& archive, vorncom::MetaObject*& object) {
    // The pointer is passed by reference so that loading can fill it in. Without the callback it
    // stays as the caller set it.
    const ViewItemServices& services = viewItemServices();
    if (services.archiveObject) services.archiveObject(archive, object, true);
}

// An element "object" naming the object's kind and name.
void archiveObjectElement(Archive& archive, vorncom::MetaObject*& object) {
    const ViewItemServices& services = viewItemServices();
    ArchiveElement element(archive, L"object");
    if (element && services.archiveObject) services.archiveObject(archive, object, false);
}

}  // namespace

// The fallback is returned but not stored, so m_icon stays empty and serialize writes no icon for
// it. The other fixed default icons below work the same way.
ViewItemIcon ViewItemFolder::icon() const {
    return m_icon.isEmpty() ? ViewItemIcon(String(L"folder.png")) : m_icon;
}

ViewItemIcon ViewItemFolder::expandedIcon() const {
    return m_expandedIcon.isEmpty() ? ViewItemIcon(String(L"folder-expanded.png")) : m_expandedIcon;
}

ViewItemMetaObject::ViewItemMetaObject(vorncom::MetaObject* object) {
    m_object = object;
    if (object) m_name = object->name();
}

ViewItemIcon ViewItemMetaObject::icon() const {
    const ViewItemServices& services = viewItemServices();
    // Looked up on first use only. Unlike the fixed defaults, this icon lands in the entry itself,
    // so it is also archived from then on.
    if (m_icon.isEmpty() && m_object && services.objectIcon) {
        const ViewItemIcon kindIcon = services.objectIcon(*m_object);
        // Kept: the entry's icon does not follow later changes of the object.
        if (!kindIcon.isEmpty()) const_cast<ViewItemMetaObject*>(this)->setIcon(kindIcon);
    }
    return m_icon;
}

// The object element stands before the base data in both directions; the order is part of the
// stored form.
void ViewItemMetaObject::serialize(Archive& archive) {
    archiveObjectElement(archive, m_object);
    AbstractViewItem::serialize(archive);
}

int ViewItemMetaObject::childCount() const {
    if (!m_childrenCreated) const_cast<ViewItemMetaObject*>(this)->createChildren();
    return static_cast<int>(m_children.size());
}

// Answers true until the children have been created, without creating them, so asking stays cheap.
// The answer can turn false after childCount() has created an empty list.
bool ViewItemMetaObject::hasChildren() const { return !m_childrenCreated || !m_children.empty(); }

void ViewItemMetaObject::createChildren() {
    // Set before the callback runs, so that a childCount() call from inside it does not start the
    // creation again. The previous children are detached first and released when this returns.
    m_childrenCreated = true;
    ViewItemList old;
    takeAllChildren(old);
    const ViewItemServices& services = viewItemServices();
    if (m_object && services.createChildren) services.createChildren(*this, *m_object);
}

// Clamped to 0 to 2: an object with three axes gives 2, and a log map gives 2 whatever its axis
// count. No object gives 0.
int ViewItemMetaObject::dimension() const {
    if (!m_object) return 0;
    if (const_cast<vorncom::MetaObject*>(m_object)->asLogMap()) return 2;
    const int axes = m_object->axisCount();
    return axes > 2 ? 2 : axes;
}

// The two identifiers have to differ: addObjectNames gathers names by format, so equal ones would
// mix channels and options in one drag entry.
const wchar_t* ViewItemParameterList::kDragFormat = L"{010B3E9C-35B5-46ee-BE6B-C8B26915C893}";
const wchar_t* ViewItemOptionSelectionList::kDragFormat = L"{D162E97F-8C18-43e0-B296-1111770E0065}";

ViewItemParameterList::ViewItemParameterList(const String& name, vorncom::MetaObject* channel)
    : AbstractViewItem(name) {
    if (channel) m_objects.push_back(channel);
}

// Both types are compared exactly, because ViewItemOptionSelectionList derives from this class and
// would pass a dynamic_cast. A list does not merge with itself.
bool ViewItemParameterList::canMerge(const AbstractViewItem* other) const {
    return other && other != this && typeid(*other) == typeid(ViewItemParameterList) &&
           typeid(*this) == typeid(ViewItemParameterList);
}

bool ViewItemParameterList::merge(const AbstractViewItem* other) {
    auto* list = dynamic_cast<const ViewItemParameterList*>(other);
    if (!list || !canMerge(other)) return false;
    // Appends the other list's pointers and leaves that list unchanged; an object present in both
    // is then held twice.
    m_objects.insert(m_objects.end(), list->m_objects.begin(), list->m_objects.end());
    return true;
}

// Reading appends to m_objects without clearing it, so it expects a freshly created entry.
// References that resolve to no object are dropped.
void ViewItemParameterList::serialize(Archive& archive) {
    {
        ArchiveElement element(archive, L"objects");
        if (element) {
            ArchiveElementIterator each(archive, String(L"object"));
            if (archive.isLoading()) {
                while (each.next()) {
                    vorncom::MetaObject* object = nullptr;
                    archiveObjectReferenceHere(archive, object);
                    // Straight into the list: reading leaves the entry's
                    // own object as it is.
                    if (object) m_objects.push_back(object);
                }
            } else {
                for (vorncom::MetaObject* object : m_objects) {
                    if (!each.next()) break;
                    archiveObjectReferenceHere(archive, object);
                }
            }
        }
    }
    AbstractViewItem::serialize(archive);
}

int ViewItemParameterList::childCount() const {
    if (!m_childrenCreated) const_cast<ViewItemParameterList*>(this)->createChildren();
    return static_cast<int>(m_children.size());
}

bool ViewItemParameterList::hasChildren() const {
    // A list that holds entries of its own (the catalogue's "Channels"
    // folder) has them either way.
    return !m_children.empty() || (!m_childrenCreated && m_objects.size() == 1);
}

// Children already present stay, unlike in ViewItemMetaObject, because a list may hold entries of
// its own. Only a list of exactly one object gets created children, which is the condition
// hasChildren() predicts with.
void ViewItemParameterList::createChildren() {
    m_childrenCreated = true;
    const ViewItemServices& services = viewItemServices();
    if (m_objects.size() == 1 && m_objects.front() && services.createChildren)
        services.createChildren(*this, *m_objects.front());
}

// m_object follows the sole option: after adding A it is A, after adding B as well it is null.
void ViewItemOptionSelectionList::addObject(vorncom::MetaObject* option) {
    m_objects.push_back(option);
    m_object = m_objects.size() == 1 ? option : nullptr;
}

// Erases every occurrence, as merging can leave duplicates. The answer concerns the list only:
// m_object may be cleared even when false is returned.
bool ViewItemParameterList::removeObject(const vorncom::MetaObject* object) {
    const auto before = m_objects.size();
    std::erase(m_objects, object);
    if (m_object == object) m_object = nullptr;
    return m_objects.size() != before;
}

bool ViewItemOptionSelectionList::removeObject(const vorncom::MetaObject* option) {
    if (!ViewItemParameterList::removeObject(option)) return false;
    // Worked out again after the base class may have cleared it: removing B from A and B makes A
    // the entry's object.
    m_object = m_objects.size() == 1 ? m_objects.front() : nullptr;
    return true;
}

ViewItemIcon ViewItemParameterList::icon() const {
    return m_icon.isEmpty() ? ViewItemIcon(String(L"parameter.png")) : m_icon;
}

bool ViewItemParameterList::refersTo(const vorncom::MetaObject* object) const {
    // Without this test a null argument would match an entry whose m_object is null.
    if (!object) return false;
    for (vorncom::MetaObject* own : m_objects)
        if (own == object) return true;
    return object == m_object;
}

void ViewItemParameterList::collectObjects(std::vector<vorncom::MetaObject*>& out) const {
    out.insert(out.end(), m_objects.begin(), m_objects.end());
}

namespace {

// The objects' names appended to the drag data's entry of the format, made
// when the drag data has none yet.
void addObjectNames(const std::vector<vorncom::MetaObject*>& objects, const wchar_t* formatName,
                    std::vector<std::pair<String, std::vector<String>>>& out) {
    std::vector<String> names;
    for (vorncom::MetaObject* object : objects)
        if (object) names.push_back(object->name());
    for (auto& format : out)
        if (format.first == formatName) {
            format.second.insert(format.second.end(), names.begin(), names.end());
            return;
        }
    // Reached with an empty list too, so the format can appear in the drag data with no names.
    out.emplace_back(String(formatName), std::move(names));
}

}  // namespace

void ViewItemParameterList::addDragData(std::vector<std::pair<String, std::vector<String>>>& out) const {
    addObjectNames(m_objects, kDragFormat, out);
}

String ViewItemParameterList::toolTip() const {
    String text;
    for (vorncom::MetaObject* object : m_objects) {
        if (!object) continue;
        // A temporary entry is pointed at each object so that the text comes from the same rules
        // as a single entry's tool tip. Objects without a text add no blank line.
        ViewItem line;
        line.setObject(object);
        const String one = line.toolTip();
        if (one.empty()) continue;
        if (!text.empty()) text += L"\n";
        text += one;
    }
    return text;
}

bool ViewItemOptionSelectionList::canMerge(const AbstractViewItem* other) const {
    return other && other != this && typeid(*other) == typeid(ViewItemOptionSelectionList);
}

ViewItemIcon ViewItemOptionSelectionList::icon() const {
    return m_icon.isEmpty() ? ViewItemIcon(String(L"option.png")) : m_icon;
}

void ViewItemOptionSelectionList::addDragData(std::vector<std::pair<String, std::vector<String>>>& out) const {
    addObjectNames(m_objects, kDragFormat, out);
}

ViewItemIcon ViewItemOptionsFullList::icon() const {
    return m_icon.isEmpty() ? ViewItemIcon(String(L"options-all.png")) : m_icon;
}

ViewItemCategory::ViewItemCategory(vorncom::MetaObject* category) {
    m_object = category;
    if (category) m_name = category->name();
}

ViewItemCategory::ViewItemCategory(const ViewItemCategory& other) : AbstractViewItem(other) {
    // The lists are children: the copy points at its own clones of them.
    const int options = other.m_optionList ? other.indexOfChild(other.m_optionList) : -1;
    const int parameters = other.m_parameterList ? other.indexOfChild(other.m_parameterList) : -1;
    if (options >= 0) m_optionList = dynamic_cast<ViewItemOptionSelectionList*>(childAt(options));
    if (parameters >= 0) m_parameterList = dynamic_cast<ViewItemParameterList*>(childAt(parameters));
}

void ViewItemCategory::findLists() {
    m_optionList = nullptr;
    m_parameterList = nullptr;
    for (const ViewItemPtr& child : m_children) {
        const auto& item = *child;
        // Exact types again: an option list is also a ViewItemParameterList by inheritance and
        // must not be taken for the channel list. The first of each kind wins.
        if (!m_optionList && typeid(item) == typeid(ViewItemOptionSelectionList))
            m_optionList = static_cast<ViewItemOptionSelectionList*>(child.get());
        else if (!m_parameterList && typeid(item) == typeid(ViewItemParameterList))
            m_parameterList = static_cast<ViewItemParameterList*>(child.get());
    }
    // Stored lists keep no view title: they take the category's again.
    if (m_optionList && m_optionList->viewTitle().empty()) m_optionList->setViewTitle(tr("Options: ") + m_name);
    if (m_parameterList && m_parameterList->viewTitle().empty())
        m_parameterList->setViewTitle(tr("Channels: ") + m_name);
}

void ViewItemCategory::serialize(Archive& archive) {
    AbstractViewItem::serialize(archive);
    // Only now are the children read, so the two pointers can be found among them.
    if (archive.isLoading()) findLists();
}

void ViewItemCategory::addParameter(vorncom::MetaObject* parameter) {
    // The pointer does not own the list, which may have been taken out of this category since.
    // indexOfChild only compares addresses, so asking about a list that is gone is fine; a new one
    // is then made. addOption follows the same pattern.
    if (m_parameterList && indexOfChild(m_parameterList) < 0) m_parameterList = nullptr;
    if (!m_parameterList) {
        RCPtr<ViewItemParameterList> list(new ViewItemParameterList(tr("Channels")));
        list->setIcon(ViewItemIcon(String(L"parameter.png")));
        list->setViewTitle(tr("Channels: ") + m_name);
        m_parameterList = list.get();
        appendChild(ViewItemPtr(list.get()));
    }
    m_parameterList->addObject(parameter);
}

void ViewItemCategory::addOption(vorncom::MetaObject* option) {
    if (m_optionList && indexOfChild(m_optionList) < 0) m_optionList = nullptr;
    if (!m_optionList) {
        RCPtr<ViewItemOptionSelectionList> list(new ViewItemOptionSelectionList(tr("Options")));
        list->setIcon(ViewItemIcon(String(L"option.png")));
        list->setViewTitle(tr("Options: ") + m_name);
        m_optionList = list.get();
        appendChild(ViewItemPtr(list.get()));
    }
    m_optionList->addObject(option);
}

ViewItemIcon ViewItemCategory::icon() const {
    return m_icon.isEmpty() ? ViewItemIcon(String(L"folder.png")) : m_icon;
}

ViewItemIcon ViewItemCategory::expandedIcon() const {
    return m_expandedIcon.isEmpty() ? ViewItemIcon(String(L"folder-expanded.png")) : m_expandedIcon;
}

ViewItemIcon ViewItemViewKind::icon() const {
    return m_icon.isEmpty() ? ViewItemIcon(String(m_defaultIcon)) : m_icon;
}

void ViewItemObjectView::serialize(Archive& archive) {
    archiveObjectElement(archive, m_object);
    AbstractViewItem::serialize(archive);
}

namespace {

// False for null, so a graph or grid without an object shows the map icon, as does one whose
// object has no axis or more than one.
bool oneAxis(const vorncom::MetaObject* object) { return object && object->axisCount() == 1; }

}  // namespace

ViewItemIcon ViewItemGraph::icon() const {
    if (!m_icon.isEmpty()) return m_icon;
    return ViewItemIcon(String(oneAxis(m_object) ? L"table-graph.png" : L"map-graph.png"));
}

ViewItemIcon ViewItemGrid::icon() const {
    if (!m_icon.isEmpty()) return m_icon;
    return ViewItemIcon(String(oneAxis(m_object) ? L"table-grid.png" : L"map-grid.png"));
}

}  // namespace vorn
