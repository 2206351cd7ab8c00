#pragma once
// The "Enter Fixed Value" dialog of a telemetry slot: the byte a slot sends
// when it carries no ECU value, typed in decimal or in hexadecimal. The two
// fields follow each other as the user types; the dialog's value is the
// decimal field's. GUI thread only.

#include "framework/gui/shell/Dialog.h"

#include <cstdint>

namespace vorn::gui::wx {
class UIntEdit;
}

namespace qvcore {

class ComcodeFixedValueEditor : public vorn::gui::wx::Dialog {
public:
    ComcodeFixedValueEditor(wxWindow* parent, uint64_t value);
    ~ComcodeFixedValueEditor() override;

    uint64_t value() const;
    // Both fields at once: a slot whose value cannot be fixed shows them
    // read-only.
    void enableEdits(bool enable);

    vorn::gui::wx::UIntEdit* decimalEdit() const { return m_decimal; }
    vorn::gui::wx::UIntEdit* hexEdit() const { return m_hex; }

private:
    vorn::gui::wx::UIntEdit* m_decimal = nullptr;
    vorn::gui::wx::UIntEdit* m_hex = nullptr;
};

}  // namespace qvcore
