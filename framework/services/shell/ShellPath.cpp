#include "framework/services/shell/ShellPath.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/platform/FileSystem.h"
#include "framework/platform/Folders.h"

#include <algorithm>
#include <filesystem>
#include <string>

namespace vorn {

namespace {

platform::FileStatus statusOf(const String& path, bool& ok) {
    platform::FileStatus status;
    ok = platform::fileStatus(toNativePath(path), status);
    return status;
}

bool placeExists(const String& path) {
    bool ok = false;
    statusOf(path, ok);
    return ok || platform::isSymbolicLink(toNativePath(path));
}

bool hasSubfolder(const String& folder) {
    std::vector<std::string> names;
    const std::string bytes = toNativePath(folder);
    if (!platform::listFolder(bytes, names)) return false;
    const std::string base = bytes + (folder == "/" ? "" : "/");
    for (const std::string& name : names) {
        platform::FileStatus status;
        if (platform::fileStatus(base + name, status) && status.directory) return true;
    }
    return false;
}

String joinBelow(const String& folder, const String& name) {
    return folder == "/" ? String(L"/") + name : folder + L"/" + name;
}

}  // namespace

// ---- ShellItemId ------------------------------------------------------------

ShellItemId ShellItemId::desktop() {
    ShellItemId id;
    id.m_kind = Kind::Desktop;
    return id;
}

ShellItemId ShellItemId::fromPath(const String& path) {
    ShellItemId id;
    if (path.isEmpty() || path[0] != L'/') return id;
    std::string normal = std::filesystem::path(toNativePath(path)).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    id.m_kind = Kind::Path;
    id.m_path = fromNativePath(normal);
    return id;
}

bool ShellItemId::removeLastId() {
    if (m_kind != Kind::Path) return false;
    if (m_path == "/") {
        *this = desktop();
        return true;
    }
    const int cut = m_path.Find(L'/', true);
    m_path = cut <= 0 ? String(L"/") : m_path.mid(0, cut);
    return true;
}

bool specialFolderId(int csidl, ShellItemId& out) {
    out = ShellItemId();
    int kind = -1;
    switch (csidl) {
    case kCsidlDesktop: out = ShellItemId::desktop(); return true;
    case kCsidlDrives: out = ShellItemId::fromPath(String(L"/")); return true;
    case kCsidlProfile: out = ShellItemId::fromPath(fromNativePath(platform::homeFolder())); return !out.isNull();
    case kCsidlProgramFiles: kind = 0; break;
    case kCsidlAppData: kind = 1; break;
    case kCsidlLocalAppData: kind = 2; break;
    case kCsidlCommonAppData: kind = 3; break;
    case kCsidlPersonal: kind = 4; break;
    case kCsidlCommonDocuments: kind = 5; break;
    default: return false;  // the network and other virtual folders have no counterpart
    }
    out = ShellItemId::fromPath(specialFolder(kind));
    return !out.isNull();
}

// ---- ShellNode --------------------------------------------------------------

ShellNode::~ShellNode() = default;

ShellNode::ShellNode(const String& pathText) {
    const ShellItemId id = ShellItemId::fromPath(pathFromText(pathText));
    if (!id.isNull() && placeExists(id.path())) m_id = id;
}

ShellNode::ShellNode(const ShellItemId& absoluteId) { setPidl(absoluteId); }

ShellNode::ShellNode(const ShellNode& parent, const String& name) {
    ShellItemId folder;
    if (name.isEmpty() || parent.bindToFolder(folder) != hresult::S_OK) return;
    ShellItemId id;
    if (folder.isDesktop()) {
        id = ShellItemId::fromPath(name);
    } else {
        if (name[0] == L'/') return;
        // A name stays inside its folder.
        StringList parts;
        String::split(parts, name, L'/', false);
        if (std::any_of(parts.begin(), parts.end(), [](const String& p) { return p == ".."; })) return;
        id = ShellItemId::fromPath(joinBelow(folder.path(), name));
    }
    if (!id.isNull() && placeExists(id.path())) m_id = id;
}

bool ShellNode::setPidl(const ShellItemId& absoluteId) {
    if (absoluteId.isNull() || (!absoluteId.isDesktop() && !placeExists(absoluteId.path()))) return false;
    m_id = absoluteId;
    return true;
}

bool ShellNode::setDesktop() {
    m_id = ShellItemId::desktop();
    return true;
}

HRESULT ShellNode::bindToFolder(ShellItemId& folder) const {
    if (isEmpty()) return hresult::S_FALSE;
    if (!isDesktop()) {
        bool ok = false;
        const platform::FileStatus status = statusOf(m_id.path(), ok);
        if (!ok || !status.directory) return hresult::E_FAIL;
    }
    folder = m_id;
    return hresult::S_OK;
}

int ShellNode::compare(const ShellNode& other) const {
    if (m_id == other.m_id) return 0;
    if (isEmpty() != other.isEmpty()) return isEmpty() ? -1 : 1;
    if (isDesktop() != other.isDesktop()) return isDesktop() ? -1 : 1;
    bool okA = false, okB = false;
    const platform::FileStatus a = statusOf(m_id.path(), okA);
    const platform::FileStatus b = statusOf(other.m_id.path(), okB);
    if (okA && okB && a.device == b.device && a.inode == b.inode) return 0;
    const int order = m_id.path().compare(other.m_id.path());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

HRESULT ShellNode::attributes(uint32_t& flags) const {
    if (isEmpty()) return hresult::S_FALSE;
    uint32_t have = 0;
    if (isDesktop()) {
        have = kSfgaoFolder | kSfgaoFileSysAncestor | kSfgaoHasSubfolder;
    } else {
        const String& path = m_id.path();
        const bool link = platform::isSymbolicLink(toNativePath(path));
        bool ok = false;
        const platform::FileStatus status = statusOf(path, ok);
        if (!ok && !link) return hresult::E_FAIL;
        have = kSfgaoFileSystem;
        if (link) have |= kSfgaoLink;
        if (ok && status.directory) {
            have |= kSfgaoFolder | kSfgaoFileSysAncestor;
            if ((flags & kSfgaoHasSubfolder) && hasSubfolder(path)) have |= kSfgaoHasSubfolder;
        }
        FindData data;
        if (findData(path, data)) {
            if (data.attributes & kFileAttributeReadOnly) have |= kSfgaoReadOnly;
            if (data.attributes & kFileAttributeHidden) have |= kSfgaoHidden;
        }
    }
    flags &= have;
    return hresult::S_OK;
}

bool ShellNode::displayName(uint32_t shgdnFlags, String& out) const {
    if (isEmpty()) return false;
    const bool inFolder = shgdnFlags & kShgdnInFolder;
    const bool whole = !inFolder && (shgdnFlags & (kShgdnForParsing | kShgdnForAddressBar));
    if (isDesktop()) {
        out = (shgdnFlags & kShgdnForParsing) && !inFolder ? String() : String(tr("Desktop"));
        return true;
    }
    const String& path = m_id.path();
    out = whole || path == "/" ? path : fileName(path);
    return true;
}

String ShellNode::normalName() const {
    String name;
    displayName(kShgdnNormal, name);
    return name;
}

String ShellNode::inFolderName() const {
    String name;
    displayName(kShgdnInFolder, name);
    return name;
}

String ShellNode::editingName() const {
    String name;
    displayName(kShgdnForEditing, name);
    return name;
}

String ShellNode::addressBarName() const {
    String name;
    displayName(kShgdnForAddressBar, name);
    return name;
}

bool ShellNode::isFile() const {
    uint32_t flags = kSfgaoFileSystem | kSfgaoFolder;
    return attributes(flags) == hresult::S_OK && (flags & kSfgaoFileSystem) && !(flags & kSfgaoFolder);
}

String ShellNode::path() const { return isEmpty() || isDesktop() ? String() : m_id.path(); }

// ---- ShellPath --------------------------------------------------------------

ShellPath::ShellPath() : m_private(new ShellPathPrivate) {}

ShellPath::ShellPath(const ShellNode& node) : m_private(new ShellPathPrivate(node)) {}

ShellPath::ShellPath(const ShellItemId& absoluteId) : ShellPath() { m_private->node.setPidl(absoluteId); }

ShellPath::ShellPath(const String& pathText) : m_private(new ShellPathPrivate(ShellNode(pathText))) {
    // The file system tells letter case apart: a place that exists as typed
    // wins over the documents folder's case-blind match.
    ShellPath inDocuments;
    if (m_private->node.isEmpty() && fromDocumentsPath(pathText, inDocuments)) m_private = inDocuments.m_private;
}

ShellPath::ShellPath(int csidl) : ShellPath() {
    ShellItemId id;
    if (specialFolderId(csidl, id)) m_private->node.setPidl(id);
}

ShellPath ShellPath::network() { return ShellPath(kCsidlNetwork); }

ShellPath ShellPath::child(const String& name) const { return ShellPath(ShellNode(node(), name)); }

ShellPath ShellPath::parent() const {
    ShellItemId id = node().absolutePidl();
    id.removeLastId();
    return ShellPath(id);
}

void ShellPath::resolve() { *this = ShellPath(node().absolutePidl()); }

void ShellPath::pidlCopy(ShellItemId& holder) const { holder = node().absolutePidl(); }

bool ShellPath::isValid() const { return !node().isEmpty(); }

bool ShellPath::operator==(const ShellPath& other) const {
    return m_private.get() == other.m_private.get() || node().compare(other.node()) == 0;
}

int ShellPath::getDepth() const {
    int depth = 0;
    ShellPath p = *this;
    while (!p.isDesktop()) {
        if (++depth > kShellWalkLimit) throw ShellException(String(L"ShellPath::getDepth"));
        p = p.parent();
    }
    return depth;
}

void ShellPath::getBreadCrumbsReversed(std::vector<ShellPath>& out) const {
    out.push_back(*this);
    int appended = 1;
    ShellPath p = parent();
    while (!p.isDesktop() && p.isValid()) {
        if (appended >= kShellWalkLimit) throw ShellException(String(L"ShellPath::getBreadCrumbsReversed"));
        out.push_back(p);
        ++appended;
        p = p.parent();
    }
}

void ShellPath::getBreadCrumbs(std::vector<ShellPath>& out) const {
    std::vector<ShellPath> reversed;
    getBreadCrumbsReversed(reversed);
    out.insert(out.end(), reversed.rbegin(), reversed.rend());
}

String ShellPath::getDisplayPathAddressBar() const {
    String text = inFolderName();
    ShellPath p = parent();
    int steps = 0;
    while (!p.isDesktop() && p.isValid()) {
        if (++steps > kShellWalkLimit) throw ShellException(String(L"ShellPath::getDisplayPathAddressBar"));
        const String name = p.inFolderName();
        text = (name.EndsWith(L"/") ? name : name + L"/") + text;
        p = p.parent();
    }
    return text;
}

ShellPath ShellPath::mapIntoBranch(const ShellPath& current) const {
    const String currentPath = current.path();
    if (currentPath.isEmpty() || !isValid()) return ShellPath();
    std::vector<ShellPath> crumbs;
    getBreadCrumbsReversed(crumbs);
    std::size_t match = 0;
    while (match < crumbs.size()) {
        const String crumbPath = crumbs[match].path();
        if (!crumbPath.isEmpty() && crumbPath == currentPath) break;
        ++match;
    }
    if (match == crumbs.size()) return ShellPath();
    ShellPath reached = current;
    for (std::size_t i = match; i-- > 0;) {
        reached = reached.child(crumbs[i].normalName());
        if (!reached.isValid()) return ShellPath();
    }
    return reached;
}

bool ShellPath::fromDocumentsPath(const String& text, ShellPath& out) {
    ShellItemId documentsId;
    if (!specialFolderId(kCsidlPersonal, documentsId)) return false;
    const String& documents = documentsId.path();
    if (text.length() < documents.length() || text.Left(documents.length()).CmpNoCase(documents) != 0) return false;
    const ShellPath folder(documentsId);
    if (!folder.isValid()) return false;
    if (text.length() == documents.length()) {
        out = folder;
        return true;
    }
    // Only a separator may follow: "Documents2" is another folder.
    const std::size_t restStart = documents == "/" ? documents.length() : documents.length() + 1;
    if (documents != "/" && text[documents.length()] != L'/') return false;
    const String rest = text.Mid(restStart);
    if (rest.isEmpty()) {
        out = folder;
        return true;
    }
    const ShellPath inside = folder.child(rest);
    if (!inside.isValid()) return false;
    out = inside;
    return true;
}

// ---- ShellLink --------------------------------------------------------------

namespace {

constexpr uint64_t kMaxLinkFileSize = 64 * 1024;

std::string escapeEntryValue(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == ' ' && i == 0) out += "\\s";
        else out += c;
    }
    return out;
}

std::string unescapeEntryValue(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: out += value[i]; break;
        }
    }
    return out;
}

