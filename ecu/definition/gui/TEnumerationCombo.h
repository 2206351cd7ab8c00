#pragma once
// A combo box bound to one enumerated ECU value of the open calibration: its
// items are the texts of the value's enumeration in definition order;
// choosing one writes the value, and changes of the calibration that touch
// the object show the new text. Over vorn::gui::wx::ComboBox or
// ComboBoxNative.
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/window.h>
#include <wx/wupdlock.h>

namespace vorncom {

template <class Combo>
class TEnumerationCombo : public Combo {
public:
    // A null object, or one without enumeration, gives an empty combo that
    // writes nothing and listens to nothing.
    TEnumerationCombo(wxWindow* parent, VynItem* object, const SiteIndex& valueRef, long style = 0)
        : Combo(parent, style) {
        this->enableDoubleClickCycling();
        // Cleared while unbound, so clearing writes nothing to the object.
        this->Clear();
        m_object = object;
        m_valueRef = valueRef;
        Enumeration* enumeration = m_object ? m_object->enumeration() : nullptr;
        if (!enumeration) return;
        {
            wxWindowUpdateLocker frozen(this);
            for (const Enumeration::Entry& entry : enumeration->entries()) this->Append(entry.text, nullptr);
        }
        this->selectString(m_object->getText(m_valueRef));
        ICalibration* calibration = m_object->calibration();
        if (calibration != m_calibration.get()) {
            m_connection.disconnect();
            m_calibration = calibration;
            if (calibration)
                m_connection = calibration->dataChanged.connect(this, &TEnumerationCombo::onCalibrationChanged);
        }
    }
    ~TEnumerationCombo() override = default;

    VynItem* object() const { return m_object; }
    const SiteIndex& valueRef() const { return m_valueRef; }
    ICalibration* linkedCalibration() const { return m_calibration.get(); }

protected:
    void onSelectionChanged(int index) override {
        // Showing the stored value (as the constructor does) is no edit:
        // only a different choice is written.
        const vorn::String chosen(this->GetValue());
        if (m_object && chosen != m_object->getText(m_valueRef)) m_object->setText(chosen, m_valueRef);
        Combo::onSelectionChanged(index);
    }

private:
    void onCalibrationChanged(const ICalibration::Changes& changes) {
        if (!m_object || !dataRefOverlapsAny(*m_object, changes)) return;
        const vorn::String text = m_object->getText(m_valueRef);
        if (text != vorn::String(this->GetValue())) this->selectString(text);
    }

    VynItem* m_object = nullptr;
    SiteIndex m_valueRef;
    vorn::GuardedPtr<ICalibration> m_calibration;
    vorn::SignalConnection m_connection;
};

}  // namespace vorncom
