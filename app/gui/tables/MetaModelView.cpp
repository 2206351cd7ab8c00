#include "app/gui/tables/MetaModelView.h"
#include "framework/core/HookSlots.h"

#include "app/base/browser/MetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/session/Session.h"
#include "app/base/tables/SiteOperations.h"
#include "app/base/tables/UndoGroup.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/tables/MetaModelViewToolBar.h"
#include "app/gui/tables/MetaModelViewTools.h"
#include "app/gui/tables/SetValuePopupWindow.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/session/Ecu.h"
#include "framework/core/FromString.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/bmpbuttn.h>
#include <wx/event.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/window.h>
#include <wx/wupdlock.h>

#include <cmath>
#include <limits>
#include <utility>

using vorn::ModelIndex;
using vorn::String;
using vorn::tr;
using vorncom::MetaObject;
using vorncom::Var;

namespace {

std::function<bool()>& coarseSource() {
    static std::function<bool()> source;
    return source;
}

// A step entered in real units, shown with two decimals.
vorn::RealPropertyPolicy incrementPolicy(double defaultValue, int saveMode) {
    vorn::RealPropertyPolicy policy(defaultValue, saveMode);
    policy.maxDecimals = 2;
    return policy;
}

double attributeNumber(const MetaObject& object, const wchar_t* key, double fallback) {
    const String name(key);
    if (!object.hasAttribute(name)) return fallback;
    bool ok = false;
    const vorn::NumberTextSource numbers = vorncom::definitionNumbers(object.vyn());
    const double value = vorn::fromString<double>(object.getAttribute(name), &ok);
    return ok && std::isfinite(value) ? value : fallback;
}

}  // namespace

// ---- the keyboard commands ----

bool MetaModelView::KeyDelegate::extendSelection(int dx, int dy) { return m_view.extendSelection(dx, dy); }
bool MetaModelView::KeyDelegate::moveSelection(int dx, int dy) { return m_view.moveSelection(dx, dy); }
bool MetaModelView::KeyDelegate::stepToNextSite(int dx, int dy) {
    m_view.collapseSelection();
    return m_view.moveSelection(dx, dy);
}
bool MetaModelView::KeyDelegate::extendSelectionToEdge(int dx, int dy) { return m_view.extendSelectionToEdge(dx, dy); }
bool MetaModelView::KeyDelegate::moveSelectionToEdge(int dx, int dy) { return m_view.moveSelectionToEdge(dx, dy); }
bool MetaModelView::KeyDelegate::increment(int steps, int size, bool real) { return m_view.increment(steps, size, real); }
bool MetaModelView::KeyDelegate::selectNone() {
    m_view.selectNone();
    return true;
}
bool MetaModelView::KeyDelegate::startEditing(const String& initialText) { return m_view.startEditing(initialText); }
bool MetaModelView::KeyDelegate::navigate(bool forward) {
    wxNavigationKeyEvent event;
    event.SetDirection(forward);
    event.SetEventObject(&m_view);
    event.SetCurrentFocus(&m_view);
    return m_view.GetParent() ? m_view.GetParent()->HandleWindowEvent(event) : false;
}

// ---- construction ----

MetaModelView::MetaModelView(wxWindow* parent, const wxString& name)
    : vorn::AppViewPanel(parent, wxTAB_TRAVERSAL | wxWANTS_CHARS, name), m_overlayProxy(new MetaObjectModelProxy()) {
    m_ownIncrements.delegate = &m_keyDelegate;
    m_overlayConnection = m_overlayProxy->dataChanged->connect(
        [this](const vorn::ModelSelection&, const vorn::Model*) {
            if (IMetaObjectModel* bound = m_model.get()) bound->notifyAllChanged();
        },
        this);
    Bind(wxEVT_KEY_DOWN, &MetaModelView::onKeyDown, this);
}

MetaModelView::~MetaModelView() {
    // The tool bar reads the view while it goes, so it goes first.
    if (MetaModelViewToolBar* bar = m_toolBar) {
        m_toolBar = nullptr;
        delete bar;
    }
    m_overlayConnection.disconnect();
    m_modelRemovedConnection.disconnect();
    m_liveReads.setEnabled(false);
    // The builder works on this view's log map and calibration.
    if (wxWindow* builder = m_logMapBuilder.get()) builder->Destroy();
    detachModel();
    m_overlayProxy->setSource(nullptr, 0);
}

void MetaModelView::setCoarseStepSource(std::function<bool()> source) { coarseSource() = std::move(source); }

namespace {
const vorn::HookSlot kHookSlotCoarseStepSource("CoarseStepSource", [] { return bool(coarseSource()); });
}  // namespace

