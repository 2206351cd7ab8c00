// The firmware wizard's decisions without a window: the page after the
// firmware choice, the order of the steps of a run, the ECU type check, the
// file checks, the firmware and definition pairs, the backup names and the
// picker histories.

#include "app/base/session/IspRules.h"
#include "app/base/settings/AppSettings.h"

#include "framework/core/AppFolders.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using vorn::String;
using vorncom::EcuIdentity;
using vorncom::FirmwareFileInfo;

// Checks the wizard's decisions by feeding them choices built by hand and comparing the answers,
// with no window and no ECU. The routing tests describe firmware through fin and bin and open no
// file; the run tests turn a set of choices into a list of steps. The file tests work in a
// temporary folder and redirect the application folder or the settings path to it. Those
// redirections and the settings are shared by the whole process, so a test that changes them must
// undo it at its end, after it has read what depends on them.
EcuIdentity identity(const char* name, const char* version, const char* build = nullptr) {
    EcuIdentity id;
    id.set("Name", name);
    id.set("Version", version);
    if (build) id.set("ModelBuildID", build);
    return id;
}

// An identity is set even when valid is false. Two files built with the default identity belong to
// the same ECU, so a case about differing ECUs has to pass another one.
FirmwareFileInfo fin(bool valid, bool installed, const EcuIdentity& id = identity("RX46", "01A01")) {
    FirmwareFileInfo info;
    info.kind = isp::kKindFin;
    info.valid = valid;
    info.hasIdentity = true;
    info.definitionInstalled = installed;
    info.identity = id;
    info.displayName = id.displayName();
    return info;
}

// With named false the identity stays empty and hasIdentity is false, which is how an image that
// names no ECU looks to the routing. Unlike fin, this leaves displayName unset.
FirmwareFileInfo bin(bool valid, bool named, bool installed, const EcuIdentity& id = identity("RX46", "01A01")) {
    FirmwareFileInfo info;
    info.kind = isp::kKindBin;
    info.valid = valid;
    info.hasIdentity = named;
    info.definitionInstalled = installed;
    if (named) info.identity = id;
    info.packageFlag = true;
    return info;
}

