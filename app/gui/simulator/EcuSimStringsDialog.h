#pragma once
// The simulated ECU's text strings ("ECU Strings"): the string objects of
// the definition with the text each holds in the simulated memory, the
// value column editable. A new text is written through the string object
// and the row then shows what was stored, so a text longer than the string
// reads back cut to its length.
//
// GUI thread only.

#include "framework/core/ListModel.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>

namespace vorn::gui::wx {
class ModelGridAuto;
}

namespace vorncom {

class EcuString;
class Vyn;

// The stored text of a string: its bytes cut at the first zero byte, read
// in the ANSI code page; empty without calibration, address or length.
vorn::String ecuSimStringText(const EcuString& string);

struct EcuSimStringsTraits : vorn::FieldTraits<EcuSimStringsTraits, EcuString*> {
    EcuSimStringsTraits();
};
using EcuSimStringsModel = vorn::DequeModel<EcuString*, EcuSimStringsTraits>;

class EcuSimStringsDialog : public vorn::gui::wx::Dialog {
public:
    explicit EcuSimStringsDialog(wxWindow* parent);
    ~EcuSimStringsDialog() override;

    // The definition's strings in definition order; null empties the list.
    void setEcu(Vyn* definition);

    EcuSimStringsModel* model() const { return m_model.get(); }
    vorn::gui::wx::ModelGridAuto* grid() const { return m_grid; }

private:
    std::unique_ptr<EcuSimStringsModel> m_model;
    vorn::gui::wx::ModelGridAuto* m_grid = nullptr;
};

}  // namespace vorncom
