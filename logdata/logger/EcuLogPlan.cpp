/*
 * Works out which of its own logs an ECU definition has switched on, and describes them to a
 * logger set-up. The constructor settles the naming groups from the settings, makes an entry for
 * each option that names a log and holds a non-zero code, then hangs on each entry the channels
 * whose bytes overlap its record. apply then turns every entry into a source, and its channels
 * into outputs cut from the source's raw sample. The entries hold plain pointers to the
 * definition's items, which apply follows, so those items must still exist when it runs.
 */
#include "logdata/logger/EcuLogPlan.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/String.h"
#include "framework/core/Translator.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogSensorInformation.h"
#include "logdata/logger/LoggerSetup.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <stdexcept>
#include <string>

namespace yev {

using vorn::String;

namespace {

// Items of the definition with any other object id are passed over by the constructor.
constexpr int kOptionKind = 7;
constexpr int kChannelKind = 8;
constexpr int32_t kEcuLogSourceKind = 252;
// The source's raw sample: two bytes.
constexpr int kRawBytes = 2;

// How many of the first logs count as fast and how many after them as medium; the remaining ones
// are slow. With 6 and 8, indexes 0 to 5 are fast, 6 to 13 medium, and 14 on slow.
struct LogType {
    const wchar_t* name;
    int mode, fast, medium;
};
constexpr LogType kLogTypes[] = {
    {L"normal", 0, 7, 0},
    {L"v0.06", 2, 6, 8},
    {L"RX36_00v01", 3, 24, 0},
};

const vorncom::Vyn::Constant* setting(const vorncom::Vyn& definition, const wchar_t* name) {
    return definition.findConstant(String(name));
}

// The option's value as a comms code of its size; a floating value is cut
// to an integer first.
vorncom::EcuComCode codeOf(const vorncom::Var& value) {
    const int size = value.size();
    // Going through int64_t lets a negative value wrap in a defined way: -1.7 is cut to -1 and
    // becomes 0xFFFFFFFF. A direct cast of a negative double to uint32_t would be undefined.
    const uint32_t word = value.isFloating() ? uint32_t(int64_t(std::trunc(value.toDouble())))
                                             : uint32_t(value.payload());
    return vorncom::EcuComCode::fromForm(word, size);
}

// Decides whether a log is off. It cuts floating values just as codeOf does, so 0.4 counts as zero
// here instead of yielding an entry with code 0.
bool isZero(const vorncom::Var& value) {
    return value.isUndefined() || (value.isFloating() ? std::trunc(value.toDouble()) == 0 : value.payload() == 0);
}

// N of a name "log code N" (any case, N decimal digits only); -1 otherwise.
int logCodeNumber(const String& name) {
    static const wchar_t kPrefix[] = L"log code ";
    const std::wstring text = name.ToStdWstring();
    const std::size_t prefix = std::wcslen(kPrefix);
    // A name that is only the prefix has no number and is refused here, which also keeps the loop
    // below inside the text.
    if (text.size() <= prefix) return -1;
    for (std::size_t i = 0; i < prefix; ++i)
        if (wchar_t(std::towlower(wint_t(text[i]))) != kPrefix[i]) return -1;
    int64_t n = 0;
    for (std::size_t i = prefix; i < text.size(); ++i) {
        if (text[i] < L'0' || text[i] > L'9') return -1;
        n = n * 10 + (text[i] - L'0');
        // Checked after each digit, so n cannot overflow however long the digit string is.
        if (n > 1000000) return -1;
    }
    return int(n);
}

// An EcuObject's mask is read through that type; any other object answers through MetaObject.
uint64_t objectBitMask(const vorncom::MetaObject& object) {
    if (const auto* ecu = dynamic_cast<const vorncom::EcuObject*>(&object)) return ecu->mask();
    return object.mask();
}

}  // namespace

EcuLogPlan::EcuLogPlan(const vorncom::Vyn& definition) {
    // With neither setting present, mode and both counts stay 0, so sourceName calls every log
    // slow. LOG_TYPE is read second and overrules this one when it has a value at position 1.
    if (setting(definition, L"linear_log")) mode = 1;
    if (const vorncom::Vyn::Constant* type = setting(definition, L"LOG_TYPE"); type && type->size() > 1) {
        const String& value = (*type)[1];
        if (value.CmpNoCase(String("linear")) == 0) {
            mode = 1;
        } else {
            // These values stand for a type that the table does not list: seven fast logs, no
            // medium ones. A match in the table replaces all three.
            mode = -1;
            fastCount = 7;
            mediumCount = 0;
            for (const LogType& known : kLogTypes)
                if (value.CmpNoCase(String(known.name)) == 0) {
                    mode = known.mode;
                    fastCount = known.fast;
                    mediumCount = known.medium;
                }
        }
    }

    const vorncom::EcuItemCollection& options = definition.options();
    for (int i = 0; i < options.count(); ++i) {
        const vorncom::VynItem* option = options.at(i);
        if (!option || option->objectId() != kOptionKind) continue;
        const int n = logCodeNumber(option->name());
        if (n < 0) continue;
        const vorncom::Var value = option->getRaw();
        if (isZero(value)) continue;
        EcuLogEntry entry;
        entry.option = option;
        entry.index = n - 1;
        entry.code = codeOf(value);
        entry.record = entry.code.toDataRef();
        entries.push_back(std::move(entry));
    }

    const vorncom::EcuItemCollection& channels = definition.channels();
    for (int i = 0; i < channels.count(); ++i) {
        const vorncom::VynItem* channel = channels.at(i);
        if (!channel || channel->objectId() != kChannelKind) continue;
        const vorncom::EcuDataRef ref = channel->dataRef();
        // There is no break: a channel that touches several records is listed under each of them.
        // The entries must therefore be complete before this loop starts.
        for (EcuLogEntry& entry : entries)
            if (ref.overlaps(entry.record)) entry.channels.push_back(channel);
    }
}

// With 6 fast and 8 medium logs, index 5 is "ECU Fast 6", index 6 is "ECU Medium 1" and index 14
// is "ECU Slow 1".
String EcuLogPlan::sourceName(int index) const {
    if (mode == 1) return vorn::tr("ECU Log %0").arg(index + 1);
    if (index < fastCount) return vorn::tr("ECU Fast %0").arg(index + 1);
    if (index < fastCount + mediumCount) return vorn::tr("ECU Medium %0").arg(index - fastCount + 1);
    return vorn::tr("ECU Slow %0").arg(index - fastCount - mediumCount + 1);
}

// Messages are replaced on each call, while the set-up is only added to. A source goes in before
// its channels are looked at, so it stays even if all of them are skipped.
void EcuLogPlan::apply(LoggerSetupStu& setup) {
    messages.clear();
    for (const EcuLogEntry& entry : entries) {
        LogChannelInfoPtr source(new LogChannelInfo);
        source->name = sourceName(entry.index);
        source->logger.loggerSourceKind = kEcuLogSourceKind;
        source->logger.loggerIndex = entry.index;
        source->layout.setRawType(kRawBytes);
        source->layout.byteCount = kRawBytes;
        source->setFlag(LogChannelInfo::ByteSwapped, true);
        source->comcode = entry.code.toCc16();
        source->comcode32 = entry.code.toCc32();
        setup.addSource(source);

        const int r = source->layout.rawSize;
        for (const vorncom::MetaObject* object : entry.channels) {
            const String objectName = object->name();
            // Tested before anything is built, since a channel may be listed under more than one
            // entry.
            if (setup.hasOutputNamed(objectName)) continue;
            const vorncom::EcuDataRef ref = object->dataRef();
            vorncom::EcuComCode own;
            try {
                own = vorncom::EcuComCode::fromDataRef(ref);
            } catch (const std::exception&) {
                messages.push_back(String("%0: no comms code holds its %1 bytes; channel skipped")
                                       .arg(objectName)
                                       .arg(uint64_t(ref.size)));
                continue;
            }
            const int c = int(ref.size);
            // The distance in bytes from the channel's end to the end of the raw sample, negative
            // when the channel runs past it. For a two-byte sample at 100, a one-byte channel at
            // 100 gives 1 and one at 101 gives 0.
            const int g = int(int64_t(entry.record.address) + r - (int64_t(ref.address) + c));

            LogChannelInfoPtr channel(new LogChannelInfo(source));
            channel->comcode = own.toCc16();
            channel->comcode32 = own.toCc32();
            channel->name = setup.uniqueOutputName(objectName);
            // Starts from the source's layout; the bit range, arithmetic and reserved mask are
            // then set for this channel alone.
            channel->layout = source->layout;
            channel->setFlag(LogChannelInfo::ByteSwapped, false);
            channel->setFileUnits(object->unit());
            // The lowest r bits set: a raw size of 2 gives 3.
            channel->layout.reserved = uint16_t((1u << r) - 1);
            channel->layout.arithmetic = object->isFloatingPoint() ? Arithmetic::Float
                                         : object->isSigned()      ? Arithmetic::Signed
                                                                   : Arithmetic::Unsigned;

            uint64_t bitMask = objectBitMask(*object);
            double extra = 1.0;
            if (c == r) {
                channel->layout.bitStart = 0;
                channel->layout.bitLength = uint8_t(8 * c);
            } else if (c < r) {
                // The byte at the lower address is the high one. In a two-byte sample at 100, the
                // byte at 100 is bits 8 to 15 and the byte at 101 is bits 0 to 7.
                channel->layout.bitStart = uint8_t(8 * g);
                channel->layout.bitLength = uint8_t(8 * c);
            } else if (g >= 0) {
                // The channel is wider than the sample but ends within it, so its last bytes are
                // present. Four bytes at 97 against a sample at 100 give g = 1: bits 8 to 15 hold
                // the channel's last byte.
                channel->layout.bitStart = uint8_t(8 * g);
                channel->layout.bitLength = uint8_t(8 * (r - g));
            } else {
                // The record holds the channel's low bytes only: the value
                // logged is the channel's shifted right by -8G bits, so the
                // mask moves with it and the scaling makes up the factor.
                const int shift = -8 * g;
                // Four bytes at 100 against a two-byte sample at 100 give g = -2: a shift of 16, a
                // length of 16 bits and a factor of 65536.
                channel->layout.bitStart = 0;
                channel->layout.bitLength = uint8_t(8 * std::min(r, c + g));
                // Shifting a 64-bit value by 64 or more is undefined in C++, hence the explicit 0.
                bitMask = shift >= 64 ? 0 : bitMask >> shift;
                extra = std::ldexp(1.0, shift);
            }

            vorn::RCPtr<LogSensorInformation> sensor(new LogSensorInformation);
            // Chosen by the size of the log's record, not by the channel's own size.
            sensor->narrowing = uint8_t(entry.record.size == 2 ? 0 : entry.record.size == 1 ? 9 : 10);
            sensor->name = channel->name;
            sensor->scaling =
                object->scaling().compose(object->userScaling()).compose(vorncom::RationalFunction(extra, 0.0));
            sensor->bitmask = bitMask;
            sensor->setSigned(object->isSigned());
            if (const vorncom::FunctionTable* table = object->functionTable()) {
                sensor->functionTable = *table;
                sensor->flags |= LogSensorInfoMixin::HasFunctionTable;
                sensor->kind = 102;
            } else {
                sensor->flags |= LogSensorInfoMixin::LinearScaling;
                sensor->kind = 101;
            }
            // The channel and the set-up are given the same sensor object, so a later change to it
            // shows in both.
            channel->setSensorInfo(vorn::RCPtr<LogSensorInfo>(sensor.get()));
            setup.addSensor(sensor);
            setup.addOutput(channel);
        }
    }
}

}  // namespace yev
