#pragma once
// The description of one channel of a loaded log: its name, how its raw
// samples are laid out and decoded, rate and count, units and display
// conversion, ranges and precision, the user's settings, the attributes a
// data logger stores for it, and the links to the information it derives
// from and to the outputs derived from it.
//
// An information is held through shared references and treated as read-only
// once shared: a change is made on a clone that then replaces the shared one.
// Only the cached display decimals change in place (atomically).

#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/system/Uuid.h"
#include "framework/services/units/UnitId.h"
#include "logdata/files/LogValueTypes.h"
#include "logdata/files/SampleBlock.h"
#include "logdata/files/SampleRate.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {
class Archive;
}

namespace yev {

class LogChannelInfo;
using LogChannelInfoPtr = vorn::RCPtr<LogChannelInfo>;

enum class Endian : uint8_t { NotSet = 0, Retain = 1, Swap = 2 };
enum class Arithmetic : uint8_t { NotSet = 0, Unsigned = 1, Signed = 2, Float = 3 };
enum class FilterKind : uint8_t { None = 0, Average = 1, Lowpass = 2, Highpass = 3, Bandpass = 4, Bandstop = 5, Guassian = 6 };
enum class DeclickKind : uint8_t { None = 0, Declick = 1 };

// The texts the archives write for these values. An unknown text reads as
// the first value of its table, and found is cleared.
vorn::String enumText(Endian value);
vorn::String enumText(Arithmetic value);
vorn::String enumText(FilterKind value);
vorn::String enumText(DeclickKind value);
Endian endianFromText(const vorn::String& text, bool* found = nullptr);
Arithmetic arithmeticFromText(const vorn::String& text, bool* found = nullptr);
FilterKind filterKindFromText(const vorn::String& text, bool* found = nullptr);
DeclickKind declickKindFromText(const vorn::String& text, bool* found = nullptr);

// How a channel's raw value becomes an engineering value. The sensor
// information of the log formats implements it; the channel information only
// asks.
class LogSensorInfo : public vorn::RCObject {
public:
    ~LogSensorInfo() override = default;