bool MetaModelView::coarseStep() {
    const std::function<bool()>& source = coarseSource();
    return source ? source() : false;
}

// ---- binding ----

void MetaModelView::detachModel() {
    m_modelConnections.clear();
    if (IMetaObjectModel* old = m_model.get()) {
        if (m_listening) old->setViewActive(this, false);
        old->removeView(this);
    }
    m_listening = false;
    m_model = nullptr;
    m_modelRef = nullptr;
}

void MetaModelView::setListening(bool active) {
    IMetaObjectModel* bound = m_model.get();
    if (!bound || m_listening == active) return;
    m_listening = active;
    bound->setViewActive(this, active);
}

void MetaModelView::attachModel(IMetaObjectModel* model) {
    if (model != m_model.get()) {
        detachModel();
        m_model = model;
        m_modelRef = model;
    }
    if (model && m_modelConnections.empty()) {
        if (MetaObject* object = model->object()) m_objectName = object->text(0);
        m_storedTitle = buildTitle();
        model->addView(this);
        setListening(IsShown());
        m_modelConnections.emplace_back(model->dataChanged->connect(
            [this](const vorn::ModelSelection&, const vorn::Model*) { onModelDataChanged(); }, this));
        double small = 1.0;
        double large = 16.0;
        if (MetaObject* object = model->object()) {
            small = attributeNumber(*object, L"small_inc", small);
            large = attributeNumber(*object, L"large_inc", large);
        }
        m_increments->small = small;
        m_increments->large = large;
        refreshProperties();
    }
    // The engine keeps reading the object's live memory while it is shown.
    m_liveReads.setTarget(model ? model->object() : nullptr, model ? model->calibration() : nullptr);
    m_liveReads.setEnabled(IsShown());
    if (m_toolBar) m_toolBar->updateValueModes();
    if (m_toolBar) m_toolBar->updateTools();
    updateTitle();
}

IMetaObjectModel* MetaModelView::baseModel() {
    AbstractMetaObjectModelProxy* proxy = valueModel();
    if (proxy && proxy->sourceMetaModel()) return proxy->sourceMetaModel();
    return m_model.get();
}

void MetaModelView::setOverlayModel(IMetaObjectModel* model) {
    MetaObject* previous = m_overlayObject.get();
    m_overlayProxy->setSource(model, orientation());
    MetaObject* now = model ? model->object() : nullptr;
    m_overlayObject = now;
    if (!model)
        m_overlayRef = MetaObjectDescription();
    else if (now && (now->text(0) != m_overlayRef.name || now->text(2) != m_overlayRef.type))
        m_overlayRef.assign(now);
    onOverlayModelChanged();
    if (now != previous) {
        if (m_toolBar) m_toolBar->updateTools();
        overlayChanged();
    }
    Refresh();
}

vorncom::MetaObject* MetaModelView::overlayObject() const {
    return m_overlayProxy->sourceMetaModel() ? m_overlayProxy->sourceMetaModel()->object() : nullptr;
}

void MetaModelView::bindOverlay(const MetaObjectDescription& reference) {
    m_overlayRef = reference;
    IMetaObjectModel* resolved = nullptr;
    Session* s = session();
    ModelManager* manager = s ? s->modelManager() : nullptr;
    if (manager && !reference.name.IsEmpty()) {
        MetaObject* found = manager->findObject(reference.name, reference.type);
        // The candidates (log maps, the session's own objects) by their key.
        for (const vorn::GuardedPtr<AbstractMetaObjectListModel>& list : overlayCandidates()) {
            AbstractMetaObjectListModel* l = list.get();
            for (int i = 0; !found && l && i < l->objectCount(); ++i) {
                MetaObjectDescription key;
                key.assign(l->objectAt(i));
                if (key.name.CmpNoCase(reference.name) == 0 && (reference.type.IsEmpty() || key.type == reference.type))
                    found = l->objectAt(i);
            }
        }
        if (found) resolved = manager->model(found);
    }
    setOverlayModel(resolved);
    // The reference stays as given when it names nothing, so that it is
    // kept for a definition that has the object.
    if (!resolved) m_overlayRef = reference;
    if (m_toolBar) m_toolBar->rebindOverlaySelector(overlayObject());
}

ObjectSelectorControl::Lists MetaModelView::overlayCandidates() const {
    ObjectSelectorControl::Lists lists;
    Session* s = session();
    ModelManager* manager = s ? s->modelManager() : nullptr;
    if (!manager) return lists;
    auto add = [&lists](AbstractMetaObjectListModel* list) {
        if (list) lists.emplace_back(list);
    };
    if (isTableView()) {
        add(manager->vynObjectModelFor<vorncom::Table>());
    } else {
        add(manager->vynObjectModelFor<vorncom::Map>());
        add(manager->vynObjectModelFor<vorncom::LogMap>());
        add(manager->userObjectList());
    }
    return lists;
}

