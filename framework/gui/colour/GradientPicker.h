#pragma once
// The framework's gradient field, the colour picker's twin: a sample of the
// gradient, its text (read only: no gradient is read from text) and a "..."
// button that opens the gradient dialog.
#include "framework/core/Signal.h"
#include "framework/gui/colour/ColourModels.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/colour/GroupTabs.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <optional>

namespace vorn::gui::wx {

class AutoCompleteHandler;
class Button;
class TextEdit;

template <class Traits>
struct PickerField;

class GradientPicker : public Panel, public IGradientObserver {
public:
    explicit GradientPicker(wxWindow* parent);
    ~GradientPicker() override;

    // Applies the gradient, then takes its default source.
    void setGradient(const SmartGradient& gradient);
    SmartGradient gradient() const { return m_gradient; }
    void setCaption(const String& caption) { m_caption = caption; }
    void setTabNavigation(bool on) { m_tabNavigation = on; }
    virtual void setText(const String& text);
    void openDialog();
    // Kept apart from the colour pickers' size.
    static std::optional<wxSize>& rememberedDialogSize();

    TextEdit* textEdit() const { return m_textEdit; }
    Panel* swatch() const { return m_swatch; }
    Button* button() const { return m_button; }
    GradientModel& gradientModel() const { return *m_gradientModel; }
    GradientModelAutoComplete& autoCompleteModel() const { return *m_autoCompleteModel; }
    AutoCompleteHandler& autoComplete() const { return *m_autoComplete; }

    // As the colour picker's: the observer operation takes the plain name.
    Signal<const SmartGradient&> changed;

    // IGradientObserver
    void gradientChanged(IGradientSource*) override { Refresh(); }
    void sourceReplaced(IGradientSource*, IGradientSource*) override { Refresh(); }
    using Panel::sourceReplaced;

private:
    struct FieldTraits;
    friend struct PickerField<FieldTraits>;

    void apply(const SmartGradient& gradient);
    void refreshText();
    static void paintSwatch(void* context, wxDC& dc);

    Panel* m_swatch;
    TextEdit* m_textEdit;
    Button* m_button;
    SmartGradient m_gradient;
    std::unique_ptr<AutoCompleteHandler> m_autoComplete;
    RCPtr<GradientModelAutoComplete> m_autoCompleteModel;
    RCPtr<GradientModel> m_gradientModel;
    bool m_tabNavigation = true;
    int m_wheelRemainder = 0;
    String m_caption;
};

// The gradient dialog: the gradient groups as tabs, "&Custom..." (the
// gradient editor) and "Reset to &Default".
class GradientPickerDialog : public Dialog {
public:
    GradientPickerDialog(wxWindow* parent, const wxString& title);

    // Takes the gradient and its default, and brings up the first tab other
    // than Recent that holds it.
    void setGradient(const SmartGradient& gradient);
    const SmartGradient& gradient() const { return m_gradient; }
    ValueGroupTabs<GradientModelTraits>& groupTabs() { return m_groupTabs; }
    void chooseCustom();
    void resetToDefault();

private:
    // A tab's gradient; the default stays.
    void take(const SmartGradient& gradient);

    ValueGroupTabs<GradientModelTraits> m_groupTabs;
    SmartGradient m_gradient;
};

// The gradient sample: the gradient inside a black frame, a black rectangle
// when unset.
void drawGradientSwatch(wxDC& dc, const wxRect& rect, const SmartGradient& gradient);

}  // namespace vorn::gui::wx
