#pragma once
// The framework's colour field: a sample of the colour, its text (a name or
// "#RRGGBB"), and a "..." button that opens the colour dialog. A fixed colour
// equal to a named one becomes that named colour; only a real change is
// announced and added to the recent colours.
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
class ModelGridAuto;
class TextEdit;

template <class Traits>
struct PickerField;

class ColourPicker : public Panel {
public:
    explicit ColourPicker(wxWindow* parent, long style = 0);
    ~ColourPicker() override;

    // Applies the colour, then takes its default source and value.
    void setColour(const SmartColour& colour);
    SmartColour colour() const { return m_colour; }
    void hideText();
    void setMultiple(bool multiple);
    void setHint(const String& hint);
    void setShowHex(bool on);
    void setCaption(const String& caption) { m_caption = caption; }
    void setTabNavigation(bool on) { m_tabNavigation = on; }
    virtual void setText(const String& text);
    // Runs the dialog; on OK applies its colour and remembers its size.
    void openDialog();
    // The size the dialog opens at, once an accepted run left one.
    static std::optional<wxSize>& rememberedDialogSize();

    TextEdit* textEdit() const { return m_textEdit; }
    Panel* swatch() const { return m_swatch; }
    Button* button() const { return m_button; }
    ColourModel& colourModel() const { return *m_colourModel; }
    ColourModelAutoComplete& autoCompleteModel() const { return *m_autoCompleteModel; }
    AutoCompleteHandler& autoComplete() const { return *m_autoComplete; }

    // Whenever applying changed the colour ("colourChanged" would hide the
    // observer operation of the panel, which repaints on a theme change).
    Signal<const SmartColour&> changed;

protected:
    void DoSetToolTip(wxToolTip* tip) override;

private:
    struct FieldTraits;
    friend struct PickerField<FieldTraits>;

    // Every path that sets the colour.
    void apply(const SmartColour& colour);
    void refreshText();
    void layoutChildren();
    static void paintSwatch(void* context, wxDC& dc);

    Panel* m_swatch;
    TextEdit* m_textEdit;
    Button* m_button;
    bool m_showText = true;
    bool m_showHex = false;
    SmartColour m_colour;
    std::unique_ptr<AutoCompleteHandler> m_autoComplete;
    RCPtr<ColourModelAutoComplete> m_autoCompleteModel;
    RCPtr<ColourModel> m_colourModel;
    bool m_tabNavigation = true;
    int m_wheelRemainder = 0;
    String m_caption;
};

// The colour dialog: the colour groups as tabs, the named colours as
// swatches, the system colour dialog ("&Custom..."), "Reset to &Default" and
// "Unset".
class ColourPickerDialog : public Dialog {
public:
    ColourPickerDialog(wxWindow* parent, const wxString& title);
    ~ColourPickerDialog() override;

    // Takes the colour and its default, and brings up the first tab other
    // than Recent that holds it.
    void setColour(const SmartColour& colour);
    const SmartColour& colour() const { return m_colour; }
    ModelGridAuto* swatchGrid() const { return m_swatchGrid; }
    ValueGroupTabs<ColourModelTraits>& groupTabs() { return m_groupTabs; }
    ColourSwatchModel& swatchModel() const { return *m_swatchModel; }

    void chooseCustom();
    void resetToDefault();
    void unset();

private:
    // A tab's or a swatch's colour; the default stays.
    void take(const SmartColour& colour);

    ValueGroupTabs<ColourModelTraits> m_groupTabs;
    ModelGridAuto* m_swatchGrid;
    RCPtr<ColourSwatchModel> m_swatchModel;
    SmartColour m_colour;
};

}  // namespace vorn::gui::wx