vorncom::MetaObject* MetaModelView::overlayCandidateByName(const String& name) const {
    if (name.IsEmpty()) return nullptr;
    for (const vorn::GuardedPtr<AbstractMetaObjectListModel>& list : overlayCandidates()) {
        AbstractMetaObjectListModel* l = list.get();
        if (!l) continue;
        for (int i = 0; i < l->objectCount(); ++i)
            if (MetaObject* object = l->objectAt(i))
                if (object->text(0).CmpNoCase(name) == 0) return object;
    }
    return nullptr;
}

void MetaModelView::setSession(Session* s) {
    vorn::AppViewPanel::setSession(s);
    m_modelRemovedConnection.disconnect();
    if (ModelManager* manager = s ? s->modelManager() : nullptr) {
        vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
        m_modelRemovedConnection = manager->modelRemoved.connect(
            [this, alive](IMetaObjectModel* removed) {
                if (!alive || !removed || m_overlayProxy->sourceMetaModel() != removed) return;
                setOverlayModel(nullptr);
                if (m_toolBar) m_toolBar->rebindOverlaySelector(nullptr);
            },
            this);
    }
    if (m_toolBar) m_toolBar->rebindOverlaySelector(overlayObject());
}

void MetaModelView::showNotAvailable(bool show, wxWindow* content, wxSizer* sizer, IMetaObjectModel* model) {
    if (show) {
        if (content) content->Hide();
        if (!m_noticePanel) {
            String objectName = model ? model->title() : String();
            if (objectName.IsEmpty()) objectName = m_objectName;
            String definitionName;
            if (model && model->calibration() && model->calibration()->vyn())
                definitionName = model->calibration()->vyn()->name();
            String text = tr("%0 is not available for %1");
            text.Replace(L"%0", objectName);
            text.Replace(L"%1", definitionName);
            auto* panel = new wxPanel(this, wxID_ANY);
            auto* row = new wxBoxSizer(wxHORIZONTAL);
            const vorn::gui::wx::Icon info = vorn::gui::wx::findThemedPng("info");
            row->Add(new wxStaticBitmap(panel, wxID_ANY, info.bitmap(panel)), 0, wxALL | wxALIGN_CENTER_VERTICAL,
                     FromDIP(6));
            auto* label = new wxStaticText(panel, wxID_ANY, text);
            label->SetName(wxT("notice"));
            row->Add(label, 1, wxALL | wxALIGN_CENTER_VERTICAL, FromDIP(6));
            panel->SetSizer(row);
            m_noticePanel = panel;
        }
        if (sizer && !sizer->GetItem(m_noticePanel)) sizer->Add(m_noticePanel, 1, wxEXPAND);
    } else {
        if (m_noticePanel) {
            if (sizer) sizer->Detach(m_noticePanel);
            m_noticePanel->Destroy();
            m_noticePanel = nullptr;
        }
        if (content) content->Show();
    }
    Layout();
}

void MetaModelView::setValueMode(ValueMode mode) {
    if (AbstractMetaObjectModelProxy* proxy = valueModel()) proxy->setValueMode(mode);
    if (m_toolBar) m_toolBar->selectValueMode(mode);
}

// ---- selection linking ----

void MetaModelView::setSelectionLinkMode(SelectionLinkMode mode) {
    const bool wasLinked = isLinked();
    m_linkMode = mode;
    IMetaObjectModel* bound = m_model.get();
    if (wasLinked || !bound || !isLinked()) return;
    // Copied so that a view leaving the list meanwhile does not disturb it.
    const std::vector<MetaObjectView*> listeners = bound->views();
    for (MetaObjectView* listener : listeners) {
        auto* other = dynamic_cast<MetaModelView*>(listener);
        if (other && other != this && other->isLinked()) setSelection(other->selection());
    }
}

bool MetaModelView::isLinked() const {
    return m_linkMode == kSelectionLinkEnabled || (m_linkMode == kSelectionLinkDefault && selectionLinked(m_linkMode));
}

void MetaModelView::propagateSelection() {
    changeSignal();
    IMetaObjectModel* bound = m_model.get();
    if (!bound || !isLinked()) return;
    const WeightedSelection current = selection();
    const std::vector<MetaObjectView*> listeners = bound->views();
    for (MetaObjectView* listener : listeners) {
        auto* other = dynamic_cast<MetaModelView*>(listener);
        if (other && other != this && other->isLinked()) other->setSelection(current);
    }
}

