#pragma once
// Chooses which bytes of a value of up to eight bytes take part in
// something (say, which data bytes of a CAN message a rule looks at): one
// grid cell per byte, most significant on the left, between "MSB" and
// "LSB", and an "All Bytes" check box. The value is a BytePack.

#include "framework/core/BytePack.h"
#include "framework/core/Signal.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/Panel.h"

namespace vorn::gui::wx {

class Label;
class ModelGridAuto;

class ByteSelector : public Panel {
public:
    explicit ByteSelector(wxWindow* parent);
    ~ByteSelector() override;

    // Shows n bytes, keeping the chosen ones (or all, while "All Bytes" is
    // ticked). Throws BytePack's domain error above 8 bytes unless all are
    // chosen; the grid has been rebuilt by then.
    void setSize(int n);
    int size() const { return m_size; }
    BytePack value() const;
    // Shows the pack's size and chooses its bytes; "All Bytes" follows.
    void setValue(const BytePack& pack);

    ModelGridAuto* grid() const { return m_grid; }
    CheckBox* allBytes() const { return m_allBytes; }
    StandardItemModel& model() { return m_model; }

    // Whenever the grid's selection changes.
    Signal<> changed;

private:
    void rebuildModel();
    void applySelection(const BytePack& pack);
    void selectAllIfTicked();
    void onSelectionChanged();

    int m_size = 0;
    Label* m_msbLabel = nullptr;
    Label* m_lsbLabel = nullptr;
    ModelGridAuto* m_grid = nullptr;
    CheckBox* m_allBytes = nullptr;
    StandardItemModel m_model;
};

}  // namespace vorn::gui::wx
