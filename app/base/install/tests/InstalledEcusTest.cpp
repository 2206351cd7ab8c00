// The installed-ECU lists without windows: the cell and tooltip texts of a
// record, the map that keeps one record per name and version key, and the
// scan of a real definitions folder.

#include "app/base/install/InstalledEcus.h"

#include "ecu/definition/DefinitionArchive.h"
#include "framework/core/FsPath.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/TextConversion.h"
#include "framework/services/json/JsonValue.h"
#include "framework/services/system/DateTime.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qvcore {
namespace {

namespace fs = std::filesystem;
using vorn::String;
using vorncom::EcuIdentity;
using vorncom::EcuInstallation;

String S(const fs::path& path) { return vorn::fromFsPath(path); }

// Writes a packed definition whose content is a single byte. That is enough for the scan, which is
// checked here by the identity stored in the archive. Missing parent folders are created first, so
// nested paths work too.
void writePacked(const fs::path& path, const EcuIdentity& identity) {
    fs::create_directories(path.parent_path());
    vorn::TStdStringStream source;
    source.write("x", 1);
    // The write leaves the stream's position behind the byte, so it is taken back to the start
    // before the archive is made from it.
    source.seek(0, 0);
    vorncom::writeDefinitionArchive(S(path), identity, source);
}

EcuIdentity identityOf(const char* name, const char* version) {
    return EcuIdentity::fromNameAndVersion(String(name), String(version));
}

// Replaces the process-wide check for a help generation run while the object lives. The check is a
// plain function without context, so its answer sits in a static flag. The destructor clears the
// check instead of restoring an earlier one, so two of these must not overlap.
class HelpRun {
public:
    explicit HelpRun(bool on) {
        s_on = on;
        setHelpGenerationRunCheck(&HelpRun::check);
    }
    ~HelpRun() { setHelpGenerationRunCheck(nullptr); }

private:
    static bool check() { return s_on; }
    static inline bool s_on = false;
};

TEST(InstalledEcuTexts, HexSuffixIsCutOnlyWhenItIsHexAfterTheLastDash) {
    const struct {
        const char* stem;
        const char* expected;
    } cases[] = {
        {"engine-0f3a9c", "engine"}, {"my-ecu", "my-ecu"},   {"base-", "base-"},     {"a-b-DEAD", "a-b"},
        {"plain", "plain"},          {"x-12g4", "x-12g4"},   {"-ff", ""},            {"two-ff-zz", "two-ff-zz"},
    };
    // The text after the last dash decides. "DEAD" is cut, so capitals count as hex; "ecu" and
    // "12g4" hold letters that are not hex and stay. "base-" has nothing after its dash and keeps
    // it, while "-ff" is cut to nothing. In "two-ff-zz" the "ff" is not looked at, because "zz"
    // comes last.
    for (const auto& c : cases) EXPECT_EQ(stripHexSuffix(String(c.stem)), String(c.expected)) << c.stem;
}

TEST(InstalledEcuTexts, FileTextPrefersTheOriginalNameElseTheInstalledNameWithoutSuffix) {
    EcuInstallation record;
    record.originalPath = "/data/src/engine-release.ecudef";
    // The original path wins over the installed one, and its folder is dropped.
    EXPECT_EQ(installedEcuFileText(record, "/store/engine-0f3a9c.ecudef"), String("engine-release.ecudef"));
    record.originalPath.clear();
    // Without an original path the installed file's name is used: "-0f3a9c" goes and the extension
    // stays. "my-ecu.vyn" below keeps its whole name because "ecu" is not hex.
    EXPECT_EQ(installedEcuFileText(record, "/store/engine-0f3a9c.ecudef"), String("engine.ecudef"));
    EXPECT_EQ(installedEcuFileText(record, "/store/my-ecu.vyn"), String("my-ecu.vyn"));
}

TEST(InstalledEcuTexts, DateTextInAndOutOfAHelpGenerationRun) {
    const uint64_t someTime = 133000000000000000ULL;
    {
        HelpRun run(false);
        // A time of 0 stands for no date and gives an empty text.
        EXPECT_EQ(installedEcuDateText(0), String());
        EXPECT_EQ(installedEcuDateText(someTime), vorn::fileTimeText(someTime));
        EXPECT_FALSE(installedEcuDateText(someTime).empty());
    }
    HelpRun run(true);
    // During a help generation run the fixed text replaces every time, even the 0 that gave an
    // empty text above.
    EXPECT_EQ(installedEcuDateText(0), String("01/01/2044 12:00"));
    EXPECT_EQ(installedEcuDateText(someTime), String("01/01/2044 12:00"));
}

TEST(InstalledEcuTexts, TooltipLinesFollowTheIdentity) {
    // The date line further down is compared with the file time's real text, so the fixed help
    // date must not apply.
    HelpRun run(false);
    EcuInstallation record;
    record.originalPath = "/src/e.vyn";
    record.identity.setName(String("ENGINE"));
    record.identity.setVersion(String("1.00"));
    // Without the keys: no key lines and no blank line for them.
    EXPECT_EQ(installedEcuTooltip(record, "/store/e.vyn"),
              record.identity.displayNameOrUnknown() +
                  String("\n\nOriginal Path:\n/src/e.vyn\n\nInstalled Path:\n/store/e.vyn\n"));

    record.identity.set("DefinitionType", "vyn");
    record.identity.set("EPK", "EPK-7");
    record.identity.set("ModelBuildID", "42");
    vorn::JsonValue versions(vorn::JsonValue::Array);
    // Passing a null v leaves the "v" member out of the entry altogether.
    auto entry = [](const char* n, const char* v) {
        vorn::JsonObject o;
        o.append("n", vorn::JsonValue(std::string(n)));
        if (v) o.append("v", vorn::JsonValue(std::string(v)));
        return vorn::JsonValue(std::move(o));
    };
    // Four entries give two lines. "nov" has no value and is dropped, the second "zeta" replaces
    // the first, and the names are sorted, which leaves "alpha: 2" and "zeta: 3".
    versions.asArray().push_back(entry("zeta", "1"));
    versions.asArray().push_back(entry("alpha", "2"));
    versions.asArray().push_back(entry("nov", nullptr));
    versions.asArray().push_back(entry("zeta", "3"));
    record.identity.setValue("ModelVersion", versions);
    // The first tooltip was made before this was set and ends with the installed path; a file time
    // adds the date line.
    record.fileTime = 133000000000000000ULL;
    EXPECT_EQ(installedEcuTooltip(record, "/store/e.vyn"),
              record.identity.displayNameOrUnknown() +
                  String("\n\nType: vyn\nEPK: EPK-7\nBuildID: 42\nalpha: 2\nzeta: 3\n\nOriginal Path:\n/src/e.vyn\n\n"
                         "Installed Path:\n/store/e.vyn\n\nModified date: ") +
                  vorn::fileTimeText(record.fileTime) + String("\n"));
}

TEST(InstalledEcuMapTest, OneRecordPerNameAndVersionKeyTheLaterStays) {
    InstalledEcuMap map;
    EcuInstallation first, second, third;
    first.fileName = "first";
    first.identity = identityOf("ENG", "1.00");
    // Another version text but the same key: the key is "ModelBuildID".
    second.fileName = "second";
    second.identity = identityOf("ENG", "1.00");
    third.fileName = "third";
    third.identity = identityOf("ENG", "2.00");
    // Both records get the build ID "7", so they share a key although their versions become 1.00
    // and 1.01. The third record has no build ID and is filed under its version, "2.00".
    for (auto* r : {&first, &second}) r->identity.set("ModelBuildID", "7");
    second.identity.setVersion(String("1.01"));
    // The order matters: second is added after first and takes its place under "7".
    for (auto* r : {&first, &second, &third}) addInstalledEcu(map, *r);
    // The sizes are checked with fatal assertions before the look-ups below, as at() throws for a
    // missing key.
    ASSERT_EQ(map.size(), 1u);
    const auto& versions = map.at(String("ENG"));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions.at(String("7")).fileName, String("second"));
    EXPECT_EQ(versions.at(String("2.00")).fileName, String("third"));
}

