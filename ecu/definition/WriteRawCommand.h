#pragma once
// One undoable raw write of a range of bytes with their states. The command
// keeps, per byte, old XOR new (for the data and for the states), so applying
// it to the current bytes turns new into old and old into new: undo and redo
// are the same operation. Commands on the same target whose ranges meet
// merge by XOR-ing their differences.
//
// The target is any calibration (the ECU session among them): the command
// reads through peek and writes through writeWithStateUnrecorded.

#include "framework/core/Command.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vorncom {

class ICalibration;
class MetaObject;

// Names the object a write was made through, when several share a range:
// the object's kind and its index (little-endian) in the first five bytes.
struct ObjectKey {
    std::array<uint8_t, 8> bytes{};
    uint8_t length = 0;

    static ObjectKey of(const MetaObject* object);
    // Whether the first length bytes of other equal ours (length 0 never
    // matches).
    bool matches(const ObjectKey& other) const;
};

class WriteRawCommand : public vorn::Command {
public:
    // Built before the write of newBytes and newStates (ref.size each) to
    // ref: reads the bytes and states about to be replaced. While site
    // locking is on, locked bytes count as unchanged (the write will not
    // touch them).
    WriteRawCommand(ICalibration* target, const EcuDataRef& ref, const uint8_t* newBytes, const uint8_t* newStates,
                    const ObjectKey& key = ObjectKey());

    // Both apply the difference; nothing once the target is gone. Site
    // locking is off meanwhile, so locked bytes are restored too.
    void redo() override;
    void undo() override { redo(); }
    // Absorbs an exactly-typed command on the same target whose range
    // meets or touches ours (the caller then deletes it).
    bool merge(const vorn::Command* earlier) override;
    // "<time>: Modified \"<name> <type>\"" (translated).
    vorn::String text() const override { return description(); }
    vorn::String description() const;

    // Whether undoing or redoing it would change no byte and no state.
    bool changesNothing() const;

    const EcuDataRef& ref() const { return m_ref; }
    const std::vector<uint8_t>& dataDelta() const { return m_dataDelta; }
    const std::vector<uint8_t>& stateDelta() const { return m_stateDelta; }
    int32_t timeOfDay() const { return m_timeOfDay; }
    void setTimeOfDay(int32_t ms) { m_timeOfDay = ms; }

    // "hh:mm:ss.mmm"; the hours are not reduced modulo 24.
    static vorn::String formatTimeOfDay(uint32_t milliseconds);
    // In help-generation runs every description shows 00:00:42.000.
    static void setHelpGenerationMode(bool on);
    static bool helpGenerationMode();

private:
    vorn::GuardedPtr<ICalibration> m_target;
    EcuDataRef m_ref;
    int32_t m_timeOfDay = 0;
    std::vector<uint8_t> m_dataDelta;
    std::vector<uint8_t> m_stateDelta;
    ObjectKey m_key;
};

// The recorded raw write of a session: refused (false) without a
// definition; a range starting outside every region, or in a region of kind
// 5 or 8, and any write without an undo history are written unrecorded.
// An origin whose low byte is 0 first clears the history (a history that
// refuses fails the write). Otherwise the command is made from the bytes
// about to be replaced, the write is made unrecorded, and the command goes
// into the history when the write succeeded and changed something: a
// write of what is already there leaves no step that undoes nothing.
bool writeRecorded(ICalibration* target, vorn::UndoHandler* history, const EcuDataRef& ref, const uint8_t* bytes,
                   const uint8_t* states, int origin, const ObjectKey& key = ObjectKey());

}  // namespace vorncom