// ---- keyboard ----

void MetaModelView::onKeyDown(wxKeyEvent& event) { onKey(event); }

void MetaModelView::onKey(wxKeyEvent& event) {
    if (!m_model.get()) {
        event.Skip();
        return;
    }
    const KeyPress key{event.GetKeyCode(), event.GetModifiers()};
    const KeyOutcome outcome = dispatchKey(*m_increments, key, coarseStep(), KeySource::View);
    switch (outcome) {
    case KeyOutcome::Handled:
        break;
    case KeyOutcome::PassOn:
        onUnhandledKey(event);
        break;
    case KeyOutcome::HandledAndPassOn:
        event.Skip();
        break;
    case KeyOutcome::NavigateForward:
    case KeyOutcome::NavigateBackward:
        Navigate(outcome == KeyOutcome::NavigateBackward ? wxNavigationKeyEvent::IsBackward
                                                         : wxNavigationKeyEvent::IsForward);
        break;
    }
}

bool MetaModelView::increment(int steps, int size, bool real) {
    AbstractMetaObjectModelProxy* proxy = valueModel();
    if (!m_model.get() || !proxy) return false;
    const KeyIncrements& record = *m_increments;
    const double step = size == IKbdDelegate::kSmallStep ? record.small
                        : size == IKbdDelegate::kLargeStep ? record.large
                                                           : 1.0;
    const double amount = double(steps) * step;
    const WeightedSelection current = selection();
    {
        UndoGroup group(proxy->calibration(), tr("Increment"));
        if (real)
            proxy->addToSelection(current, float(amount));
        else
            proxy->stepSelectionBy(current, int(amount));
    }
    refreshView();
    return true;
}

bool MetaModelView::startEditing(const String& initialText) {
    AbstractMetaObjectModelProxy* proxy = valueModel();
    IMetaObjectModel* bound = m_model.get();
    if (!bound || !proxy || !bound->isWritable()) return false;
    const WeightedSelection current = selection();
    if (current.isEmpty()) return true;
    auto* popup = new SetValuePopupWindow(this, this, this, proxy, current, initialText, tr("Set site value(s)"));
    popup->placeNear(selectionScreenRect());
    popup->popup();
    return true;
}

wxRect MetaModelView::selectionScreenRect() const { return GetScreenRect(); }

// ---- site operations ----

void MetaModelView::selectSitesWithLock(bool locked) {
    AbstractMetaObjectModelProxy* proxy = valueModel();
    if (!m_model.get() || !proxy) return;
    WeightedSelection next = selection();
    site_ops::selectSitesWithLock(*proxy, locked, next);
    setSelection(next);
    propagateSelection();
}

void MetaModelView::selectSitesWithState(uint8_t state) {
    AbstractMetaObjectModelProxy* proxy = valueModel();
    if (!m_model.get() || !proxy) return;
    WeightedSelection next = selection();
    site_ops::selectSitesWithState(*proxy, state, next);
    setSelection(next);
    propagateSelection();
}

void MetaModelView::setSelectedSitesState(uint8_t state) {
    AbstractMetaObjectModelProxy* proxy = valueModel();
    IMetaObjectModel* base = baseModel();
    if (!m_model.get() || !proxy || !base) return;
    site_ops::setSelectedSitesState(*base, proxy->mapSelectionToBase(selection()), state);
}

void MetaModelView::setLockOnSelection(bool locked) {
    AbstractMetaObjectModelProxy* proxy = valueModel();
    IMetaObjectModel* base = baseModel();
    if (!m_model.get() || !proxy || !base) return;
    site_ops::setLockOnSelection(*base, proxy->mapSelectionToBase(selection()), locked);
}

void MetaModelView::toggleLockOnSelection() {
    AbstractMetaObjectModelProxy* proxy = valueModel();
    IMetaObjectModel* base = baseModel();
    if (!m_model.get() || !proxy || !base) return;
    site_ops::toggleLockOnSelection(*base, proxy->mapSelectionToBase(selection()));
}

void MetaModelView::unlockAllSites() {
    if (IMetaObjectModel* base = m_model.get() ? baseModel() : nullptr) site_ops::unlockAllSites(*base);
}

void MetaModelView::copyFill(int direction) {
    AbstractMetaObjectModelProxy* proxy = valueModel();
    auto* base = dynamic_cast<MetaObjectModel*>(m_model.get() ? baseModel() : nullptr);
    if (!proxy || !base) return;
    site_ops::copyFill(*base, proxy->mapSelectionToBase(selection()), direction, orientation());
}

