// The last step of processing: the decoded log as a store document in the
// item layout of the logger data files.

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/operations/internal_log/LogProcessor.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/Corvane5.h"
#include "ecu/session/base/StfIds.h"
#include "framework/core/Files.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/platform/LocalTime.h"
#include "framework/services/crypto/Blowfish.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

#include <zlib.h>

namespace vorncom {

namespace {

namespace ids = stf;
using Corvane5::LegacySession;

vorn::String hex4(uint16_t code) { return vorn::String(L"Param_0x%0").arg(uint32_t(code), 4, 16, vorn::Char('0')); }

// The calibration, compressed and enciphered under the shared key; empty
// when there is no key or the calibration cannot be serialised.
std::vector<uint8_t> calibrationCopy(ICalibration* calibration, IProcessLogDelegate* delegate) {
    if (!calibration) return {};
    vorn::String key;
    if (vorn::ISettings* settings = vorn::appSettings())
        key = settings->value(kLogCalibrationKeySetting, vorn::Variant(vorn::String())).toString();
    if (key.empty()) {
        if (delegate) delegate->logMessage(vorn::tr("No log calibration key is set; the calibration copy is left out."));
        return {};
    }
    std::vector<uint8_t> plain;
    if (calibration->saveToMemory(plain, 0) != 0 || plain.empty()) return {};
    uLongf size = compressBound(uLong(plain.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, plain.data(), uLong(plain.size()), Z_DEFAULT_COMPRESSION) != Z_OK) return {};
    packed.resize((size + 7) / 8 * 8, 0);
    const std::string keyText = key.toAnsi();
    const uint8_t vector[8] = {};
    vorn::Blowfish cipher;
    cipher.setKey(keyText.data(), keyText.size(), vector);
    cipher.encryptInPlace(packed.data(), packed.size());
    return packed;
}

std::u16string utf16(const vorn::String& text) {
    std::u16string out;
    for (wchar_t c : text.ToStdWstring()) {
        const uint32_t v = uint32_t(c);
        if (v >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((v - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((v - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(v));
        }
    }
    return out;
}

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

class LogDocumentWriter {
public:
    explicit LogDocumentWriter(LogProcessor& p) : p(p) {}

    void write() {
        p.message(vorn::tr("Writing File..."));
        p.progress(0.0);
        if (p.resample) p.resampleChannels();
        p.progress(0.1);
        match();
        p.progress(0.2);

        s.gotoRoot();
        s.appendAndSelect(p.rootTypeId);
        s.setValue<uint32_t>(ids::VID_TIME_MS, p.runTime);
        s.setValue<uint8_t>(ids::VID_ECU_LOG, 1);
        writeDefinition();
        for (std::size_t i = 0; i < p.channels.size(); ++i) {
            p.progress(0.2 + 0.6 * double(i) / double(p.channels.size()));
            writeChannel(i);
        }
        if (p.hasMarkers || p.fileType == 7) {
            for (const LogSegment& segment : p.segments) {
                if (segment.time == 0xFFFFFFFFu) break;
                writeSegment(segment);
            }
        }
        for (const LogEvent& event : p.events) writeEvent(event);
        s.gotoRoot();

        const std::vector<uint8_t> copy = calibrationCopy(p.calibration, p.delegate);
        if (!copy.empty()) {
            s.appendAndSelect(ids::TID_CALIBRATION);
            s.setData(copy);
            s.gotoRoot();
        }
        s.appendAndSelect(ids::TID_NOTES);
        s.setUtf16(ids::VID_TEXT, descriptionText());
        s.gotoRoot();
        if (!p.description.empty()) {
            s.appendAndSelect(ids::TID_NOTES);
            s.setUtf16(ids::VID_TEXT, p.description);
            s.gotoRoot();
        }
        p.checkAbort();
        p.progress(0.9);
        const int code = s.save(p.outputPath);
        if (code != 0) {
            const int last = s.lastError();
            s.close();
            vorn::deleteFile(p.outputPath);
            throw ProcessLogException(vorn::tr("Failed to write corvane file [%0]").arg(last ? last : code));
        }
        p.progress(1.0);
    }

private:
    void match() {
        for (std::size_t i = 0; i < p.channels.size(); ++i) {
            p.checkAbort();
            auto& channel = p.channels[i];
            channel.matched = nullptr;
            if (p.vyn && channel.dataRef.size && channel.dataRef.address != kNoEcuAddress)
                channel.matched = p.vyn->channelAt(channel.dataRef);
            channel.duplicateIndex = 0;
            for (std::size_t j = i; j-- > 0;) {
                const auto& earlier = p.channels[j];
                const bool same = channel.matched ? earlier.matched == channel.matched
                                                  : !earlier.matched && earlier.commCode == channel.commCode;
                if (same) {
                    channel.duplicateIndex = earlier.duplicateIndex + 1;
                    break;
                }
            }
        }
    }

    void writeDefinition() {
        if (!p.vyn) return;
        const EcuIdentity identity = definitionIdentity(p.vyn);
        s.appendAndSelect(ids::TID_IDENTITY);
        s.setUtf16(ids::VID_NAME, p.vyn->name());
        s.setVersion(vorn::String::FromUTF8(identity.versionKey().c_str()).Left(5));
        s.setUtf8(ids::VID_TEXT, identity.toJson());
        s.gotoParent();
    }

    vorn::String sourceName(std::size_t i) const {
        const auto& channel = p.channels[i];
        const vorn::String base = channel.matched ? channel.matched->name() : hex4(channel.commCode);
        return base + vorn::String(L"_SRC%0").arg(uint64_t(i));
    }

    static vorn::String displayName(const vorn::String& name, uint32_t duplicate) {
        if (duplicate == 0) return name;
        return name + vorn::String(L".%0").arg(duplicate + 1, 2, 10, vorn::Char('0'));
    }

    void writeRate(const LogChannelFileData& channel) {
        if (channel.periodOverride)
            s.setValue<uint32_t>(ids::VID_RATE_US, uint32_t(channel.periodOverride));
        else
            s.setValue<uint8_t>(ids::VID_RATE_INDEX, channel.rateCode);
    }

    void writeChannel(std::size_t i) {
        auto& channel = p.channels[i];
        const vorn::String name = sourceName(i);
        s.appendAndSelect(ids::TID_SOURCE);
        s.setUtf16(ids::VID_NAME, name);
        s.setValue<uint16_t>(ids::VID_COMCODE, channel.commCode);
        const int bookmark = s.bookmarkCurrent();
        s.gotoParent();

        s.appendAndSelect(ids::TID_DATA);
        s.setUtf16(ids::VID_NAME, name);
        writeSamples(channel);
        s.gotoParent();

        s.appendAndSelect(ids::TID_RATE_GROUP);
        s.setUtf16(ids::VID_NAME, name);
        writeRate(channel);
        const Corvane5::Item rateItem = s.current();
        s.gotoParent();

        if (channel.matched) {
            writeMatchedScaling(channel, rateItem, bookmark);
        } else {
            // Not 0: one-byte elements.
            const uint8_t narrow = channel.sampleSize == 2 ? 0 : 1;
            s.appendAndSelect(ids::TID_SENSOR_SCALAR);
            s.setUtf16(ids::VID_NAME, name + vorn::String(L"_SC%0").arg(channel.duplicateIndex));
            s.setValue<double>(ids::VID_FACTOR, 1.0);
            s.setValue<double>(ids::VID_OFFSET, 0.0);
            s.setValue<double>(ids::VID_MIN, 0.0);
            s.setValue<double>(ids::VID_MAX, channel.sampleSize ? std::ldexp(1.0, int(8 * channel.sampleSize)) - 1.0 : 0.0);
            s.setValue<uint8_t>(ids::VID_SECOND_FLAG, 0);
            s.setValue<uint8_t>(ids::VID_NARROW, narrow);
            s.createReference(bookmark, ids::REF_SOURCE);
            const int sensor = s.bookmarkCurrent();
            s.gotoParent();
            Corvane5::Item(rateItem).setValue<uint8_t>(ids::VID_NARROW, narrow);
            s.appendAndSelect(ids::TID_OUTPUT);
            s.setUtf16(ids::VID_NAME, displayName(name, channel.duplicateIndex));
            writeRate(channel);
            linkOutput(bookmark, sensor);
            s.gotoParent();
        }
        s.removeBookmark(bookmark);
    }

    // The output under the cursor takes its samples from the source and its
    // scaling from the sensor, as every reader of the log expects.
    void linkOutput(int source, int sensor) {
        s.createReference(source, ids::REF_SOURCE);
        s.createReference(sensor, ids::REF_SENSOR);
        s.removeBookmark(sensor);
    }

    // A scaled item per definition channel at the matched address.
    void writeMatchedScaling(const LogChannelFileData& channel, const Corvane5::Item& rateItem, int bookmark) {
        const EcuDataRef ref = channel.matched->dataRef();
        for (int k = 0; Parameter* definitionChannel = p.vyn->channel(k); ++k) {
            if (definitionChannel->dataRef().address != ref.address) continue;
            const EcuDataRef own = definitionChannel->dataRef();
            if (own.size > 2)
                throw ProcessLogException(
                    vorn::tr("Writing log file: Data size of \"%1\" exceeds supported size (2 bytes)")
                        .arg(definitionChannel->name()));
            const uint8_t isSigned = definitionChannel->isSigned(p.calibration) ? 1 : 0;
            const uint8_t narrow = channel.sampleSize == 2 ? 0 : 1;
            const double zero = definitionChannel->realFromRaw(Var(0.0), SiteIndex::empty(), p.calibration).toDouble();
            const double one = definitionChannel->realFromRaw(Var(1.0), SiteIndex::empty(), p.calibration).toDouble();
            s.appendAndSelect(ids::TID_SENSOR_SCALAR);
            s.setUtf16(ids::VID_NAME, definitionChannel->name() + vorn::String(L"_SC%0").arg(channel.duplicateIndex));
            s.setValue<double>(ids::VID_FACTOR, one - zero);
            s.setValue<double>(ids::VID_OFFSET, zero);
            // Signedness is value 1009 and 1010 the element width, as every
            // reader of the log takes them: a signed flag in 1010 made
            // signed two-byte channels read as one byte and unsigned
            // one-byte channels as two.
            s.setValue<uint8_t>(ids::VID_SECOND_FLAG, isSigned);
            s.setValue<uint8_t>(ids::VID_NARROW, narrow);
            s.createReference(bookmark, ids::REF_SOURCE);
            const int sensor = s.bookmarkCurrent();
            s.gotoParent();
            Corvane5::Item(rateItem).setValue<uint8_t>(ids::VID_NARROW, narrow);
            s.appendAndSelect(ids::TID_OUTPUT);
            s.setUtf16(ids::VID_NAME, displayName(definitionChannel->name(), channel.duplicateIndex));
            const vorn::String units = definitionChannel->units(p.calibration);
            if (!units.empty()) s.setUtf16(ids::VID_UNITS, units);
            writeRate(channel);
            linkOutput(bookmark, sensor);
            s.gotoParent();
        }
    }

    void writeSamples(LogChannelFileData& channel) {
        if (!channel.resampled.empty()) {
            s.setData(channel.resampled);
            return;
        }
        if (!channel.disk.tempPath().empty()) {
            const std::u16string path = utf16(channel.disk.tempPath());
            QX5_FileRef source{};
            source.flags = QX5_FILE_WIDE_PATH;
            const uint64_t size = channel.disk.byteSize();
            source.lengthLow = uint32_t(size);
            source.lengthHigh = uint32_t(size >> 32);
            source.target.widePath = path.c_str();
            if (Corvane5::Item(s.current()).insertData(source, 0, 0) != 0)
                throw ProcessLogException(vorn::tr("Failed to write corvane file [%0]").arg(s.lastError()));
            return;
        }
        if (!channel.raw.empty() && !p.resample) {
            s.setData(channel.raw);
            return;
        }
        s.setData(channel.disk.memoryContents());
    }

    void writeSegment(const LogSegment& segment) {
        s.appendAndSelect(ids::TID_RUN_RECORD);
        const uint32_t t = segment.time;
        s.setValue<uint16_t>(ids::VID_MILLISECOND, uint16_t(t % 1000));
        s.setValue<uint8_t>(ids::VID_SECOND, uint8_t(t / 1000 % 60));
        s.setValue<uint8_t>(ids::VID_MINUTE, uint8_t(t / 60000 % 60));
        s.setValue<uint8_t>(ids::VID_HOUR, uint8_t(t / 3600000 % 24));
        s.setValue<uint8_t>(ids::VID_DAY, 0);
        s.setValue<uint8_t>(ids::VID_MONTH, 0);
        s.setValue<uint16_t>(ids::VID_YEAR, 0);
        s.setValue<uint8_t>(ids::VID_MARKER_KIND, segment.flag ? 4 : 0);
        s.setValue<uint32_t>(ids::VID_TIME_MS, t);
        s.setValue<uint32_t>(ids::VID_MARKER_SEGMENT, segment.marker);
        s.gotoParent();
    }

    void writeEvent(const LogEvent& event) {
        s.appendAndSelect(ids::TID_RUN_RECORD);
        s.setValue<uint16_t>(ids::VID_MILLISECOND, uint16_t(event.hundredths * 10));
        s.setValue<uint8_t>(ids::VID_SECOND, event.second);
        s.setValue<uint8_t>(ids::VID_MINUTE, event.minute);
        s.setValue<uint8_t>(ids::VID_HOUR, event.hour);
        s.setValue<uint8_t>(ids::VID_DAY, event.day);
        s.setValue<uint8_t>(ids::VID_MONTH, event.month);
        s.setValue<uint16_t>(ids::VID_YEAR, uint16_t(event.year + 2000));
        s.setValue<uint8_t>(ids::VID_MARKER_KIND, event.type);
        s.setValue<uint8_t>(ids::VID_MARKER_KIND_OVERRIDE, event.type <= 31 ? event.type : 255);
        s.setValue<uint32_t>(ids::VID_TIME_MS, event.time);
        s.gotoParent();
    }

    vorn::String descriptionText() const {
        if (!(p.describeDownload & 1)) return p.notes;
        std::tm local{};
        vorn::platform::localCalendar(vorn::platform::nowUnixSeconds(), local);
        const vorn::String typeName = p.vyn ? definitionIdentity(p.vyn).displayNameOrUnknown() : vorn::String();
        const vorn::String date = vorn::String(L"%1 %2 %3").arg(local.tm_mday).arg(kMonths[local.tm_mon]).arg(local.tm_year + 1900);
        const vorn::String time =
            vorn::String(L"%1:%2").arg(local.tm_hour, 2, 10, vorn::Char('0')).arg(local.tm_min, 2, 10, vorn::Char('0'));
        const vorn::String segments =
            p.segmentCount > 1 ? vorn::tr("%1 Segments Logged\r\n").arg(p.segmentCount) : vorn::String();
        vorn::String text = vorn::tr("Internal log of ECU type '%0'\r\nDownloaded on %1 at %2\r\n%5")
                                .arg(typeName)
                                .arg(date)
                                .arg(time)
                                .arg(segments);
        if (!p.notes.empty()) text += vorn::String(L"\r\n\r\n") + p.notes;
        return text;
    }

    LogProcessor& p;
    LegacySession s;
};

void LogProcessor::writeDocument() { LogDocumentWriter(*this).write(); }

}  // namespace vorncom
