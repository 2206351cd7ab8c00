#pragma once
// The decisions of the firmware programming wizard that need no window:
// which page follows the firmware choice, the order of the steps of a run,
// the ECU type check against the connected ECU, the pairs of firmware file
// and definition file kept in "isp_fin_vyn.xml", the histories of the file
// pickers, the names of the backups offered after a failed run, and the
// texts the wizard builds from what it knows of the firmware.

#include "ecu/definition/files/FirmwareIdentity.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"

#include <functional>
#include <list>
#include <map>
#include <vector>

// What a definition package (or another caller) asks of an automatic
// firmware upgrade.
struct AutoUpgradeRequest {
    vorn::String mainFirmwareFile;
    // When set it is the firmware to program and mainFirmwareFile goes to
    // the main processor first.
    vorn::String coProcessorFirmwareFile;
    vorn::String baseCalibrationFile;
    std::vector<vorn::String> controlList;
    bool convertCalibration = false;
    bool eraseCalibration = false;
    bool forceVerifyEcuInfo = false;
};

namespace isp {

// ---- firmware files ----

// Kinds of FirmwareFileInfo.
inline constexpr int kKindNone = 0;
inline constexpr int kKindFin = 1;
inline constexpr int kKindBin = 2;
inline constexpr int kKindFinx = 3;

// "fin" or "finx" in any letter case: the files the firmware page accepts.
bool isSelectableFirmware(const vorn::String& path);
// The extension without its dot, in lower case.
vorn::String lowerExtension(const vorn::String& path);
// The file goes together with a main-processor firmware (a co-processor
// image whose header says so).
bool hasMainProcessorPart(const vorncom::FirmwareFileInfo& info);
// "Program Firmware", or "Program Firmware - <name>" once a valid file names
// its ECU.
vorn::String wizardTitle(const vorncom::FirmwareFileInfo& info);

// ---- routing after the firmware choice ----

enum class Page { BadFirmware, InstallVyn, Calibration, Sequence };

// What the definition page is to show.
enum class InstallNotice { None, MainMissing, SecondMissing, Incompatible };

struct RouteInput {
    vorncom::FirmwareFileInfo main;
    vorncom::FirmwareFileInfo second;
    bool secondSet = false;  // a main-processor file was given
    // The firmware page asked for its definition file to be installed.
    bool reinstall = false;
    vorn::String vynToInstall;
};

struct Route {
    Page next = Page::BadFirmware;
    bool calibrationSteps = false;
    InstallNotice notice = InstallNotice::None;
    // The identity the definition page speaks about; for an incompatible
    // pair the firmware's, with the base's in `base`.
    vorncom::EcuIdentity noticeIdentity;
    vorncom::EcuIdentity base;
    // The identity a calibration must match; unset when neither file names
    // an ECU.
    bool hasCalibrationIdentity = false;
    vorncom::EcuIdentity calibrationIdentity;
    // The main record, read again after the definition was installed.
    vorncom::FirmwareFileInfo main;
};

// Installs the definition file and reads the main firmware again; called
// only when the main firmware's definition is missing and the user asked
// for the file to be installed.
using ReinstallAndReread = std::function<vorncom::FirmwareFileInfo(const vorn::String& vynPath)>;

Route routeAfterFirmware(const RouteInput& input, const ReinstallAndReread& reinstall = {});

// The main firmware's identity, without its model keys and virtual version,
// against the base firmware's.
bool firmwarePairCompatible(const vorncom::EcuIdentity& main, const vorncom::EcuIdentity& second);

// ---- the run ----

enum class Step {
    Connect,
    CheckEngine,
    ReadCalibration,
    PreClear,
    MainProcessorFirmware,
    Firmware,          // a "fin" image
    FirmwarePackage,   // a "finx" package
    CoProcessorFirmware,
    Reconnect,
    WriteCalibration,
    WriteConverted,
    EraseToDefaults,
    Synchronise,
};

struct RunChoice {
    vorn::String firmwarePath;
    bool mainProcessorSet = false;
    bool checkEngine = true;
    bool preClear = true;
    bool convert = false;
    bool eraseAfter = false;
    bool programCalibration = false;  // a calibration file is written after the firmware
};

// The order of the steps: the first connect, the engine check, the read of
// the calibration (convert), the pre-clear, the firmware, the reconnect and
// one calibration step. A package never gets the engine check or the
// pre-clear.
std::vector<Step> planRun(const RunChoice& choice);
const char* stepName(Step step);

enum class TypeCheck { Same, Accepted, Ask };
// The ECU name in the firmware against the connected ECU's definition name
// (both trimmed); an "RX46B" firmware fits an "RX46" ECU.
TypeCheck checkEcuType(const vorn::String& firmwareType, const vorn::String& ecuType);

// "auto_isp/downloaded/<uuid>.cal" in the application data folder; the
// folders are made.
vorn::String downloadedCalibrationPath();

// "<stem> (n).<ext>" with the first n from 1 whose file does not exist in
// the folder (the working folder when empty); only the name is returned.
vorn::String numberedBackupName(const vorn::String& stem, const vorn::String& ext,
                                const vorn::String& folder = vorn::String());

// ---- firmware and definition pairs ----

using FirmwareVynPairs = std::map<vorn::String, vorn::String>;
// "isp_fin_vyn.xml" in the application data folder.
vorn::String pairsFilePath();
// Empty when the file is missing or cannot be read.
FirmwareVynPairs loadPairs(const vorn::String& path);
// False when the file cannot be written.
bool savePairs(const vorn::String& path, const FirmwareVynPairs& pairs);

// ---- picker histories: "ispwizard/history/" + kind in the user settings ----

vorn::String historyKey(const vorn::String& kind);
std::list<vorn::String> history(const vorn::String& kind);
// Moves the path to the front (ten at most) and saves the user settings.
void addToHistory(const vorn::String& kind, const vorn::String& path);

// ---- values kept for the rest of the program run ----

struct Remembered {
    vorn::String firmwarePath;
    vorn::String mainProcessorPath;
    vorn::String calibrationPath;
    bool autoConvert = false;
    bool engineStopped = true;
    bool preClear = true;
    bool programCal = true;
};
Remembered& remembered();

// The summary of the automatic upgrade's first page; name reads the display
// name of a firmware file's identity ("Unknown" without one).
vorn::String autoSummary(const AutoUpgradeRequest& request,
                         const std::function<vorn::String(const vorn::String& path)>& name);

}  // namespace isp
