#pragma once
// Where the calibration scanner looks: one record for the whole process,
// read from "calscanner_settings.xml" in the user's application data folder
// when first used and written back when the user confirms the set-up. A
// missing or damaged file leaves the defaults; a failed write is silent.
//
// GUI thread only.

#include "framework/core/String.h"

namespace vorncom {

struct CalScannerSettings {
    vorn::String folder;
    bool useBaseCalFolder = true;
    bool recursive = true;

    // The process's record, read from the file on first use.
    static CalScannerSettings& instance();
    // The file: "calscanner_settings.xml" in the user's application data folder.
    static vorn::String filePath();

    // Replaces the values by the file's; false (values kept) when it cannot
    // be read.
    bool load(const vorn::String& path);
    // Writes the file whole through a temporary file, so a failed write
    // leaves the old one; false when it failed.
    bool save(const vorn::String& path) const;

    // The folder a scan uses: the user's base calibration folder when
    // useBaseCalFolder is set, else folder.
    vorn::String scanFolder(const vorn::String& baseCalFolder) const {
        return useBaseCalFolder ? baseCalFolder : folder;
    }
};

}  // namespace vorncom