std::string fileUrl(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            std::string("-._~/").find(static_cast<char>(c)) != std::string::npos) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

}  // namespace

bool ShellLink::load(const String& linkFile) {
    if (!isRegularFile(linkFile) || fileSize(linkFile) > kMaxLinkFileSize) return false;
    const std::string text = readFile(linkFile);
    bool inEntry = false;
    bool isLink = false;
    std::string url;
    std::string name;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        std::string value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (key == "Type") isLink = value == "Link";
        else if (key == "URL") url = unescapeEntryValue(value);
        else if (key == "Name") name = unescapeEntryValue(value);
    }
    if (!isLink) return false;
    const String path = urlToPath(DecodeString(url, 65001));
    if (path.isEmpty()) return false;
    const ShellPath resolved(ShellItemId::fromPath(path));
    if (!resolved.isValid()) return false;
    target = resolved;
    description = DecodeString(name, 65001);
    m_file = linkFile;
    return true;
}

String ShellLink::resolveShortcut(const String& path) {
    ShellLink link;
    if (link.load(path)) return link.target.path();
    return path;
}

bool ShellLink::save(const String& linkFile) {
    const String path = target.path();
    if (path.isEmpty()) return false;
    const std::string text = "[Desktop Entry]\nType=Link\nName=" + escapeEntryValue(toUtf8(description)) +
                             "\nURL=" + escapeEntryValue(fileUrl(toNativePath(path))) + "\n";
    try {
        writeFile(linkFile, text.data(), text.size());
        m_file = linkFile;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace vorn
