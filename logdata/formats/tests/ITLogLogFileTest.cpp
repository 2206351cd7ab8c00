// ITLog files opened as logs: the log file's own loader thread detects the
// type, makes the ITLog source and loads it; the channels then read through
// the sample reader.

#include "logdata/files/ChannelSampleReader.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogFormatRegistry.h"
#include "logdata/formats/ITLogFile.h"
#include "logdata/formats/LogFileTypes.h"
#include "logdata/formats/tests/ITLogFixture.h"

#include "framework/core/MessageDelegate.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace yev {
namespace {

using itlogtest::StandardITLog;
using vorn::testing_support::runLoopUntil;
using vorn::testing_support::TempFolder;

std::string utf8(const vorn::String& s) { return vorn::toUtf8(s); }
vorn::String text(const std::string& s) { return vorn::String(wxString::FromUTF8(s.c_str())); }

class LoadRecorder : public vorn::GuardedObject, public vorn::EventHandler<events::LogLoaded> {
public:
    void handle(const events::LogLoaded& e) override {
        ++loads;
        success = e.success;
        message = utf8(e.message);
    }
    int loads = 0;
    bool success = false;
    std::string message;
};

struct ITLogLogFileTest : ::testing::Test {
    TempFolder folder{"calvix-itlog-file"};
    void SetUp() override { registerLogFormats(); }
    void TearDown() override {
        registerLogDataSource(LogTypeCode::ItLog, {});
        setLogTypeDetector({});
    }
    vorn::RCPtr<LogFile> openLog(const std::string& path, LoadRecorder& recorder) {
        vorn::RCPtr<LogFile> file(new LogFile(vorn::RefCountedGuardedPtr<LogFile>()));
        file->setFileName(text(path));
        file->addEventHandler(&recorder);
        file->open();
        EXPECT_TRUE(runLoopUntil([&recorder] { return recorder.loads > 0; }));
        return file;
    }
};

TEST_F(ITLogLogFileTest, OpensThroughTheLoaderAndReadsEveryChannel) {
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        const uint64_t records = big ? 20000 : 10000;
        const std::string path = folder.file(big ? "big.itlog" : "little.itlog");
        itlogtest::writeFile(path, StandardITLog::bytes(big, records));
        LoadRecorder recorder;
        vorn::RCPtr<LogFile> file = openLog(path, recorder);
        ASSERT_TRUE(recorder.success) << recorder.message;
        EXPECT_EQ(recorder.loads, 1);
        ASSERT_TRUE(file->isOpen());
        EXPECT_EQ(file->sourceInfo().channelCount, 60u);

        for (uint32_t column = 0; column < 60; ++column) {
            const ITLogChannelEntry& entry = static_cast<LogDataSourceITLog&>(*file->dataSource()).reader().header().entries[column];
            const std::string label = entry.label;
            const std::string name = label.substr(0, label.find(' '));
            SCOPED_TRACE(name);
            LogChannelPtr channel = file->findChannel(text(name));
            ASSERT_TRUE(channel);
            ChannelSampleReader reader(channel);
            ASSERT_EQ(reader.sampleCount(), records);
            reader.rewind();
            uint64_t i = 0;
            for (; !reader.atEnd() && i < records; reader.next(), ++i) {
                const double value = reader.currentValue().toDouble();
                const uint32_t word = StandardITLog::word(i, column);
                float asFloat;
                std::memcpy(&asFloat, &word, 4);
                const double want = column == StandardITLog::kTimeLow || column == StandardITLog::kTimeHigh
                                        ? double(word)
                                        : double(asFloat);
                ASSERT_EQ(value, want) << "record " << i;
                ASSERT_EQ(reader.currentTime().count, StandardITLog::timeNs(i)) << "record " << i;
            }
            EXPECT_EQ(i, records);
            // A jump to a time between two records lands on the earlier one.
            EXPECT_EQ(reader.indexAtTime(TimeValue(StandardITLog::timeNs(records / 2) + 1)), records / 2);
        }
        file->close();
        EXPECT_FALSE(file->isOpen());
    }
}

TEST_F(ITLogLogFileTest, ADamagedFileReportsItsErrorOnce) {
    const std::string path = folder.file("damaged.itlog");
    std::string bytes = StandardITLog::bytes(false, 10);
    bytes.replace(4, 4, std::string("\x03\x02\0\0", 4));  // version 515
    itlogtest::writeFile(path, bytes);
    LoadRecorder recorder;
    vorn::RCPtr<LogFile> file = openLog(path, recorder);
    EXPECT_FALSE(recorder.success);
    EXPECT_EQ(recorder.message, "Unrecognised ITLOG version");
    EXPECT_FALSE(file->isOpen());
    EXPECT_EQ(folder.get("damaged.itlog"), bytes);
    file->join();
}

}  // namespace
}  // namespace yev
