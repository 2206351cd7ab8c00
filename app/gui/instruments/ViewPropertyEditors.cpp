#include "app/gui/instruments/ViewPropertyEditors.h"

#include "app/base/instruments/ObjectProperty.h"
#include "app/base/instruments/ScriptProperty.h"
#include "app/base/scripting/Scriptable.h"
#include "app/base/tables/ParameterHandler.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "app/gui/tables/ScriptEditorButtonEdit.h"
#include "framework/core/StaticRegistration.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <map>
#include <utility>

using vorn::String;

namespace {

// The program's object selector as a picker; it goes with its window.
class SelectorPicker : public MetaObjectPicker {
public:
    SelectorPicker(ObjectSelectorControl* control) : m_control(control), m_window(control->window()) {
        m_chosen = control->objectChosen.connect([this](vorncom::MetaObject* object) {
            const auto [model, id] = modelHolding(m_models, object);
            picked(object && model ? ModelIdMetaObject(id, object, MetaObjectRef::fromObject(object))
                                   : ModelIdMetaObject());
        });
        m_window->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetWindow() == m_window) delete this;
        });
    }

    wxWindow* window() const override { return m_window.get(); }
    void adopt(wxWindow* parent) override {
        if (!m_window) return;
        if (m_window->GetParent() != parent) m_window->Reparent(parent);
        m_window->Show();
    }
    void setModels(const MetaObjectListModels& models, bool) override {
        m_models = models;
        if (m_window) m_control->setLists(models);
    }
    void setSelection(const ModelIdMetaObject& value) override {
        if (m_window) m_control->setObject(value.object);
    }
    void park() override {
        if (m_window) m_window->Hide();
    }
    void destroy() override {
        if (m_window) m_window->Destroy();
    }

private:
    ObjectSelectorControl* m_control;
    wxWeakRef<wxWindow> m_window;
    MetaObjectListModels m_models;
    vorn::SignalConnection m_chosen;
};

// The script editor's target: the property itself, so an edit takes the
// property's set step (and with it the view's setter). Lives as long as the
// in-place editor that made it; for a script without an owner object only.
class PropertyScript : public vorn::GuardedObject, public vorn::IScriptable {
public:
    PropertyScript(ScriptPropertyBase* property, String title) : m_property(property), m_title(std::move(title)) {}

    void setScript(const String& text) override {
        if (auto* property = target()) property->setTypedValue(text);
        scriptChanged();
    }
    const String& script() const override {
        auto* property = target();
        m_text = property && !property->isExpired() ? String(property->value()) : String();
        return m_text;
    }
    String title() const override { return m_title; }

private:
    ScriptPropertyBase* target() const { return dynamic_cast<ScriptPropertyBase*>(m_property.get()); }

    vorn::GuardedPtr<vorn::Property> m_property;
    String m_title;
    // What script() hands out, read from the property at each call.
    mutable String m_text;
};

// The script editor's target for a script that belongs to an object (a
// sequence step, a view): one for each object and property, living as long
// as the object. The editor window is a window of its own, and the grid
// closes the in-place editor as soon as the focus goes there: a target that
// went with the in-place editor took the window with it, and a second "..."
// made a target the open window did not know. Edits take the set step of
// the property shown last while it lives, else the object's own.
class OwnedPropertyScript : public vorn::GuardedObject, public vorn::IScriptable {
public:
    // The object's target for the property, made on first use; it now
    // follows this property.
    static OwnedPropertyScript* forProperty(ScriptPropertyBase* property, vorn::IScriptable* owner,
                                            const String& title) {
        auto& all = targets();
        const Key key(owner, property->name());
        OwnedPropertyScript* target = nullptr;
        if (const auto found = all.find(key); found != all.end())
            target = found->second;
        else
            target = all[key] = new OwnedPropertyScript(owner, key.second);
        target->m_property = property;
        target->m_title = title;
        return target;
    }

    void setScript(const String& text) override {
        if (auto* property = liveProperty())
            property->setTypedValue(text);
        else if (m_owner)
            m_owner->setScript(text);
        scriptChanged();
    }
    const String& script() const override {
        if (auto* property = liveProperty())
            m_text = property->value();
        else
            m_text = m_owner ? m_owner->script() : String();
        return m_text;
    }
    const String& defaultScript() const override {
        return m_owner ? m_owner->defaultScript() : IScriptable::defaultScript();
    }
    String title() const override { return m_title; }
    jscript::Context* scriptContext() const override { return m_owner ? m_owner->scriptContext() : nullptr; }

private:
    using Key = std::pair<const vorn::IScriptable*, String>;

    static std::map<Key, OwnedPropertyScript*>& targets() {
        static std::map<Key, OwnedPropertyScript*> all;
        return all;
    }

    OwnedPropertyScript(vorn::IScriptable* owner, String name) : m_owner(owner), m_name(std::move(name)) {
        // The owner's own changes (its menu's editor, a script) reach an
        // open window too.
        owner->scriptChanged.connect([this] { scriptChanged(); }, this);
        owner->destroyed.connect(
            [this] {
                targets().erase(Key(m_owner, m_name));
                m_owner = nullptr;
                delete this;
            },
            this);
    }

    ScriptPropertyBase* liveProperty() const {
        auto* property = dynamic_cast<ScriptPropertyBase*>(m_property.get());
        return property && !property->isExpired() ? property : nullptr;
    }

    vorn::IScriptable* m_owner;
    String m_name;
    vorn::GuardedPtr<vorn::Property> m_property;
    String m_title;
    // What script() hands out, read at each call.
    mutable String m_text;
};

wxWindow* makeScriptEditor(const vorn::PropertyEditorRequest& request, const ScriptPropertyPolicy& policy) {
    auto* property = dynamic_cast<ScriptPropertyBase*>(request.property);
    if (!property) return nullptr;
    String title = policy.title;
    if (title.IsEmpty() && policy.owner) title = policy.owner->title();
    vorn::IScriptable* target = nullptr;
    vorn::GuardedObject* guard = nullptr;
    PropertyScript* own = nullptr;
    if (policy.owner) {
        OwnedPropertyScript* owned = OwnedPropertyScript::forProperty(property, policy.owner, title);
        target = owned;
        guard = owned;
    } else {
        own = new PropertyScript(property, title);
        target = own;
        guard = own;
    }
    auto* editor = new ScriptEditorButtonEdit(request.parent, target, guard, title, request.style);
    if (own)
        editor->Bind(wxEVT_DESTROY, [editor, own](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetWindow() == editor) delete own;
        });
    editor->setTextRule([](const String& text) { return ScriptPropertyPolicy::displayText(text); });
    vorn::GuardedPtr<ScriptEditorButtonEdit> alive(editor);
    property->valueChanged.connect(
        [alive](const String&) {
            if (alive) alive->showText();
        },
        editor);
    return editor;
}

}  // namespace

void installViewPropertyEditors() {
    setMetaObjectPickerMaker([](wxWindow* parent) -> MetaObjectPicker* {
        ObjectSelectorControl* control = makeObjectSelector(parent);
        return control && control->window() ? new SelectorPicker(control) : nullptr;
    });
    setScriptPropertyEditorMaker(makeScriptEditor);
}

CALVIX_REGISTER(installViewPropertyEditors())
