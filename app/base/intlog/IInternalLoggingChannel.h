#pragma once
// What the set-up window and its log list need of one internal logging
// set-up of a definition: the channel slots with their comm codes and the
// objects they refer to, the per-slot rate slots, the condition objects, the
// log reset object and the log type, checked and filled by validation and
// read from and written to set-up files. Every value lives in the working
// copy's calibration (calibration()); edits are writes to it, so its undo
// handler records them.
//
// slotCount, slot, fastChannelCount and mediumChannelCount have the
// signatures the raw-log writers' view of a set-up uses, so one class can
// offer both.

#include "app/base/intlog/LogSetupErrors.h"

#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuRaw.h"
#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vorncom {
class ComType;
class ICalibration;
}

// One object of a set-up as memory: where it lies and, for a bit field, the
// bits that are its own.
struct LogSetupObject {
    vorn::String name;
    vorncom::EcuDataRef ref;
    uint64_t bitMask = 0;  // 0: not a bit field, every bit counts
};

// A channel of the definition a slot can record.
struct LogChannelInfo {
    vorn::String name;
    vorncom::EcuDataRef ref;
    // Parameters are bound to a slot; other objects only give their place.
    bool isParameter = true;
};

class IInternalLoggingChannel {
public:
    virtual ~IInternalLoggingChannel() = default;

    // ---- channel slots ----
    virtual int slotCount() const = 0;
    // The slot's comm code (size code 0: empty); null past the end.
    virtual const vorncom::EcuComCode* slot(int index) const = 0;
    virtual int fastChannelCount() const = 0;
    virtual int mediumChannelCount() const = 0;
    // 0 normal, 1 linear, 2 "v0.06", 3 "RX36_00v01", -1 any other.
    virtual int logType() const = 0;
    // Byte size of the memory slot index refers to; 0 for an empty slot or
    // an index out of range.
    virtual uint32_t itemSize(int index) const = 0;
    // Slots whose referenced object exists.
    virtual int usedSlotCount() const = 0;
    // The name of the object the slot refers to; empty for none.
    virtual vorn::String referencedName(int index) const = 0;
    // The slot as the list shows it: the referenced object's name, or the
    // comm code as text; empty for an empty slot.
    virtual vorn::String slotText(int index) const = 0;
    virtual vorn::String slotToolTip(int index) const = 0;
    // Writes the comm code; the slot keeps the object it refers to.
    virtual bool setSlotCode(int index, const vorncom::EcuComCode& code) = 0;
    // Makes the slot refer to the named channel (empty: to none), clearing
    // its cached limits; the comm code is left as it is.
    virtual bool setSlotReference(int index, const vorn::String& channel) = 0;
    // A channel of the working definition by name.
    virtual std::optional<LogChannelInfo> findChannel(const vorn::String& name) const = 0;
    // The working definition's objects behind a row's cells (the channel
    // slot, the rate slot), which their in-place editors edit; null for
    // none, and then the cell has no editor.
    virtual vorncom::ComType* slotObject(int index) const = 0;
    virtual vorncom::ComType* rateObject(int index) const = 0;

    // ---- rate slots ----
    virtual bool hasRateSlots() const = 0;
    virtual bool hasRateSlot(int index) const = 0;
    virtual vorn::String rateText(int index) const = 0;
    // False when the text does not read as a value of the rate object.
    virtual bool setRateText(int index, const vorn::String& text) = 0;
    // The typed value, for ordering.
    virtual double rateValue(int index) const = 0;
    virtual uint64_t rateRaw(int index) const = 0;
    virtual bool setRateRaw(int index, uint64_t raw) = 0;
    // Whether the rate object has default data and holds exactly that.
    virtual bool rateIsDefault(int index) const = 0;
    // Back to the default data, or the raw value 255 without one.
    virtual void resetRate(int index) = 0;
    // The enumeration texts of rate slot 0, in order; empty without one.
    virtual std::vector<vorn::String> rateChoices() const = 0;

    // ---- log rate and memory ----
    virtual bool hasLogRateObject() const = 0;
    // The log rate object's real value; 0 without one.
    virtual double logRateValue() const = 0;
    // One enumeration entry or numeric step up (positive) or down.
    virtual bool stepLogRate(int steps) = 0;
    // The working definition's logging size in bytes; 0 means the default.
    virtual uint64_t loggingSize() const = 0;

    // ---- object sets ----
    // always, running, load, pbw, rate, speed, switch, switch input,
    // throttle, vss, wrap, those that exist.
    virtual std::vector<LogSetupObject> conditionObjects() const = 0;
    // The log rate and log wrap objects, then every channel and rate slot.
    virtual std::vector<LogSetupObject> erasingObjects() const = 0;
    // The condition objects, then every channel and rate slot.
    virtual std::vector<LogSetupObject> allObjects() const = 0;
    virtual std::optional<LogSetupObject> resetObject() const = 0;
    // A condition object's value as the property page shows and edits it:
    // its text, and its enumeration texts in order (empty: typed freely).
    // A write is an edit of the working copy; false when the text does not
    // read as a value of the object or there is no such object.
    virtual vorn::String objectText(const vorn::String& name) const = 0;
    virtual std::vector<vorn::String> objectChoices(const vorn::String& name) const = 0;
    virtual bool setObjectText(const vorn::String& name, const vorn::String& text) = 0;
    // What resets the log: a bit field's mask, else the raw form of 1.
    virtual vorncom::EcuRaw resetValue() const = 0;

    // ---- whole set-up ----
    // The working copy's calibration every value above is read from and
    // written to.
    virtual vorncom::ICalibration* calibration() const = 0;
    // Valid when every channel slot refers to an object (always for type 3
    // or without slots). fix fills the empty slots with the definition's
    // channels in ascending order; true only when nothing was filled.
    virtual bool validate(bool fix) = 0;
    // Throws vorn::Exception when the file cannot be read.
    virtual void importSetup(const vorn::String& path, LogSetupChannelErrorList& errors) = 0;
    virtual void exportSetup(const vorn::String& path) = 0;
};
