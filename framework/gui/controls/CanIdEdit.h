#pragma once
// Edits one CAN identifier: standard (11 bits), extended (29 bits) or none.
// The text follows the user's hexadecimal or decimal preference; a suffix
// button marks the form (S or E) and switches between the two, keeping the
// upper bits of an extended identifier across a switch to standard and back.
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/Panel.h"

#include <cstdint>

namespace vorn::gui::wx {

class Button;
class SettingsChangedEvent;
class TextEdit;

class CanIdEdit : public Panel {
public:
    // Display flags: the identifier as a controller's register word, and
    // decimal instead of hexadecimal.
    static constexpr uint8_t RegisterLayout = 0x1;
    static constexpr uint8_t Decimal = 0x2;

    CanIdEdit(wxWindow* parent, CanId id, uint8_t flags, long textStyle = 0);

    CanId id() const { return m_id; }
    // No signal; false when nothing changed.
    bool setId(CanId id);
    void setIdAndNotify(CanId id);

    void setAllowExtended(bool on) { m_allowExtended = on; }
    void setAllowNone(bool on) { m_allowNone = on; }
    uint8_t displayFlags() const { return m_flags; }
    CanId extendedCounterpart() const { return m_extendedCounterpart; }

    Button* suffixButton() const { return m_suffixButton; }
    Button* clearButton() const { return m_clearButton; }
    TextEdit* textField() const { return m_text; }

    // The display flags the user's settings ask for ("app/hex_can_ids").
    static void flagsFromSettings(uint8_t& flags);
    // " S ", " E " or " - ".
    static String suffixText(CanId id);

    Signal<CanId> idChanged;
    Signal<CanId> idEntered;

protected:
    void DoSetToolTip(wxToolTip* tip) override;

private:
    void updateDisplay();
    void commitText(const String& text);
    void onEnter(const String& text);
    void switchForm();
    void onSettingsChanged(SettingsChangedEvent& event);

    CanId m_id;
    CanId m_extendedCounterpart;
    uint8_t m_flags = 0;
    Button* m_suffixButton = nullptr;
    Button* m_clearButton = nullptr;
    TextEdit* m_text = nullptr;
    bool m_allowExtended = true;
    bool m_allowNone = false;
};

}  // namespace vorn::gui::wx
