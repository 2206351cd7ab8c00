/*
 * Finds a log's type code and builds the file-dialog filters from the same table of kinds. A known
 * extension decides at once; otherwise the content is tested for the store signature, the
 * compound-file signature, a four-byte magic number and last, as the loosest test, for
 * comma-separated text. Store documents are passed on to a classifier installed from outside,
 * which sits behind a mutex. registerLogFormats connects the detection and the format sources to
 * the loader.
 */
#include "logdata/formats/LogFileTypes.h"

#include "ecu/definition/InternalLogFile.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/HookSlots.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/formats/FormatChannels.h"
#include "logdata/formats/InternalLogDecoder.h"
#include "logdata/formats/ITLogFile.h"
#include "logdata/formats/LogDataSourceGlobal.h"
#include "logdata/formats/LogDataSourceStf.h"
#include "logdata/formats/LogDataSourceVlo.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace yev {
namespace {

// Must cover the furthest signature tested, which takes bytes 36 to 53.
constexpr std::size_t kSignatureBytes = 64;
constexpr std::size_t kCommaWindow = 0x100000;
constexpr std::size_t kCommaMinLines = 128;

// A static inside a function is made on first use, so the lock and the classifier are ready even
// for code that runs during static initialization, whatever the order of the source files.
std::mutex& classifierLock() {
    static std::mutex lock;
    return lock;
}

StoreLogClassifier& installedClassifier() {
    static StoreLogClassifier classifier;
    return classifier;
}

const vorn::HookSlot kHookSlotStoreLogClassifier("StoreLogClassifier", [] {
    std::lock_guard<std::mutex> hold(classifierLock());
    return bool(installedClassifier());
});

// Counts the lines a '\n' ends; a last line without one is not a line.
bool commaRule(const char* bytes, std::size_t size) {
    std::size_t lines = 0, commaLines = 0;
    bool comma = false;
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] == ',') comma = true;
        if (bytes[i] == '\n') {
            ++lines;
            if (comma) ++commaLines;
            // The flag belongs to one line; left set, it would count every line after the first
            // comma.
            comma = false;
        }
    }
    // The line test comes first and so also keeps the division from a zero count. Of 129 lines, 65
    // with a comma pass (0.504) and 64 don't (0.496); exactly half is not enough.
    return lines > kCommaMinLines && double(commaLines) / double(lines) > 0.5;
}

// One pass, so that an argument holding "%1" stays as it is.
vorn::String substituted(const vorn::String& pattern, const vorn::String& first, const vorn::String& second = {}) {
    const std::wstring in = pattern.ToStdWstring();
    std::wstring out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Only %0 and %1 are placeholders; any other percent sign, also one at the very end, is
        // copied as it is.
        if (in[i] == L'%' && i + 1 < in.size() && (in[i + 1] == L'0' || in[i + 1] == L'1')) {
            out += (in[i + 1] == L'0' ? first : second).ToStdWstring();
            ++i;
        } else {
            out += in[i];
        }
    }
    return vorn::String(out);
}

}  // namespace

const std::vector<LogKind>& logKinds() {
    static const std::vector<LogKind> kinds = {
        {LogTypeCode::StoreLogKind, vorn::String("ZolLog"), vorn::String("ZOL Log")},
        {LogTypeCode::PcLogKind, vorn::String("ZolPcLog"), vorn::String("ZOL PC Log")},
    };
    return kinds;
}

LogKind stfLogKind() {
    for (const LogKind& kind : logKinds())
        if (kind.code == LogTypeCode::StoreLogKind) return kind;
    return LogKind();
}

// A matching extension settles the code without opening the file, so neither its content nor its
// existence is checked in that case.
int32_t detectLogFileType(const vorn::String& path) {
    const vorn::String extension = vorn::fileExtensionNoDot(path);
    if (!extension.empty())
        for (const LogKind& kind : logKinds())
            if (kind.extension.IsSameAs(extension, false)) return kind.code;
    return detectLogFileContents(path);
}

bool looksLikeCommaSeparated(std::istream& stream) {
    // A stream with its fail bit set from an earlier read would refuse the seek.
    stream.clear();
    stream.seekg(0, std::ios::beg);
    std::vector<char> buffer(kCommaWindow);
    stream.read(buffer.data(), std::streamsize(buffer.size()));
    const std::size_t got = std::size_t(std::max<std::streamsize>(0, stream.gcount()));
    // A stream shorter than the window ends with its end and fail bits set; they are cleared for
    // the caller, but the position is not put back.
    stream.clear();
    return commaRule(buffer.data(), got);
}

