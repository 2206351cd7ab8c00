#include "framework/gui/controls/PropertyEditorBindings.h"

#include "framework/gui/colour/ColourPropertyEditor.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Property.h"
#include "framework/core/RealPropertyEditorTarget.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DirBrowseEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/NumberValidators.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/controls/WindowLifetime.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <cmath>
#include <functional>

namespace vorn::gui::wx {

namespace {

// Keeps an editor showing its property: listens to the property and ends
// with the editor window. Either side may go first.
class EditorBinding : public PropertyListener {
public:
    EditorBinding(Property* property, wxWindow* editor, std::function<void(Property&)> show)
        : m_property(property), m_show(std::move(show)) {
        property->addListener(this);
        editor->Bind(wxEVT_DESTROY, [this, editor](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetWindow() != editor) return;
            if (Property* p = m_property.get()) p->removeListener(this);
            delete this;
        });
    }
    void propertyChanged(Property* property) override {
        if (m_property.get() == property) m_show(*property);
    }

private:
    GuardedPtr<Property> m_property;
    std::function<void(Property&)> m_show;
};

// The typed face that the spin-knob target expects, over any property with a
// real value.
class RealAccess : public GuardedObject {
public:
    explicit RealAccess(Property* property) : m_property(property) {}
    double value() const {
        Property* p = m_property.get();
        return p ? p->valueVariant().toDouble() : 0.0;
    }
    void setTypedValue(double v) {
        if (Property* p = m_property.get()) p->setValueVariant(Variant(v));
    }
    String valueText() const {
        Property* p = m_property.get();
        return p ? p->valueText() : String();
    }
    void setValue(const String& text) {
        if (Property* p = m_property.get()) p->setValue(text);
    }

private:
    GuardedPtr<Property> m_property;
};

class RealKnobValue : public EditValue {
public:
    RealKnobValue(Property* property, double minimum, double range, int decimals)
        : m_access(property), m_target(&m_access, minimum, range, decimals) {}
    void setText(const String& text) override { m_target.setText(text); }
    void setNormalized(double position) override { m_target.setPosition(position); }
    void setValue(double value) override { m_target.setValue(value); }
    String text() override { return m_target.text(); }
    double normalized() override { return m_target.position(); }
    double value() override { return m_target.value(); }
    void step(int direction) override { m_target.step(direction); }
    Buddyable::Range range() override { return {0, 0, 0.1}; }

private:
    RealAccess m_access;
    RealPropertyEditorTarget<RealAccess> m_target;
};

bool single(Property& property) { return property.hasUniformValue(); }

// Keeps an editor with a several-values display in step with its property:
// `show` puts a single value in, several values show as such, and so does an
// editor asked not to show the value at first.
template <class Editor, class Show>
void followProperty(const PropertyEditorRequest& r, Editor* editor, Show show) {
    new EditorBinding(r.property, editor, [editor, show](Property& p) {
        if (single(p))
            show(p);
        else
            editor->showMultiple();
    });
    if (!r.showValue) editor->showMultiple();
}

// What an editor sends goes into the property while the property lives:
// a text through its text form, any other value as a variant.
auto textInto(Property* property) {
    return [target = GuardedPtr<Property>(property)](const String& text) {
        if (Property* p = target.get()) p->setValue(text);
    };
}

auto valueInto(Property* property) {
    return [target = GuardedPtr<Property>(property)](auto value) {
        if (Property* p = target.get()) p->setValueVariant(Variant(value));
    };
}

wxWindow* makeText(const PropertyEditorRequest& r) {
    Property* property = r.property;
    auto* edit = new TextEdit(r.parent, r.showValue ? property->valueText() : String(), r.style);
    // A Return in a field left as shown writes nothing: what it shows may
    // be older than what the object holds.
    edit->committed.connect([edit, into = textInto(property)](const String& text) {
        if (edit->commitIsTyped()) into(text);
    });
    followProperty(r, edit, [edit](Property& p) { edit->setText(p.valueText()); });
    return edit;
}

wxWindow* makeReal(const PropertyEditorRequest& r) {
    Property* property = r.property;
    auto* edit = new DoubleEdit(r.parent, r.style | wxTE_PROCESS_ENTER, property->valueVariant().toDouble());
    edit->setMaximumDecimals(r.decimals);
    if (r.showValue) edit->setText(property->valueText());
    edit->numberChanged.connect([edit, into = valueInto(property)](double v) {
        if (edit->commitIsTyped()) into(v);
    });
    followProperty(r, edit, [edit](Property& p) { edit->setText(p.valueText()); });
    return edit;
}

wxWindow* makeSpinKnob(const PropertyEditorRequest& r) {
    Property* property = r.property;
    auto* edit = new SpinKnobEdit(r.parent, r.style);
    edit->setOffset(r.minimum);
    edit->setScale(r.range);
    edit->setEditValue(EditValuePtr(new RealKnobValue(property, r.minimum, r.range, r.decimals)));
    edit->setValidator(ValidatorPtr(new DoubleValidator()));
    followProperty(r, edit, [edit](Property& p) { edit->setNumber(p.valueVariant().toDouble()); });
    return edit;
}

wxWindow* makeCheckBox(const PropertyEditorRequest& r) {
    Property* property = r.property;
    // The box carries the property's label, and shows an undetermined value
    // (several differing values) in its third state.
    auto* box = new CheckBox(r.parent, property->label(), wxCHK_3STATE);
    auto show = [box](Property& p) {
        if (single(p))
            box->SetValue(p.valueVariant().toBool());
        else
            box->Set3StateValue(wxCHK_UNDETERMINED);
    };
    show(*property);
    if (!r.showValue) box->Set3StateValue(wxCHK_UNDETERMINED);
    box->toggled.connect([into = valueInto(property)](bool on) { into(on); });
    new EditorBinding(property, box, show);
    return box;
}

wxWindow* makeCombo(const PropertyEditorRequest& r, bool yesNo) {
    Property* property = r.property;
    ComboBox* combo;
    if (yesNo) {
        combo = new ComboBox(r.parent, wxCB_READONLY | r.style);
        for (const auto& choice : r.choices) combo->Append(choice.first);
    } else {
        auto* bound = new DataBoundComboBox<int64_t>(r.parent, wxCB_READONLY | r.style);
        for (const auto& [text, value] : r.choices) bound->Append(text, value);
        combo = bound;
    }
    combo->selectString(property->valueText());
    combo->textChanged.connect([into = textInto(property)](const String& text) {
        if (!text.isEmpty()) into(text);
    });
    if (yesNo) {
        combo->enableDoubleClickCycling();
        // Shows what the property gives until the next change notice.
        return combo;
    }
    followProperty(r, combo, [combo](Property& p) { combo->selectString(p.valueText()); });
    return combo;
}

wxWindow* makeInteger(const PropertyEditorRequest& r) {
    Property* property = r.property;
    auto* edit = new IntEdit(r.parent, property->valueVariant().toInt64(), r.base, r.style);
    edit->numberChanged.connect([edit, into = valueInto(property)](int64_t n) {
        if (edit->commitIsTyped()) into(n);
    });
    followProperty(r, edit, [edit](Property& p) { edit->setIntValue(p.valueVariant().toInt64()); });
    return edit;
}

// A path chosen with the file dialog, dropped or typed. Like the folder
// edit, it shows what the property gives and has no several-values display.
wxWindow* makeFile(const PropertyEditorRequest& r) {
    Property* property = r.property;
    auto* edit = new FileBrowseEdit(r.parent);
    edit->setMessage(r.title);
    edit->setDialogStyle(r.flags);
    edit->setPath(property->valueText());
    edit->pathChanged.connect(textInto(property));
    new EditorBinding(property, edit, [edit](Property& p) { edit->setPath(p.valueText()); });
    return edit;
}

// A folder chosen with the folder chooser, dropped or typed; the property
// takes the field's text when it is committed.
wxWindow* makeFolder(const PropertyEditorRequest& r) {
    Property* property = r.property;
    auto* edit = new DirBrowseEdit(r.parent, "...");
    edit->setPrompt(r.title);
    edit->setDefaultPath(r.startFolder);
    edit->setDialogStyle(r.flags);
    edit->textField()->setText(property->valueText());
    edit->textField()->committed.connect([field = edit->textField(), into = textInto(property)](const String& text) {
        if (field->commitIsTyped()) into(text);
    });
    new EditorBinding(property, edit, [edit](Property& p) { edit->textField()->setText(p.valueText()); });
    return edit;
}

}  // namespace

