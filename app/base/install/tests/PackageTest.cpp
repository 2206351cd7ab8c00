// The package container on real archives in a temporary folder, checked
// both ways against Python's zipfile module: what we write it reads, and
// what it writes we read.

#include "app/base/install/EntryNames.h"
#include "app/base/install/Package.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/platform/DesktopLaunch.h"
#include "framework/platform/Process.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/ZipFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qvcore::Package;
using qvcore::PackageException;
using vorn::testing_support::TempFolder;

vorn::String S(const std::string& path) { return vorn::fromNativePath(path); }

// Runs python3 on a script; its exit status, or -1 without python3.
int runPython(const TempFolder& folder, const std::string& script, const std::vector<std::string>& arguments) {
    if (vorn::platform::findProgramOnPath("python3").empty()) return -1;
    folder.put("script.py", script);
    vorn::platform::SpawnOptions options;
    options.arguments = {"python3", folder.file("script.py")};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    const int pid = vorn::platform::spawnProcess(options);
    if (pid < 0) return -1;
    vorn::platform::ProcessEnd end;
    if (!vorn::platform::waitProcess(pid, end) || end.signalled) return -2;
    return end.code;
}

TEST(Package, WritesTheLayoutInOrderAndPythonReadsIt) {
    TempFolder folder("package");
    folder.put("a.vyn", "definition A");
    folder.put("b.fin", "firmware");
    folder.put("c.cal", "calibration");
    folder.put("d.cvt", "conversion");
    folder.put("empty.tab", "");

    Package package;
    vorncom::EcuIdentity identity;
    identity.setName(vorn::String("M1"));
    identity.setVersion(vorn::String("1.02"));
    package.setIdentity(identity);
    package.setEraseCal(true);
    package.addDefinition(S(folder.file("a.vyn")));
    // The same source in a second list is written once, in the first list's folder.
    package.addDefinitionToInstall(S(folder.file("a.vyn")));
    package.addFirmware(S(folder.file("b.fin")));
    package.addCalibration(S(folder.file("c.cal")));
    package.addConversion(S(folder.file("d.cvt")));
    package.addDefaultTab(S(folder.file("empty.tab")));
    package.addAspect(S(folder.file("missing.asp")));  // unreadable: left out, no error
    package.addPassword("secret");
    package.addPassword("other");
    package.create(S(folder.file("p.zip")));

    const std::string script = R"(
import sys, zipfile, json
z = zipfile.ZipFile(sys.argv[1])
json.dump({'names': [i.filename for i in z.infolist()],
           'texts': {i.filename: z.read(i).decode('latin-1') for i in z.infolist()}}, open(sys.argv[2], 'w'))
)";
    const int status = runPython(folder, script, {folder.file("p.zip"), folder.file("listing.json")});
    if (status == -1) GTEST_SKIP() << "python3 is not available";
    ASSERT_EQ(status, 0);
    bool ok = false;
    const vorn::VariantMap listing = vorn::Variant::parseJsonObject(folder.get("listing.json"), &ok);
    ASSERT_TRUE(ok);
    std::vector<std::string> names;
    for (const vorn::Variant& name : listing.at(vorn::String("names")).toArray())
        names.push_back(vorn::toUtf8(name.toString()));
    EXPECT_EQ(names, (std::vector<std::string>{"identity", "name", "version", "properties", "vyn\\a.vyn", "fin\\b.fin",
                                               "cal\\c.cal", "conv\\d.cvt", "default_tabs\\empty.tab", "control"}));
    const vorn::VariantMap texts = listing.at(vorn::String("texts")).asMap();
    EXPECT_EQ(texts.at(vorn::String("name")).toString(), vorn::String("M1"));
    EXPECT_EQ(texts.at(vorn::String("version")).toString(), vorn::String("1.02"));
    EXPECT_EQ(texts.at(vorn::String("vyn\\a.vyn")).toString(), vorn::String("definition A"));
    EXPECT_TRUE(texts.at(vorn::String("default_tabs\\empty.tab")).toString().isEmpty());
    EXPECT_EQ(vorn::Variant::parseJsonObject(texts.at(vorn::String("properties")).toString()).at(vorn::String("EraseCal")).toBool(), true);
    EXPECT_EQ(vorn::toUtf8(texts.at(vorn::String("control")).toString()), package.control());
    // Two passwords: two lines, each ended by a line feed, and not in the clear.
    const std::string& control = package.control();
    EXPECT_EQ(std::count(control.begin(), control.end(), '\n'), 2);
    EXPECT_EQ(control.back(), '\n');
    EXPECT_EQ(control.find("secret"), std::string::npos);

    Package back;
    back.open(S(folder.file("p.zip")));
    EXPECT_EQ(back.identity().name(), "M1");
    EXPECT_TRUE(back.eraseCal());
    EXPECT_FALSE(back.convertCal());
    EXPECT_TRUE(back.hasDefinitions());
    EXPECT_TRUE(back.hasFirmware());
    EXPECT_TRUE(back.hasConversions());
    EXPECT_TRUE(back.hasDefaultTabs());
    EXPECT_FALSE(back.hasVcsFiles());
    EXPECT_FALSE(back.hasUserFiles());
    EXPECT_EQ(back.passwords(), (std::vector<std::string>{"secret", "other"}));
    EXPECT_EQ(Package::identityName(S(folder.file("p.zip"))), back.identity().displayNameOrUnknown());
}

