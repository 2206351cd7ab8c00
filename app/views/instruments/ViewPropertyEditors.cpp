/*
 * Connects the object selector and the script editor to the property editors by installing a maker
 * function for each. The picker hands models and selections down to the selector and turns its
 * chosen signal into a picked value, while the script editor reads and writes its property through
 * an adapter. Picker and adapter are heap objects deleted by their window's destroy event, so the
 * window's lifetime decides theirs.
 */
#include "app/views/instruments/ViewPropertyEditors.h"

#include "app/editors/tables/ObjectSelectorControl.h"
#include "app/editors/tables/ScriptEditorButtonEdit.h"
#include "app/editors/tables/base/ParameterHandler.h"
#include "app/scripting/base/Scriptable.h"
#include "app/views/instruments/base/ObjectProperty.h"
#include "app/views/instruments/base/ScriptProperty.h"
#include "framework/core/StaticRegistration.h"

#include <wx/weakref.h>
#include <wx/window.h>

using vorn::String;

namespace {

// The program's object selector as a picker; it goes with its window.
class SelectorPicker : public MetaObjectPicker {
public:
    SelectorPicker(ObjectSelectorControl* control) : m_control(control), m_window(control->window()) {
        m_chosen = control->objectChosen.connect([this](vorncom::MetaObject* object) {
            // The signal carries only the object, so its model and id are looked up in the lists
            // last given to setModels. Without a model the choice is reported as empty.
            const auto [model, id] = modelHolding(m_models, object);
            picked(object && model ? ModelIdMetaObject(id, object, MetaObjectRef::fromObject(object))
                                   : ModelIdMetaObject());
        });
        m_window->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            event.Skip();
            // Destroy events of child windows propagate up to this handler, so without the test a
            // dying child would delete the picker. Nothing may use the picker after this.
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
    // Destroying the window raises the event that deletes this picker, so the caller must not use
    // the pointer afterwards.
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
// property's set step (and with it the view's setter).
class PropertyScript : public vorn::GuardedObject, public vorn::IScriptable {
public:
    PropertyScript(ScriptPropertyBase* property, String title) : m_property(property), m_title(std::move(title)) {}

    // When the property is gone the text is dropped, but scriptChanged still runs.
    void setScript(const String& text) override {
        if (auto* property = target()) property->setTypedValue(text);
        scriptChanged();
    }
    // The returned reference is to m_text, which the next call overwrites. A lost or expired
    // property reads as empty text.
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

wxWindow* makeScriptEditor(const vorn::PropertyEditorRequest& request, const ScriptPropertyPolicy& policy) {
    auto* property = dynamic_cast<ScriptPropertyBase*>(request.property);
    if (!property) return nullptr;
    String title = policy.title;
    if (title.IsEmpty() && policy.owner) title = policy.owner->title();
    auto* script = new PropertyScript(property, title);
    auto* editor = new ScriptEditorButtonEdit(request.parent, script, script, title, request.style);
    editor->Bind(wxEVT_DESTROY, [editor, script](wxWindowDestroyEvent& event) {
        event.Skip();
        if (event.GetWindow() == editor) delete script;
    });
    editor->setTextRule([](const String& text) { return ScriptPropertyPolicy::displayText(text); });
    // The handler goes through a guarded pointer because the property can change after the editor
    // is gone.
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
        // The picker's constructor binds to the control's window, so both pointers must be
        // non-null before it runs.
        return control && control->window() ? new SelectorPicker(control) : nullptr;
    });
    setScriptPropertyEditorMaker(makeScriptEditor);
}

CALVIX_REGISTER(installViewPropertyEditors())