wxWindow* PropertyEditorHostGui::createEditor(const PropertyEditorRequest& request) {
    if (!request.property || !request.parent) return nullptr;
    switch (request.kind) {
    case PropertyEditorKind::Text:
        return makeText(request);
    case PropertyEditorKind::Real:
        return makeReal(request);
    case PropertyEditorKind::SpinKnob:
        return makeSpinKnob(request);
    case PropertyEditorKind::YesNoCombo:
        return makeCombo(request, true);
    case PropertyEditorKind::CheckBox:
        return makeCheckBox(request);
    case PropertyEditorKind::EnumCombo:
        return makeCombo(request, false);
    case PropertyEditorKind::IntegerSpin:
        return makeInteger(request);
    case PropertyEditorKind::File:
        return makeFile(request);
    case PropertyEditorKind::Folder:
        return makeFolder(request);
    case PropertyEditorKind::ColourPicker:
        return createColourPropertyEditor(request);
    case PropertyEditorKind::GradientPicker:
        return createGradientPropertyEditor(request);
    }
    return nullptr;
}

void PropertyEditorHostGui::destroyLater(wxWindow* editor) {
    // The process's shared colour and gradient pickers are kept for the next editor.
    if (releaseSharedColourPicker(editor)) return;
    wx::destroyLater(editor);
}

bool PropertyEditorHostGui::showError(const String& text) {
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!top) return false;
    wxMessageBox(text, wxTheApp->GetAppDisplayName(), wxOK | wxICON_ERROR, top);
    return true;
}

void installPropertyEditorHost() {
    static PropertyEditorHostGui host;
    setPropertyEditorHost(&host);
}

}  // namespace vorn::gui::wx
