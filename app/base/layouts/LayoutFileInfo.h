#pragma once
// The summary of one layout file (".ZolLayout"): what its name says of the
// variant, ECU and version, and what a light scan of the file gives (writer
// version, time stamp, notes, identity and the tree of tabs, wizards, side
// bars and windows) without loading the layout itself.
//
// An installed or working layout is named variant.ECU.version.ZolLayout;
// the ECU name and the version may be missing. Records are plain values: a
// record is touched by one thread at a time (the GUI thread or a reader
// thread).

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace vorn::layouts {

// The kinds of node in a layout's contents.
enum class LayoutContentKind : uint8_t { Window, Tab, Wizard, Sidebar };

class LayoutContents;
class LayoutContentItems;

// One node of a layout's contents: a tab, a wizard, a side bar or a docked
// window, with the items inside it. A view into the contents that hold it,
// valid while they are and unchanged.
class LayoutContentItem {
public:
    String text() const;
    bool current() const;
    LayoutContentKind kind() const;
    bool isTab() const { return kind() == LayoutContentKind::Tab; }
    bool isWizard() const { return kind() == LayoutContentKind::Wizard; }
    bool isSidebar() const { return kind() == LayoutContentKind::Sidebar; }
    // "tab.png", "wizard.png", "view-sidebar.png" or "windows.png", after the
    // kind of node.
    String icon() const;
    // The items inside this one, in the file's order.
    LayoutContentItems children() const;

private:
    friend class LayoutContents;
    friend class LayoutContentItems;
    LayoutContentItem(const LayoutContents* contents, uint32_t index) : m_contents(contents), m_index(index) {}
    const LayoutContents* m_contents;
    uint32_t m_index;
};

// Items side by side (the top level of the contents or the children of an
// item), in the file's order.
class LayoutContentItems {
public:
    class iterator {
    public:
        // Items are made as they are read: an input iterator's reference.
        using iterator_category = std::input_iterator_tag;
        using value_type = LayoutContentItem;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = LayoutContentItem;
        LayoutContentItem operator*() const { return LayoutContentItem(m_contents, m_index); }
        iterator& operator++();
        iterator operator++(int) {
            iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const iterator& other) const { return m_index == other.m_index; }
        bool operator!=(const iterator& other) const { return m_index != other.m_index; }

    private:
        friend class LayoutContentItems;
        iterator(const LayoutContents* contents, uint32_t index) : m_contents(contents), m_index(index) {}
        const LayoutContents* m_contents;
        uint32_t m_index;
    };

    iterator begin() const { return iterator(m_contents, m_first); }
    iterator end() const { return iterator(m_contents, m_end); }
    bool empty() const { return m_first == m_end; }
    std::size_t size() const;
    LayoutContentItem front() const { return *begin(); }

private:
    friend class LayoutContents;
    friend class LayoutContentItem;
    LayoutContentItems(const LayoutContents* contents, uint32_t first, uint32_t end)
        : m_contents(contents), m_first(first), m_end(end) {}
    const LayoutContents* m_contents;
    uint32_t m_first, m_end;
};

// The tree of a layout's contents in one array of nodes, each before the
// nodes inside it, and one pool of their texts: a summary with hundreds of
// items holds them in two blocks rather than in an allocation or two each.
// Built in the file's order: open() starts an item inside the innermost
// open one, close() ends that; the text and flag go to the innermost open
// item. Iterating, the contents are the items at the top level.
class LayoutContents {
public:
    LayoutContentItems items() const { return LayoutContentItems(this, 0, count()); }
    LayoutContentItems::iterator begin() const { return items().begin(); }
    LayoutContentItems::iterator end() const { return items().end(); }
    bool empty() const { return m_nodes.empty(); }
    // The items at the top level.
    std::size_t size() const { return m_top; }
    LayoutContentItem front() const { return items().front(); }

    void open(LayoutContentKind kind);
    void close();
    // Whether an item is open.
    bool building() const { return m_innermost != kNone; }
    void setText(const wchar_t* text, std::size_t size);
    // Room for the innermost open item's text of size characters, for the
    // caller to write; whatever text it had is let go.
    wchar_t* textRoom(std::size_t size);
    void setCurrent();
    // Every item ended: what is opened next is at the top level.
    void closeAll();
    void clear() { *this = LayoutContents(); }

    // The same tree: texts, kinds and flags, in the same order.
    friend bool operator==(const LayoutContents& a, const LayoutContents& b);

private:
    friend class LayoutContentItem;
    friend class LayoutContentItems;
    static constexpr uint32_t kNone = ~uint32_t(0);
    struct Node {
        std::size_t text;
        uint32_t textSize;
        // One past the last node inside it; kNone while the item is open.
        uint32_t end;
        // The item it lies in while the tree is built.
        uint32_t parent;
        LayoutContentKind kind;
        bool current;
    };
    uint32_t count() const { return static_cast<uint32_t>(m_nodes.size()); }
    uint32_t endOf(uint32_t index) const { return m_nodes[index].end == kNone ? count() : m_nodes[index].end; }

    std::vector<Node> m_nodes;
    std::wstring m_text;
    std::size_t m_top = 0;
    uint32_t m_innermost = kNone;
};

class LayoutFileInfo {
public:
    LayoutFileInfo() = default;
    // Stores the path and parses the file name; the file is not opened.
    explicit LayoutFileInfo(const String& filePath);

    // Reads the file's summary. Throws vorn::Exception when the file cannot
    // be read, does not parse ("Failed to parse file: %0 (%1:%2)") or has
    // no readable time.
    void read();

    // The ECU the layout is for, as shown to the user: the identity's display
    // name, else the ECU name and version from the file name.
    String ecuText() const;

    String variant;
    String path;
    String notes;
    // FILETIME units (100 ns since 1601 UTC).
    uint64_t timestamp = 0;
    String date;
    String writerVersion;
    LayoutContents contents;
    vorncom::EcuIdentity identity;
    String ecuName;
    String version;
    // "Factory", "User" or empty.
    String installType;
    bool installed = false;
    bool factory = false;
    // The layout in use; set by the lists that show records, never read.
    bool active = false;

private:
    void parseFileName();
};

// read() of every record, the files shared among worker threads; a record
// whose file fails keeps what its name gave. stop, when given, is asked
// before each file (from any of the threads): once it answers true, the
// files not yet begun are left unread.
void readLayoutSummaries(std::vector<LayoutFileInfo>& records, const std::function<bool()>& stop = {});

// The name with the blanks that end its ECU name and version parts removed
// and the rest trimmed at both ends (" Race .ECU1 .01B23 .ZolLayout" gives
// "Race.ECU1.01B23.ZolLayout").
String normaliseLayoutFileName(const String& name);

// A local date and time without seconds; empty for 0.
String layoutDateText(uint64_t fileTime);

}  // namespace vorn::layouts
