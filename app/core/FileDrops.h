#pragma once
// What happens to a file dropped on the main frame or named on the command
// line: its kind decides, in a fixed order (extensions compared without
// regard to case). Calibrations open, packages install from a copy,
// layouts install or open, aspects, definition extensions, conversion
// templates, firmware and log files go to their owners, and definitions are
// installed.
//
// Shell links (".lnk") are a Windows notion and are not resolved here: a
// dropped ".lnk" file matches no kind. Symbolic links resolve through the
// file system like any other path.

#include "framework/core/String.h"

#include <functional>

enum class DropKind {
    None,  // no extension: ignored without a word
    Calibration,
    Package,
    Aspect,
    DefinitionExtension,
    Layout,
    ConversionTemplate,
    Firmware,
    Other,  // the file's kind is decided by its content, else refused
};

// The kind a file's extension gives; definitions and log files are told by
// their content (Other here).
DropKind dropKindOfName(const vorn::String& path);

// The owners the dispatch hands files to. Each unset one is the program's
// own; tests record through them.
struct FileDropHandlers {
    // Takes the file when it is an ECU definition (installs it); true when taken.
    std::function<bool(const vorn::String& path)> installDefinition;
    std::function<bool(const vorn::String& path)> openCalibration;
    std::function<void(const vorn::String& path)> openAspect;
    // After the import question was answered with Import.
    std::function<void(const vorn::String& path)> importExtension;
    // The install-or-open question of a layout: wxID_OK installs, wxID_OPEN
    // (5000) opens, anything else cancels.
    std::function<int(const vorn::String& path)> askLayoutAction;
    // The conflict question when a conversion template of that name exists:
    // the target chosen, empty to cancel.
    std::function<vorn::String(const vorn::String& destination)> resolveConflict;
    std::function<void(const vorn::String& path)> uploadFirmware;
    // The log file kind of the file (2 to 12 are logs); 0 when none.
    std::function<int(const vorn::String& path)> logFileKind;
    std::function<void(const vorn::String& path)> playLogFile;
};
// Replaces the handlers (process-wide) and returns the previous ones.
FileDropHandlers setFileDropHandlers(FileDropHandlers handlers);
const FileDropHandlers& fileDropHandlers();

// The folder conversion templates are installed into: "conversion
// templates" in the user's data folder, made when missing.
vorn::String conversionTemplateFolder();
