/*
 * Gives a session its view catalogue and turns catalogue entries into docked views.
 * installCatalogue runs at load: it registers the entry classes by name, hands the entries a set
 * of service functions and sets the factory that makes a SessionViewItemModel for a session. A
 * view is made through createEntryView, which sorts the entry by its type and passes it to a list,
 * kind or default-view creator; addToPage docks the result. The creators report that nothing was
 * made as an empty pointer, which hold passes on as an empty reference.
 */
#include "app/gui/workspace/ViewCatalogue.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectKinds.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppView.h"
#include "app/gui/workspace/DefaultViews.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"

#include <cstring>

namespace vorn {

SessionViewItemModel::SessionViewItemModel(Session& session) : m_session(session), m_model(&session) {
    if (vorncom::Ecu* ecu = session.ecu())
        m_definitionReset = ecu->definitionReset.connect([this] {
            // A definition reset is one more chance to find the model manager, should the earlier
            // attempts have come too soon.
            watchRemovedObjects();
            definitionChanged();
        });
    m_model.setSession(&session, this);
    // At once when the session has its model manager already, else once it
    // has made it.
    watchRemovedObjects();
    // The delegate runs later, when the catalogue may be gone already. It therefore holds a
    // guarded pointer and tests it instead of capturing this. The static_cast down is valid
    // because the pointer is made from this very object.
    postDelegate(
        [](GuardedPtr<ViewItemSource> self) {
            if (auto* catalogue = static_cast<SessionViewItemModel*>(self.get())) catalogue->watchRemovedObjects();
        },
        GuardedPtr<ViewItemSource>(this));
}

// Both handlers capture this and one uses m_model, so they are cut before the members go away. A
// signal fired during destruction would otherwise reach a half-destroyed catalogue.
SessionViewItemModel::~SessionViewItemModel() {
    m_definitionReset.disconnect();
    m_objectRemoved.disconnect();
}

// Called from the constructor, the posted delegate and each definition reset. Without a manager
// the flag stays false and a later call tries again; once connected, the flag keeps further calls
// from connecting a second handler, which would replace the stored connection.
void SessionViewItemModel::watchRemovedObjects() {
    if (m_watchingRemovals) return;
    ModelManager* manager = m_session.modelManager();
    if (!manager) return;
    m_watchingRemovals = true;
    m_objectRemoved =
        manager->userObjectRemoved.connect([this](vorncom::MetaObject* object) { m_model.removeEntriesOf(object); });
}

vorncom::Vyn* SessionViewItemModel::currentDefinition() const { return m_session.vyn(); }

ViewItemModel* viewItemModelOf(Session* session) {
    // The cast also gives null when the session has no catalogue yet or has one of another class,
    // so callers must test the result.
    auto* catalogue = session ? dynamic_cast<SessionViewItemModel*>(session->viewItemModel()) : nullptr;
    return catalogue ? &catalogue->model() : nullptr;
}

DockedWindow* createdDockedWindow(const ViewItemViewRef& view) { return dynamic_cast<DockedWindow*>(view.get()); }

namespace {

// A null pointer stays null through the cast to the base, so a creator that made nothing needs no
// check of its own here.
ViewItemViewRef hold(const DockedViewPtr& docked) {
    return ViewItemViewRef(static_cast<RefCountedGuardedObject*>(docked.get()));
}

// Hands a list view the objects of its entry.
void giveObjects(AppView* view, const std::vector<vorncom::MetaObject*>& objects) {
    // The objects go through the ICreatedView interface of the view's window. A window without
    // that interface simply stays empty, which is not treated as an error.
    auto* created = view ? dynamic_cast<ICreatedView*>(view->viewWindow()) : nullptr;
    if (!created) return;
    for (vorncom::MetaObject* object : objects)
        if (object) created->setChannel(object);
}

// The grid is titled with the list's view title; the grid's own default
// title when that is empty.
DockedViewPtr createListView(const ViewItemParameterList& list, Session* session, wxWindow* parent,
                             const String& title) {
    AppView* view = nullptr;
    DockedViewPtr docked;
    // The option selection list is itself a ViewItemParameterList, so the derived type has to be
    // tested first; everything else gets the channel grid.
    if (dynamic_cast<const ViewItemOptionSelectionList*>(&list))
        docked = createOptionSelectionListView(session, parent, title, &view);
    else
        docked = createChannelListView(session, parent, title, &view);
    if (!docked) return docked;
    giveObjects(view, list.objects());
    if (view) {
        // The view is refreshed after it has its objects and before its size is stored, so that
        // the stored size belongs to the filled grid and not to an empty one.
        view->refresh();
        AppView::storeDockedSize(docked.get(), view);
    }
    return docked;
}

DockedViewPtr createListView(const ViewItemParameterList& list, Session* session, wxWindow* parent) {
    return createListView(list, session, parent, list.viewTitle());
}

// The views of an object-bound kind: null without an object.
DockedViewPtr createObjectKindView(const ViewItemObjectView& kind, Session* session, wxWindow* parent) {
    vorncom::MetaObject* object = kind.object();
    const char* creator = kind.creator();
    // Compares the text of the names. Comparing the pointers would depend on equal literals
    // sharing one address, which the language does not promise.
    const auto is = [creator](const char* name) { return std::strcmp(creator, name) == 0; };
    // The gauges take the object's channel; without one the user picks one.
    vorncom::MetaObject* channel = object ? object->asParameter() : nullptr;
    if (is("createBarGaugeView")) return createBarGaugeView(session, parent, channel);
    if (is("createTachoView")) return createTachoView(session, parent, channel);
    if (is("createScopeView")) return createScopeView(session, parent, channel);
    if (is("createNumberGaugeView")) return createNumberGaugeView(session, parent, channel);
    // The gauges are tried before this check because they can do without an object. The views
    // below show the object itself, so without one there is nothing to create.
    if (!object) return DockedViewPtr();
    if (is("createGraphView")) return createGraphViewForObject(session, parent, object);
    if (is("createGridView")) return createGridViewForObject(session, parent, object);
    // An axis of -1 means no slice is chosen: createSliceView then skips setSlice and the index 0
    // is not used.
    if (is("createSliceView")) return createSliceViewForObject(session, parent, object, -1, 0);
    if (is("createSiteTargetView")) return createSiteTargetViewForObject(session, parent, object);
    if (is("createLogMapControlView")) return createLogMapControlView(session, parent, object);
    return DockedViewPtr();
}

DockedViewPtr createKindView(const ViewItemViewKind& kind, Session* session, wxWindow* parent) {
    if (auto* bound = dynamic_cast<const ViewItemObjectView*>(&kind)) return createObjectKindView(*bound, session, parent);
    const char* creator = kind.creator();
    const auto is = [creator](const char* name) { return std::strcmp(creator, name) == 0; };
    // The gauge creators take the channel by non-const reference, so a named variable is needed
    // where a plain nullptr would not compile. Being null, it makes them ask the user for a
    // channel.
    vorncom::MetaObject* channel = nullptr;
    if (is("createBarGaugeView")) return createBarGaugeView(session, parent, channel);
    if (is("createTachoView")) return createTachoView(session, parent, channel);
    if (is("createScopeView")) return createScopeView(session, parent, channel);
    if (is("createNumberGaugeView")) return createNumberGaugeView(session, parent, channel);
    // The empty caption selects the default title of the kind, here "Button", and no script
    // identifier is set.
    if (is("createButtonView")) return createButtonView(session, parent, nullptr, String());
    if (is("createCheckBoxView")) return createCheckBoxView(session, parent, nullptr, String());
    if (is("createRadioButtonView")) return createRadioButtonView(session, parent, nullptr, String());
    if (is("createToggleButtonView")) return createToggleButtonView(session, parent, nullptr, String());
    if (is("createLabelView")) return createLabelView(session, parent, nullptr, String());
    if (is("createOptionEditorView")) return createOptionEditorView(session, parent);
    // Kinds that need no extra arguments are made from their row in viewKinds. A name with no row
    // gives an empty pointer.
    return createViewOfKind(creator, session, parent);
}

// The type tests run in order and the first match decides. An entry that matches none, such as a
// plain folder, gives an empty reference, so callers must expect entries without a view.
ViewItemViewRef createEntryView(AbstractViewItem& entry, Session* session, wxWindow* parent) {
    if (!session || !parent) return ViewItemViewRef();
    if (auto* kind = dynamic_cast<ViewItemViewKind*>(&entry)) return hold(createKindView(*kind, session, parent));
    if (dynamic_cast<ViewItemOptionsFullList*>(&entry)) return hold(createOptionsFullListView(session, parent));
    if (auto* list = dynamic_cast<ViewItemParameterList*>(&entry)) return hold(createListView(*list, session, parent));
    if (auto* category = dynamic_cast<ViewItemCategory*>(&entry)) {
        // The option grid with the channel grid as a second tab, or
        // whichever of them the category has.
        DockedViewPtr options;
        DockedViewPtr channels;
        // A list that exists but holds no objects counts as absent, so a category with three
        // channels and an empty option list opens just the channel grid, with no empty tab beside
        // it.
        if (ViewItemOptionSelectionList* list = category->optionList(); list && !list->objects().empty())
            options = createListView(*list, session, parent);
        if (ViewItemParameterList* list = category->parameterList(); list && !list->objects().empty())
            channels = createListView(*list, session, parent);
        if (options && channels) {
            options->drop(channels.get(), DockInside);
            channels->removeFromParent();
            return hold(options);
        }
        // With neither grid both pointers are empty, and so is the returned reference.
        return hold(options ? options : channels);
    }
    if (dynamic_cast<ViewItemMetaObject*>(&entry) && entry.object())
        return hold(makeDefaultView(*entry.object(), session, parent));
    return ViewItemViewRef();
}

bool addToPage(wxWindow* pageWindow, RefCountedGuardedObject* view) {
    auto* page = dynamic_cast<WorkPage*>(pageWindow);
    auto* docked = dynamic_cast<DockedWindow*>(view);
    if (!page || !docked) return false;
    // Holds a counted reference while the page takes the window in, and is tested afterwards: if
    // the window did not survive the docking, activate must not be called through the raw pointer.
    RefCountedGuardedPtr<DockedWindow> keep(docked);
    page->addWindow(docked);
    if (!keep) return false;
    docked->activate();
    return true;
}

// "class" and "name" of an object reference: the object's kind (or, for
// the lists, the class it reports for itself) and its name. Reading finds
// the object in the archive's session.
void archiveObjectReference(Archive& archive, vorncom::MetaObject*& object, bool ownClass) {
    String className;
    String name;
    // A null object leaves both strings empty. When reading, the strings start empty too and are
    // filled from the attributes.
    if (!archive.isLoading() && object) {
        className = kindName(*object);
        if (ownClass && className.empty()) className = readableTypeName(typeid(*object));
        name = object->name();
    }
    archiveStringAttribute(archive, L"class", className);
    archiveStringAttribute(archive, L"name", name);
    if (!archive.isLoading()) return;
    // Cleared before the search, so that a missing session, an empty class name or a failed lookup
    // leaves null and not the pointer the caller passed in.
    object = nullptr;
    ObjectModelSession* session = archiveSession(archive);
    if (session && !className.empty()) object = findObjectByName(*session, name, className);
    if (!object) {
        // A missing object is a warning, and reading goes on. For the name Idle and the class Map
        // the untranslated text becomes "Failed to locate object 'Idle' of type 'Map'".
        String message = tr("Failed to locate object '%1' of type '%2'");
        message.Replace(L"%1", name);
        message.Replace(L"%2", className);
        archive.reportWarning(message);
    }
}

// Ties the type to the name that stands for it in archives: className looks the name up when
// writing and create uses it when reading. Changing a name therefore makes entries archived under
// the old one unreadable.
template <class T>
void registerEntry(const char* name) {
    ViewItemFactory::instance().registerClass(typeid(T), String(name),
                                              [](CreationContext*) -> AbstractViewItem* { return new T; });
}

bool installCatalogue() {
    registerEntry<ViewItemFolder>("ViewItemFolder");
    registerEntry<ViewItem>("ViewItem");
    registerEntry<ViewItemMetaObject>("ViewItemMetaObject");
    registerEntry<ViewItemParameterList>("ViewItemParameterList");
    registerEntry<ViewItemOptionSelectionList>("ViewItemOptionSelectionList");
    registerEntry<ViewItemOptionsFullList>("ViewItemOptionsFullList");
    registerEntry<ViewItemCategory>("ViewItemCategory");
    registerEntry<ViewItemAspectSelector>("ViewItemAspectSelector");
    registerEntry<ViewItemAudit>("ViewItemAudit");
    registerEntry<ViewItemBarGauge>("ViewItemBarGauge");
    registerEntry<ViewItemButton>("ViewItemButton");
    registerEntry<ViewItemCheckBox>("ViewItemCheckBox");
    registerEntry<ViewItemPot>("ViewItemPot");
    registerEntry<ViewItemGroupPanel>("ViewItemGroupPanel");
    registerEntry<ViewItemImage>("ViewItemImage");
    registerEntry<ViewItemLabel>("ViewItemLabel");
    registerEntry<ViewItemMedia>("ViewItemMedia");
    registerEntry<ViewItemNotes>("ViewItemNotes");
    registerEntry<ViewItemNumberEdit>("ViewItemNumberEdit");
    registerEntry<ViewItemNumberGauge>("ViewItemNumberGauge");
    registerEntry<ViewItemOptionEditor>("ViewItemOptionEditor");
    registerEntry<ViewItemRadioButton>("ViewItemRadioButton");
    registerEntry<ViewItemScope>("ViewItemScope");
    registerEntry<ViewItemSequencer>("ViewItemSequencer");
    registerEntry<ViewItemSignalGenerator>("ViewItemSignalGenerator");
    registerEntry<ViewItemTachoGauge>("ViewItemTachoGauge");
    registerEntry<ViewItemToggleButton>("ViewItemToggleButton");
    registerEntry<ViewItemGraph>("ViewItemGraph");
    registerEntry<ViewItemGrid>("ViewItemGrid");
    registerEntry<ViewItemSlice>("ViewItemSlice");
    registerEntry<ViewItemMapSiteTarget>("ViewItemMapSiteTarget");
    registerEntry<ViewItemLogMapControlView>("ViewItemLogMapControlView");
    registerEntry<ViewItemChartRecorder>("ViewItemChartRecorder");

    ViewItemServices services;
    services.createView = createEntryView;
    services.addToPage = addToPage;
    // The hook is looked up at each call, not at installation, so it may be set after this library
    // has loaded. Until then there is no current page.
    services.currentPage = []() -> wxWindow* {
        const ViewCreationHooks& hooks = viewCreationHooks();
        return hooks.currentWorkPage ? hooks.currentWorkPage() : nullptr;
    };
    services.className = [](const AbstractViewItem& entry) { return ViewItemFactory::instance().className(entry); };
    services.createEntry = [](const String& name) { return ViewItemFactory::instance().create(name, nullptr); };
    services.archiveObject = archiveObjectReference;
    services.objectIcon = [](vorncom::MetaObject& object) { return defaultViewIcon(object); };
    services.createChildren = [](AbstractViewItem& entry, vorncom::MetaObject& object) {
        createDefaultChildren(entry, object);
    };
    setViewItemServices(std::move(services));

    setSessionViewsCatalogueFactory(
        [](Session& session) -> std::unique_ptr<SessionViewsCatalogue> {
            return std::make_unique<SessionViewItemModel>(session);
        });
    return true;
}

}  // namespace

}  // namespace vorn

CALVIX_REGISTER(vorn::installCatalogue())