TEST(Package, ReadsWhatPythonWrites) {
    TempFolder folder("package");
    const std::string script = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('name', 'K7')
    z.writestr('version', '3.1')
    z.writestr('properties', '{"ConvertCal": true, "ForceVerifyEcuInfo": false}')
    z.writestr('vyn_install\\k7.vyn', b'\x00\x01\x02')
    z.writestr('user_files\\notes.txt', 'hello')
)";
    const int status = runPython(folder, script, {folder.file("py.zip")});
    if (status == -1) GTEST_SKIP() << "python3 is not available";
    ASSERT_EQ(status, 0);

    Package package;
    package.open(S(folder.file("py.zip")));
    // No "identity": one is built from the name and version texts.
    EXPECT_EQ(package.identity().name(), "K7");
    EXPECT_EQ(package.identity().version(), "3.1");
    EXPECT_TRUE(package.convertCal());
    EXPECT_FALSE(package.forceVerifyEcuInfo());
    EXPECT_FALSE(package.eraseCal());
    // Only "vyn_install" entries still count as definitions.
    EXPECT_TRUE(package.hasDefinitions());
    EXPECT_TRUE(package.hasUserFiles());
    EXPECT_TRUE(package.passwords().empty());
    EXPECT_EQ(package.readEntry(vorn::String("user_files\\notes.txt")), vorn::String("hello"));
    EXPECT_TRUE(package.readEntry(vorn::String("no such entry")).isEmpty());

    EXPECT_FALSE(package.extractEntry(3, S(folder.file("out/deep/k7.vyn"))));
    EXPECT_EQ(folder.get("out/deep/k7.vyn"), std::string("\x00\x01\x02", 3));
    vorn::String written;
    EXPECT_FALSE(package.extractEntryBelow(4, S(folder.file("target")), &written));
    EXPECT_EQ(folder.get("target/user_files/notes.txt"), "hello");
}

TEST(Package, EmptyPackageWritesNoHeaderEntries) {
    TempFolder folder("package");
    Package package;
    package.create(S(folder.file("empty.zip")));
    const int status = runPython(folder, "import sys, zipfile\nsys.exit(len(zipfile.ZipFile(sys.argv[1]).namelist()))\n",
                                 {folder.file("empty.zip")});
    if (status == -1) GTEST_SKIP() << "python3 is not available";
    EXPECT_EQ(status, 0);

    // Reading back an identity-less package with one plain file.
    folder.put("a.cal", "x");
    Package plain;
    plain.addCalibration(S(folder.file("a.cal")));
    plain.create(S(folder.file("plain.zip")));
    Package back;
    back.open(S(folder.file("plain.zip")));
    EXPECT_EQ(back.entryNames(), (std::vector<vorn::String>{vorn::String("cal\\a.cal")}));
    EXPECT_TRUE(back.identity().empty());
    EXPECT_TRUE(back.properties().empty());
    EXPECT_EQ(Package::identityName(S(folder.file("plain.zip"))), vorn::String("Unknown"));
}

TEST(Package, AnEmptyPackageOpensAsEmpty) {
    TempFolder folder("package");
    Package empty;
    empty.create(S(folder.file("empty.zip")));

    Package back;
    ASSERT_NO_THROW(back.open(S(folder.file("empty.zip"))));
    EXPECT_EQ(back.path(), S(folder.file("empty.zip")));
    EXPECT_TRUE(back.entryNames().empty());
    EXPECT_TRUE(back.identity().empty());
    EXPECT_TRUE(back.properties().empty());
    EXPECT_TRUE(back.passwords().empty());
    EXPECT_FALSE(back.hasDefinitions());
    EXPECT_TRUE(back.readEntry(vorn::String("properties")).isEmpty());
    // There is no entry to extract: the result says it failed.
    EXPECT_TRUE(back.extractEntry(0, S(folder.file("out/none"))));
    EXPECT_TRUE(back.extractEntryBelow(0, S(folder.file("target"))));
    EXPECT_FALSE(folder.exists("target"));
}

