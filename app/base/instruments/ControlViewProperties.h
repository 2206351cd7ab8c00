#pragma once
// The property sets of the pot and notes views of a work page: each view's
// settings as a record with their defaults, and the definitions that
// publish them (key, label, help, category) over a small accessor the view
// implements. A setter hands the view the whole record with the one field
// changed; the view updates its window. The icon-carrying sets of the
// button and combo box views are in the instruments' window library
// (ControlViewIconProperties.h).
//
// GUI thread only.

#include "app/base/instruments/ObjectProperty.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <vector>

class AbstractMetaObjectListModel;

namespace vorn {
class IScriptable;
class PropertyModel;
}

// The icons under which the views catalogue lists the views.
inline constexpr const char* kPotViewIcon = "potbox.png";
inline constexpr const char* kNotesViewIcon = "notes.png";

struct PotSettings {
    bool showLabel = true;
    bool showValue = true;
    bool showSelector = true;
    bool showProgramButton = true;
    vorn::String userLabel;
    bool useExtendedLimits = false;
    bool showExtendedLimits = true;
    bool useCustomLimits = false;
    double customMinimum = 0.0;
    double customMaximum = 1.0;
    vorn::String script;
    bool enableScript = false;
    ModelIdMetaObject object;
};

class PotPropertyAccess {
public:
    virtual ~PotPropertyAccess() = default;
    virtual const PotSettings& potSettings() const = 0;
    virtual void setPotSettings(const PotSettings& settings) = 0;
    // The pot's current value (the ECU object's), not a stored setting.
    virtual double potValue() const = 0;
    virtual void setPotValue(double value) = 0;
    // The script editor's owner; may be null.
    virtual vorn::IScriptable* potScriptOwner() = 0;
    // The lists the "object" property picks from, in the view's order.
    virtual std::vector<AbstractMetaObjectListModel*> potObjectModels() const = 0;
};

struct NotesSettings {
    double fontSize = 10.0;
    bool editCalibrationNotes = false;
};

class NotesPropertyAccess {
public:
    virtual ~NotesPropertyAccess() = default;
    virtual const NotesSettings& notesSettings() const = 0;
    virtual void setNotesSettings(const NotesSettings& settings) = 0;
};

// After the view base's definitions. owner guards the accessor: once it is
// gone the properties read the defaults and store nothing.
void definePotProperties(vorn::PropertyModel& model, PotPropertyAccess& access, vorn::GuardedObject* owner);
// The notes view base: after the view base's definitions, "font_size".
void defineNotesBaseProperties(vorn::PropertyModel& model, NotesPropertyAccess& access, vorn::GuardedObject* owner);
// The notes view: after the notes view base's, "edit_calibration_notes".
void defineNotesProperties(vorn::PropertyModel& model, NotesPropertyAccess& access, vorn::GuardedObject* owner);
