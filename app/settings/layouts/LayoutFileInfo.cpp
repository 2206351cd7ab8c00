#include "app/settings/layouts/LayoutFileInfo.h"

#include "app/settings/layouts/LayoutScan.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/RunInParts.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlReader.h"
#include "framework/services/parsers/VersionCode.h"
#include "framework/services/system/DateTime.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vorn::layouts {

namespace {

// The text after the last full stop, without it; empty when there is none.
String lastPart(const String& text) {
    const std::size_t dot = text.rfind(L'.');
    return dot == String::npos ? String() : String(text.substr(dot + 1));
}

// The text before the last full stop; the text itself when there is none.
String withoutLastPart(const String& text) {
    const std::size_t dot = text.rfind(L'.');
    return dot == String::npos ? text : String(text.substr(0, dot));
}

bool isVersionTag(const String& text) { return VersionCode(toUtf8(text)).isValid(); }

// A path below folder, comparing the text as it stands; the folder itself
// is no path below it.
bool liesBelow(const String& path, const String& folder) {
    if (folder.empty()) return false;
    const String prefix = endsWith(folder, String("/")) ? folder : folder + String("/");
    return path.StartsWith(prefix);
}

String utf8(std::string_view bytes) { return DecodeString(bytes.data(), bytes.size(), 65001); }

}  // namespace

String LayoutContentItem::icon() const {
    return String(isTab ? "tab.png" : isWizard ? "wizard.png" : isSidebar ? "view-sidebar.png" : "windows.png");
}

LayoutFileInfo::LayoutFileInfo(const String& filePath) : path(filePath) { parseFileName(); }

void LayoutFileInfo::parseFileName() {
    String n = fileStem(path);
    String r = n;
    String v = lastPart(n).trimmed();
    String e;
    if (isVersionTag(v)) {
        n = withoutLastPart(n);
        e = lastPart(n).trimmed();
    } else {
        e = v;
        v.clear();
    }
    if (!n.empty()) r = n;
    n = withoutLastPart(n);
    if (!n.empty()) r = n;
    if (ecuName.empty()) {
        if (isVersionTag(v)) {
            version = v;
            ecuName = e;
        } else if (!n.empty()) {
            ecuName = e;
        }
    }
    if (liesBelow(path, appFolder(3, false))) {
        installType = tr("Factory");
        installed = true;
        factory = true;
    } else if (liesBelow(path, appFolder(1, false))) {
        installType = tr("User");
        installed = true;
        factory = false;
    } else {
        installType.clear();
        installed = false;
        factory = false;
    }
    variant = r;
}

namespace {

// The bytes of the file last read on this thread: kept from file to file, so
// that reading many summaries allocates once and each file is one read into
// memory that is already mapped. Only a rare large file's memory is let go.
struct ReadBuffer {
    static constexpr std::size_t kKept = std::size_t(16) << 20;
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;

    char* reserve(std::size_t size) {
        if (size > capacity) {
            bytes.reset(new char[size]);
            capacity = size;
        }
        return bytes.get();
    }
    void trim() {
        if (capacity > kKept) {
            bytes.reset();
            capacity = 0;
        }
    }
};

thread_local ReadBuffer t_buffer;

// The whole file into the thread's buffer. Throws what the stream does when
// the file cannot be opened or read; a file cut short meanwhile is a read
// error ("End of stream").
std::string_view readWhole(const String& path) {
    TFileStream file(toStdWString(path), StreamOpenMode::Read | StreamOpenMode::Share);
    const uint64_t size = file.size();
    if (size == 0) throw Exception(tr("MemoryMappedFile::map: File is zero size"));
    char* bytes = t_buffer.reserve(static_cast<std::size_t>(size));
    for (uint64_t done = 0; done < size;) {
        const auto part = static_cast<uint32_t>(std::min<uint64_t>(size - done, uint64_t(1) << 30));
        file.read(bytes + done, part);
        done += part;
    }
    return std::string_view(bytes, static_cast<std::size_t>(size));
}

}  // namespace

void LayoutFileInfo::read() {
    LayoutSummary summary;
    {
        struct Trim {
            ~Trim() { t_buffer.trim(); }
        } trim;
        const std::string_view view = readWhole(path);
        LayoutScan scanner(summary);
        XmlParseResult result;
        result.ok = scanner.quick(view);
        if (!result.ok) {
            // Whatever the quick scan declined, the tokenizer decides, and
            // says where an error stands.
            summary = LayoutSummary();
            result = scanner.careful(view);
        }
        if (!result.ok)
            throw Exception(String(tr("Failed to parse file: %0 (%1:%2)")).arg(path).arg(result.line).arg(result.column).str());
    }
    notes = std::move(summary.notes);
    timestamp = summary.timestamp;
    writerVersion = std::move(summary.writerVersion);
    contents = std::move(summary.contents);
    identity = std::move(summary.identity);
    if (!identity.empty()) {
        ecuName = utf8(identity.name());
        version = utf8(identity.version());
    }
    parseFileName();
    if (identity.empty() && !ecuName.empty() && !version.empty()) {
        identity.set("Name", ecuName);
        identity.set("Version", version);
        identity.set("DefinitionType", "vyn");
    }
    if (timestamp == 0) timestamp = lastWriteTimeOrThrow(path);
    try {
        date = layoutDateText(timestamp);
    } catch (const std::exception&) {
        // The date stays as it was; the rest of the summary is good.
    }
}

String LayoutFileInfo::ecuText() const {
    if (!identity.empty()) return identity.displayNameOrUnknown();
    String text = ecuName.trimmed();
    if (!version.empty()) text += String(" ") + version.trimmed();
    return text;
}

void readLayoutSummaries(std::vector<LayoutFileInfo>& records, const std::function<bool()>& stop) {
    // A file takes a tenth of a millisecond or so: a run of a few files pays
    // for its thread.
    constexpr std::size_t kFilesPerThread = 4, kMaxThreads = 8;
    runInParts(records.size(), kFilesPerThread, kMaxThreads, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (stop && stop()) return;
            try {
                records[i].read();
            } catch (const std::exception&) {
                // The record keeps what the file name gave.
            }
        }
    });
}

String normaliseLayoutFileName(const String& name) {
    auto trimmedRight = [](String s) {
        s.trimRight();
        return s;
    };
    const String x = fileExtension(name);
    String q = name.substr(0, name.length() - x.length());
    const String v1 = trimmedRight(fileExtension(q));
    q = q.substr(0, q.length() - fileExtension(q).length());
    const String v2 = trimmedRight(fileExtension(q));
    q = q.substr(0, q.length() - fileExtension(q).length());
    return q.trimmed() + v2 + v1 + x;
}

String layoutDateText(uint64_t fileTime) { return fileTime == 0 ? String() : fileTimeText(fileTime); }

}  // namespace vorn::layouts
