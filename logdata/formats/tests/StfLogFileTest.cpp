// STF logs opened as logs: the log file's loader thread detects the type,
// makes the STF source, checks the right to view the log (asking for a
// group password once when the set-up is protected) and loads it; the
// channels then read through the sample reader.

#include "ecu/session/base/StfIds.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/formats/LogDataSourceStf.h"
#include "logdata/formats/LogFileTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace yev {
namespace {

namespace ids = vorncom::stf;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

// Counts load events instead of latching a flag, so a test can tell one report from several.
// openLog returns as soon as loads leaves zero, which is why every open gets a fresh recorder; a
// used one would end the wait at once.
class LoadRecorder : public vorn::GuardedObject, public vorn::EventHandler<events::LogLoaded> {
public:
    void handle(const events::LogLoaded& e) override {
        ++loads;
        success = e.success;
        message = vorn::toUtf8(e.message);
    }
    int loads = 0;
    bool success = false;
    std::string message;
};

// Answers a password prompt with the password it holds, as a user would.
class TypingGate : public LogAccessGate {
public:
    bool isProtected(SetupAclInterface& acl) override { return acl.isProtected(); }
    bool hasRight(SetupAclInterface& acl, const std::string& right) override { return acl.hasRight(right); }
    // The prompt is counted before the password is tried, so a refused one counts as well. An
    // empty grant means the password opened nothing. Otherwise the grant is stored with addGrant
    // before the right is asked of it, and that stored grant is what lets a later open go through
    // without a prompt.
    bool requestRight(SetupAclInterface& acl, const std::string& right, const String&) override {
        ++prompts;
        const SetupAclGrant grant = acl.unlock(password);
        if (grant.empty()) return false;
        addGrant(grant);
        return acl.grantHasRight(right, grant);
    }
    int prompts = 0;
    std::string password;
};

// A QF7 log of 50 samples of rpm (value 10 k) at 10 ms, protected by a group
// whose password opens it when protectedBy is given.
std::string writeLog(const TempFolder& folder, const char* name, const char* protectedBy = nullptr) {
    stf::File file;
    file.ensureSession();
    Corvane5::Item logger = file.loggerItem();
    Corvane5::Item source = logger.appendChild(ids::TID_SOURCE);
    source.setUtf16(ids::VID_NAME, String("rpm"));
    Corvane5::Item group = logger.appendChild(ids::TID_RATE_GROUP);
    group.setUtf16(ids::VID_NAME, String("rpm"));
    group.setValue<uint8_t>(ids::VID_RATE_INDEX, 3);
    std::vector<uint8_t> bytes;
    // Each value is stored high byte first, the casts keeping the low eight bits: k = 49 gives 490
    // = 0x01EA, pushed as 0x01 and 0xEA.
    for (int k = 0; k < 50; ++k) {
        bytes.push_back(uint8_t((k * 10) >> 8));
        bytes.push_back(uint8_t(k * 10));
    }
    Corvane5::Item data = logger.appendChild(ids::TID_DATA);
    data.setUtf16(ids::VID_NAME, String("rpm"));
    data.setData(bytes);
    Corvane5::Item output = logger.appendChild(ids::TID_OUTPUT);
    // The output has its own name, RPM, and this is the one the tests look up; source, rate group
    // and data share the lower-case one.
    output.setUtf16(ids::VID_NAME, String("RPM"));
    output.createReference(ids::REF_SOURCE, ids::VID_NAME, source);
    // 50 samples at 10 ms make 500 ms.
    logger.setValue<uint32_t>(ids::VID_TIME_MS, 500);
    // With a null protectedBy the log gets no protection here. Otherwise the group Ops holds the
    // right to view, and its password is the one TypingGate has to offer.
    if (protectedBy) {
        SetupAcl& acl = file.protect();
        SetupAclGroupPtr ops = acl.createGroup(String("Ops"));
        ops->setPassword(protectedBy);
        ops->setRight(kRightViewLog, true);
    }
    const std::string path = folder.file(name);
    // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. save
    // gives 0 on success.
    EXPECT_EQ(file.session()->save(String(wxString::FromUTF8(path.c_str()))), 0);
    return path;
}

// The formats, the classifier and the gate are set through free functions and would outlive a
// test, so SetUp installs them and TearDown puts empty ones in their place. The gate is a member
// of the fixture: its pointer has to be withdrawn before the fixture is destroyed.
struct StfLogFileTest : ::testing::Test {
    TempFolder folder{"calvix-stf-file"};
    TypingGate gate;
    void SetUp() override {
        registerLogFormats();
        setStoreLogClassifier([](const String&) { return LogTypeCode::StoreLog; });
        setLogAccessGate(&gate);
    }
    void TearDown() override {
        setLogAccessGate(nullptr);
        setStoreLogClassifier({});
        for (const int code : kStfTypeCodes) registerLogDataSource(code, {});
        setLogTypeDetector({});
    }
    // Runs the event loop until the recorder has seen the load, as the loading happens on another
    // thread. The file is returned whether the load succeeded or not, so callers check
    // recorder.success first. The handler is added before open, so the event cannot be missed. The
    // recorder is passed by address; callers declare it ahead of the file, so it is destroyed
    // after it.
    vorn::RCPtr<LogFile> openLog(const std::string& path, LoadRecorder& recorder) {
        vorn::RCPtr<LogFile> file(new LogFile(vorn::RefCountedGuardedPtr<LogFile>()));
        file->setFileName(String(wxString::FromUTF8(path.c_str())));
        file->addEventHandler(&recorder);
        file->open();
        EXPECT_TRUE(runLoopUntil([&recorder] { return recorder.loads > 0; }));
        return file;
    }
};

TEST_F(StfLogFileTest, OpensThroughTheLoaderWithItsChannels) {
    const std::string path = writeLog(folder, "plain.stf");
    LoadRecorder recorder;
    vorn::RCPtr<LogFile> file = openLog(path, recorder);
    ASSERT_TRUE(recorder.success) << recorder.message;
    EXPECT_EQ(recorder.loads, 1);
    EXPECT_EQ(gate.prompts, 0);
    LogChannelPtr channel = file->findChannel(String("RPM"));
    ASSERT_TRUE(channel);
    ChannelSampleReader reader(channel);
    ASSERT_EQ(reader.sampleCount(), 50u);
    reader.rewind();
    uint64_t i = 0;
    for (; !reader.atEnd(); reader.next(), ++i) {
        ASSERT_EQ(reader.currentValue().toDouble(), double(i * 10)) << i;
        // Times count nanoseconds: sample 3 stands at 30,000,000, which is 30 ms, and has the
        // value 30.
        ASSERT_EQ(reader.currentTime().count, int64_t(i) * 10'000'000) << i;
    }
    // Catches a walk that ends early although every sample it saw was right.
    EXPECT_EQ(i, 50u);
    file->close();
}

// The program's own STF kind is known by its extension alone, before any
// look at the content: it opens as the STF log it is.
TEST_F(StfLogFileTest, ALogUnderTheProgramsOwnStfExtensionOpensToo) {
    const std::string name = "exported." + stfLogKind().extension.utf8_string();
    const std::string path = writeLog(folder, name.c_str());
    // The fixture's classifier answers StoreLog for any path, so StoreLogKind shows that it was
    // not the one to decide.
    ASSERT_EQ(detectLogType(String(wxString::FromUTF8(path.c_str()))), LogTypeCode::StoreLogKind);
    LoadRecorder recorder;
    vorn::RCPtr<LogFile> file = openLog(path, recorder);
    ASSERT_TRUE(recorder.success) << recorder.message;
    LogChannelPtr channel = file->findChannel(String("RPM"));
    ASSERT_TRUE(channel);
    EXPECT_EQ(ChannelSampleReader(channel).sampleCount(), 50u);
    file->close();
}

TEST_F(StfLogFileTest, AProtectedLogAsksForItsPasswordOnceAndADamagedOneReportsItsError) {
    const std::string path = writeLog(folder, "protected.stf", "ops-pass");
    gate.password = "wrong";
    {
        LoadRecorder recorder;
        vorn::RCPtr<LogFile> file = openLog(path, recorder);
        EXPECT_FALSE(recorder.success);
        EXPECT_EQ(recorder.message, "Access denied");
        EXPECT_EQ(gate.prompts, 1);
        file->join();
    }
    gate.password = "ops-pass";
    // The refused open above made the first prompt. Round 0 makes the second with the right
    // password, and round 1 makes none, so the total stays at two.
    for (int round = 0; round < 2; ++round) {
        LoadRecorder recorder;
        vorn::RCPtr<LogFile> file = openLog(path, recorder);
        ASSERT_TRUE(recorder.success) << recorder.message;
        EXPECT_TRUE(file->findChannel(String("RPM")));
        file->close();
    }
    // The second open found the grant of the first.
    EXPECT_EQ(gate.prompts, 2);

    const std::string damaged = folder.file("damaged.stf");
    const std::string bytes = folder.get("protected.stf").substr(0, 200);
    folder.put("damaged.stf", bytes);
    LoadRecorder recorder;
    vorn::RCPtr<LogFile> file = openLog(damaged, recorder);
    EXPECT_FALSE(recorder.success);
    EXPECT_FALSE(recorder.message.empty());
    EXPECT_EQ(recorder.loads, 1);
    // A failed load must not write to the log: the 200 bytes are compared with what was put there.
    EXPECT_EQ(folder.get("damaged.stf"), bytes);
    file->join();
}

}  // namespace
}  // namespace yev
