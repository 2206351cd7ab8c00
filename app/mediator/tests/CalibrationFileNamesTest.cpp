// The names calibration files take: the next version, a converted older
// file, the merge backup.

#include "app/mediator/CalibrationFileNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using vorn::String;

TEST(CalibrationFileNames, TheNextVersionCountsOnFromTheDigitsAndSkipsTakenNames) {
    struct Case {
        const char* path;
        std::set<std::string> taken;
        const char* next;
    };
    const Case cases[] = {
        {"/cal/x.ZolTune", {"/cal/x000.ZolTune", "/cal/x001.ZolTune"}, "/cal/x002.ZolTune"},
        {"/cal/x.ZolTune", {}, "/cal/x000.ZolTune"},
        {"/cal/car012.ZolTune", {}, "/cal/car013.ZolTune"},
        {"/cal/car99.ZolTune", {}, "/cal/car100.ZolTune"},
        {"/cal/car7.ZolTune", {"/cal/car008.ZolTune"}, "/cal/car009.ZolTune"},
        {"/cal/car100.ZolTune", {}, "/cal/car101.ZolTune"},
        // Every extension stays behind the number.
        {"/cal/base.v2.ZolTune", {}, "/cal/base000.v2.ZolTune"},
        {"/cal/noext", {}, "/cal/noext000"},
        // Digits in a folder name are not the file's.
        {"/cal/2024/tune.ZolTune", {}, "/cal/2024/tune000.ZolTune"},
        // A run of digits longer than any number starts again from 0.
        {"/cal/n99999999999999999999999.ZolTune", {}, "/cal/n000.ZolTune"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto exists = [&c](const String& p) { return c.taken.count(std::string(p.utf8_str())) != 0; };
        EXPECT_EQ(std::string(vorn::nextVersionName(String(c.path), exists).utf8_str()), c.next);
    }
}

TEST(CalibrationFileNames, OlderCalFilesTakeTheirNameWithTheProgramsExtensionAndNoFolder) {
    EXPECT_TRUE(calibration_files::isLegacyCalibration(String("/a/old.cal")));
    EXPECT_TRUE(calibration_files::isLegacyCalibration(String("/a/OLD.CAL")));
    EXPECT_FALSE(calibration_files::isLegacyCalibration(String("/a/old.ZolTune")));
    EXPECT_FALSE(calibration_files::isLegacyCalibration(String("/a/old.calx")));
    EXPECT_EQ(calibration_files::convertedName(String("/a/b/old.cal")), "old.ZolTune");
}

TEST(CalibrationFileNames, TheMergeBackupIsNamedByTheLocalTimeInTheBackupFolder) {
    std::tm when{};
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 14;
    when.tm_min = 7;
    when.tm_sec = 9;
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    EXPECT_EQ(calibration_files::mergeBackupPath(String("/home/u/Calibrations"), t),
              "/home/u/Calibrations/backup/20240305T140709-merged.ZolTune");
}

}  // namespace
