#include "ecu/definition/InternalLogFile.h"

#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace vorncom;

namespace {

std::string u8(const vorn::String& s) { return vorn::toUtf8(s); }

std::string withMarker(const std::string& start) { return start + '\x1A'; }

class RecordingDelegate : public IProcessLogDelegate {
public:
    bool isAborted() override { return false; }
    void logMessage(const vorn::String& text) override { messages.push_back(u8(text)); }
    void setProgress(double) override {}
    std::vector<std::string> messages;
};

// A converter that records what it was given and ends as told.
struct FakeConverter : IInternalLogConverter {
    enum class End { Normally, Aborted, BadData, Standard };
    struct Seen {
        InternalLogConverterRequest request;
        std::string description, second;
        uint64_t position = 0;
        std::string output, source;
        bool validated = false, converted = false;
    };
    FakeConverter(End end, Seen& seen) : end(end), seen(seen) {}
    void finish() {
        switch (end) {
        case End::Aborted: throw ProcessLogAborted(vorn::String(L"Stopped by the user"));
        case End::BadData: throw ProcessLogException(vorn::String(L"Corrupt block at 12"));
        case End::Standard: throw std::runtime_error("out of memory");
        case End::Normally: break;
        }
    }
    void validate(vorn::TStream& stream) override {
        seen.position = stream.position();
        seen.validated = true;
        finish();
    }
    void convert(vorn::TStream& stream, const vorn::String& output, const vorn::String& source) override {
        seen.position = stream.position();
        seen.output = u8(output);
        seen.source = u8(source);
        seen.converted = true;
        finish();
    }
    End end;
    Seen& seen;
};

class InternalLogTest : public ::testing::Test {
protected:
    void TearDown() override { setInternalLogConverterFactory(nullptr); }

    vorn::String write(const std::string& name, const std::string& start, std::size_t size) {
        std::string bytes = start;
        bytes.resize(size, '\x55');
        std::ofstream(folder.file(name), std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        return vorn::fromNativePath(folder.file(name));
    }
    void useConverter(FakeConverter::End end) {
        setInternalLogConverterFactory([this, end](const InternalLogConverterRequest& request) {
            seen.request = request;
            if (request.descriptionText) seen.description = u8(*request.descriptionText);
            if (request.secondText) seen.second = u8(*request.secondText);
            return std::make_unique<FakeConverter>(end, seen);
        });
    }

    vorn::testing_support::TempFolder folder;
    FakeConverter::Seen seen;
    RecordingDelegate delegate;
};

std::string recognitionError(const vorn::String& path) {
    try {
        InternalLogFile file(path);
    } catch (const BadLogFile& e) {
        return u8(e.message());
    }
    return "";
}

}  // namespace

TEST_F(InternalLogTest, RecognisesEachStartTextAndStandsBehindIt) {
    struct Case {
        std::string start;
        int type;
        uint64_t position;
    } cases[] = {
        {withMarker("ECU LOGGING FILE V0.01"), 1, 23}, {withMarker("ECU LOGGING FILE V0.04"), 4, 23},
        {withMarker("ECU LOGGING FILE V0.06"), 6, 23}, {withMarker("ECU LINEAR LOG FILE V0.01"), 7, 26},
        {withMarker("ECU LOG AND SETUP 00v01"), 8, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        InternalLogFile file(write("log.bin", c.start, 257));
        EXPECT_EQ(file.type, c.type);
        EXPECT_EQ(file.size, 257);
        EXPECT_EQ(file.stream.position(), c.position);
    }
}

TEST_F(InternalLogTest, RefusesSmallAndUnknownFiles) {
    EXPECT_EQ(recognitionError(write("a", withMarker("ECU LOGGING FILE V0.01"), 256)), "Log file too small");
    EXPECT_EQ(recognitionError(write("b", "", 0)), "Log file too small");
    EXPECT_EQ(recognitionError(write("c", withMarker("ECU LOGGING FILE V0.07"), 300)), "Unrecognised file type");
    EXPECT_EQ(recognitionError(write("d", "ECU LOGGING FILE V0.01 ", 300)), "Unrecognised file type");
    EXPECT_EQ(recognitionError(write("e", withMarker("ecu logging file v0.01"), 300)), "Unrecognised file type");
    EXPECT_THROW(InternalLogFile(vorn::fromNativePath(folder.file("missing"))), vorn::Exception);
}

TEST_F(InternalLogTest, RunsGiveTheSpecifiedOutcomes) {
    const vorn::String good = write("good.bin", withMarker("ECU LOG AND SETUP 00v01"), 400);
    const vorn::String bad = write("bad.bin", withMarker("ECU LOGGING FILE V0.09"), 400);
    ProcessLogFinished finished;
    const vorn::SignalProxy<EcuError, vorn::String> proxy(finished);

    ProcessLogJob job;
    job.path = good;
    job.outputPath = vorn::fromNativePath(folder.file("out.store"));
    job.descriptionText = vorn::String(L"Track day");
    job.secondText = vorn::String(L"Car 7");

    useConverter(FakeConverter::End::Normally);
    ProcessLogResult result = runProcessLogJob(job, delegate, proxy);
    EXPECT_EQ(result.status, 0u);
    EXPECT_TRUE(result.text.isEmpty());
    EXPECT_TRUE(seen.converted);
    EXPECT_EQ(seen.request.type, 8);
    EXPECT_EQ(seen.request.size, 400);
    EXPECT_EQ(seen.request.delegate, &delegate);
    EXPECT_EQ(seen.position, 24u);
    EXPECT_EQ(seen.description, "Track day");
    EXPECT_EQ(seen.second, "Car 7");
    EXPECT_EQ(seen.output, folder.file("out.store"));
    EXPECT_EQ(seen.source, folder.file("good.bin"));
    EXPECT_TRUE(delegate.messages.empty());

    // Checking only validates and hands no texts on.
    seen = {};
    job.checkOnly = true;
    result = runProcessLogJob(job, delegate, proxy);
    EXPECT_EQ(result.status, 0u);
    EXPECT_TRUE(seen.validated);
    EXPECT_FALSE(seen.converted);
    EXPECT_EQ(seen.request.descriptionText, nullptr);
    job.checkOnly = false;

    struct Case {
        FakeConverter::End end;
        bool badFile;
        EcuError status;
        const char* text;
    } cases[] = {
        {FakeConverter::End::Aborted, false, 0x01000000u, "Stopped by the user"},
        {FakeConverter::End::BadData, false, 17u, "Corrupt block at 12"},
        {FakeConverter::End::Standard, false, 17u, "out of memory"},
        {FakeConverter::End::Normally, true, 17u, "Unrecognised file type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        delegate.messages.clear();
        useConverter(c.end);
        job.path = c.badFile ? bad : good;
        result = runProcessLogJob(job, delegate, proxy);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(u8(result.text), c.text);
        EXPECT_EQ(delegate.messages, std::vector<std::string>{c.text});
    }

    // A file gone before the run, or no converter at all, fails the run.
    job.path = vorn::fromNativePath(folder.file("vanished.bin"));
    result = runProcessLogJob(job, delegate, proxy);
    EXPECT_EQ(result.status, 17u);
    EXPECT_FALSE(result.text.isEmpty());
    setInternalLogConverterFactory(nullptr);
    job.path = good;
    result = runProcessLogJob(job, delegate, proxy);
    EXPECT_EQ(result.status, 17u);
    EXPECT_EQ(u8(result.text), "No converter for this log file");
}
