#pragma once
// Carries the values of a calibration over to a calibration of another
// definition, kind by kind: the options, tables, maps and the data stream
// object, each in one pass. A pass pairs every target object with the first
// source object of its kind that the item matcher accepts, skips pairs the
// filters or the "Ignore in conversion" flags exclude, converts the rest
// (raw values when the definitions are binary compatible, else values) and
// keeps the six bookkeeping lists of the processor base up to date. After a
// conversion that changed the target calibration it warns when the target
// object shares memory with an object converted before it.
//
// The value conversion through site converters belongs to the converter's
// owner (the conversion wizard); it is handed in as an IValueConversion.
// Warnings go out through the message signal.
//
// One thread: the one that runs the conversion.

#include "app/mediator/CalibrationComparer.h"
#include "ecu/definition/VynItemMatcher.h"
#include "framework/core/String.h"

#include <exception>
#include <memory>

namespace vorncom {

class CalibrationAspect;
class ICalibration;
class MetaObject;
class Vyn;

// Converts the values of one source object into one target object; true on
// success.
class IValueConversion {
public:
    virtual ~IValueConversion() = default;
    virtual bool convertValues(const MetaObject& source, ICalibration& sourceCalibration, const MetaObject& target,
                               ICalibration& targetCalibration) = 0;
};

// What one pass is given (by value: each pass gets its own copy).
struct ConversionPassArguments {
    bool rawCopy = false;
    const VynItemMatcher* matcher = nullptr;
    ICalibration* target = nullptr;
    Vyn* targetDefinition = nullptr;
    ICalibration* source = nullptr;
    Vyn* sourceDefinition = nullptr;
    const CalibrationAspect* sourceFilter = nullptr;
    const CalibrationAspect* targetFilter = nullptr;
    bool aliasCheck = true;
};

class CalibrationConverter : public CalibrationProcessor {
public:
    // The object kinds of the passes, in the order they run.
    static constexpr int kPassKinds[4] = {7, 9, 10, 12};

    CalibrationConverter();
    ~CalibrationConverter() override;

    // The processor's lists under the names of conversion.
    ObjectList& convertedSources;
    ObjectList& unconvertedSources;
    ObjectList& ignoredSources;
    ObjectList& convertedTargets;
    ObjectList& unassignedTargets;
    ObjectList& ignoredTargets;
    bool& honourIgnore;
    vorn::Signal<const vorn::String&>& message;

    // Null: values are converted as real values, site by site.
    void setValueConversion(std::shared_ptr<IValueConversion> conversion) { m_valueConversion = std::move(conversion); }

    // The four passes, options, tables, maps, data stream, each on its own
    // copy of the arguments.
    void convertObjects(const ConversionPassArguments& arguments);
    // One pass over the objects of a kind (7, 9, 10 or 12; others do nothing).
    void convertPass(int kind, ConversionPassArguments arguments);

    // Reports "Axis count changed when converting %1 to %2", or "Dimensions
    // changed when converting %1 to %2" for the first axis, from the last,
    // whose size differs; false when it reported anything.
    bool checkAxes(const MetaObject& source, const MetaObject& target, ICalibration* sourceCalibration,
                   ICalibration* targetCalibration);
    // The raw values of the common sites; false when the objects' axis
    // counts differ or a site could not be written.
    bool convertRaw(const MetaObject& source, ICalibration& sourceCalibration, const MetaObject& target,
                    ICalibration& targetCalibration);
    bool convertValues(const MetaObject& source, ICalibration& sourceCalibration, const MetaObject& target,
                       ICalibration& targetCalibration);

    // The first channel of the definition, in index order, that the matcher
    // accepts for the object; null for none.
    static MetaObject* findChannel(const MetaObject* object, const Vyn* definition, const VynItemMatcher& matcher);

private:
    std::shared_ptr<IValueConversion> m_valueConversion;
};

}  // namespace vorncom

class wxWindow;

namespace vorncom {

// The definition a calibration file belongs to, for the conversion's
// calibration page: the file opened with the installed definition its
// identity names. A failure is shown in an error box over the parent (the
// automation's last error while an automation call runs) and gives null.
vorn::RefCountedGuardedPtr<Vyn> loadDefinitionOfCalibrationFile(const vorn::String& path, wxWindow* parent);

}  // namespace vorncom
