#include "logdata/formats/StfFile.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/Settings.h"
#include "framework/services/crypto/Blowfish.h"
#include "framework/services/crypto/Sha1.h"
#include "framework/services/streams/ZipWriter.h"
#include "framework/testsupport/MemorySettings.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace ids = vorncom::stf;
using vorn::String;
using yev::stf::File;

vorn::testing_support::MemorySettings& testSettings() {
    static vorn::testing_support::MemorySettings settings;
    return settings;
}

vorn::ISettings* testSettingsAccessor() { return &testSettings(); }

String pathOf(const vorn::testing_support::TempFolder& folder, const char* name) {
    return vorn::fromNativePath(folder.file(name));
}

// A small log: a QF7 logger item with a run time, one data item, a run
// record and an identity.
void writeLog(File& file, const String& path, uint32_t runTime = 2500, bool enciphered = false) {
    Corvane5::LegacySession* session = file.ensureSession();
    Corvane5::Item logger = file.loggerItem();
    Corvane5::Item data = logger.appendChild(ids::TID_DATA);
    data.setUtf16(ids::VID_NAME, String("rpm"));
    const uint8_t bytes[4] = {1, 2, 3, 4};
    data.setData(bytes, 4);
    Corvane5::Item marker = logger.appendChild(ids::TID_RUN_RECORD);
    yev::stf::RunRecord record;
    record.timeMs = 1200;
    record.kind = 42;
    yev::stf::writeRunRecord(marker, record);
    Corvane5::Item identity = session->root().appendChild(ids::TID_IDENTITY);
    identity.setUtf16(ids::VID_NAME, String("ECU-A"));
    identity.setVersion(String("1.02 "));
    file.setRunTimeMs(runTime);
    file.setProcessingText(String("processed by the test"));
    file.notes().setValue(String("notes/main/details/driver"), String("Ann"));
    file.setEnciphered(enciphered);
    ASSERT_TRUE(file.save(path)) << file.errorText();
}

TEST(StfFileTest, TheCipherKeyIsTheDigestOfTwoFixedIdentifiersUnlessSet) {
    const std::string key = yev::stf::defaultCipherKeyText();
    EXPECT_EQ(key.size(), 40u);
    EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(yev::stf::cipherKeyText(), key);
    vorn::testing_support::MemorySettings& settings = testSettings();
    vorn::setAppSettingsAccessor(testSettingsAccessor);
    settings.setValue(String(yev::stf::kStfCipherKeySetting), vorn::Variant(String("other")));
    EXPECT_EQ(yev::stf::cipherKeyText(), "other");
    settings.remove(String(yev::stf::kStfCipherKeySetting));
    vorn::setAppSettingsAccessor(nullptr);
}

