#include "app/settings/layouts/LayoutFileInfo.h"

#include "app/settings/layouts/LayoutScan.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlReader.h"
#include "framework/platform/MappedViewGuard.h"
#include "framework/services/parsers/VersionCode.h"
#include "framework/services/streams/MemoryMappedFile.h"
#include "framework/services/system/DateTime.h"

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

void LayoutFileInfo::read() {
    LayoutSummary summary;
    {
        MemoryMappedFile file(toStdWString(path), StreamOpenMode::Read | StreamOpenMode::Share);
        const auto* bytes = static_cast<const char*>(file.mapWhole(false));
        if (!bytes) throw Exception(String("Failed to map file: %0").arg(path).str());
        const std::string_view view(bytes, static_cast<std::size_t>(file.size()));
        LayoutScan scanner(summary);
        XmlParseResult result;
        auto scan = [&] {
            result.ok = scanner.quick(view);
            if (result.ok) return;
            // Whatever the quick scan declined, the tokenizer decides, and
            // says where an error stands.
            summary = LayoutSummary();
            result = scanner.careful(view);
        };
        // A file cut short under us faults inside the view: that is a read
        // error, not a crash.
        if (!platform::runOverMappedView(bytes, view.size(), scan))
            throw Exception(tr("Mapped memory access violation."));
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
