/*
 * Keeps a check box and an ECU object in step in both directions: a toggle is written to the
 * object, and change signals from the calibration lead to a fresh read. Object and calibration are
 * held by guarded pointers, so the box may outlive them.
 */
#include "app/gui/instruments/ComTypeCheckBox.h"

#include "ecu/definition/ComType.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"

namespace vorn {

ComTypeCheckBox::ComTypeCheckBox(wxWindow* parent, vorncom::ComType* object, vorncom::ICalibration* calibration,
                                 const String& label)
    : gui::wx::CheckBox(parent, label), m_object(object), m_calibration(calibration) {
    SetName(wxT("ComTypeCheckBox"));
    refresh();
    // Connected after the first refresh, so that showing the initial state cannot write to the
    // object.
    toggled.connect([this](bool ticked) { write(ticked); }, this);
    if (calibration) {
        const auto listen = [this](const std::vector<vorncom::ChangeDetail>& changes) { onChanges(changes); };
        m_calibrationChanges = calibration->calibrationDataChanged.connect(listen, this);
        m_volatileChanges = calibration->volatileDataChanged.connect(listen, this);
    }
}

ComTypeCheckBox::~ComTypeCheckBox() {
    m_calibrationChanges.disconnect();
    m_volatileChanges.disconnect();
}

void ComTypeCheckBox::refresh() {
    vorncom::ComType* object = m_object.get();
    // With the object gone, the box keeps its last state.
    if (!object) return;
    vorncom::Var value;
    object->getReal(value, vorncom::SiteIndex::empty(), nullptr, m_calibration.get());
    // An undefined value shows as unticked, and any payload other than 0 as ticked, not just 1.
    SetValue(!value.isUndefined() && value.payload() != 0);
}

void ComTypeCheckBox::write(bool ticked) {
    vorncom::ComType* object = m_object.get();
    if (!object) return;
    // A write the object refuses (read-only, out of range) leaves the box
    // showing the object's value.
    if (!object->setReal(vorncom::Var::fromPayload(vorncom::kTypeUInt8, ticked ? 1 : 0), vorncom::SiteIndex::empty(),
                         2, m_calibration.get()))
        refresh();
}

void ComTypeCheckBox::onChanges(const std::vector<vorncom::ChangeDetail>& changes) {
    vorncom::ComType* object = m_object.get();
    // An empty list stands for text and property changes: read again.
    if (object && (changes.empty() || vorncom::dataRefOverlapsAny(*object, changes))) refresh();
}

}  // namespace vorn
