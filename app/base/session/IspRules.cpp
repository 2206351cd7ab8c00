/*
 * Holds the window-free logic of firmware programming: routing and step planning are computed from
 * plain input structs, while the file pairs and picker histories are read from and written to
 * storage. Routing touches the outside only through the reinstall callback it is given. Pair and
 * history changes are whole rewrites: the stored set is loaded, changed and saved again. The
 * remembered values live in one static object and are lost when the program ends.
 */
#include "app/base/session/IspRules.h"

#include "app/base/settings/AppSettings.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Files.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/system/Uuid.h"

#include <wx/filename.h>

#include <algorithm>

namespace isp {

namespace {


}  // namespace

vorn::String lowerExtension(const vorn::String& path) {
    vorn::String ext(wxFileName(path).GetExt());
    ext.toLower();
    return ext;
}

bool isSelectableFirmware(const vorn::String& path) {
    const vorn::String ext = isp::lowerExtension(path);
    return ext == "fin" || ext == "finx";
}

// Both conditions count: the package flag on a file of another kind does not ask for a
// main-processor firmware.
bool hasMainProcessorPart(const vorncom::FirmwareFileInfo& info) {
    return info.kind == kKindBin && info.packageFlag;
}

vorn::String wizardTitle(const vorncom::FirmwareFileInfo& info) {
    const vorn::String title = vorn::tr("Program Firmware");
    if (!info.valid) return title;
    return vorn::String(vorn::String("%0 - %1").arg(title).arg(info.displayName));
}

// The order of the arguments matters, since only the main identity is reduced to its base form
// before matching.
bool firmwarePairCompatible(const vorncom::EcuIdentity& main, const vorncom::EcuIdentity& second) {
    return main.baseIdentity().matches(second);
}

// Checks run from the most to the least blocking: an unusable file, then missing definitions, then
// an incompatible pair. A later check never replaces the notice of an earlier one, so the
// definition page speaks about one problem at a time. When neither file names an ECU, the
// calibration steps are skipped and the route goes straight to the sequence page.
Route routeAfterFirmware(const RouteInput& input, const ReinstallAndReread& reinstall) {
    Route route;
    route.main = input.main;
    const vorncom::FirmwareFileInfo& second = input.second;
    // The second record is judged only when a file was given for it; an unset one is invalid by
    // nature and must not block the route.
    if (!route.main.valid || (input.secondSet && !second.valid)) {
        route.next = Page::BadFirmware;
        return route;
    }
    const bool mainNamed = route.main.hasIdentity;
    // A file without an identity cannot lack a definition, as there is nothing to look one up by.
    bool mainNeedsVyn = mainNamed && !route.main.definitionInstalled;
    const bool secondNamed = input.secondSet && second.hasIdentity;
    const bool secondNeedsVyn = secondNamed && !second.definitionInstalled;
    route.calibrationSteps = mainNamed || secondNamed;
    // With fewer than two named files there is nothing to contradict, so the pair counts as
    // compatible.
    const bool compatible = !(mainNamed && secondNamed) || firmwarePairCompatible(route.main.identity, second.identity);

    if (route.calibrationSteps) {
        route.next = Page::Calibration;
        if (mainNeedsVyn) {
            // The record read again replaces the old one, and the check below tests that new
            // record, so a successful installation lets the route go on to the calibration page.
            if (input.reinstall && !input.vynToInstall.empty() && reinstall)
                route.main = reinstall(input.vynToInstall);
            if (!route.main.definitionInstalled) {
                route.next = Page::InstallVyn;
                route.notice = InstallNotice::MainMissing;
                route.noticeIdentity = route.main.identity;
            }
        }
        if (secondNeedsVyn) {
            // With both definitions missing, the notice stays on the main firmware; the second is
            // named only when the main one is settled.
            if (route.next != Page::InstallVyn) {
                route.notice = InstallNotice::SecondMissing;
                route.noticeIdentity = second.identity;
            }
            route.next = Page::InstallVyn;
        }
        // Reached with a notice still free only if no definition is missing. This is the one case
        // that fills `base`, because the page then has two identities to show.
        if (!compatible && route.next != Page::InstallVyn) {
            route.notice = InstallNotice::Incompatible;
            route.noticeIdentity = route.main.identity;
            route.base = second.identity;
            route.next = Page::InstallVyn;
        }
    } else {
        route.next = Page::Sequence;
    }
    // Taken from route.main rather than the input, so that it reflects a record read again after
    // an installation. The main firmware's identity goes before the second's.
    if (mainNamed) {
        route.hasCalibrationIdentity = true;
        route.calibrationIdentity = route.main.identity;
    } else if (secondNamed) {
        route.hasCalibrationIdentity = true;
        route.calibrationIdentity = second.identity;
    }
    return route;
}

// For example, "a.bin" with a main-processor file, convert set and the other defaults gives
// Connect, CheckEngine, ReadCalibration, PreClear, MainProcessorFirmware, CoProcessorFirmware,
// Reconnect, WriteConverted. The calibration has to be read before the pre-clear and the firmware
// steps.
std::vector<Step> planRun(const RunChoice& choice) {
    const vorn::String ext = isp::lowerExtension(choice.firmwarePath);
    const bool package = ext == "finx";
    std::vector<Step> steps{Step::Connect};
    if (choice.checkEngine && !package) steps.push_back(Step::CheckEngine);
    if (choice.convert) steps.push_back(Step::ReadCalibration);
    if (choice.preClear && !package) steps.push_back(Step::PreClear);
    if (ext == "fin") {
        steps.push_back(Step::Firmware);
    } else if (package) {
        steps.push_back(Step::FirmwarePackage);
    } else {
        // The main processor is programmed ahead of the co-processor; for "fin" and "finx" files
        // mainProcessorSet has no effect on the plan.
        if (choice.mainProcessorSet) steps.push_back(Step::MainProcessorFirmware);
        steps.push_back(Step::CoProcessorFirmware);
    }
    steps.push_back(Step::Reconnect);
    // Exactly one closing step is chosen, in this priority: a calibration file wins over the
    // converted calibration, which wins over erasing. With none of them the run ends by
    // synchronising.
    if (choice.programCalibration)
        steps.push_back(Step::WriteCalibration);
    else if (choice.convert)
        steps.push_back(Step::WriteConverted);
    else if (choice.eraseAfter)
        steps.push_back(Step::EraseToDefaults);
    else
        steps.push_back(Step::Synchronise);
    return steps;
}

const char* stepName(Step step) {
    switch (step) {
    case Step::Connect: return "connect";
    case Step::CheckEngine: return "engine check";
    case Step::ReadCalibration: return "read calibration";
    case Step::PreClear: return "pre-clear";
    case Step::MainProcessorFirmware: return "main-processor firmware";
    case Step::Firmware: return "firmware";
    case Step::FirmwarePackage: return "firmware package";
    case Step::CoProcessorFirmware: return "co-processor firmware";
    case Step::Reconnect: return "reconnect";
    case Step::WriteCalibration: return "write calibration";
    case Step::WriteConverted: return "write converted calibration";
    case Step::EraseToDefaults: return "erase to defaults";
    case Step::Synchronise: return "synchronise";
    }
    return "?";
}

TypeCheck checkEcuType(const vorn::String& firmwareType, const vorn::String& ecuType) {
    const vorn::String firmware = firmwareType.trimmed();
    const vorn::String ecu = ecuType.trimmed();
    if (firmwareType == ecu) return TypeCheck::Same;
    // The exception works in one direction: "RX46" firmware on an "RX46B" ECU still has to be
    // asked about.
    if (firmware == "RX46B" && ecu == "RX46") return TypeCheck::Accepted;
    return TypeCheck::Ask;
}

vorn::String downloadedCalibrationPath() {
    wxFileName folder = wxFileName::DirName(vorn::appFolder(1, true));
    folder.AppendDir("auto_isp");
    folder.AppendDir("downloaded");
    folder.Mkdir(wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // A new identifier for each call keeps downloads from overwriting one another; the file itself
    // is not created here.
    vorn::Uuid id(vorn::Uuid::Create);
    vorn::String name = id.toString();
    name.toLower();
    return vorn::String(wxFileName(folder.GetPath(), name + ".cal").GetFullPath());
}

// With "cal (1).bin" and "cal (2).bin" present, stem "cal" and extension "bin" give "cal (3).bin".
// The name is not reserved, so a file created before the caller writes can still take it.
vorn::String numberedBackupName(const vorn::String& stem, const vorn::String& ext, const vorn::String& folder) {
    for (int n = 1;; ++n) {
        const vorn::String name(wxString(stem) + wxString::Format(" (%d).", n) + wxString(ext));
        const vorn::String full = folder.empty() ? name : vorn::String(wxFileName(folder, name).GetFullPath());
        if (!vorn::fileExists(full)) return name;
    }
}

// ---- pairs ----

vorn::String pairsFilePath() {
    return vorn::String(wxFileName(vorn::appFolder(1, true), "isp_fin_vyn.xml").GetFullPath());
}

namespace {

// One function serves both directions, which keeps the element names and their nesting the same
// for loading and saving. A missing root or map element returns early and leaves the pairs as they
// were.
void serializePairs(vorn::Archive& archive, FirmwareVynPairs& pairs) {
    vorn::ArchiveElement root(archive, L"vyn_fin");
    if (!root) return;
    vorn::ArchiveElement map(archive, L"map");
    if (!map) return;
    if (archive.isLoading()) {
        pairs.clear();
        vorn::ArchiveElementIterator it(archive, vorn::String(L"item"));
        while (it.next()) {
            vorn::String key, value;
            {
                vorn::ArchiveElement k(archive, L"key");
                if (k) vorn::Archive::transferValue(archive, key);
            }
            {
                vorn::ArchiveElement v(archive, L"value");
                if (v) vorn::Archive::transferValue(archive, value);
            }
            // If a key occurs twice in the file, the later item wins; an item lacking its key
            // element is stored under the empty key.
            pairs[key] = value;
        }
        return;
    }
    for (auto& [firmware, definition] : pairs) {
        vorn::ArchiveElement item(archive, L"item");
        // Map keys are const, so both strings are transferred through modifiable copies.
        vorn::String key = firmware, value = definition;
        {
            vorn::ArchiveElement k(archive, L"key");
            vorn::Archive::transferValue(archive, key);
        }
        {
            vorn::ArchiveElement v(archive, L"value");
            vorn::Archive::transferValue(archive, value);
        }
    }
}

}  // namespace

FirmwareVynPairs loadPairs(const vorn::String& path) {
    FirmwareVynPairs pairs;
    if (!vorn::fileExists(path)) return pairs;
    try {
        vorn::ArchiveXml archive(path, vorn::Archive::Load);
        serializePairs(archive, pairs);
    } catch (const std::exception&) {
        // An error halfway through would leave some items loaded; clearing them makes the result
        // all or nothing.
        pairs.clear();
    }
    return pairs;
}

bool savePairs(const vorn::String& path, const FirmwareVynPairs& pairs) {
    try {
        // The serializer takes a modifiable map because it also loads, hence the copy of the
        // caller's const pairs.
        FirmwareVynPairs copy = pairs;
        vorn::ArchiveXml archive(path, vorn::Archive::Save);
        serializePairs(archive, copy);
        // Finished inside the try block, so an exception raised here also gives false.
        archive.finish();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- histories ----

vorn::String historyKey(const vorn::String& kind) { return vorn::String("ispwizard/history/") + kind; }

// The setting is one text with a path per line, newest first. Empty lines are dropped, and an
// absent setting gives an empty list.
std::list<vorn::String> history(const vorn::String& kind) {
    std::list<vorn::String> paths;
    const vorn::String text(appSettings().user.value(historyKey(kind), vorn::Variant()).toString());
    vorn::String rest = text;
    while (!rest.empty()) {
        const int at = rest.indexOf(vorn::String("\n"));
        const vorn::String part = at < 0 ? rest : rest.mid(0, at);
        if (!part.empty()) paths.push_back(part);
        if (at < 0) break;
        rest = rest.mid(at + 1);
    }
    return paths;
}

void addToHistory(const vorn::String& kind, const vorn::String& path) {
    if (path.empty()) return;
    std::list<vorn::String> paths = history(kind);
    // Removing the path first makes a reused entry move to the front instead of appearing twice;
    // when ten others are stored, a new path pushes out the oldest.
    paths.remove(path);
    paths.push_front(path);
    while (paths.size() > 10) paths.pop_back();
    vorn::String text;
    for (const auto& p : paths) {
        if (!text.empty()) text += L'\n';
        text += p;
    }
    appSettings().user.setValue(historyKey(kind), vorn::Variant(text));
    try {
        appSettings().user.save();
    } catch (const std::exception&) {
        // The history stays in memory; the next save writes it.
    }
}

Remembered& remembered() {
    static Remembered values;
    return values;
}

// Without a name function a file is listed as "Unknown", but a function that returns an empty name
// leaves the file out of the list.
vorn::String autoSummary(const AutoUpgradeRequest& request,
                         const std::function<vorn::String(const vorn::String& path)>& name) {
    vorn::String text = vorn::tr("This will program new firmware to the ECU.\n");
    for (const vorn::String* file : {&request.mainFirmwareFile, &request.coProcessorFirmwareFile}) {
        if (file->empty()) continue;
        const vorn::String n = name ? name(*file) : vorn::String("Unknown");
        if (n.empty()) continue;
        text += vorn::String("- ") + n + "\n";
    }
    text += "\n";
    // The same priority as in planRun: a base calibration file hides the convert and erase texts,
    // and with none of the three no calibration sentence appears.
    if (!request.baseCalibrationFile.empty())
        text += vorn::tr("A new base calibration will be programmed into the ECU.\n\n");
    else if (request.convertCalibration)
        text += vorn::tr("The existing calibration in the ECU will be converted to work with the new firmware.\n\n");
    else if (request.eraseCalibration)
        text += vorn::tr("Existing calibration data in the ECU will be erased to defaults.\n\n");
    text += vorn::tr("Click 'Next' to continue.");
    return text;
}

}  // namespace isp