TEST(InstalledEcuScan, ListsReadablePackedDefinitionsOnlyAndStopsWhenCancelled) {
    vorn::testing_support::TempFolder folder("installed-scan");
    const fs::path store = folder.path() / "store";
    writePacked(store / "a.ecudef", identityOf("ENGINE", "1.00"));
    writePacked(store / "b.ecudef", identityOf("GEAR", "2.00"));
    // The scan does not go into subfolders, so this one appears neither in the names nor in the
    // shares.
    writePacked(store / "nested" / "c.ecudef", identityOf("NESTED", "1.00"));
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // scan starts.
    std::ofstream(store / "junk.ecudef") << "not an archive";
    std::ofstream(store / "d.vyn") << "other kind";

    std::atomic<bool> stop{false}, cancel{false};
    std::vector<double> shares;
    const auto found = scanStoreDefinitions(S(store), stop, cancel, [&](double s) { shares.push_back(s); });
    std::vector<std::string> names;
    for (const EcuInstallation& r : found) {
        EXPECT_EQ(r.fileName, r.originalPath);
        EXPECT_TRUE(vorn::toFsPath(r.fileName).is_absolute());
        names.push_back(r.identity.name());
    }
    // The order in which a folder lists its files is not specified, so the names are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ENGINE", "GEAR"}));
    // One share per listed file, the junk one included, ending at 1.
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_DOUBLE_EQ(shares.back(), 1.0);

    // With the flag set before the scan starts, nothing is found and no share is reported.
    cancel = true;
    shares.clear();
    EXPECT_TRUE(scanStoreDefinitions(S(store), stop, cancel, [&](double s) { shares.push_back(s); }).empty());
    EXPECT_TRUE(shares.empty());

    // A missing folder lists nothing.
    cancel = false;
    // The flag was cleared again first, so the empty result comes from the missing folder and not
    // from the cancelling.
    EXPECT_TRUE(scanStoreDefinitions(S(folder.path() / "none"), stop, cancel, {}).empty());
}

}  // namespace
}  // namespace qvcore