    virtual vorn::RCPtr<LogSensorInfo> clone() const = 0;
    // The name set-up lists show; sensors without one give an empty text.
    virtual vorn::String sensorName() const { return vorn::String(); }
    // The declared range; a range with minimum equal to maximum is unset.
    virtual double declaredMinimum() const = 0;
    virtual double declaredMaximum() const = 0;
    // Whether the value comes from a table, and the table's extremes.
    virtual bool isTabled() const = 0;
    virtual double tableMinimum() const = 0;
    virtual double tableMaximum() const = 0;
    // The width of the raw value in bits; 0 when the sensor does not say.
    virtual int32_t valueBits() const = 0;
    // The raw field of a value, as a signed 64-bit Var.
    virtual vorncom::Var extractRaw(const vorncom::Var& raw, int32_t elementBits) const = 0;
    // The engineering value of a raw value.
    virtual double realValue(double raw) const = 0;
    // The transform applied to a value that a source sensor has decoded.
    virtual vorncom::Var secondStage(const vorncom::Var& decoded) const = 0;
    // The raw value of an engineering one.
    virtual vorncom::Var inverse(const vorncom::Var& value, int32_t elementBits) const = 0;
    // Decodes a block's raw elements into samples.
    virtual void decodeRawBlock(SampleBlock& block) const = 0;
    // Raw elements from..from+n of a block straight into the doubles their
    // decoded samples give, as sampleAsDouble gives them; false (nothing
    // written) where this sensor has no such path, and the samples are to
    // be made instead.
    virtual bool decodeRawValues(const SampleBlock&, uint32_t, uint32_t, double*) const { return false; }
    // Applies the transform to samples that are already decoded.
    virtual void applyToSamples(SampleBlock& block) const = 0;
    // Reads or writes the sensor's own keys at the level of the element the
    // archive stands in (the owning channel's).
    virtual void archive(vorn::Archive& archive) = 0;
};

// Turns one value into the text shown for it; the sample formatters
// implement it.
class SampleFormatter : public vorn::RCObject {
public:
    ~SampleFormatter() override = default;
    virtual vorn::String format(const vorncom::Var& value) const = 0;
};
using SampleFormatterPtr = vorn::RCPtr<SampleFormatter>;

// Where an information's live source channel comes from; the log channels
// implement it, so that a bound information follows its channel's changes.
class ChannelInfoSource : public vorn::RCObject {
public:
    ~ChannelInfoSource() override = default;
    virtual LogChannelInfoPtr currentInfo() const = 0;
    virtual vorn::Uuid channelIdentifier() const = 0;
};

struct RawLayout {
    int32_t rawType = 2;
    int32_t rawSize = 2;
    // Source byte of each value byte; 0xFF unset; all unset: no permutation.
    std::array<uint8_t, 8> swizzle{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    uint64_t bitmask = 0;
    int16_t bitShift = 0;
    uint16_t reserved = 0;
    uint8_t bitStart = 0;
    uint8_t bitLength = 0;
    uint8_t elementKind = 0;
    uint8_t byteCount = 0;
    Endian endian = Endian::NotSet;
    Arithmetic arithmetic = Arithmetic::NotSet;

    // Sets the type and its element size: the low four bits of a value type
    // code, n for a packed element 0x8000 + n.
    void setRawType(int32_t type) {
        rawType = type;
        rawSize = type < 0x8000 ? (type & 0xF) : type - 0x8000;
    }
    // The one-line description of the layout shown to users: arithmetic,
    // byte order, bit field, mask and shift.
    vorn::String layoutText() const;

    friend bool operator==(const RawLayout&, const RawLayout&) = default;
};

// The attributes a data logger stores for a channel; held and copied here.
struct LoggerAttributes {
    uint16_t attribute0 = 1;
    int32_t loggerSourceKind = 0;
    int32_t loggerIndex = -1;
    uint8_t attribute1 = 0;
    uint8_t attribute2 = 0;
    uint16_t attribute3 = 0;
    // -1: none; a data source makes a proxy channel for 0 or more.
    int16_t proxyNumber = -1;
    int32_t attribute4 = 0, attribute5 = 0, attribute6 = 0, attribute7 = 0;
    uint8_t attribute8 = 0;
    uint16_t attribute9 = 0;
    uint8_t attribute10 = 0, attribute11 = 0;
    std::array<int32_t, 3> loggerBookmarks{-1, -1, -1};
};

// Counted and guarded: sources are linked weakly, through the guard.
class LogChannelInfo : public vorn::RefCountedGuardedObject {
public:
    enum Flag : uint32_t {
        Raw = 1u << 0,
        OwnData = 1u << 1,
        IsAdjustment = 1u << 2,
        Calculated = 1u << 5,
        // Plotted empty on a layer that sets its exclusion flag.
        LayerExcludable = 1u << 6,
        Signed = 1u << 7,
        ByteSwapped = 1u << 8,
        LoggerMarker0 = 1u << 9,
        LoggerMarker1 = 1u << 10,
        LoggerMarker2 = 1u << 11,
        LoggerBits = 3u << 12,
        LoggerFlag = 1u << 14,
        LimitsRequested = 1u << 15,
        Enabled = 1u << 16,
        Reserved17 = 1u << 17,
        SourceMark = 1u << 18,
        CalculatedMaths = 1u << 19,
        AutoRange = 1u << 20,
        Resample = 1u << 21,
        FieldDecode = 1u << 22,
        Concealed = 1u << 23,
        ZeroFlag0 = 1u << 24,
        ZeroFlag1 = 1u << 25,
        // Maths definitions: the file refuses maths on this definition; its
        // program must run in sample order; it reads layers.
        MathsRefused = 1u << 26,
        OrderedEvaluation = 1u << 27,
        UsesLayers = 1u << 28,
    };
    static constexpr uint32_t kDefaultFlags = 0x03534000;

    // The defaults, a new identifier and the cache time now.
    LogChannelInfo();
    // The defaults, then setSource(source).
    explicit LogChannelInfo(const LogChannelInfoPtr& source);
    // Copies the record: the links and the flags, but no outputs, no sensor,
    // the bookmarks unset and the cached decimals reset.
    LogChannelInfo(const LogChannelInfo& other);
    LogChannelInfo& operator=(const LogChannelInfo&) = delete;

    static LogChannelInfoPtr cloneBare(const LogChannelInfo& info);
    static LogChannelInfoPtr cloneWithSensor(const LogChannelInfo& info);
    // With every output deep-copied, each copy's source the new copy.
    static LogChannelInfoPtr cloneDeep(const LogChannelInfo& info);

    // ---- flags ----
    uint32_t flags() const { return m_flags; }
    bool flag(uint32_t f) const { return (m_flags & f) == f; }
    void setFlag(uint32_t f, bool on) { m_flags = on ? (m_flags | f) : (m_flags & ~f); }