void MetaModelView::interpolate(int kind) {
    AbstractMetaObjectModelProxy* proxy = valueModel();
    auto* base = dynamic_cast<MetaObjectModel*>(m_model.get() ? baseModel() : nullptr);
    if (!proxy || !base) return;
    if ((orientation() & kOrientTransposed) && (kind == 1 || kind == 2)) kind = 3 - kind;
    UndoGroup group(base->calibration(), tr("Interpolate"));
    base->interpolateSelection(proxy->mapSelectionToBase(selection()), kind);
}

// ---- cycling ----

bool MetaModelView::canCycleObject() const {
    IMetaObjectModel* bound = m_model.get();
    MetaObject* object = bound ? bound->object() : nullptr;
    vorncom::VynItem* item = object ? object->asVynItem() : nullptr;
    if (!item || item->objectId() == 23 || item->vynIndex() < 0) return false;
    vorncom::Vyn* definition = bound->calibration() ? bound->calibration()->vyn() : nullptr;
    vorncom::EcuItemCollection* list = definition ? definition->listOfKind(item->objectId()) : nullptr;
    return list && list->count() > 0;
}

void MetaModelView::cycleObject(int step) {
    if (!canCycleObject()) return;
    IMetaObjectModel* bound = m_model.get();
    vorncom::VynItem* item = bound->object()->asVynItem();
    vorncom::EcuItemCollection* list = bound->calibration()->vyn()->listOfKind(item->objectId());
    ModelManager* manager = bound->session() ? bound->session()->modelManager() : nullptr;
    if (!manager) return;
    const int count = list->count();
    const int next = ((item->vynIndex() + step) % count + count) % count;
    IMetaObjectModel* model = manager->model(list->at(next));
    if (!model) return;
    {
        wxWindowUpdateLocker frozen(this);
        setMetaObjectModel(model);
    }
    updateTitle();
    Refresh();
}

void MetaModelView::setObjectByName(const String& name) {
    if (name.IsEmpty()) return;
    ModelManager* manager = nullptr;
    IMetaObjectModel* bound = m_model.get();
    if (bound && bound->session()) manager = bound->session()->modelManager();
    if (!manager && session()) manager = session()->modelManager();
    if (!manager) return;
    MetaObject* found = nullptr;
    if (bound && bound->object()) found = manager->findObject(name, bound->object()->text(2));
    for (const wchar_t* kind : {L"Map", L"Table", L"LogMap", L"UserLogMap"})
        if (!found) found = manager->findObject(name, vorn::String(kind));
    if (!found) {
        std::vector<MetaObject*> users;
        manager->userObjects(users);
        for (MetaObject* user : users)
            if (user && user->name().CmpNoCase(name) == 0) found = user;
    }
    if (!found) return;
    if (bound && bound->object() == found) return;
    if (IMetaObjectModel* model = manager->model(found)) setMetaObjectModel(model);
}

// ---- title ----

String MetaModelView::buildTitle() const {
    IMetaObjectModel* bound = m_model.get();
    if (!bound) return m_storedTitle;
    String name = bound->object() ? bound->object()->text(0) : bound->title();
    if (name.IsEmpty()) name = m_objectName;
    return name + titleSuffix();
}

void MetaModelView::updateTitle() {
    if (m_model.get()) m_storedTitle = buildTitle();
    const String built = buildTitle();
    if (!built.IsEmpty() && built != title()) setTitle(built);
}

// ---- AppView ----

void MetaModelView::refreshView() {
    Refresh();
    if (IMetaObjectModel* bound = m_model.get()) bound->notifyAllChanged();
}

void MetaModelView::onModelDataChanged() { Refresh(); }

void MetaModelView::refresh() {
    refreshAppearance();
    refreshView();
}

vorncom::MetaObject* MetaModelView::currentObject() {
    IMetaObjectModel* bound = m_model.get();
    return bound ? bound->object() : nullptr;
}

bool MetaModelView::Show(bool show) {
    const bool changed = vorn::AppViewPanel::Show(show);
    setListening(show);
    m_liveReads.setEnabled(show);
    return changed;
}

void MetaModelView::dockedWindowChanged(vorn::DockedWindow* dockedWindow, vorn::DockedWindowInfo* info) {
    vorn::AppViewPanel::dockedWindowChanged(dockedWindow, info);
    if (!info) return;
    if (!m_chooseButton) {
        vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
        m_chooseButton = vorn::RCPtr<vorn::DockButton>(
            new vorn::DockButton(vorn::gui::wx::findThemedPng("dock_dotdotdot"), [this, alive] {
                if (alive) chooseObject();
            }));
        m_chooseButton->setToolTip(tr("Select new object to display in this view"));
    }
    for (const vorn::RCPtr<vorn::DockButton>& button : info->captionButtons)
        if (button.get() == m_chooseButton.get()) return;
    info->captionButtons.push_back(m_chooseButton);
}

