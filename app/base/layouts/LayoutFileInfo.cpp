#include "app/base/layouts/LayoutFileInfo.h"

#include "app/base/layouts/LayoutScan.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlReader.h"
#include "framework/services/parsers/VersionCode.h"
#include "framework/services/system/DateTime.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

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

String LayoutContentItem::text() const {
    const auto& node = m_contents->m_nodes[m_index];
    return String(m_contents->m_text.data() + node.text, node.textSize);
}

bool LayoutContentItem::current() const { return m_contents->m_nodes[m_index].current; }

LayoutContentKind LayoutContentItem::kind() const { return m_contents->m_nodes[m_index].kind; }

String LayoutContentItem::icon() const {
    return String(isTab() ? "tab.png" : isWizard() ? "wizard.png" : isSidebar() ? "view-sidebar.png" : "windows.png");
}

LayoutContentItems LayoutContentItem::children() const {
    return LayoutContentItems(m_contents, m_index + 1, m_contents->endOf(m_index));
}

LayoutContentItems::iterator& LayoutContentItems::iterator::operator++() {
    m_index = m_contents->endOf(m_index);
    return *this;
}

std::size_t LayoutContentItems::size() const {
    std::size_t n = 0;
    for (uint32_t at = m_first; at != m_end; at = m_contents->endOf(at)) ++n;
    return n;
}

void LayoutContents::open(LayoutContentKind kind) {
    if (m_nodes.size() >= kNone - 1) throw std::length_error("too many layout items");
    if (m_innermost == kNone) ++m_top;
    m_nodes.push_back({m_text.size(), 0, kNone, m_innermost, kind, false});
    m_innermost = count() - 1;
}

void LayoutContents::close() {
    if (m_innermost == kNone) return;
    Node& node = m_nodes[m_innermost];
    node.end = count();
    m_innermost = node.parent;
}

void LayoutContents::closeAll() {
    while (building()) close();
}

wchar_t* LayoutContents::textRoom(std::size_t size) {
    if (size >= kNone) throw std::length_error("layout item text too long");
    Node& node = m_nodes[m_innermost];
    node.text = m_text.size();
    node.textSize = static_cast<uint32_t>(size);
    m_text.resize(m_text.size() + size);
    return m_text.data() + node.text;
}

void LayoutContents::setText(const wchar_t* text, std::size_t size) {
    if (size) std::copy(text, text + size, textRoom(size));
    else textRoom(0);
}

void LayoutContents::setCurrent() { m_nodes[m_innermost].current = true; }

bool operator==(const LayoutContents& a, const LayoutContents& b) {
    if (a.m_nodes.size() != b.m_nodes.size()) return false;
    for (uint32_t i = 0; i < a.count(); ++i) {
        const LayoutContents::Node &x = a.m_nodes[i], &y = b.m_nodes[i];
        if (x.kind != y.kind || x.current != y.current || a.endOf(i) != b.endOf(i) ||
            std::wstring_view(a.m_text.data() + x.text, x.textSize) !=
                std::wstring_view(b.m_text.data() + y.text, y.textSize))
            return false;
    }
    return true;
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

namespace {

// The processors this process may run on (its affinity), at least one.
std::size_t usableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

void readLayoutSummaries(std::vector<LayoutFileInfo>& records, const std::function<bool()>& stop) {
    // A file takes a tenth of a millisecond or so: a run of a few files pays
    // for its thread. No more threads than the processors the process may
    // use: more only take turns on them, each with a buffer and heap of its
    // own. The files are taken one at a time from a shared count, so that a
    // thread that lost its processor for a while holds nobody up.
    constexpr std::size_t kFilesPerThread = 4, kMaxThreads = 8;
    const std::size_t threads = std::max<std::size_t>(
        1, std::min({kMaxThreads, usableProcessors(), (records.size() + kFilesPerThread - 1) / kFilesPerThread}));
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < records.size();) {
            if (stop && stop()) return;
            try {
                records[i].read();
            } catch (const std::exception&) {
                // The record keeps what the file name gave.
            }
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    try {
        while (helpers.size() + 1 < threads) helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // No more threads to be had: those there are take the files left.
    }
    work();
    for (std::thread& helper : helpers) helper.join();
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