    // ---- source chain ----
    // The bound channel's current information when bound, else the weak
    // source link (none when it has expired).
    LogChannelInfoPtr currentSource() const;
    void setSourceLink(const LogChannelInfoPtr& source);
    void setSource(const LogChannelInfoPtr& source);
    void attachSource(const LogChannelInfoPtr& source);
    void inheritRawType();
    bool hasOutput(const LogChannelInfo* info) const;
    // Walks the source chain; vorn::InternalException "Cyclic channel source
    // graph detected." when it comes back here.
    bool derivesFrom(const LogChannelInfo* other) const;
    LogChannelInfoPtr rootSource() const;
    LogChannelInfoPtr dataSource() const;
    bool hasDataSource() const { return bool(dataSource()); }
    // Binds the live channel of the source; vorn::Exception "Invalid source
    // info in channel fixup routine" when the source link has expired,
    // "Invalid source channel fixup" when the channel is another one.
    void bindSourceChannel(const vorn::RCPtr<ChannelInfoSource>& channel);
    const vorn::RCPtr<ChannelInfoSource>& boundSourceChannel() const { return m_sourceChannel; }
    // The source description as linked, bound or not; null when it expired.
    LogChannelInfoPtr linkedSource() const { return LogChannelInfoPtr(m_source.get()); }
    vorn::Uuid sourceId() const;

    const std::vector<LogChannelInfoPtr>& outputs() const { return m_outputs; }
    // Adds an output and makes this information its source.
    void addOutput(const LogChannelInfoPtr& output);
    size_t extraSourceCount() const { return m_extraSources.size(); }

    // ---- sensor and decoding ----
    vorn::RCPtr<LogSensorInfo> sensorInfoRef() const { return m_sensorInfo; }
    void setSensorInfo(const vorn::RCPtr<LogSensorInfo>& sensor);
    void updateRawFlag();
    vorncom::Var decodeValue(const vorncom::Var& raw) const;
    vorncom::Var extractRaw(const vorncom::Var& raw) const;
    vorncom::Var encodeValue(const vorncom::Var& value) const;
    int32_t elementBits() const;
    // Decodes a block of raw samples in place: by the sensor information, or
    // by the raw element readers, or through the source first.
    void decodeBlock(SampleBlock& block) const;
    // The values decodeBlock's samples from..from+n would give as doubles,
    // straight from the raw elements into out; false (nothing written)
    // where the chain has no such path.
    bool decodeValues(const SampleBlock& block, uint32_t from, uint32_t n, double* out) const;
    // The block layout of this information and its chain.
    void fillDescriptor(SampleBlock::Descriptor& descriptor) const;

    // The payload of a sample as a double, times the conversion gain plus
    // its offset: 'H' a double, 'D' a float in the low four bytes, a code
    // with bit 7 a signed integer, else an unsigned one.
    struct ScaledValue {
        double value = 0.0;
        uint32_t type = 'H';
        uint32_t extra = 0;
    };
    ScaledValue scaledValue(uint64_t payload, uint32_t typeCode, uint32_t extra = 0) const;

    // ---- rate and count ----
    SampleRate sampleRate() const;
    bool isVariableRate() const { return sampleRate().kind() == SampleRate::Variable; }
    bool isFixedRate() const { return sampleRate().kind() == SampleRate::Fixed; }
    bool isSingleValued() const;
    void setSampleCount(uint64_t n);
    vorn::String rateText() const { return sampleRate().text(); }

    // ---- ranges, units, precision ----
    double rangeMinimum() const;
    double rangeMaximum() const;
    double displayMinimum() const;
    double displayMaximum() const;
    double rawMinimum() const { return rawExtreme(false); }
    double rawMaximum() const { return rawExtreme(true); }
    double declaredMinimum() const { return declaredExtreme(false); }
    double declaredMaximum() const { return declaredExtreme(true); }
    // A value in display form: a double Var of value x gain + offset.
    vorncom::Var displayForm(double value) const;
    void rangeFromSensor();

    bool setFileUnits(const vorn::units::UnitID& units);
    bool setUserUnits(const vorn::units::UnitID& units);
    bool setConversion(const vorn::units::UnitID& units, double gain, double offset);
    // The user's units when they name a unit or a quantity, else the file's.
    vorn::units::UnitID displayUnits() const;
    // The conversion's units when they name a unit or a quantity, else the
    // display units.
    vorn::units::UnitID effectiveUnits() const;
    int32_t computeDecimals() const;
    int32_t displayDecimals() const;

