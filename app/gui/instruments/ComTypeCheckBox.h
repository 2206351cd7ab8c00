#pragma once
// The option editor view's check box for a two-state ECU object: ticked
// while the object's value is not zero, writing 1 or 0 when the user
// toggles it, and following every change of the object's memory in the
// calibration (calibration and live data alike). GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"

#include <vector>

namespace vorncom {
class ComType;
class ICalibration;
struct ChangeDetail;
}  // namespace vorncom

namespace vorn {

class ComTypeCheckBox : public gui::wx::CheckBox {
public:
    ComTypeCheckBox(wxWindow* parent, vorncom::ComType* object, vorncom::ICalibration* calibration,
                    const String& label);
    ~ComTypeCheckBox() override;

    vorncom::ComType* object() const { return m_object.get(); }
    // Reads the object's value into the box.
    void refresh();

private:
    void write(bool ticked);
    void onChanges(const std::vector<vorncom::ChangeDetail>& changes);

    GuardedPtr<vorncom::ComType> m_object;
    GuardedPtr<vorncom::ICalibration> m_calibration;
    SignalConnection m_calibrationChanges;
    SignalConnection m_volatileChanges;
};

}  // namespace vorn