int32_t detectLogFileContents(const vorn::String& path) {
    vorn::TFileStream stream(path.ToStdWstring(), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
    char head[kSignatureBytes] = {};
    std::size_t got = 0;
    // A read may return fewer bytes than asked, so it repeats until the head is full or nothing
    // more comes.
    while (got < kSignatureBytes) {
        const int32_t n = stream.rawRead(head + got, uint32_t(kSignatureBytes - got));
        if (n <= 0) break;
        got += std::size_t(n);
    }
    // Too short for any signature, and too short to be a log of any kind.
    if (got < kSignatureBytes) return LogTypeCode::Unknown;

    if (std::memcmp(head, "CORVANE", 7) == 0) {
        StoreLogClassifier classify;
        {
            // The classifier is copied under the lock and called outside it, so a slow one blocks
            // nobody and one that installs another can't deadlock.
            std::lock_guard<std::mutex> hold(classifierLock());
            classify = installedClassifier();
        }
        if (!classify) return LogTypeCode::Unknown;
        stream.close();
        const int32_t code = classify(path);
        // Only the four store codes are let through; anything else the classifier returns counts
        // as unknown.
        switch (code) {
        case LogTypeCode::StoreLog:
        case LogTypeCode::StoreLogPartner:
        case LogTypeCode::StoreDocument:
        case LogTypeCode::StoreDocumentPartner:
            return code;
        default:
            return LogTypeCode::Unknown;
        }
    }
    if (std::memcmp(head + 36, "VORN COMPOUND FILE", 18) == 0) {
        // The signature is the same for all three PC log codes, so only the extension can tell
        // them apart.
        const vorn::String extension = vorn::fileExtensionNoDot(path);
        if (extension.IsSameAs("wuxvlog", false)) return LogTypeCode::PcLogPartner;
        if (extension.IsSameAs("zolpclog", false)) return LogTypeCode::PcLogKind;
        return LogTypeCode::PcLog;
    }
    // Put together byte by byte, so the result doesn't depend on the machine's byte order. The two
    // accepted values are each other's byte reversal.
    const uint32_t magic = uint32_t(uint8_t(head[0])) | uint32_t(uint8_t(head[1])) << 8 |
                           uint32_t(uint8_t(head[2])) << 16 | uint32_t(uint8_t(head[3])) << 24;
    if (magic == 0x4C2D4C45u || magic == 0x454C2D4Cu) return LogTypeCode::ItLog;

    // The head has already been consumed, and the comma test must count lines from the start of
    // the file.
    stream.seek(0, 0);
    const uint64_t size = stream.size();
    std::vector<char> text(std::size_t(std::min<uint64_t>(size, kCommaWindow)));
    std::size_t have = 0;
    while (have < text.size()) {
        const int32_t n = stream.rawRead(text.data() + have, uint32_t(text.size() - have));
        if (n <= 0) break;
        have += std::size_t(n);
    }
    if (commaRule(text.data(), have)) return LogTypeCode::CommaSeparated;
    return LogTypeCode::Unknown;
}

// Replaces the earlier classifier; an empty one makes store documents unknown. Each detection
// takes the current one, so it may be installed before or after registerLogFormats.
void setStoreLogClassifier(StoreLogClassifier classifier) {
    std::lock_guard<std::mutex> hold(classifierLock());
    installedClassifier() = std::move(classifier);
}

// Untranslated, the first kind gives "ZOL Log Files (*.ZolLog)|*.ZolLog".
vorn::String logKindFilter(const LogKind& kind) {
    return substituted(vorn::tr("%0 Files (*.%1)|*.%1"), kind.description, kind.extension);
}

// The combined entry comes first, with its patterns joined by semicolons, then one entry per kind:
// two kinds start with "Log Files (*.ZolLog;*.ZolPcLog)|*.ZolLog;*.ZolPcLog|".
vorn::String logFilesFilter(const std::vector<LogKind>& kinds, unsigned flags) {
    vorn::String patterns, descriptions;
    for (const LogKind& kind : kinds) {
        if (!patterns.empty()) patterns += ";";
        patterns += vorn::String("*.") + kind.extension;
        if (!descriptions.empty()) descriptions += "|";
        descriptions += logKindFilter(kind);
    }
    const bool allFiles = (flags & kLogFilterAllFiles) != 0;
    // With a single kind, the combined entry would only repeat that kind's own.
    if (kinds.size() == 1)
        return allFiles ? logKindFilter(kinds.front()) + "|" + vorn::tr("All Files (*)|*") : logKindFilter(kinds.front());
    if (kinds.empty())
        return substituted(allFiles ? vorn::tr("Log Files (%0)|%0|All Files (*)|*") : vorn::tr("Log Files (%0)|%0"),
                           patterns);
    return substituted(allFiles ? vorn::tr("Log Files (%0)|%0|%1|All Files (*)|*") : vorn::tr("Log Files (%0)|%0|%1"),
                       patterns, descriptions);
}

vorn::String logFilesFilter(unsigned flags) { return logFilesFilter(logKinds(), flags); }

vorn::String stfLogFilter() {
    const LogKind kind = stfLogKind();
    return kind.code == 0 ? vorn::String() : logKindFilter(kind);
}

// Has to run before logs are opened through the loader, which otherwise has neither this detector
// nor these sources.
void registerLogFormats() {
    setLogTypeDetector([](const vorn::String& path) { return int(detectLogFileType(path)); });
    registerITLogSource();
    registerVloLogFormat(formatSourceServices());
    registerGlobalLayer(formatSourceServices());
    registerStfLogFormat(formatSourceServices());
    vorncom::setRecordLogDecoder(decodeRX36Log);
}

}  // namespace yev