TEST(Package, FailuresNameThePath) {
    TempFolder folder("package");
    folder.put("not-a-zip", "plain text");
    Package package;
    try {
        package.open(S(folder.file("not-a-zip")));
        FAIL() << "opened a file that is no archive";
    } catch (const PackageException& e) {
        // The message, not what(): what() is ANSI, which cannot hold every path.
        EXPECT_EQ(e.message(), "Package: Failed to open archive: " + S(folder.file("not-a-zip")));
    }
    try {
        package.create(S(folder.file("no-folder/p.zip")));
        FAIL() << "created an archive in a missing folder";
    } catch (const PackageException& e) {
        EXPECT_EQ(e.message(), "Package: Failed to create file: " + S(folder.file("no-folder/p.zip")));
    }
    EXPECT_EQ(Package::identityName(S(folder.file("not-a-zip"))), vorn::String("Unknown"));
}

TEST(Package, EntriesThatLeaveTheTargetAreRefused) {
    TempFolder folder("package");
    ASSERT_TRUE(vorn::testing_support::writeZip(folder.path() / "slip.zip",
                                                {{"..\\x", "up"}, {"/abs", "root"}, {"a\\..\\..\\y", "up2"},
                                                 {"C:\\evil", "drive"}, {"ok\\.\\in.txt", "fine"}}));
    Package package;
    package.open(S(folder.file("slip.zip")));
    for (unsigned index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        EXPECT_THROW(package.extractEntryBelow(index, S(folder.file("target"))), qvcore::UnsafeEntryName);
    }
    EXPECT_FALSE(folder.exists("x"));
    EXPECT_FALSE(folder.exists("y"));
    EXPECT_FALSE(package.extractEntryBelow(4, S(folder.file("target"))));
    EXPECT_EQ(folder.get("target/ok/in.txt"), "fine");
}

}  // namespace

namespace {

class KeySettings : public vorn::ISettings {
public:
    bool setValue(const vorn::String&, const vorn::Variant& value) override {
        key = value;
        return true;
    }
    vorn::Variant value(const vorn::String& name, const vorn::Variant& fallback) const override {
        return name == vorn::String(qvcore::kPackagePasswordKeySetting) && !key.toString().isEmpty() ? key : fallback;
    }
    void remove(const vorn::String&) override { key = vorn::Variant(); }
    vorn::Variant key;
};

KeySettings& keySettings() {
    static KeySettings settings;
    return settings;
}

TEST(PackagePasswords, TheKeyIsASettingWithTheBuiltInDefault) {
    vorn::testing_support::TempFolder folder("package");
    vorn::setAppSettingsAccessor([]() -> vorn::ISettings* { return &keySettings(); });
    EXPECT_EQ(qvcore::packagePasswordKey(), vorn::String("{3C71A9D2-5E84-4b17-8A63-E29F04B6C5D1}"));
    Package written;
    written.addPassword("under the default key");
    written.create(S(folder.file("default.zip")));

    keySettings().setValue(vorn::String(qvcore::kPackagePasswordKeySetting), vorn::Variant(vorn::String("{other key}")));
    Package other;
    other.open(S(folder.file("default.zip")));
    const std::vector<std::string> underOtherKey = other.passwords();
    ASSERT_EQ(underOtherKey.size(), 1u);
    EXPECT_NE(underOtherKey[0], "under the default key");

    keySettings().remove(vorn::String(qvcore::kPackagePasswordKeySetting));
    Package back;
    back.open(S(folder.file("default.zip")));
    EXPECT_EQ(back.passwords(), (std::vector<std::string>{"under the default key"}));
    vorn::setAppSettingsAccessor(nullptr);
}

TEST(PackagePasswords, EveryLengthAndEveryWindows1252CharacterComesBackAndOthersAreRefused) {
    vorn::testing_support::TempFolder folder("package");
    // Lengths around the block size (the salt is four blocks), an empty one,
    // and characters of the upper half of the code page.
    const std::vector<std::string> passwords{"a", "12345678", "thirteen char", "sixteen chars!!!", "", "\xC3\xA4\xE2\x82\xAC\xC3\xBF"};
    Package written;
    for (const std::string& password : passwords) written.addPassword(password);
    const std::string before = written.control();
    // Greek omega has no Windows-1252 byte: refused, nothing added.
    EXPECT_THROW(written.addPassword("\xCE\xA9"), PackageException);
    EXPECT_EQ(written.control(), before);
    written.create(S(folder.file("p.zip")));

    Package back;
    back.open(S(folder.file("p.zip")));
    EXPECT_EQ(back.passwords(), passwords);

    // The random salt makes one password encipher differently each time.
    Package twice;
    twice.addPassword("same");
    twice.addPassword("same");
    const std::string control = twice.control();
    const std::size_t split = control.find('\n');
    ASSERT_NE(split, std::string::npos);
    EXPECT_NE(control.substr(0, split), control.substr(split + 1, control.size() - split - 2));
    // 32 salt bytes, 4 text bytes, 4 padding bytes: five blocks, 40 bytes, 56 Base64 characters.
    EXPECT_EQ(split, 56u);
}

}  // namespace