void MetaModelView::addToolbarCaptionButton(vorn::DockedWindowInfo* info, vorn::RCPtr<vorn::DockButton>& button,
                                            bool shown, std::function<void(bool)> toggled) {
    if (!info) return;
    if (!button) {
        vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
        button = vorn::RCPtr<vorn::DockButton>(new vorn::DockButton(
            vorn::gui::wx::findThemedPng("dock_arrow_right"), vorn::gui::wx::findThemedPng("dock_arrow_down"), shown,
            [alive, toggled = std::move(toggled)](bool checked) {
                if (alive) toggled(checked);
            }));
        button->setToolTip(tr("Show/hide the toolbar"));
    }
    for (const vorn::RCPtr<vorn::DockButton>& present : info->captionButtons)
        if (present.get() == button.get()) return;
    info->captionButtons.push_back(button);
}

const std::vector<std::string>& MetaModelView::contextActionIds() {
    static const std::vector<std::string> ids{
        "actions/context/interpolate",   "actions/context/interpolateRows", "actions/context/interpolateCols",
        "actions/context/siteLock",      "actions/context/siteUnlock",      "actions/context/maptableMenu",
        "actions/context/defaultsReset", "actions/context/defaultsCompare", "actions/nextObject",
        "actions/prevObject"};
    return ids;
}

bool MetaModelView::onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) {
    if (!m_model.get()) return vorn::AppViewPanel::onContextAction(actionId, checked, args);
    if (runViewToolAction(*this, actionId)) return true;
    if (actionId == "actions/context/interpolate") {
        interpolate(0);
    } else if (actionId == "actions/context/interpolateRows") {
        interpolate(1);
    } else if (actionId == "actions/context/interpolateCols") {
        interpolate(2);
    } else if (actionId == "actions/context/siteLock") {
        toggleLockOnSelection();
    } else if (actionId == "actions/context/siteUnlock") {
        unlockAllSites();
    } else if (actionId == "actions/context/maptableMenu") {
        wxContextMenuEvent event(wxEVT_CONTEXT_MENU, GetId(), wxGetMousePosition());
        event.SetEventObject(this);
        GetEventHandler()->ProcessEvent(event);
    } else if (actionId == "actions/nextObject" || actionId == "actions/prevObject") {
        if (!canCycleObject()) return false;
        cycleObject(actionId == "actions/nextObject" ? 1 : -1);
    } else if (actionId == "actions/context/defaultsReset") {
        return resetToDefaults();
    } else {
        // Comparing with the defaults is not a view command.
        return vorn::AppViewPanel::onContextAction(actionId, checked, args);
    }
    return true;
}

bool MetaModelView::resetToDefaults() {
    IMetaObjectModel* bound = m_model.get();
    MetaObject* object = bound ? bound->object() : nullptr;
    vorncom::EcuObject* item = object ? object->asEcuObject() : nullptr;
    vorncom::Ecu* calibration = bound ? bound->calibration() : nullptr;
    if (!item || item->defaults().empty() || !calibration) return false;
    {
        UndoGroup group(calibration, tr("Reset to Defaults"));
        item->writeDefaults(calibration, 1, 4);
    }
    refreshView();
    return true;
}

// ---- properties ----

bool MetaModelView::hasScaling() const {
    IMetaObjectModel* bound = m_model.get();
    MetaObject* object = bound ? bound->object() : nullptr;
    if (!object) return false;
    vorncom::Ecu* calibration = bound->calibration();
    const vorncom::SiteIndex site = bound->siteOf(ModelIndex(0, 0));
    const Var zero = object->realFromRaw(Var(0), site, calibration);
    const Var one = object->realFromRaw(Var(1), site, calibration);
    return zero.toDouble() != 0.0 || one.toDouble() != 1.0;
}

double MetaModelView::realIncrement(double rawStep) const {
    IMetaObjectModel* bound = m_model.get();
    MetaObject* object = bound ? bound->object() : nullptr;
    if (!object) return rawStep;
    vorncom::Ecu* calibration = bound->calibration();
    const vorncom::SiteIndex site = bound->siteOf(ModelIndex(0, 0));
    return object->realFromRaw(Var(rawStep), site, calibration).toDouble() -
           object->realFromRaw(Var(0), site, calibration).toDouble();
}