TEST(IspRouting, ThePageAfterTheFirmwareChoice) {
    struct Case {
        const char* what;
        FirmwareFileInfo main;
        bool secondSet;
        FirmwareFileInfo second;
        isp::Page next;
        bool calibrationSteps;
        isp::InstallNotice notice;
    };
    using P = isp::Page;
    using N = isp::InstallNotice;
    // Differs from the default in name and version, so a pair of the two cannot pass as
    // compatible.
    const EcuIdentity other = identity("RX99", "02B02");
    // An invalid file leads to BadFirmware whether it is the main or the second one. An image
    // naming no ECU goes straight to Sequence without calibration steps when it comes alone; a
    // second file that names the ECU brings those steps back. A missing definition leads to
    // InstallVyn, and the notice tells whose it is.
    const std::vector<Case> cases{
        {"unreadable ECU name", fin(false, false), false, {}, P::BadFirmware, false, N::None},
        {"readable, definition installed", fin(true, true), false, {}, P::Calibration, true, N::None},
        {"readable, definition missing", fin(true, false), false, {}, P::InstallVyn, true, N::MainMissing},
        {"unreadable second file", fin(true, true), true, bin(false, false, false), P::BadFirmware, false, N::None},
        {"co-processor image naming no ECU", bin(true, false, false), false, {}, P::Sequence, false, N::None},
        {"co-processor image with a named main file", bin(true, false, false), true, fin(true, true), P::Calibration,
         true, N::None},
        {"second definition missing", bin(true, true, true), true, fin(true, false), P::InstallVyn, true,
         N::SecondMissing},
        {"both missing: the main one is named", bin(true, true, false), true, fin(true, false), P::InstallVyn, true,
         N::MainMissing},
        {"files of different ECUs", bin(true, true, true), true, fin(true, true, other), P::InstallVyn, true,
         N::Incompatible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        isp::RouteInput input;
        input.main = c.main;
        input.secondSet = c.secondSet;
        input.second = c.second;
        const isp::Route route = isp::routeAfterFirmware(input);
        EXPECT_EQ(route.next, c.next);
        // For a bad file the table's last two columns are fillers: the wizard goes no further from
        // that page, so they are not compared.
        if (c.next == P::BadFirmware) continue;
        EXPECT_EQ(route.calibrationSteps, c.calibrationSteps);
        EXPECT_EQ(route.notice, c.notice);
    }
}

TEST(IspRouting, TheCalibrationIdentityAndTheIncompatibilityNameBothFiles) {
    isp::RouteInput input;
    // The build ID is given to the main file alone. The two still count as compatible, and the
    // build ID is kept in the calibration identity, which equals the main file's in full.
    input.main = bin(true, true, true, identity("RX46", "01A01", "7"));
    input.secondSet = true;
    input.second = fin(true, true, identity("RX46", "01A01"));
    // The model keys of the firmware do not count against its base.
    isp::Route route = isp::routeAfterFirmware(input);
    EXPECT_EQ(route.next, isp::Page::Calibration);
    EXPECT_TRUE(route.hasCalibrationIdentity);
    EXPECT_EQ(route.calibrationIdentity, input.main.identity);

    // Now the versions differ, 01A01 against 02A01, and that does count. The notice carries the
    // main file's identity and base carries the second file's, so both can be named to the user.
    input.second = fin(true, true, identity("RX46", "02A01"));
    route = isp::routeAfterFirmware(input);
    ASSERT_EQ(route.notice, isp::InstallNotice::Incompatible);
    EXPECT_EQ(route.noticeIdentity, input.main.identity);
    EXPECT_EQ(route.base, input.second.identity);

    // Only the second file names the ECU: its identity is the one a
    // calibration must fit.
    input.main = bin(true, false, false);
    input.second = fin(true, true, identity("RX46", "01A01"));
    route = isp::routeAfterFirmware(input);
    EXPECT_EQ(route.calibrationIdentity, input.second.identity);
}

TEST(IspRouting, TheChosenDefinitionIsInstalledOnlyWhenAskedAndMissing) {
    int installs = 0;
    // Stands in for the real installation. What it returns describes the firmware after
    // installing, and the route continues with that description instead of the one in the input.
    auto installer = [&](const String& path) {
        ++installs;
        EXPECT_EQ(path, String("/defs/rx46.vyn"));
        return fin(true, true);
    };
    isp::RouteInput input;
    input.main = fin(true, false);
    input.vynToInstall = String("/defs/rx46.vyn");
    // An installation needs a chosen path, the ticked box and a missing definition. The three
    // parts of this test take away the box first, then nothing, then the missing definition.
    input.reinstall = false;
    EXPECT_EQ(isp::routeAfterFirmware(input, installer).next, isp::Page::InstallVyn);
    EXPECT_EQ(installs, 0) << "the box was not ticked";

    input.reinstall = true;
    const isp::Route route = isp::routeAfterFirmware(input, installer);
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(route.next, isp::Page::Calibration) << "installed: straight to the calibration";
    EXPECT_TRUE(route.main.definitionInstalled);

    // The box is still ticked and the path still set, so the installed definition alone keeps the
    // count at 1.
    input.main = fin(true, true);
    isp::routeAfterFirmware(input, installer);
    EXPECT_EQ(installs, 1) << "an installed definition is left alone";

    // An installation that does not give the firmware's definition keeps the
    // definition page.
    input.main = fin(true, false);
    // The installer ran but its description still says the definition is missing. The route trusts
    // that answer and not the mere fact that the installer was called.
    EXPECT_EQ(isp::routeAfterFirmware(input, [](const String&) { return fin(true, false); }).next,
              isp::Page::InstallVyn);
}

TEST(IspRun, TheOrderOfTheSteps) {
    using S = isp::Step;
    struct Case {
        const char* what;
        isp::RunChoice choice;
        std::vector<S> steps;
    };
    // The flags follow the order of the fields below; main comes last with a default because a
    // single case needs it.
    auto choice = [](const char* file, bool engine, bool clear, bool convert, bool erase, bool cal, bool main = false) {
        isp::RunChoice c;
        c.firmwarePath = String(file);
        c.checkEngine = engine;
        c.preClear = clear;
        c.convert = convert;
        c.eraseAfter = erase;
        c.programCalibration = cal;
        c.mainProcessorSet = main;
        return c;
    };
    // The file's extension picks the firmware step, in whatever case it is written. The last step
    // follows from the calibration choice: a file gives WriteCalibration, a conversion
    // WriteConverted, an erase EraseToDefaults, and no choice Synchronise. Reconnect stands
    // between the firmware and that last step in all of these runs.
    const std::vector<Case> cases{
        {"fin, nothing chosen", choice("a.fin", true, true, false, false, false),
         {S::Connect, S::CheckEngine, S::PreClear, S::Firmware, S::Reconnect, S::Synchronise}},
        {"fin in upper case, a calibration file", choice("A.FIN", false, false, false, false, true),
         {S::Connect, S::Firmware, S::Reconnect, S::WriteCalibration}},
        {"convert reads before the pre-clear", choice("a.fin", true, true, true, false, false),
         {S::Connect, S::CheckEngine, S::ReadCalibration, S::PreClear, S::Firmware, S::Reconnect, S::WriteConverted}},
        {"finx never checks the engine or pre-clears", choice("a.finx", true, true, false, false, false),
         {S::Connect, S::FirmwarePackage, S::Reconnect, S::Synchronise}},
        {"co-processor with a main-processor file", choice("a.bin", true, true, false, false, false, true),
         {S::Connect, S::CheckEngine, S::PreClear, S::MainProcessorFirmware, S::CoProcessorFirmware, S::Reconnect,
          S::Synchronise}},
        {"erase after", choice("a.fin", false, true, false, true, false),
         {S::Connect, S::PreClear, S::Firmware, S::Reconnect, S::EraseToDefaults}},
        {"a calibration file wins over erase", choice("a.fin", false, false, false, true, true),
         {S::Connect, S::Firmware, S::Reconnect, S::WriteCalibration}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<S> steps = isp::planRun(c.choice);
        // Both lists are joined into text, so a failure prints the step names in order instead of
        // bare enum values.
        std::string got, want;
        for (S s : steps) got += std::string(isp::stepName(s)) + ", ";
        for (S s : c.steps) want += std::string(isp::stepName(s)) + ", ";
        EXPECT_EQ(got, want);
    }
}

TEST(IspRun, TheEcuTypeCheck) {
    struct Case {
        const char* firmware;
        const char* ecu;
        isp::TypeCheck check;
    };
    using T = isp::TypeCheck;
    // Spaces around a name do not count. A trailing B is accepted on an ECU without it, but not
    // the other way round: RX46B on RX46 passes, RX46 on RX46B asks. Another letter asks as well,
    // and so does an ECU that reports no name.
    for (const Case& c : std::vector<Case>{{"RX46", "RX46", T::Same},
                                           {"RX46", "  RX46 ", T::Same},
                                           {"RX46B", "RX46", T::Accepted},
                                           {" RX46B ", "RX46", T::Accepted},
                                           {"RX46", "RX46B", T::Ask},
                                           {"RX46C", "RX46", T::Ask},
                                           {"RX46", "", T::Ask}}) {
        SCOPED_TRACE(std::string(c.firmware) + " on " + c.ecu);
        EXPECT_EQ(isp::checkEcuType(String(c.firmware), String(c.ecu)), c.check);
    }
}

TEST(IspFiles, OnlyFinAndFinxInAnyCaseMayBeChosen) {
    for (const char* name : {"a.fin", "a.FIN", "b.Fin", "c.finx", "d.FINX", "/x/y.FiNx"})
        EXPECT_TRUE(isp::isSelectableFirmware(String(name))) << name;
    // What counts is the last extension, whole and with its dot: "a.fin.bak", "a.finxx" and a file
    // called just "fin" are all refused. A .bin is refused here too, although the routing knows
    // how to handle one.
    for (const char* name : {"a.bin", "a.BIN", "a.fin.bak", "a", "a.fi", "fin", "a.finxx"})
        EXPECT_FALSE(isp::isSelectableFirmware(String(name))) << name;
}

TEST(IspFiles, TheTitleNamesAValidFirmwareOnly) {
    FirmwareFileInfo info = fin(false, false);
    // The display name is present in both checks, so the title must depend on the valid flag and
    // not on whether there is a name to show.
    info.displayName = String("RX46    01A01");
    EXPECT_EQ(isp::wizardTitle(info), String("Program Firmware"));
    info.valid = true;
    EXPECT_EQ(isp::wizardTitle(info), String("Program Firmware - RX46    01A01"));
}

TEST(IspFiles, PairsAreReadAndWrittenAndABadFileReadsEmpty) {
    vorn::testing_support::TempFolder folder;
    const String path = vorn::fromNativePath(folder.file("isp_fin_vyn.xml"));
    // A missing file reads as an empty list, just like a damaged one, so the first start needs no
    // special handling.
    EXPECT_TRUE(isp::loadPairs(path).empty()) << "no file yet";
    // The second pair holds characters that are markup in XML. They must be escaped on writing and
    // come back unchanged; the capital B shows that the case of a path is kept.
    const isp::FirmwareVynPairs pairs{{String("/fw/a.fin"), String("/defs/a.vyn")},
                                      {String("/fw/B.fin"), String("/defs/b <&> \"c\".vyn")}};
    ASSERT_TRUE(isp::savePairs(path, pairs));
    EXPECT_EQ(isp::loadPairs(path), pairs);
    std::ifstream in(vorn::toFsPath(path));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reading back what was written would succeed with whatever element names the two functions
    // agree on. Looking at the text itself pins the format on disk. The closing bracket is left
    // out of the searches, so a tag may carry attributes.
    for (const char* element : {"<vyn_fin", "<map", "<item", "<key", "<value"})
        EXPECT_NE(text.find(element), std::string::npos) << element;

    // Replaces the good file with one cut off in the middle of an element. The result must be
    // empty, not the part that could still be read.
    folder.put("isp_fin_vyn.xml", "<vyn_fin><map><item><key>broken");
    EXPECT_TRUE(isp::loadPairs(path).empty());
    // The folder is missing and is not created on saving; the caller learns of the failure from
    // the result.
    EXPECT_FALSE(isp::savePairs(vorn::fromNativePath(folder.file("missing/folder/isp_fin_vyn.xml")), pairs));

    vorn::setAppFolderOverride(1, vorn::fromNativePath(folder.str()));
    // Built while the override is in force, as pairsFilePath is, so both refer to the temporary
    // folder.
    const String expected(wxFileName(vorn::appFolder(1, false), "isp_fin_vyn.xml").GetFullPath());
    EXPECT_EQ(isp::pairsFilePath(), expected);
    // The override is given up here because the folder it names goes away with this test.
    vorn::setAppFolderOverride(1, String());
}

TEST(IspFiles, BackupNamesAreNumberedPastTheFilesThatExist) {
    vorn::testing_support::TempFolder folder;
    const String where = vorn::fromNativePath(folder.str());
    // Numbering begins at 1 even when the folder holds no backup, so there is no name without a
    // number.
    EXPECT_EQ(isp::numberedBackupName(String("downloaded_backup"), String("ZolTune"), where),
              String("downloaded_backup (1).ZolTune"));
    folder.put("downloaded_backup (1).ZolTune", "x");
    folder.put("downloaded_backup (2).ZolTune", "x");
    EXPECT_EQ(isp::numberedBackupName(String("downloaded_backup"), String("ZolTune"), where),
              String("downloaded_backup (3).ZolTune"));
    // The count belongs to the base name: the two downloaded backups do not push the converted one
    // past 1.
    EXPECT_EQ(isp::numberedBackupName(String("converted_backup"), String("ZolTune"), where),
              String("converted_backup (1).ZolTune"));
}

TEST(IspFiles, TheDownloadedCalibrationGoesToItsOwnFolderUnderAFreshName) {
    vorn::testing_support::TempFolder folder;
    vorn::setAppFolderOverride(1, vorn::fromNativePath(folder.str()));
    // Read while the override is in force, because the expected prefix below is compared as text
    // with paths made under the same override.
    const std::string data = vorn::toNativePath(vorn::appFolder(1, false));
    // Neither path is written to between the two calls, so the second name must differ by itself
    // and not because the first was found on disk.
    const String first = isp::downloadedCalibrationPath();
    const String second = isp::downloadedCalibrationPath();
    vorn::setAppFolderOverride(1, String());
    const std::string text = vorn::toNativePath(first);
    const std::string folderPart = (std::filesystem::path(data) / "auto_isp" / "downloaded").string() + "/";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // check. The text is streamed so that a failure shows the actual path.
    ASSERT_EQ(text.rfind(folderPart, 0), 0u) << text;
    const std::string name = text.substr(folderPart.size());
    // 32 hexadecimal digits and 4 hyphens make 36 characters, and ".cal" adds the other 4.
    EXPECT_EQ(name.size(), 36u + 4u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".cal");
    EXPECT_EQ(String(name.c_str()).Lower(), String(name.c_str())) << "lower-case hexadecimal";
    EXPECT_EQ(std::count(name.begin(), name.end(), '-'), 4);
    EXPECT_NE(first, second);
    // The test creates no such folder, so asking for a path must have done it; a caller can write
    // the file straight away.
    EXPECT_TRUE(std::filesystem::is_directory(folderPart));
}

TEST(IspFiles, HistoriesKeepTenPathsNewestFirst) {
    vorn::testing_support::TempFolder folder;
    vorn::Settings::setDefaultPath(vorn::fromNativePath(folder.file("user_settings.xml")));
    // The settings object is shared across the process, so entries left from elsewhere would spoil
    // the counts. The key is removed again at the end for the same reason.
    appSettings().user.remove(isp::historyKey(String("fin")));
    // Twelve additions, 0 to 11, exceed the limit by two, so 0 and 1 drop out and 2 to 11 remain
    // with 11 in front.
    for (int i = 0; i < 12; ++i) isp::addToHistory(String("fin"), String(wxString::Format("/fw/%d.fin", i)));
    // Number 5 is still in the list, so it has to be moved and not added a second time. The size
    // stays at ten and 11 slips to second place.
    isp::addToHistory(String("fin"), String("/fw/5.fin"));
    std::list<String> paths = isp::history(String("fin"));
    ASSERT_EQ(paths.size(), 10u);
    EXPECT_EQ(paths.front(), String("/fw/5.fin")) << "chosen again: at the front, once";
    EXPECT_EQ(std::count(paths.begin(), paths.end(), String("/fw/5.fin")), 1);
    EXPECT_EQ(*std::next(paths.begin()), String("/fw/11.fin"));
    EXPECT_TRUE(isp::history(String("cal")).empty()) << "each picker has its own";
    EXPECT_EQ(isp::historyKey(String("mainpro_fin")), String("ispwizard/history/mainpro_fin"));
    appSettings().user.remove(isp::historyKey(String("fin")));
    vorn::Settings::setDefaultPath(String());
}

TEST(IspFiles, TheAutomaticSummarySaysWhatHappensToTheCalibration) {
    AutoUpgradeRequest request;
    request.mainFirmwareFile = String("/fw/main.fin");
    // Supplies the display names without reading firmware. A path other than the main file's gives
    // "Unknown", which then shows in the summary as the co-processor's line.
    auto names = [](const String& path) { return path == String("/fw/main.fin") ? String("RX46 01A01") : String("Unknown"); };
    const String head("This will program new firmware to the ECU.\n- RX46 01A01\n");
    // With no calibration choice there is no paragraph about calibration, and the closing line
    // follows the list of files after one blank line.
    EXPECT_EQ(isp::autoSummary(request, names), head + "\nClick 'Next' to continue.");
    request.coProcessorFirmwareFile = String("/fw/co.bin");
    request.eraseCalibration = true;
    EXPECT_EQ(isp::autoSummary(request, names),
              head + "- Unknown\n\nExisting calibration data in the ECU will be erased to defaults.\n\nClick 'Next' to continue.");
    // The request is added to and not rebuilt, so the erase flag is still set here. The text about
    // converting must come out all the same.
    request.convertCalibration = true;
    EXPECT_NE(isp::autoSummary(request, names).Find("will be converted"), wxNOT_FOUND) << "convert comes before erase";
    // Set on top of the convert and erase flags, which shows that the base file is still mentioned
    // when all three are present.
    request.baseCalibrationFile = String("/cal/base.ZolTune");
    EXPECT_NE(isp::autoSummary(request, names).Find("A new base calibration"), wxNOT_FOUND);
}

}  // namespace
