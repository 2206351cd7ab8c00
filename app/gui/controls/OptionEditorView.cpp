/*
 * Hosts the control that edits one object of the ECU definition and builds it anew when the
 * object, the settings or the units change. watchSession collects the object lists and connects
 * the ECU's signals, then resolveAgain looks up the stored object in those lists; setObject binds
 * it and rebuild makes the control with its units label. While m_serialising is set, the setters
 * only store, and whoever set it rebuilds once at the end. Scripts read and write the object
 * itself, not the control.
 */
#include "app/gui/controls/OptionEditorView.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/session/Session.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/instruments/ComTypeCheckBox.h"
#include "app/gui/tables/ComTypeEditor.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/session/Ecu.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Buddyable.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

CALVIX_REGISTER(vorn::registerView(typeid(vorn::OptionEditorView), "OptionEditorView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::OptionEditorView(parent); }))

namespace vorn {

namespace {

GuardedObject* optionEditorGuard(OptionEditorView* view) { return static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(view)); }

// A template because the getter and the setter get different callback info types. Null when the
// script object holds no guarded pointer or one to another class.
template <class Info>
OptionEditorView* optionEditorOf(const Info& info) {
    auto* guarded = jscript::JSPrivateCast<GuardedObject>(info.GetIsolate(), info.This());
    return guarded ? dynamic_cast<OptionEditorView*>(guarded) : nullptr;
}

void readEditorValue(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    if (OptionEditorView* view = optionEditorOf(info))
        info.GetReturnValue().Set(jscript::QvJs_fromVar(info.GetIsolate(), view->value()));
    else
        info.GetReturnValue().SetNull();
}

void writeEditorValue(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info) {
    // The write goes to the object; scripts hear "change" through calibrationChanged once the ECU
    // reports the data as changed.
    if (OptionEditorView* view = optionEditorOf(info)) view->setValue(jscript::QvJs_toVar(info.GetIsolate(), value));
}

// Searches depth first, testing a child before its own children. A hit deep inside also ends the
// loops of the outer calls, through the test at their top.
void findBuddyWindow(wxWindow* window, wxWindow*& found) {
    for (wxWindow* child : window->GetChildren()) {
        if (found) return;
        if (dynamic_cast<gui::wx::Buddyable*>(child)) {
            found = child;
            return;
        }
        findBuddyWindow(child, found);
    }
}

}  // namespace

OptionEditorView::OptionEditorView(wxWindow* parent)
    : AppViewPanel(parent, wxString(kClassName)), m_sizer(new wxBoxSizer(wxHORIZONTAL)) {
    SetSizer(m_sizer);
    setBestSize(gui::wx::scaleSize(this, 150, 24));
    // Starts from the panel's real font, so that settings with the same size count as no change.
    m_settings.fontSize = GetFont().GetFractionalPointSize();
    updateSizes();
}

OptionEditorView::~OptionEditorView() {
    // Disconnected first, so that no signal reaches a view that is being taken down.
    m_sessionConnections.clear();
    m_acquisition.clear();
}

// ---- properties -------------------------------------------------------------------------------------------

void OptionEditorView::defineProperties(PropertyModel& model) {
    // Tells watchSession that there are properties to define again when the object lists change.
    m_propertiesDefined = true;
    const double guiFontSize = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize();
    defineOptionEditorProperties(model, *this, optionEditorGuard(this), guiFontSize,
                                 [this, &model] { AppViewPanel::defineProperties(model); });
}

// Leaves out lists that were destroyed since they were collected.
std::vector<AbstractMetaObjectListModel*> OptionEditorView::optionEditorObjectModels() const {
    std::vector<AbstractMetaObjectListModel*> out;
    for (const auto& model : m_models)
        if (model) out.push_back(model.get());
    return out;
}

// The object goes first because setObject rebuilds and marks the layout by itself. The other
// fields are gathered in one flag, so several changes cost a single rebuild. A font size of 0 or
// less is ignored.
void OptionEditorView::setOptionEditorSettings(const OptionEditorSettings& settings) {
    if (!(settings.object == m_settings.object)) setObject(settings.object);
    bool changed = false;
    if (settings.fontSize != m_settings.fontSize && settings.fontSize > 0) {
        m_settings.fontSize = settings.fontSize;
        applyFont(settings.fontSize);
        changed = true;
    }
    const auto take = [&changed](auto& field, const auto& value) {
        if (field == value) return;
        field = value;
        changed = true;
    };
    take(m_settings.stretch, settings.stretch);
    take(m_settings.showDial, settings.showDial);
    take(m_settings.showSpinButtons, settings.showSpinButtons);
    take(m_settings.showCheckbox, settings.showCheckbox);
    take(m_settings.checkboxLabel, settings.checkboxLabel);
    take(m_settings.showUnits, settings.showUnits);
    // While the layout is loading, serialize does the one rebuild after all values are in.
    if (!changed || m_serialising) return;
    rebuild();
    markLayoutModified();
}

void OptionEditorView::applyFont(double points) {
    wxFont font = GetFont();
    font.SetFractionalPointSize(points);
    SetFont(font);
}

// ---- the object -------------------------------------------------------------------------------------------

void OptionEditorView::setObject(const ModelIdMetaObject& object) {
    // The reference and the resolved pointer are compared too: an equal entry may by now stand for
    // another object, for instance after a new definition, and that needs a new binding.
    if (object == m_settings.object && object.ref == m_settings.object.ref && object.object == m_object.get()) return;
    m_settings.object = object;
    m_object = object.object;
    // The old object's reads end before the new object is considered, so at most one object is
    // read.
    m_acquisition.clear();
    // Only memory the calibration does not hold needs reading while shown;
    // without an ECU there is nothing to read from.
    vorncom::MetaObject* bound = m_object.get();
    if (bound && m_acquisition.ecu() && hasLiveData(*bound)) m_acquisition.add(bound);
    if (m_serialising) return;
    rebuild();
    markLayoutModified();
}

// Null comes from a dialog closed without a choice. An object that none of the lists holds is
// ignored, as there would be no list id to store with it. An object named "boost" gives a script
// id made from "edit_boost".
void OptionEditorView::takePickedObject(vorncom::MetaObject* picked) {
    if (!picked) return;
    const auto [model, id] = modelHolding(m_models, picked);
    if (!model) return;
    setObject(ModelIdMetaObject(id, picked, MetaObjectRef::fromObject(picked)));
    setScriptId(makeScriptIdentifier(String(L"edit_") + picked->name()));
}

void OptionEditorView::selectObject() {
    Session* s = session();
    // The dialog needs a definition to choose from, so without a session, an ECU or a definition
    // the command does nothing.
    if (!s || !s->ecu() || !s->vyn()) return;
    wxWindow* top = wxGetTopLevelParent(this);
    VynObjectSelectDialog dialog(top ? top : this, tr("Select Object"), static_cast<ObjectModelSession*>(s));
    dialog.setModels(m_models);
    if (m_object) dialog.selectObject(m_object.get());
    if (dialog.ShowModal() != wxID_OK) return;
    takePickedObject(dialog.selectedObject());
}

// Finds the stored object again in the current lists, after the session or the definition changed.
// The saved reference is used if there is one, otherwise one made from the object bound now.
void OptionEditorView::resolveAgain() {
    const ModelIdMetaObject& kept = m_settings.object;
    if (kept.isEmpty()) return;
    const MultiMetaObjectPropertyPolicy lists(optionEditorObjectModels(), true);
    ModelIdMetaObject found = lists.resolve(kept.modelId, kept.ref.isEmpty() ? MetaObjectRef::fromObject(m_object.get())
                                                                            : kept.ref);
    // When nothing is found, the reference is kept, so that a later session holding the object can
    // still bind it.
    if (found.ref.isEmpty()) found.ref = kept.ref;
    if (found.object == m_object.get() && found.object) {
        // The same object under a new ECU: only the live reads move.
        m_acquisition.clear();
        if (m_acquisition.ecu() && hasLiveData(*found.object)) m_acquisition.add(found.object);
        return;
    }
    const bool wasSerialising = m_serialising;
    m_serialising = true;  // the layout did not change
    setObject(found);
    // Put back before the rebuild, because rebuild leaves the title alone while the flag is set.
    // The old value is restored rather than false, as this can run inside a load.
    m_serialising = wasSerialising;
    rebuild();
}

// An empty Var without an object. The ECU is passed as null when there is no session.
vorncom::Var OptionEditorView::value() const {
    vorncom::Var out;
    vorncom::MetaObject* bound = object();
    if (!bound) return out;
    Session* s = session();
    bound->getReal(out, vorncom::SiteIndex::empty(), nullptr, s ? s->ecu() : nullptr);
    return out;
}

// False without an object, otherwise what the object's setter reports.
bool OptionEditorView::setValue(const vorncom::Var& value) {
    vorncom::MetaObject* bound = object();
    if (!bound) return false;
    Session* s = session();
    return bound->setReal(value, vorncom::SiteIndex::empty(), vorncom::MetaObject::kSetterMode, s ? s->ecu() : nullptr);
}

// ---- the session ------------------------------------------------------------------------------------------

void OptionEditorView::setSession(Session* session) {
    // Compared before the base call, which replaces the stored session. The same session is
    // watched again if no connections were made, as when it had no ECU the first time.
    const bool same = session == this->session();
    AppViewPanel::setSession(session);
    if (same && !m_sessionConnections.empty()) return;
    watchSession(session);
}

void OptionEditorView::watchSession(Session* session) {
    m_sessionConnections.clear();
    vorncom::Ecu* ecu = session ? session->ecu() : nullptr;
    std::vector<GuardedPtr<AbstractMetaObjectListModel>> models;
    if (ModelManager* manager = ecu ? session->modelManager() : nullptr) {
        // Null lists and lists already taken are skipped. The order is options, user objects if
        // there are any, then parameters.
        const auto add = [&models](AbstractMetaObjectListModel* model) {
            if (!model) return;
            for (const auto& m : models)
                if (m.get() == model) return;
            models.emplace_back(model);
        };
        add(manager->vynObjectModelFor<vorncom::Option>());
        if (MetaObjectListModel* users = manager->userObjectList(); users && users->rowCount(ModelIndex()) > 0)
            add(users);
        add(manager->vynObjectModelFor<vorncom::Parameter>());
    }
    bool modelsChanged = models.size() != m_models.size();
    // The loop runs only for equal sizes, so the index fits both vectors. The order counts as
    // well: the same lists in another order are a change.
    for (std::size_t i = 0; !modelsChanged && i < models.size(); ++i)
        modelsChanged = models[i].get() != m_models[i].get();
    m_models = std::move(models);
    if (modelsChanged && m_propertiesDefined) {
        // The object row picks from the lists it was defined with.
        std::shared_ptr<PropertyModel> model = propertyModel();
        model->clear();
        defineProperties(*model);
        model->changed();
    }
    // Must come before resolveAgain, because live reads are added only when the acquisition has an
    // ECU.
    m_acquisition.setEcu(ecu);
    if (!ecu) return;
    GuardedObject* guard = optionEditorGuard(this);
    if (vorncom::Vyn* definition = session->vyn())
        m_sessionConnections.emplace_back(definition->unitsChanged.connect([this] { unitsCheck(); }, guard));
    const auto changed = [this](const vorncom::ICalibration::Changes& changes) { calibrationChanged(changes); };
    m_sessionConnections.emplace_back(ecu->calibrationDataChanged.connect(changed, guard));
    m_sessionConnections.emplace_back(ecu->volatileDataChanged.connect(changed, guard));
    // A new definition replaces every object: the lists and the binding are
    // found again once the session has taken it.
    m_sessionConnections.emplace_back(ecu->definitionReset.connect(
        [this] {
            // CallAfter runs the rest from the event loop, so the connections are not cleared
            // while one of them is delivering its signal. The view may be gone by then, hence the
            // guard.
            GuardedPtr<GuardedObject> alive(optionEditorGuard(this));
            CallAfter([this, alive] {
                if (!alive) return;
                m_sessionConnections.clear();
                // With the old lists gone, even unchanged list pointers compare as different (0
                // entries against 3, say), and the properties are defined again.
                m_models.clear();
                watchSession(this->session());
            });
        },
        guard));
    resolveAgain();
}

void OptionEditorView::calibrationChanged(const std::vector<vorncom::ChangeDetail>& changes) {
    vorncom::MetaObject* bound = object();
    if (!bound) return;
    // Scripts hear "change" only if the changed data overlaps the object's own. The enabled state
    // below is compared on every change, whether or not the data overlaps.
    if (bound->asEcuObject() && vorncom::dataRefOverlapsAny(*bound, changes))
        emitScriptEvent("change", {Variant(value().toDouble())});
    if (IsEnabled() != bound->isEnabled()) setEnabled(bound->isEnabled());
}

void OptionEditorView::unitsCheck() {
    vorncom::MetaObject* bound = object();
    vorncom::ComType* type = bound ? bound->asComType() : nullptr;
    if (!type || !m_settings.showUnits) return;
    Session* s = session();
    const String units = type->units(s ? s->ecu() : nullptr);
    // No label counts as empty text, so units that appear or vanish also lead to a rebuild, while
    // equal units leave the control alone.
    const String shown = m_unitsLabel ? String(m_unitsLabel->GetLabel()) : String();
    if (units != shown) rebuild();
}

// ---- the editor -------------------------------------------------------------------------------------------

void OptionEditorView::rebuild() {
    ++m_rebuilds;
    // Holds back painting until the function returns, so the steps in between are not seen.
    wxWindowUpdateLocker freeze(this);
    // Only takes the windows out of the sizer; they are destroyed one by one below. The pointers
    // are then set to null, because updateSizes tests m_editor and the next branch can return
    // without a new control.
    m_sizer->Clear(false);
    if (m_unitsLabel) m_unitsLabel->Destroy();
    if (m_editor) m_editor->Destroy();
    m_unitsLabel = nullptr;
    m_editor = nullptr;

    vorncom::MetaObject* bound = object();
    vorncom::ComType* type = bound ? bound->asComType() : nullptr;
    // Without an object, or with one that has no editable type, the panel stays empty at a
    // placeholder size.
    if (!type) {
        updateSizes();
        Layout();
        return;
    }
    Session* s = session();
    vorncom::Ecu* calibration = s ? s->ecu() : nullptr;
    switch (chooseOptionEditor(m_settings, optionEditorObjectTraits(bound, calibration))) {
    case OptionEditorChoice::CheckBox:
        m_editor = new ComTypeCheckBox(this, type, calibration, optionCheckBoxLabel(m_settings, bound->name()));
        break;
    case OptionEditorChoice::FactoryEditor: {
        // Each flag is set when its setting is off: with the dial shown and the spin buttons
        // hidden, only kEditorKnob is passed.
        const uint32_t flags =
            (m_settings.showDial ? 0u : uint32_t(kEditorTextOnly)) | (m_settings.showSpinButtons ? 0u : uint32_t(kEditorKnob));
        m_editor = CreateComTypeEditor(type, this, vorncom::SiteIndex::empty(), nullptr, flags, String(), 0);
        break;
    }
    case OptionEditorChoice::ReadOnlyText: break;
    }
    // Reached for the read-only choice and also when the factory makes no editor, so m_editor is
    // never null from here on.
    if (!m_editor) m_editor = new gui::wx::Label(this, tr(kOptionEditorReadOnlyText));
    // In this horizontal sizer the proportion of 1 gives the control the spare width, and wxEXPAND
    // makes it fill the height; otherwise it is centred vertically.
    m_sizer->Add(m_editor, 1, m_settings.stretch ? int(wxEXPAND) : int(wxALIGN_CENTER_VERTICAL));
    const String units = m_settings.showUnits ? type->units(calibration) : String();
    if (!units.empty()) {
        m_unitsLabel = new gui::wx::Label(this, units);
        m_sizer->Add(m_unitsLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, FromDIP(5));
    }
    updateSizes();
    if (!m_serialising) setTitle(bound->name());
    Layout();
    // The new size can move neighbouring windows, so each ancestor is laid out again, up to and
    // including the top-level window.
    for (wxWindow* w = GetParent(); w; w = w->GetParent()) {
        w->Layout();
        if (w->IsTopLevel()) break;
    }
}

void OptionEditorView::updateSizes() {
    gui::wx::StyleSheet* styles = defaultStyleSheet();
    styles->set("layout_shrink_y", std::string("0"));
    styles->set("layout_grow_y", std::string("0"));
    wxSize best;
    wxSize minimum;
    if (m_editor) {
        best = minimum = m_sizer->CalcMin();
    } else {
        // An empty view still needs room: the width of nine letters and the height of the GUI
        // font, each with 8 pixels more. A text 63 pixels wide gives 71.
        const int width = GetTextExtent(wxString("AAAAAAAAA")).x + 8;
        const int height = gui::wx::cachedGuiFontMetric() + 8;
        best = minimum = wxSize(width, height);
    }
    styles->setLength("best_height", best.y);
    styles->setLength("best_width", best.x);
    styles->setLength("min_height", minimum.y);
    styles->setLength("min_width", minimum.x);
}

// ---- archive, script, window --------------------------------------------------------------------------------

void OptionEditorView::serialize(Archive& ar) {
    const bool was = m_serialising;
    m_serialising = true;
    try {
        AppViewPanel::serialize(ar);
    } catch (...) {
        // Restored on failure as well; a flag left set would stop later changes from rebuilding
        // the control.
        m_serialising = was;
        throw;
    }
    // Built once for everything the layout set; the layout's title stays.
    if (ar.isLoading()) rebuild();
    m_serialising = was;
}

ScriptClassTemplatePtr OptionEditorView::scriptTemplate(jscript::JScriptContext& context) {
    // Asked before the template is made, so the accessor is attached only to a new one.
    const bool fresh = !context.hasClassTemplate(kScriptClassName);
    ScriptClassTemplatePtr made = cachedClassTemplate(context, kScriptClassName, 2, {"value"});
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> instance = context.instanceTemplate(*made);
    if (!instance.IsEmpty()) instance->SetAccessor(jscript::toV8String(isolate, "value"), readEditorValue, writeEditorValue);
    return made;
}

void OptionEditorView::collectBoundItems(std::vector<vorncom::MetaObject*>& items) {
    if (vorncom::MetaObject* bound = object()) items.push_back(bound);
}

// An object that is not a parameter adds nothing here, though collectBoundItems still reports it.
void OptionEditorView::collectBoundChannels(std::vector<vorncom::Parameter*>& channels) {
    if (vorncom::MetaObject* bound = object())
        if (vorncom::Parameter* channel = bound->asParameter()) channels.push_back(channel);
}

gui::wx::Icon OptionEditorView::icon() const { return gui::wx::findThemedPng(String(kOptionEditorViewIcon)); }

// Null when no window inside the view is a Buddyable. The result belongs to the current control,
// so it must not be kept across a rebuild, which destroys that control.
wxWindow* OptionEditorView::buddyWindow() const {
    wxWindow* found = nullptr;
    findBuddyWindow(const_cast<OptionEditorView*>(this), found);
    return found;
}

}  // namespace vorn
