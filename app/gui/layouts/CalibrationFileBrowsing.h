#pragma once
// Asking the user for a calibration file through the calibration browser,
// with the chosen folder remembered in the user settings. An empty result
// means the user chose nothing.

#include "framework/core/String.h"

#include <cstdint>

class wxWindow;

namespace vorncom {
class EcuIdentity;
class Vyn;
}  // namespace vorncom

namespace vorn::layouts {

enum CalibrationBrowseFlags : uint32_t {
    // The identity is the list of identities to choose from, not the two
    // filter texts.
    kBrowseIdentityChoices = 0x01,
    kBrowseSave = 0x02,
    // Folders are chosen, not files.
    kBrowseFolder = 0x04,
};

// The browser opens on initialPath; with notes, the notes field shows them
// and takes the browser's text back when the user accepts. option is kept
// for callers that pass it; the browser has no switch for it.
String browseCalibrationFile(wxWindow* parent, const String& title, const vorncom::EcuIdentity& identity,
                             uint32_t option, uint32_t modeFlags, const String& initialPath, String* notes = nullptr);
// The same, filtered by the definition's identity (none without one).
String browseCalibrationFileFor(wxWindow* parent, const String& title, const vorncom::Vyn* definition,
                                uint32_t option, uint32_t modeFlags, const String& initialPath,
                                String* notes = nullptr);

}  // namespace vorn::layouts
