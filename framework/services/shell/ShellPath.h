#pragma once
// Places of the shell namespace for the file browser, the address bar and
// the folder tree. Our namespace lies over the file system: a virtual desktop
// is its root, the file-system root "/" is the desktop's one item, and below
// it every folder and file is a node. Two nodes are the same place when their
// device and inode agree (else when their paths do).
//
// `vorn::ShellNode` is one item of the namespace; `vorn::ShellPath` a cheap,
// shared handle on a node with the navigation the views need (parent, depth,
// breadcrumbs, display texts). Constructors and queries never throw: failures
// give empty paths, false, S_FALSE or empty texts. Only the three walks throw
// `vorn::ShellException`, when 256 parents do not reach the desktop.

#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/com/ComError.h"

#include <cstdint>
#include <vector>

namespace vorn {

// The longest walk towards the desktop.
inline constexpr int kShellWalkLimit = 256;

// Display-name flags (SHGDN).
enum : uint32_t {
    kShgdnNormal = 0,
    kShgdnInFolder = 1,
    kShgdnForEditing = 0x1000,
    kShgdnForAddressBar = 0x4000,
    kShgdnForParsing = 0x8000,
};

// Item attributes (SFGAO).
enum : uint32_t {
    kSfgaoLink = 0x00010000,
    kSfgaoReadOnly = 0x00040000,
    kSfgaoHidden = 0x00080000,
    kSfgaoFileSysAncestor = 0x10000000,
    kSfgaoFolder = 0x20000000,
    kSfgaoFileSystem = 0x40000000,
    kSfgaoHasSubfolder = 0x80000000,
};

// Special places (CSIDL) that have a counterpart here.
enum : int {
    kCsidlDesktop = 0x00,
    kCsidlPersonal = 0x05,  // documents
    kCsidlDrives = 0x11,    // the computer: the file-system root
    kCsidlNetwork = 0x12,   // none here
    kCsidlAppData = 0x1A,
    kCsidlLocalAppData = 0x1C,
    kCsidlCommonAppData = 0x23,
    kCsidlProgramFiles = 0x26,
    kCsidlProfile = 0x28,   // the home folder
    kCsidlCommonDocuments = 0x2E,
};

// The identifier of a place, the counterpart of an absolute item identifier
// list: the desktop, or an absolute file-system path. A null identifier
// names no place.
class ShellItemId {
public:
    ShellItemId() = default;
    static ShellItemId desktop();
    // An absolute path, normalised ("." and ".." resolved by name, no
    // trailing separator); null for a relative or empty path.
    static ShellItemId fromPath(const String& path);

    bool isNull() const { return m_kind == Kind::Null; }
    bool isDesktop() const { return m_kind == Kind::Desktop; }
    const String& path() const { return m_path; }

    // Drops the last item: a folder's parent, the root's desktop. False (and
    // unchanged) for the desktop and for a null identifier.
    bool removeLastId();

    bool operator==(const ShellItemId& other) const { return m_kind == other.m_kind && m_path == other.m_path; }

private:
    enum class Kind { Null, Desktop, Path };
    Kind m_kind = Kind::Null;
    String m_path;
};

// The identifier of a special place; false (and a null identifier) when it
// has none here.
bool specialFolderId(int csidl, ShellItemId& out);

class ShellNode {
public:
    ShellNode() = default;
    ShellNode(const ShellNode& other) = default;
    ShellNode& operator=(const ShellNode& other) = default;
    virtual ~ShellNode();

    // Text a user typed (a file URL included); an existing absolute path
    // gives its node, anything else an empty node.
    explicit ShellNode(const String& pathText);
    explicit ShellNode(const ShellItemId& absoluteId);
    // An item inside a folder node: a name (or relative path without "..")
    // below it; below the desktop, an absolute path. Empty when there is no
    // such item.
    ShellNode(const ShellNode& parent, const String& name);

    bool setPidl(const ShellItemId& absoluteId);
    bool setDesktop();

    bool isEmpty() const { return m_id.isNull(); }
    bool isDesktop() const { return m_id.isDesktop(); }
    // Null for the empty node.
    const ShellItemId& absolutePidl() const { return m_id; }
    // S_OK with the folder's identifier when the node is a folder (the
    // desktop included), E_FAIL when it is none, S_FALSE for an empty node.
    HRESULT bindToFolder(ShellItemId& folder) const;