double MetaModelView::rawIncrement(double realAmount) const {
    IMetaObjectModel* bound = m_model.get();
    MetaObject* object = bound ? bound->object() : nullptr;
    if (!object) return realAmount;
    vorncom::Ecu* calibration = bound->calibration();
    const vorncom::SiteIndex site = bound->siteOf(ModelIndex(0, 0));
    double raw = object->rawFromReal(Var(realAmount), site, calibration).toDouble() -
                 object->rawFromReal(Var(0.0), site, calibration).toDouble();
    if (!vorncom::isFloatingType(object->dataType(calibration)) && std::fabs(raw) < 1.0 && realAmount != 0.0)
        raw = realAmount < 0 ? -1.0 : 1.0;
    return raw;
}

void MetaModelView::refreshProperties() {
    if (isRedefinePending()) return;
    redefineProperties();
}

namespace {

// The overlay's name, edited in the browser's object selector over the
// view's candidates when the program installed one, else as text.
class OverlayProperty
    : public vorn::Property2<vorn::PropertyAccessor<std::function<String()>, std::function<void(const String&)>>,
                             vorn::StringPropertyPolicy> {
public:
    using Accessor = vorn::PropertyAccessor<std::function<String()>, std::function<void(const String&)>>;
    OverlayProperty(MetaModelView* view, Accessor accessor)
        : Property2(vorn::makePropertyDescription(String("overlay"), tr("Overlay"),
                                                  tr("Selects an object to overlay colour on the grid.")),
                    vorn::StringPropertyPolicy(vorn::PropertyPolicy::SaveNever), std::move(accessor)),
          m_view(static_cast<vorn::GuardedObject*>(view)), m_viewWindow(view) {}

    wxWindow* createEditor(vorn::Model* model, wxWindow* parent) override { return makeSelector(model, parent, 0); }
    wxWindow* createEditorEx(const vorn::PropertyEditorOptions& options) override {
        return makeSelector(options.model, options.parent, options.inCell ? wxBORDER_NONE : 0);
    }

private:
    wxWindow* makeSelector(vorn::Model* model, wxWindow* parent, long style) {
        MetaModelView* view = m_view ? m_viewWindow : nullptr;
        ObjectSelectorControl* selector = view ? makeObjectSelector(parent, style) : nullptr;
        if (!selector) return Property2::createEditor(model, parent);
        selector->setLists(view->overlayCandidates());
        selector->setObject(view->overlayObject());
        vorn::GuardedPtr<vorn::GuardedObject> alive = m_view;
        selector->objectChosen.connect(
            [view, alive](MetaObject* object) {
                if (!alive) return;
                MetaObjectDescription reference;
                reference.assign(object);
                view->bindOverlay(reference);
            });
        return selector->window();
    }

    vorn::GuardedPtr<vorn::GuardedObject> m_view;
    MetaModelView* m_viewWindow;
};

}  // namespace

void MetaModelView::addOverlayProperty(vorn::PropertyModel& model) {
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    vorn::PropertyCategory* overlays = model.findOrAddCategory(String("overlays"), tr("Overlays"));
    OverlayProperty::Accessor accessor{std::function<String()>([this, alive]() -> String {
                                           if (!alive) return String();
                                           MetaObject* object = overlayObject();
                                           return object ? object->text(0) : String();
                                       }),
                                       std::function<void(const String&)>([this, alive](const String& name) {
                                           if (!alive) return;
                                           MetaObjectDescription reference;
                                           if (!name.IsEmpty()) {
                                               // A name that is no candidate changes nothing.
                                               MetaObject* object = overlayCandidateByName(name);
                                               if (!object) return;
                                               reference.assign(object);
                                           }
                                           bindOverlay(reference);
                                       })};
    model.addProperty(vorn::RCPtr<vorn::Property>(new OverlayProperty(this, std::move(accessor))), overlays);
}

