/*
 * Compares the objects of a logging set-up between two calibrations and copies over those that
 * differ. maskedBytes() gives the form in which objects are compared, with the bits outside an
 * object's mask cleared, so neighbouring data sharing a byte does not count. Writes go through
 * writeBytes() with a mask beside the value.
 */
#include "app/base/intlog/LogSetupComparison.h"

#include "ecu/definition/ICalibration.h"

#include <algorithm>

namespace intlog {

namespace {

// A bitMask of 0 stands for the whole object. Otherwise byte 0 takes the lowest eight bits: 0x0F00
// gives 0x00 for byte 0 and 0x0F for byte 1. From byte 8 on the mask is 0, which also keeps the
// shift below 64.
uint8_t maskByte(const LogSetupObject& object, uint32_t i) {
    if (object.bitMask == 0) return 0xFF;
    return i < 8 ? uint8_t(object.bitMask >> (8 * i)) : 0;
}

// In pieces of at most eight bytes, the most one write carries.
bool writeBytes(vorncom::ICalibration& to, const vorncom::EcuDataRef& ref, const std::vector<uint8_t>& value,
                const std::vector<uint8_t>& mask, int flags, int origin) {
    bool ok = true;
    // 20 bytes go out as 8, 8 and 4. A failed piece does not stop the rest, so false can mean a
    // partly written object. value and mask must both hold at least ref.size bytes.
    for (uint32_t offset = 0; offset < ref.size; offset += vorncom::EcuRaw::kMaxSize) {
        const int n = int(std::min<uint32_t>(vorncom::EcuRaw::kMaxSize, ref.size - offset));
        const vorncom::EcuDataRef piece{ref.address + offset, uint32_t(n), ref.extension};
        ok &= to.writeMasked(piece, vorncom::EcuRaw::fromBytes(value.data() + offset, n),
                             vorncom::EcuRaw::fromBytes(mask.data() + offset, n), flags, origin);
    }
    return ok;
}

}  // namespace

std::vector<uint8_t> maskedBytes(vorncom::ICalibration& calibration, const LogSetupObject& object) {
    std::vector<uint8_t> bytes(object.ref.size);
    if (!bytes.empty()) calibration.peek(object.ref, bytes.data(), nullptr);
    for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] &= maskByte(object, i);
    return bytes;
}

bool changesDiffer(vorncom::ICalibration* working, vorncom::ICalibration* session,
                   const std::vector<LogSetupObject>& objects) {
    // With one side missing there is nothing to compare, which counts as no difference.
    if (!working || !session) return false;
    return std::any_of(objects.begin(), objects.end(), [&](const LogSetupObject& object) {
        return maskedBytes(*working, object) != maskedBytes(*session, object);
    });
}

int copyDifferences(vorncom::ICalibration& from, vorncom::ICalibration& to, const std::vector<LogSetupObject>& objects) {
    int written = 0;
    to.beginChanges();
    for (const LogSetupObject& object : objects) {
        const std::vector<uint8_t> value = maskedBytes(from, object);
        if (value == maskedBytes(to, object)) continue;
        // The value has zeros outside the object's bits; the mask goes along to tell them from
        // real data.
        std::vector<uint8_t> mask(object.ref.size);
        for (uint32_t i = 0; i < mask.size(); ++i) mask[i] = maskByte(object, i);
        // Counts objects, not bytes; one that fails is left out and the next is still tried.
        if (writeBytes(to, object.ref, value, mask, kApplyWriteFlags, kApplyWriteOrigin)) ++written;
    }
    to.endChanges();
    return written;
}

std::vector<LogSetupObject> objectsTouched(const std::vector<LogSetupObject>& objects,
                                           const std::vector<vorncom::ChangeDetail>& changes) {
    std::vector<LogSetupObject> out;
    for (const LogSetupObject& object : objects) {
        // An object is added once however many changes overlap it, and the order of objects is
        // kept.
        const bool touched = std::any_of(changes.begin(), changes.end(), [&](const vorncom::ChangeDetail& change) {
            const vorncom::EcuDataRef range{uint32_t(change.address), uint32_t(change.size),
                                            uint16_t(change.extension)};
            return range.overlaps(object.ref);
        });
        if (touched) out.push_back(object);
    }
    return out;
}

bool writeLogReset(vorncom::ICalibration& session, const LogSetupObject& reset, const vorncom::EcuRaw& value) {
    // The length comes from value, not from the size in reset.ref.
    const std::vector<uint8_t> bytes(value.data(), value.data() + value.length());
    if (bytes.empty()) return false;
    const vorncom::EcuDataRef ref{reset.ref.address, uint32_t(bytes.size()), reset.ref.extension};
    // The bytes serve as their own mask, so just the bits set in value are marked for writing.
    return writeBytes(session, ref, bytes, bytes, kResetWriteFlags, kApplyWriteOrigin);
}

}  // namespace intlog