    // 0 for the same place; otherwise an order (the empty node first).
    int compare(const ShellNode& other) const;

    // The requested attributes the item has, in flags; S_FALSE for an empty
    // node, E_FAIL when the item cannot be asked.
    HRESULT attributes(uint32_t& flags) const;
    bool displayName(uint32_t shgdnFlags, String& out) const;
    String normalName() const;
    String inFolderName() const;
    String editingName() const;
    String addressBarName() const;
    // A file-system item that is no folder.
    bool isFile() const;
    // The file-system path; empty for the desktop and the empty node.
    String path() const;

private:
    ShellItemId m_id;
};

class ShellException : public Exception {
public:
    explicit ShellException(const String& operation) : Exception(operation) {}
    ShellException(const ShellException& other) = default;
};

class ShellPathPrivate : public RCObject {
public:
    ShellPathPrivate() = default;
    explicit ShellPathPrivate(const ShellNode& n) : node(n) {}
    ShellNode node;
};

class ShellPath {
public:
    ShellPath();
    explicit ShellPath(const ShellNode& node);
    explicit ShellPath(const ShellItemId& absoluteId);
    explicit ShellPath(const String& pathText);
    explicit ShellPath(int csidl);
    ShellPath(const ShellPath& other) = default;
    ShellPath& operator=(const ShellPath& other) = default;

    static ShellPath network();
    static ShellPath desktop() { return ShellPath(kCsidlDesktop); }

    ShellPath child(const String& name) const;
    ShellPath parent() const;
    void resolve();
    // Replaces what holder held by a copy of the absolute identifier (null
    // for the empty path).
    void pidlCopy(ShellItemId& holder) const;

    bool isValid() const;
    bool isFile() const { return node().isFile(); }
    bool isDesktop() const { return node().isDesktop(); }
    String path() const { return node().path(); }
    String normalName() const { return node().normalName(); }
    String inFolderName() const { return node().inFolderName(); }
    String editingName() const { return node().editingName(); }
    String addressBarName() const { return node().addressBarName(); }
    String displayName() const { return node().inFolderName(); }
    const ShellNode& node() const { return m_private->node; }

    // Steps to the desktop (0 for the desktop itself).
    int getDepth() const;
    // This path and its parents up to (not including) the desktop, innermost
    // first; the desktop alone for the desktop.
    void getBreadCrumbsReversed(std::vector<ShellPath>& out) const;
    // The same, outermost first.
    void getBreadCrumbs(std::vector<ShellPath>& out) const;
    // The in-folder names from below the desktop down to this path, joined
    // by "/" ("/home/user" for that folder).
    String getDisplayPathAddressBar() const;

    // This typed folder carried into the branch of current: the nearest of
    // its crumbs whose file-system path is current's, then the names below
    // that crumb looked up one by one inside current. Invalid when current
    // has no file-system path, no crumb matches or a name is not found.
    ShellPath mapIntoBranch(const ShellPath& current) const;
    // Text inside the documents folder, its prefix matched without regard to
    // case: the documents folder itself, or the rest of the text (after one
    // separator) looked up inside it. False, with out unchanged, otherwise.
    static bool fromDocumentsPath(const String& text, ShellPath& out);

    bool operator==(const ShellPath& other) const;
    bool operator!=(const ShellPath& other) const { return !(*this == other); }

private:
    RCPtr<ShellPathPrivate> m_private;
};

// A shortcut file: a freedesktop link entry ("[Desktop Entry]", "Type=Link",
// "Name=" the description, "URL=" the target as a file URL). Loading answers
// false for a missing file, for one that is no link to a file-system place
// and for a link whose target no longer exists, and then changes nothing;
// saving answers false when the target is none or the file cannot be
// written.
class ShellLink {
public:
    ShellPath target;
    String description;

    bool load(const String& linkFile);
    bool save(const String& linkFile);
    // The link file last loaded or saved.
    const String& file() const { return m_file; }

    // The file-system path of the target when path is a link file (empty
    // for a target without one); otherwise path unchanged.
    static String resolveShortcut(const String& path);

private:
    String m_file;
};

}  // namespace vorn
