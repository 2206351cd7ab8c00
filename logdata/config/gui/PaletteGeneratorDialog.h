#pragma once
// The palette generator's window: the channel mode, the seed, and the hue
// and brightness ranges. Every change generates the palette again at once,
// so the palette's views show the result live; OK keeps it, Cancel (or
// closing the window) puts back the palette of the moment the window opened.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/shell/Dialog.h"
#include "logdata/config/PaletteGenerator.h"

class wxSizer;

namespace vorn::gui::wx {
class Button;
class CheckBox;
class Label;
class SpinBox;
}  // namespace vorn::gui::wx

namespace yev {

class Palette;

// The spins and the check box of one range, in a titled group. Minimum and
// Maximum stay ordered: moving one past the other drags the other along.
class PaletteVarianceControls : public vorn::GuardedObject {
public:
    // The group's sizer, to be placed by the caller.
    wxSizer* build(wxWindow* parent, const vorn::String& title, int lower, int upper, const VarianceRange& start);
    VarianceRange read() const;

    vorn::gui::wx::Label* minimumLabel = nullptr;
    vorn::gui::wx::SpinBox* minimum = nullptr;
    vorn::gui::wx::Label* maximumLabel = nullptr;
    vorn::gui::wx::SpinBox* maximum = nullptr;
    vorn::gui::wx::Label* stepLabel = nullptr;
    vorn::gui::wx::SpinBox* step = nullptr;
    vorn::gui::wx::CheckBox* sequential = nullptr;
    vorn::Signal<> changed;
};

class PaletteGeneratorDialog : public vorn::gui::wx::Dialog {
public:
    PaletteGeneratorDialog(wxWindow* parent, Palette& palette);
    ~PaletteGeneratorDialog() override;

    // Generates into the palette from the controls; nothing when the palette
    // is gone. A range error is shown in the window and changes no cell.
    void regenerate();
    // The settings the controls give now.
    PaletteGeneratorSettings settingsFromControls() const;
    const vorn::String& savedText() const { return m_savedText; }
    // The last generation's error; empty when it went through.
    const vorn::String& lastError() const { return m_lastError; }

    vorn::gui::wx::DataBoundComboBoxNative<ColourRestrictions::Mode>* modeCombo() const { return m_mode; }
    vorn::gui::wx::SpinBox* seedSpin() const { return m_seed; }
    vorn::gui::wx::Button* newSeedButton() const { return m_newSeed; }
    vorn::gui::wx::Button* okButton() const { return m_ok; }
    vorn::gui::wx::Button* cancelButton() const { return m_cancel; }
    PaletteVarianceControls& hueControls() { return m_hue; }
    PaletteVarianceControls& brightnessControls() { return m_brightness; }

private:
    void restore();

    vorn::GuardedPtr<Palette> m_palette;
    Palette* m_palettePointer;
    vorn::gui::wx::DataBoundComboBoxNative<ColourRestrictions::Mode>* m_mode = nullptr;
    vorn::gui::wx::SpinBox* m_seed = nullptr;
    PaletteVarianceControls m_hue;
    PaletteVarianceControls m_brightness;
    PaletteGeneratorSettings m_settings;
    vorn::String m_savedText;
    vorn::String m_lastError;
    vorn::gui::wx::Label* m_error = nullptr;
    vorn::gui::wx::Button* m_newSeed = nullptr;
    vorn::gui::wx::Button* m_ok = nullptr;
    vorn::gui::wx::Button* m_cancel = nullptr;
};

}  // namespace yev
