#pragma once
// The sensor information of a log channel: which bytes and bits of a stored
// element hold the ECU value, its byte order and signedness, the scaling to
// an engineering value and the optional function table. Raw blocks decode
// through one straight loop per combination of these settings, chosen once
// per block (decodeRawBlock).

#include "ecu/definition/FunctionString.h"
#include "ecu/definition/FunctionTable.h"
#include "ecu/definition/RationalFunction.h"
#include "ecu/definition/Var.h"
#include "framework/core/String.h"
#include "framework/services/text/BitStringTable.h"
#include "framework/services/units/UnitId.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/SampleBlock.h"

#include <cstdint>

namespace Corvane5 {
class Item;
class Session;
}  // namespace Corvane5

namespace vorncom {
class MetaObject;
struct EcuDataRef;
}  // namespace vorncom

namespace yev {

// The fields of the sensor information.
struct LogSensorInfoMixin {
    enum Flag : uint32_t {
        Signed = 0x1,
        LinearScaling = 0x2,
        RationalScaling = 0x4,
        PlainValue = 0x8,
        Mask16 = 0x10,
        HasFunctionTable = 0x20,
        HasFunctionString = 0x40,
        HasKind125Value = 0x80,
        HasBitStrings = 0x100,
        MathsFunction = 0x200,
        EndianSettingPresent = 0x400,
        EndianSwap = 0x800,
        Constructed = 0x1000,
        StoredFlag1142 = 0x4000,
    };

    int32_t bookmark = -1;
    // For 2-byte elements: 0 keeps 16 bits, 1 to 9 select the 8 bits from
    // bit narrowing - 1, 10 or more keep the element whole.
    uint8_t narrowing = 10;
    vorn::String name;
    vorn::String comment;
    int32_t size = 2;
    // 0: no mask.
    uint64_t bitmask = 0;
    double min = 0.0;
    double max = 0.0;
    vorncom::RationalFunction scaling;
    uint32_t flags = Constructed;
    vorncom::DataType dataType = 0;
    vorncom::FunctionTable functionTable;
    vorncom::FunctionString functionString;
    vorn::BitStringTable bitStrings;
    uint16_t kind125Value = 0;
    uint16_t kind = 0;
    int32_t groupIndex = -1;
    vorn::String formatString;
    // Made from formatString by updateFormatter; none for an empty text.
    SampleFormatterPtr formatter;
    vorn::String mathFunction;
    vorn::units::UnitID units;
};

class LogSensorInformation final : public LogSensorInfo, public LogSensorInfoMixin {
public:
    LogSensorInformation() = default;
    // The sensor of an ECU item: its name, data type, signedness, mask and
    // range, then its function table, or else its scaling (linear or
    // rational).
    explicit LogSensorInformation(const vorncom::MetaObject& item);
    // A channel that holds all or part of an ECU register: as above, then
    // the bytes the reference selects of the item (one byte of a 2-byte
    // item by its byte order, or 16 bits), and the item's bit shift folded
    // into the mask and the scaling.
    LogSensorInformation(const vorncom::EcuDataRef& reference, const vorncom::MetaObject& item);

    vorn::String sensorName() const override { return name; }
    bool isSigned() const { return (flags & Signed) != 0; }
    // Only both flags together swap.
    bool swapsBytes() const { return (flags & (EndianSettingPresent | EndianSwap)) == (EndianSettingPresent | EndianSwap); }
    bool hasTable() const { return (flags & HasFunctionTable) != 0; }
    void setSigned(bool on);
    bool isByteSelect() const { return narrowing >= 1 && narrowing <= 9; }
    double byteFactor() const;
    bool hasTableErrorText() const { return hasTable() && !functionTable.errorText.empty(); }

    // ---- single values ----
    uint64_t endianSwap(uint64_t raw, int32_t bytes) const;
    uint64_t narrow(uint64_t raw) const;
    int64_t extendBySize(uint64_t value, int32_t bytes) const;
    int64_t decodeInteger(uint64_t raw, int32_t bytes) const;
    double decodeToDouble(uint64_t raw, int32_t bytes) const;
    vorncom::Var decodeValue(const vorncom::Var& value) const;
    double scaleValue(double x) const;
    vorncom::Var encode(const vorncom::Var& value, int32_t bytes) const;
    // Folds a field shift of s bits (positive: the element is shifted left
    // before the item's mask applies) into the mask and, with the byte
    // factor of a selected byte, into the scaling or the table's inputs, so
    // that the element as logged gives the item's real value.
    void adjustForBitShift(int16_t s);

    // ---- LogSensorInfo ----
    vorn::RCPtr<LogSensorInfo> clone() const override;
    // The record's own keys at the owning channel's level, with the function
    // table, function string and bit strings in child elements of their own.
    void archive(vorn::Archive& archive) override;
    // The user formatter of formatString, or none for an empty text.
    void updateFormatter();
    // The record as a sensor item of a logger set-up or STF document. False,
    // for the caller to skip the item, when the item is of no sensor kind or
    // is a maths sensor marked as not loadable. With the item's session the
    // record keeps a bookmark of the item.
    bool readFromStore(const Corvane5::Item& item, Corvane5::Session* session = nullptr);
    void writeToStore(Corvane5::Item& item) const;
    // The text shown for a value; true when it is a label (a table's error
    // text for an empty value, a bit string, a function string's text)
    // rather than a formatted number, which needs a formatter (else the text
    // is empty).
    bool label(const vorncom::Var& value, vorn::String& out) const;
    double declaredMinimum() const override { return min; }
    double declaredMaximum() const override { return max; }
    bool isTabled() const override { return hasTable(); }
    double tableMinimum() const override;
    double tableMaximum() const override;
    int32_t valueBits() const override { return 8 * vorncom::dataTypeSize(dataType); }
    vorncom::Var extractRaw(const vorncom::Var& raw, int32_t elementBits) const override;
    double realValue(double raw) const override { return scaleValue(raw); }
    vorncom::Var secondStage(const vorncom::Var& decoded) const override { return decodeValue(decoded); }
    vorncom::Var inverse(const vorncom::Var& value, int32_t elementBits) const override {
        return encode(value, elementBits / 8);
    }
    void decodeRawBlock(SampleBlock& block) const override;
    bool decodeRawValues(const SampleBlock& block, uint32_t from, uint32_t n, double* out) const override;
    void applyToSamples(SampleBlock& block) const override;

private:
    void archiveValueTexts(vorn::Archive& archive);
    // The mask with its sign taken from its highest set bit.
    int64_t signFromMask(uint64_t masked) const;
};

}  // namespace yev
