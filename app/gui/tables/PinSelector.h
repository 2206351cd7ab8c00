#pragma once
// The editors of ECU objects that hold the code of a physical pin (an
// output pin, an analog input, a PWM output, a switch input): a picker with
// a drop-down grid of the pins of one pin model of the calibration, and,
// where the model allows negative codes, an invert toggle. A negative code
// is the pin used with inverted logic; typing "!" before a pin's name asks
// for that too.
//
// The value is written as a signed 32-bit integer through the object's real
// value with write mode 2. Nothing is written while the pin model is gone,
// no object is bound or the picked row is refused.
//
// GUI thread only.

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/PinModel.h"
#include "ecu/definition/SiteIndex.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/popup/GridPicker.h"
#include "framework/services/records/EcuValueRecords.h"

#include <vector>

class PinSelectorDialog;
class Session;

namespace vorncom {
class MetaObject;
}
namespace vorn::gui::wx {
class BitmapToggleButton;
}

class PinSelector : public vorn::gui::wx::AbstractModelGridPicker {
public:
    PinSelector(wxWindow* parent, Session* session, vorncom::PinModel* model, long style = 0);
    ~PinSelector() override;

    // Shows the object's value; null unbinds.
    void bind(vorncom::MetaObject* object);
    // Reads the object again: the pin of its code selected, the invert
    // toggle from its sign, its value text shown and as tool tip.
    void refresh();

    vorncom::PinModel* pinModel() const { return m_model.get(); }
    vorncom::MetaObject* object() const { return m_object.get(); }
    // Null when the model allows no negative codes.
    vorn::gui::wx::BitmapToggleButton* invertButton() const { return m_invert; }
    bool isInvertPressed() const;
    // "Select %0", the pin model's name.
    const vorn::String& title() const { return m_title; }
    // The object's current code; 0 without an object.
    int currentCode() const;

    // As the drop-down grid's choice of the row.
    void pickRow(int row);
    // As a click that leaves the invert toggle pressed or released.
    void setInvertPressed(bool pressed);

    // Opens the searchable dialog (once), centred on the selector inside
    // the work area of its display.
    PinSelectorDialog* openDialog();
    PinSelectorDialog* dialog() const;

    // ---- GridPicker ----
    void selectText(const vorn::String& text) override;
    void showAutoComplete(const vorn::String& text) override;

    // Writes the code to the object (mode 2); false when nothing was
    // written. The dialog writes through the same rule.
    static bool writeCode(vorncom::MetaObject* object, vorncom::ICalibration* calibration, int code);

private:
    void onCurrentChanged(const vorn::ModelIndex& index);
    void onCalibrationChanged(const vorncom::ICalibration::Changes& changes);
    void write(int code);
    vorncom::ICalibration* calibration() const;

    vorn::GuardedPtr<vorncom::PinModel> m_model;
    vorn::GuardedPtr<vorncom::MetaObject> m_object;
    std::vector<vorncom::EcuDataRef> m_dataRefs;
    vorn::GuardedPtr<Session> m_session;
    vorn::GuardedPtr<vorn::GuardedObject> m_dialog;
    vorn::gui::wx::BitmapToggleButton* m_invert = nullptr;
    vorn::String m_title;
    bool m_invertedByText = false;
    bool m_writing = false;
    vorn::SignalConnection m_calibrationConnection;
};

// The four kinds, each over one pin model of the calibration: either the
// calibration given, or the one of the object given (then bound).
class OutPinSelector : public PinSelector {
public:
    OutPinSelector(wxWindow* parent, Session* session, vorncom::ICalibration* calibration, long style = 0);
    OutPinSelector(wxWindow* parent, Session* session, vorncom::MetaObject* object, long style = 0);
};

class A2DPinSelector : public PinSelector {
public:
    A2DPinSelector(wxWindow* parent, Session* session, vorncom::ICalibration* calibration, long style = 0);
    A2DPinSelector(wxWindow* parent, Session* session, vorncom::MetaObject* object, long style = 0);
};

class PwmPinSelector : public PinSelector {
public:
    PwmPinSelector(wxWindow* parent, Session* session, vorncom::ICalibration* calibration, long style = 0);
    PwmPinSelector(wxWindow* parent, Session* session, vorncom::MetaObject* object, long style = 0);
};

class SwitchSelector : public PinSelector {
public:
    SwitchSelector(wxWindow* parent, Session* session, vorncom::ICalibration* calibration, long style = 0);
    SwitchSelector(wxWindow* parent, Session* session, vorncom::MetaObject* object, long style = 0);
};
