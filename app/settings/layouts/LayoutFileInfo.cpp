#include "app/settings/layouts/LayoutFileInfo.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlEntities.h"
#include "framework/core/XmlReader.h"
#include "framework/platform/MappedViewGuard.h"
#include "framework/services/parsers/VersionCode.h"
#include "framework/services/streams/MemoryMappedFile.h"
#include "framework/services/system/DateTime.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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

String decoded(std::string_view bytes) {
    const String raw = utf8(bytes);
    if (raw.find(L'&') == String::npos) return raw;
    return decodeEntities(raw);
}

// The forward-only scan of a layout file: the stack of open element names
// and the open content items, filling the record as the elements pass.
class LayoutScanner : public XmlHandlerBase<char> {
public:
    static constexpr bool readsTextFlags = false;

    explicit LayoutScanner(LayoutFileInfo& info) : m_info(info) {}

    void startElement(const char* begin, const char* end) {
        const std::string_view name(begin, static_cast<std::size_t>(end - begin));
        const std::string_view parent = m_names.empty() ? std::string_view() : std::string_view(m_names.back());
        m_names.emplace_back(name);
        m_attribute.clear();
        m_opensItem.push_back(false);
        if (name == "tab")
            openItem("tab.png").isTab = true;
        else if (name == "wizard")
            openItem("wizard.png").isWizard = true;
        else if (name == "info" && parent == "component")
            openItem("windows.png");
        else if (name == "sidebar-right" || name == "sidebar-bottom" || name == "sidebar-left" || name == "sidebar-top")
            openItem("view-sidebar.png").isSidebar = true;
    }

    void attributeName(const char* begin, const char* end) { m_attribute.assign(begin, end); }

    void attributeValue(const char* begin, const char* end) {
        const std::string_view value(begin, static_cast<std::size_t>(end - begin));
        const std::string& element = m_names.back();
        if (m_names.size() == 1 && element == "template") {
            if (m_attribute == "qvversion") m_info.writerVersion = decoded(value);
            if (m_attribute == "timestamp") m_info.timestamp = parseTimestamp(value);
            return;
        }
        if (!m_opensItem.back()) return;
        LayoutContentItem& item = *m_items.back();
        if (element == "tab") {
            if (m_attribute == "name") item.text = decoded(value);
            if (m_attribute == "current_tab") item.current = true;
        } else if ((element == "wizard" || element == "info") && m_attribute == "title") {
            item.text = decoded(value);
        }
    }

    void endElement() {
        if (m_names.empty()) return;
        const bool closesItem = m_opensItem.back();
        finishText();
        m_names.pop_back();
        m_opensItem.pop_back();
        if (closesItem) m_items.pop_back();
    }

    void text(const char* begin, const char* end) { collect(begin, end); }
    void cdata(const char* begin, const char* end) { collect(begin, end); }

private:
    LayoutContentItem& openItem(const char* icon) {
        std::list<LayoutContentItem>& siblings = m_items.empty() ? m_info.contents : m_items.back()->children;
        siblings.emplace_back();
        LayoutContentItem& item = siblings.back();
        item.icon = String(icon);
        m_items.push_back(&item);
        m_opensItem.back() = true;
        return item;
    }

    // Text of "notes" and "identity" directly inside the root.
    bool wantsText() const {
        return m_names.size() == 2 && m_names.front() == "template" &&
               (m_names.back() == "notes" || m_names.back() == "identity");
    }

    void collect(const char* begin, const char* end) {
        if (wantsText()) m_text.append(begin, end);
    }

    void finishText() {
        if (!wantsText()) return;
        if (m_names.back() == "notes")
            m_info.notes = decoded(m_text);
        else
            m_info.identity.fromText(toUtf8(decoded(m_text)));
        m_text.clear();
    }

    static uint64_t parseTimestamp(std::string_view text) {
        uint64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) return 0;
        return value;
    }

    LayoutFileInfo& m_info;
    std::vector<std::string> m_names;
    // Per open element: whether it opened a content item.
    std::vector<bool> m_opensItem;
    std::vector<LayoutContentItem*> m_items;
    std::string m_attribute;
    std::string m_text;
};

// The shared tokenizer reads processing instructions only in the form of
// the XML declaration (pseudo-attributes). Others are blanked in a copy, kept
// to their length and line breaks so that error positions stay true; the
// copy is made only for the rare file that has one.
bool hasOtherInstructions(std::string_view text) {
    for (std::size_t at = text.find("<?"); at != std::string_view::npos; at = text.find("<?", at + 2))
        if (at != 0) return true;
    return false;
}

void blankInstructions(std::string& text) {
    auto skipTo = [&](std::size_t from, std::string_view end) {
        const std::size_t at = text.find(end, from);
        return at == std::string::npos ? text.size() : at + end.size();
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            ++i;
        } else if (text.compare(i, 4, "<!--") == 0) {
            i = skipTo(i + 4, "-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            i = skipTo(i + 9, "]]>");
        } else if (text.compare(i, 2, "<?") == 0) {
            const std::size_t end = skipTo(i + 2, "?>");
            if (i != 0)
                for (std::size_t k = i; k < end; ++k)
                    if (text[k] != '\n' && text[k] != '\r') text[k] = ' ';
            i = end;
        } else {
            // A tag: up to its '>', quoted values taken whole.
            char quote = 0;
            for (++i; i < text.size(); ++i) {
                const char c = text[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    ++i;
                    break;
                }
            }
        }
    }
}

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
    {
        MemoryMappedFile file(toStdWString(path), StreamOpenMode::Read | StreamOpenMode::Share);
        const auto* bytes = static_cast<const char*>(file.mapWhole(false));
        if (!bytes) throw Exception(String("Failed to map file: %0").arg(path).str());
        LayoutScanner scanner(*this);
        XmlTokenizer<char, LayoutScanner> tokenizer(scanner);
        XmlParseResult result;
        const char* begin = bytes;
        const char* end = bytes + file.size();
        std::string copy;
        auto scan = [&] {
            // A byte-order mark is no markup.
            if (end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) begin += 3;
            if (hasOtherInstructions(std::string_view(begin, static_cast<std::size_t>(end - begin)))) {
                copy.assign(begin, end);
                blankInstructions(copy);
                begin = copy.data();
                end = copy.data() + copy.size();
            }
            result = tokenizer.run(begin, end);
        };
        // A file cut short under us faults inside the view: that is a read
        // error, not a crash.
        if (!platform::runOverMappedView(bytes, static_cast<std::size_t>(file.size()), scan))
            throw Exception(tr("Mapped memory access violation."));
        if (!result.ok)
            throw Exception(String(tr("Failed to parse file: %0 (%1:%2)")).arg(path).arg(result.line).arg(result.column).str());
    }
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