    // Stores the display format and makes its formatter: none for an empty
    // text, else the user formatter the installed maker makes of it (none
    // while no maker is installed). The maker's parse errors propagate.
    void setFormatString(const vorn::String& text);
    const SampleFormatterPtr& formatter() const { return m_formatter; }
    // A formatter of the program's own, such as the internal channels' time
    // and lap formatters, beside an empty format string.
    void setFormatter(SampleFormatterPtr formatter) { m_formatter = std::move(formatter); }
    using UserFormatterMaker = std::function<SampleFormatterPtr(const vorn::String& text)>;
    // Installed once by the formatters; an empty maker removes it.
    static void setUserFormatterMaker(UserFormatterMaker maker);
    // What the installed maker makes of the text; none for an empty text or
    // while no maker is installed.
    static SampleFormatterPtr makeUserFormatter(const vorn::String& text);
    // "***" for a concealed decoding, else the raw layout's text.
    vorn::String valueLayoutText() const;

    // ---- persistence ----
    // The description keys of an "output" element.
    void serializeDescription(vorn::Archive& archive);
    // The description keys, then the sensor's own keys on the same element.
    // Reading gives the sensor keys to a copy of the sensor, since a sensor
    // is shared read-only once built.
    void serializeOutput(vorn::Archive& archive);
    // Reads a stored channel's description text: the "channel" element of
    // the document's root with the stored channel's attributes, and one new
    // output, derived from this information, per "output" element in it.
    // The outputs are replaced, the rate becomes variable and the
    // information raw. False, changing nothing, for a text that is no XML.
    bool readChannelElement(const vorn::String& text);
    // The user's settings.
    void serializeSettings(vorn::Archive& archive);
    // GOST R 34.11-94 of the settings' XML text as UTF-16 code units, as
    // eight upper-case hexadecimal words.
    vorn::String settingsDigest() const;
    // The same digest of the description archived as XML: what a stored
    // statistics cache is matched against.
    vorn::String keyText() const;
    void copySettingsFrom(const LogChannelInfo& other);

    // ---- logger types ----
    bool supportsLoggerType(int32_t type) const;

    // ---- the record ----
    vorn::String name;
    RawLayout layout;
    SampleRate rate{SampleRate::Off};
    // 100 ns units since 1601-01-01.
    uint64_t cacheTime = 0;
    uint64_t sampleCount = 0;
    int32_t streamIndex = -1;
    LoggerAttributes logger;
    int32_t address = 0;
    int32_t size = 1;
    uint16_t comcode = 0;
    uint32_t comcode32 = 0;
    vorn::String canspec, comment, errorText, adjustmentBase, script, formatString;
    FilterKind filter = FilterKind::None;
    DeclickKind declick = DeclickKind::None;
    vorncom::Var adjustmentOffset;
    double filterHz1 = 10.0;
    double filterHz2 = 100.0;
    int32_t filterTaps = 51;
    vorncom::Var declickThreshold;
    int32_t declickMaxWidth = 2;
    vorn::units::UnitID fileUnits, userUnits, conversionUnits;
    double conversionGain = 1.0;
    double conversionOffset = 0.0;
    double resampleMs = 1.0;
    TRange range, secondaryRange, dataRange;
    double mean = 0.0;
    double resolution = -1.0;
    int32_t decimals = -1;
    int32_t fileInterpolation = 0;
    int32_t interpolation = 0;
    vorn::Uuid channelId{vorn::Uuid::Create};
    // The channel every argument variable ($1, x, ...) of the script stands
    // for; none for scripts whose arguments their runner supplies.
    LogChannelInfoPtr inputChannel;

private:
    double rawExtreme(bool maximum) const;
    double declaredExtreme(bool maximum) const;
    bool reachesOutput(const LogChannelInfo* info) const;

    // Weak links read null once their information has gone.
    using WeakLink = vorn::GuardedPtr<LogChannelInfo>;

    SampleFormatterPtr m_formatter;
    WeakLink m_source;
    vorn::RCPtr<ChannelInfoSource> m_sourceChannel;
    std::vector<WeakLink> m_extraSources;
    std::vector<LogChannelInfoPtr> m_outputs;
    mutable std::atomic<int32_t> m_cachedDecimals{-1};
    int32_t m_resetWord = 0;
    vorn::RCPtr<LogSensorInfo> m_sensorInfo;
    uint32_t m_flags = kDefaultFlags;
};

bool isBeaconLoggerType(int32_t type);

// GOST R 34.11-94 of a text's UTF-16LE code units, as eight upper-case
// hexadecimal words.
vorn::String utf16Digest(const vorn::String& text);

}  // namespace yev
