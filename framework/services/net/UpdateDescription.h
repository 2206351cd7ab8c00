#pragma once
// The records an update check exchanges with the GUI, and the reader of the
// update service's description. Everything in a description comes from
// outside: its name and version are shown, never used to build a path.

#include "framework/core/String.h"

#include <vector>

namespace vorn {

struct AppUpdateItem {
    String url;        // the address that was asked
    String error;      // the check's or the verification's error; empty when none
    String name;       // from the description
    String version;    // from the description
    String installer;  // the installer's address, from the description
    String sha256;     // the installer's digest, 64 hexadecimal characters
    String file_path;  // where the installer is downloaded to; set by the caller
    String whats_new;  // the release notes

    bool operator==(const AppUpdateItem& other) const = default;
};

struct AppUpdateInfo {
    std::vector<AppUpdateItem> items;  // one per check
    bool interactive = false;          // the user asked for the check
};

// Reads the XML description: a root element "update" holding "name",
// "version", "installer", "sha256" and "whats_new"; a missing element leaves
// its field empty, and a document without "update" leaves them all empty.
// The address, the error and the file path are the caller's and stay. Text
// that is no XML throws DomXmlException with its line and column and leaves
// the record as it was.
void readUpdateDescription(const String& text, AppUpdateItem& item);

}  // namespace vorn
