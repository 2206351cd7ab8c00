#include "app/workspace/views/ViewCatalogue.h"
#include "app/core/base/ClassRegistries.h"
#include "app/mediator/Session.h"
#include "app/workspace/docking/DockedWindow.h"
#include "app/workspace/views/AppView.h"
#include "app/workspace/views/ViewCreation.h"
#include "app/workspace/views/WorkPage.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ClassRegistry.h"

#include <cstring>

namespace vorn {

SessionViewItemModel::SessionViewItemModel(Session& session) : m_session(session), m_model(&session) {
    if (vorncom::Ecu* ecu = session.ecu())
        m_definitionReset = ecu->definitionReset.connect([this] { definitionChanged(); });
    m_model.setSession(&session, this);
}

SessionViewItemModel::~SessionViewItemModel() { m_definitionReset.disconnect(); }

vorncom::Vyn* SessionViewItemModel::currentDefinition() const { return m_session.vyn(); }

ViewItemModel* viewItemModelOf(Session* session) {
    auto* catalogue = session ? dynamic_cast<SessionViewItemModel*>(session->viewItemModel()) : nullptr;
    return catalogue ? &catalogue->model() : nullptr;
}

DockedWindow* createdDockedWindow(const ViewItemViewRef& view) { return dynamic_cast<DockedWindow*>(view.get()); }

namespace {

ViewItemViewRef hold(const DockedViewPtr& docked) {
    return ViewItemViewRef(static_cast<RefCountedGuardedObject*>(docked.get()));
}

// Hands a list view the objects of its entry.
void giveObjects(AppView* view, const std::vector<vorncom::MetaObject*>& objects) {
    auto* created = view ? dynamic_cast<ICreatedView*>(view->viewWindow()) : nullptr;
    if (!created) return;
    for (vorncom::MetaObject* object : objects)
        if (object) created->setChannel(object);
}

DockedViewPtr createListView(const ViewItemParameterList& list, Session* session, wxWindow* parent) {
    AppView* view = nullptr;
    DockedViewPtr docked;
    if (dynamic_cast<const ViewItemOptionSelectionList*>(&list))
        docked = createOptionSelectionListView(session, parent, list.name(), &view);
    else
        docked = createChannelListView(session, parent, list.name(), &view);
    if (docked) giveObjects(view, list.objects());
    return docked;
}

DockedViewPtr createKindView(const ViewItemViewKind& kind, Session* session, wxWindow* parent) {
    const char* creator = kind.creator();
    const auto is = [creator](const char* name) { return std::strcmp(creator, name) == 0; };
    vorncom::MetaObject* channel = nullptr;
    if (is("createBarGaugeView")) return createBarGaugeView(session, parent, channel);
    if (is("createTachoView")) return createTachoView(session, parent, channel);
    if (is("createScopeView")) return createScopeView(session, parent, channel);
    if (is("createNumberGaugeView")) return createNumberGaugeView(session, parent, channel);
    if (is("createButtonView")) return createButtonView(session, parent, nullptr, String());
    if (is("createCheckBoxView")) return createCheckBoxView(session, parent, nullptr, String());
    if (is("createRadioButtonView")) return createRadioButtonView(session, parent, nullptr, String());
    if (is("createToggleButtonView")) return createToggleButtonView(session, parent, nullptr, String());
    if (is("createLabelView")) return createLabelView(session, parent, nullptr, String());
    if (is("createOptionEditorView")) return createOptionEditorView(session, parent);
    return createViewOfKind(creator, session, parent);
}

ViewItemViewRef createEntryView(AbstractViewItem& entry, Session* session, wxWindow* parent) {
    if (!session || !parent) return ViewItemViewRef();
    if (auto* kind = dynamic_cast<ViewItemViewKind*>(&entry)) return hold(createKindView(*kind, session, parent));
    if (dynamic_cast<ViewItemOptionsFullList*>(&entry)) return hold(createOptionsFullListView(session, parent));
    if (auto* list = dynamic_cast<ViewItemParameterList*>(&entry)) return hold(createListView(*list, session, parent));
    if (auto* category = dynamic_cast<ViewItemCategory*>(&entry)) {
        // The channels' list, or the options' when the category has no
        // channels.
        if (!category->channels().objects().empty())
            return hold(createListView(category->channels(), session, parent));
        if (!category->options().objects().empty())
            return hold(createListView(category->options(), session, parent));
        return ViewItemViewRef();
    }
    if (dynamic_cast<ViewItemMetaObject*>(&entry) && entry.object())
        return hold(createGraphViewForObject(session, parent, entry.object()));
    return ViewItemViewRef();
}

bool addToPage(wxWindow* pageWindow, RefCountedGuardedObject* view) {
    auto* page = dynamic_cast<WorkPage*>(pageWindow);
    auto* docked = dynamic_cast<DockedWindow*>(view);
    if (!page || !docked) return false;
    RefCountedGuardedPtr<DockedWindow> keep(docked);
    page->addWindow(docked);
    if (!keep) return false;
    docked->activate();
    return true;
}

template <class T>
void registerEntry(const char* name) {
    ViewItemFactory::instance().registerClass(typeid(T), String(name),
                                              [](CreationContext*) -> AbstractViewItem* { return new T; });
}

bool installCatalogue() {
    registerEntry<ViewItemRoot>("ViewItemRoot");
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

    ViewItemServices services;
    services.createView = createEntryView;
    services.addToPage = addToPage;
    services.currentPage = []() -> wxWindow* {
        const ViewCreationHooks& hooks = viewCreationHooks();
        return hooks.currentWorkPage ? hooks.currentWorkPage() : nullptr;
    };
    services.className = [](const AbstractViewItem& entry) { return ViewItemFactory::instance().className(entry); };
    services.createEntry = [](const String& name) { return ViewItemFactory::instance().create(name, nullptr); };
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