TEST(StfFileTest, PlainAndEncipheredDocumentsReadBackAsWritten) {
    vorn::testing_support::TempFolder folder("stf-file");
    for (const bool enciphered : {false, true}) {
        SCOPED_TRACE(enciphered ? "enciphered" : "plain");
        const String path = pathOf(folder, enciphered ? "e.stf" : "p.stf");
        {
            File file;
            writeLog(file, path, 2500, enciphered);
        }
        const std::string bytes = folder.get(enciphered ? "e.stf" : "p.stf");
        EXPECT_EQ(bytes.find("processed by the test") == std::string::npos &&
                      bytes.find("p\0r\0o\0c\0e\0s\0s\0e\0d", 0, 17) == std::string::npos,
                  enciphered)
            << "only the enciphered form hides its texts";

        File file;
        ASSERT_TRUE(file.open(path)) << file.errorText();
        EXPECT_EQ(file.isEnciphered(), enciphered);
        EXPECT_EQ(file.runTimeMs(), 2500u);
        EXPECT_EQ(file.loggerType(), 25);
        EXPECT_EQ(file.beaconChannelName(), String("QF7 BEACON"));
        EXPECT_TRUE(file.hasData());
        EXPECT_EQ(file.timeBase(), vorn::Rational(1, 1000));
        ASSERT_EQ(file.runRecords().size(), 1u);
        EXPECT_EQ(file.runRecords()[0].timeMs, 1200u);
        EXPECT_EQ(file.lapMarkerKind(), 42);
        EXPECT_EQ(file.identity().text("Name").value_or(""), "ECU-A");
        EXPECT_EQ(file.processingText(), String("processed by the test"));
        EXPECT_EQ(file.notes().value(String("notes/main/details/driver")), String("Ann"));
        EXPECT_EQ(file.notes().value(String("notes/main/logger/type")), String("QF7"));
        EXPECT_EQ(file.notes().loggerName(), String("ECU-A"));
        EXPECT_EQ(file.notes().value(String("notes/main/log/run_time")), yev::timeText(yev::TimeValue(2'500'000'000), -1));
        EXPECT_FALSE(file.notes().value(String("notes/main/dates/modified")).empty());

        // Saved again, it keeps the form it was opened in.
        const String again = pathOf(folder, "again.stf");
        ASSERT_TRUE(file.save(again));
        File reopened;
        ASSERT_TRUE(reopened.open(again)) << reopened.errorText();
        EXPECT_EQ(reopened.isEnciphered(), enciphered);
    }

    // The enciphered form needs the key it was written with.
    vorn::testing_support::MemorySettings& settings = testSettings();
    vorn::setAppSettingsAccessor(testSettingsAccessor);
    settings.setValue(String(yev::stf::kStfCipherKeySetting), vorn::Variant(String("wrong")));
    File wrongKey;
    EXPECT_FALSE(wrongKey.open(pathOf(folder, "e.stf")));
    EXPECT_FALSE(wrongKey.errorText().empty());
    EXPECT_EQ(wrongKey.session(), nullptr);
    settings.remove(String(yev::stf::kStfCipherKeySetting));
    vorn::setAppSettingsAccessor(nullptr);
}

TEST(StfFileTest, HostileDocumentsGiveTheirErrorAndStayUnchanged) {
    vorn::testing_support::TempFolder folder("stf-file");
    struct Case {
        const char* what;
        std::function<void(const String&)> make;
        const char* error;  // null: any text
        bool structureLoaded;
    } cases[] = {
        {"not a store file", [&](const String&) { folder.put("doc.stf", "this is no document at all"); }, nullptr, false},
        {"cut short",
         [&](const String& path) {
             File file;
             writeLog(file, path);
             const std::string whole = folder.get("doc.stf");
             folder.put("doc.stf", whole.substr(0, whole.size() / 2));
         },
         "The file is incomplete or damaged: its content could not be read.", false},
        {"locked access list",
         [](const String& path) {
             File file;
             file.protect();
             Corvane5::Item list = file.session()->root().firstChild(ids::TID_ACCESS);
             list.setValue<uint16_t>(ids::VID_ACCESS_LOCKED, 1);
             writeLog(file, path);
         },
         "This file can only be opened with a more recent version of Calvix", false},
        {"no logger item",
         [](const String& path) {
             Corvane5::Session session;
             session.root().appendChild(ids::TID_DISPLAY_GROUP);
             session.root().appendChild(33);
             session.save(path);
         },
         "Invalid log file format.", false},
        {"zero run time", [](const String& path) {
             File file;
             writeLog(file, path, 0);
         },
         "Zero run time", true},
        {"zero time base",
         [](const String& path) {
             File file;
             writeLog(file, path);
             Corvane5::Session session;
             session.open(path);
             session.root().firstChild(25).setValue<int64_t>(ids::VID_TICK_DENOMINATOR, 0);
             session.save(path);
         },
         "Invalid time base 1/0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const String path = pathOf(folder, "doc.stf");
        c.make(path);
        const std::string before = folder.get("doc.stf");
        File file;
        EXPECT_FALSE(file.open(path));
        if (c.error)
            EXPECT_EQ(file.errorText(), String(c.error));
        else
            EXPECT_FALSE(file.errorText().empty());
        if (c.structureLoaded) {
            EXPECT_EQ(file.notes().value(String("notes/main/details/driver")), String("Ann"));
            EXPECT_EQ(file.notes().value(String("notes/main/log/run_time")), String("00:00.000"));
        }
        file.close();
        EXPECT_EQ(folder.get("doc.stf"), before) << "reading never writes the file";
    }
}

TEST(StfFileTest, LoggerTypeChangesTheItemOfAnOpenDocument) {
    vorn::testing_support::TempFolder folder("stf-file");
    const String path = pathOf(folder, "log.stf");
    {
        File file;
        writeLog(file, path);
    }
    File file;
    ASSERT_TRUE(file.open(path));
    file.setLoggerType(28);
    EXPECT_EQ(file.loggerType(), 28);
    EXPECT_EQ(file.loggerItem().tid(), 28);
    EXPECT_EQ(file.beaconChannelName(), String("QF7 BEACON")) << "kept until the next load";
    ASSERT_TRUE(file.save(path));
    File again;
    ASSERT_TRUE(again.open(path));
    EXPECT_EQ(again.loggerType(), 28);
    EXPECT_EQ(again.beaconChannelName(), String("QF8 BEACON"));
    EXPECT_EQ(again.notes().value(String("notes/main/logger/type")), String("QF8"));

    File fresh;
    fresh.setLoggerType(12);
    EXPECT_TRUE(fresh.beaconChannelName().empty());
    fresh.ensureSession();
    EXPECT_EQ(fresh.loggerItem().tid(), 12);
}

TEST(StfFileTest, ExtractingTheSetupNeedsTheRightAndDropsTheData) {
    vorn::testing_support::TempFolder folder("stf-file");
    const String path = pathOf(folder, "log.stf");
    {
        File file;
        yev::SetupAcl& acl = file.protect();
        yev::SetupAclGroupPtr ops = acl.createGroup(String("Ops"));
        ops->setPassword("ops-secret");
        ops->setRight(yev::kRightExtractSetup, true);
        writeLog(file, path);
    }
    File file;
    ASSERT_TRUE(file.open(path)) << file.errorText();
    EXPECT_TRUE(file.isProtected());
    File target;
    target.setProcessingText(String("untouched"));
    EXPECT_FALSE(file.extractSetup(target));
    EXPECT_EQ(target.session(), nullptr);
    EXPECT_EQ(target.processingText(), String("untouched"));

    yev::addGrant(file.unlock("ops-secret"));
    ASSERT_TRUE(file.extractSetup(target)) << target.errorText();
    EXPECT_TRUE(target.isProtected()) << "the set-up keeps its access list";
    EXPECT_EQ(target.runTimeMs(), 0u);
    EXPECT_FALSE(target.hasData());
    EXPECT_EQ(target.loggerItem().childCount(ids::TID_DATA), 0);
    EXPECT_FALSE(target.loggerItem().hasValue(ids::VID_TIME_MS));
    EXPECT_EQ(target.runRecords().size(), 1u);
    EXPECT_EQ(file.loggerItem().childCount(ids::TID_DATA), 1) << "the source keeps its data";
    const String setup = pathOf(folder, "setup.stf");
    ASSERT_TRUE(target.save(setup));

    String error;
    File closed;
    EXPECT_FALSE(closed.saveChanges(setup, nullptr));
    EXPECT_FALSE(closed.saveChanges(setup, &error));
    EXPECT_EQ(error, String("Log file is not open."));
    EXPECT_TRUE(file.saveChanges(pathOf(folder, "changed.stf"), &error));
}

}  // namespace

namespace {

// An ECU log whose calibration copy is the image, compressed and enciphered
// under the key (nothing enciphered when the key is empty: the bytes then
// are the compressed image as they are).
String writeEcuLog(const vorn::testing_support::TempFolder& folder, const std::vector<uint8_t>& image,
                   const std::string& key, int64_t countSkew = 0) {
    File file;
    Corvane5::LegacySession* session = file.ensureSession();
    Corvane5::Item identity = session->root().appendChild(ids::TID_IDENTITY);
    identity.setUtf16(ids::VID_NAME, String("ECU-A"));
    identity.setVersion(String("1.00 "));
    std::vector<uint8_t> packed;
    EXPECT_TRUE(vorn::deflateBuffer(image.data(), image.size(), packed));
    packed.resize((packed.size() + 7) / 8 * 8, 0);
    if (!key.empty()) {
        const uint8_t vector[8] = {};
        vorn::Blowfish cipher;
        cipher.setKey(key.data(), key.size(), vector);
        cipher.encryptInPlace(packed.data(), packed.size());
    }
    Corvane5::Item calibration = session->root().appendChild(ids::TID_CALIBRATION);
    calibration.setData(packed);
    if (countSkew != 0) calibration.setValue<uint32_t>(ids::VID_DATA_SIZE, uint32_t(int64_t(packed.size()) + countSkew));
    file.setRunTimeMs(1000);
    const String path = pathOf(folder, "ecu.stf");
    EXPECT_TRUE(file.save(path)) << file.errorText();
    return path;
}

}  // namespace

TEST(StfFileTest, TheCalibrationCopyIsReadWithTheKeySettingOrReportedUnavailable) {
    vorn::testing_support::TempFolder folder;
    const std::vector<uint8_t> image = {'c', 'a', 'l', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::string key = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    vorn::testing_support::MemorySettings& settings = testSettings();
    vorn::setAppSettingsAccessor(testSettingsAccessor);
    std::vector<std::vector<uint8_t>> seen;
    yev::stf::setEmbeddedCalibrationLoader(
        [&](vorncom::Vyn&, const std::vector<uint8_t>& plain, vorn::RefCountedGuardedPtr<vorncom::ICalibration>&) {
            seen.push_back(plain);
            return int(yev::stf::kCalibrationWrongEcu);
        });
    const vorn::RefCountedGuardedPtr<vorncom::Vyn> definition(new vorncom::Vyn);
    const struct {
        const char* what;
        std::string writtenWith;
        const char* setting;
        int64_t countSkew;
        bool reachesLoader;
        const char* error;
    } cases[] = {
        {"right key", key, key.c_str(), 0, true, "The calibration data is not for the correct ECU type (ECU-A   1.00 )."},
        {"no key set", key, "", 0, false, "The log's calibration is unavailable: no log calibration key is set."},
        {"wrong key", key, "{FFFFFFFF-89AB-CDEF-0123-456789ABCDEF}", 0, false, "Failed to load calibration data."},
        {"count not whole blocks", key, key.c_str(), -3, false, "Failed to load calibration data."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        const String path = writeEcuLog(folder, image, c.writtenWith, c.countSkew);
        settings.setValue(String(vorncom::stf::kLogCalibrationKeySetting), vorn::Variant(String(c.setting)));
        File file;
        file.setDefinitionFinder([&](const vorncom::EcuIdentity&) { return definition; });
        // The log opens whatever becomes of its calibration.
        ASSERT_TRUE(file.open(path)) << file.errorText();
        EXPECT_EQ(file.embeddedCalibration(), nullptr);
        String error;
        EXPECT_FALSE(file.loadCalibration(0, &error));
        EXPECT_EQ(error, String(c.error)) << error.utf8_str();
        if (c.reachesLoader) {
            ASSERT_FALSE(seen.empty());
            EXPECT_EQ(seen.front(), image);
        } else {
            EXPECT_TRUE(seen.empty());
        }
        EXPECT_FALSE(file.saveEmbeddedCalibration(pathOf(folder, "copy.cal"), 0));
    }
    // Without a definition the copy is not read at all.
    File bare;
    ASSERT_TRUE(bare.open(writeEcuLog(folder, image, key))) << bare.errorText();
    String error;
    EXPECT_FALSE(bare.loadCalibration(0, &error));
    EXPECT_EQ(error, String("Failed to load calibration data."));
    yev::stf::setEmbeddedCalibrationLoader({});
    settings.remove(String(vorncom::stf::kLogCalibrationKeySetting));
    vorn::setAppSettingsAccessor(nullptr);
}