void MetaModelView::defineProperties(vorn::PropertyModel& model) {
    using vorn::PropertyPolicy;
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    model.addProperty(vorn::makeFunctionProperty<String>(
        "object", tr("Object"), tr("Name of the object displayed by this view."),
        vorn::StringPropertyPolicy(PropertyPolicy::SaveAlways),
        [this, alive]() -> String {
            if (!alive) return String();
            IMetaObjectModel* bound = m_model.get();
            MetaObject* object = bound ? bound->object() : nullptr;
            return object ? object->text(0) : m_objectName;
        },
        [this, alive](const String& name) {
            if (alive) setObjectByName(name);
        }));

    vorn::AppViewPanel::defineProperties(model);

    vorn::PropertyCategory* selectionCategory = model.findOrAddCategory(String("selection"), tr("Selection"));
    model.addProperty(vorn::makeFunctionProperty<SelectionLinkMode>(
                          "link_selection", tr("Link Selection"),
                          tr("Links the selection with views of the same object (e.g. links the selection on map "
                             "grid and graph views)."),
                          vorn::PropertyPolicyWithDefault<SelectionLinkMode, vorn::EnumPolicy<SelectionLinkMode>>(
                              kSelectionLinkDefault, PropertyPolicy::SaveIfChanged),
                          [this, alive] { return alive ? m_linkMode : kSelectionLinkDefault; },
                          [this, alive](const SelectionLinkMode& mode) {
                              if (alive) setSelectionLinkMode(mode);
                          }),
                      selectionCategory);
    model.addProperty(vorn::makeFunctionProperty<String>(
                          "selected", tr("Selected"), tr("Selected sites."),
                          vorn::StringPropertyPolicy(PropertyPolicy::SaveAlways),
                          [this, alive] { return alive ? selectionText() : String(); },
                          [this, alive](const String& text) {
                              if (alive) setSelectionText(text);
                          }),
                      selectionCategory);
    AbstractMetaObjectModelProxy* proxy = valueModel();
    const int axes = proxy ? proxy->axisCount() : 0;
    for (int axis = 0; axis < axes; ++axis) {
        String label = tr("Selected (Axis %0)");
        label.Replace(L"%0", String::Format(L"%d", axis));
        const std::string key = "selected" + std::to_string(axis);
        model.addProperty(vorn::makeFunctionProperty<String>(
                              key.c_str(), label, tr("Selected sites."),
                              vorn::StringPropertyPolicy(PropertyPolicy::SaveNever),
                              [this, alive, axis] { return alive ? axisSelectionText(axis) : String(); },
                              [this, alive, axis](const String& text) {
                                  if (alive) setAxisSelectionText(text, axis);
                              }),
                          selectionCategory);
    }

    vorn::PropertyCategory* control = model.findOrAddCategory(String("control"), tr("Control"));
    const String smallHelp = tr("Sets the small increment / decrement value for keyboard control with '[' and ']' keys.");
    const String largeHelp =
        tr("Sets the large increment / decrement value for keyboard control with Shift-'[' and Shift-']' keys.");
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "increment_small", tr("Small Increment"), smallHelp,
                          incrementPolicy(1.0, PropertyPolicy::SaveIfChanged),
                          [this, alive] { return alive ? m_increments->small : 1.0; },
                          [this, alive](const double& value) {
                              if (!alive) return;
                              m_increments->small = value;
                              refreshProperties();
                          }),
                      control);
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "increment_large", tr("Large Increment"), largeHelp,
                          incrementPolicy(16.0, PropertyPolicy::SaveIfChanged),
                          [this, alive] { return alive ? m_increments->large : 16.0; },
                          [this, alive](const double& value) {
                              if (!alive) return;
                              m_increments->large = value;
                              refreshProperties();
                          }),
                      control);
    if (hasScaling()) {
        // Shown in real units, kept in the raw steps above: never archived,
        // or reading them before "increment_real" would convert a scaled
        // step as if it were raw.
        auto realGetter = [this, alive](bool large) {
            if (!alive) return 0.0;
            const double stored = large ? m_increments->large : m_increments->small;
            return m_increments->scaled ? stored : realIncrement(stored);
        };
        auto realSetter = [this, alive](bool large, double amount) {
            if (!alive) return;
            (large ? m_increments->large : m_increments->small) = rawIncrement(amount);
            refreshProperties();
        };
        model.addProperty(vorn::makeFunctionProperty<double>(
                              "increment_small_real", tr("Small Real Increment"), smallHelp,
                              incrementPolicy(0.0, PropertyPolicy::SaveNever),
                              [realGetter] { return realGetter(false); },
                              [realSetter](const double& v) { realSetter(false, v); }),
                          control);
        model.addProperty(vorn::makeFunctionProperty<double>(
                              "increment_large_real", tr("Large Real Increment"), largeHelp,
                              incrementPolicy(0.0, PropertyPolicy::SaveNever),
                              [realGetter] { return realGetter(true); },
                              [realSetter](const double& v) { realSetter(true, v); }),
                          control);
    }
    model.addProperty(vorn::makeFunctionProperty<bool>(
                          "increment_real", tr("Is Scaled Increment"),
                          tr("If set to 'Yes', uses the small/large increment to increment the scaled (real) value "
                             "rather than the raw integer value."),
                          vorn::PropertyPolicyWithDefault<bool, vorn::YesNoPolicy>(false, PropertyPolicy::SaveIfChanged),
                          [this, alive] { return alive ? m_increments->scaled : false; },
                          [this, alive](const bool& on) {
                              if (!alive) return;
                              m_increments->scaled = on;
                              refreshProperties();
                          }),
                      control);
}
