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

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

namespace vorn::layouts {

// One node of a layout's contents: a tab, a wizard, a side bar or a docked
// window, with the items inside it.
struct LayoutContentItem {
    String text;
    bool current = false;
    bool isWizard = false;
    bool isTab = false;
    bool isSidebar = false;
    std::list<LayoutContentItem> children;

    // "tab.png", "wizard.png", "view-sidebar.png" or "windows.png", after the
    // kind of node.
    String icon() const;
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
    std::list<LayoutContentItem> contents;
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
