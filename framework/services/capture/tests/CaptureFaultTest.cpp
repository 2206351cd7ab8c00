// Copies of a capture that fail at each file call in turn
// (framework/platform/FaultInjection.h): the file the copy would replace
// stays byte for byte and the copy throws; the copy that gets through holds
// the whole capture.

#include "framework/core/FsPath.h"
#include "framework/services/capture/CaptureFile.h"
#include "framework/services/capture/CaptureRecord.h"

#include "framework/platform/FaultInjection.h"
#include "framework/testsupport/SaveFaults.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorn::vcap {
namespace {

namespace pf = platform;

using Fault = testing_support::SaveFault;
// A compressed copy also maps the capture it reads.
const Fault kFaults[] = {
    testing_support::kSaveFaults[0], testing_support::kSaveFaults[1], testing_support::kSaveFaults[2],
    testing_support::kSaveFaults[3], {pf::FileCall::Mmap, ENOMEM, "mmap"},
};

class CaptureFaultTest : public testing_support::TempFolderTest {
protected:
    void TearDown() override {
        pf::resetFileFaults();
        TempFolderTest::TearDown();
    }

    String file(const char* name) const { return fromFsPath(m_dir / name); }

    // A recording of three blocks' worth of records.
    std::unique_ptr<File> recording() {
        auto made = std::make_unique<File>(File::Options{File::ModeRecord, file("r.vcap"), 8ull * kBlockSize});
        RecordHeader header;
        header.type = RecordRx;
        header.format = 10;
        const std::string payload(1000, 'p');
        const PayloadSpan span{payload.data(), payload.size()};
        for (uint32_t i = 0; i < 700; ++i) {
            std::vector<uint8_t> bytes;
            header.time = i;
            appendRecord(bytes, header, &span, 1);
            made->write(bytes.data(), bytes.size());
        }
        return made;
    }

    // Copies with the nth call of each kind failing, n = 1, 2, ... until no
    // call of the kind is left to fail. A copy that throws leaves the old
    // file; one that does not (the failed call was the recording's own flush,
    // whose failure costs the copy nothing) is whole.
    void failEveryCall(const std::function<void(File&, const String&)>& copy) {
        for (const Fault& f : kFaults) {
            for (uint64_t n = 1;; ++n) {
                SCOPED_TRACE(testing::Message() << f.name << " " << n);
                ASSERT_LT(n, 50u) << "the copy never got through";
                put("copy.vcap", "old copy");
                std::unique_ptr<File> capture = recording();
                bool threw = false;
                bool fired = false;
                {
                    pf::ScopedFileFault fault(f.call, n, f.error);
                    try {
                        copy(*capture, file("copy.vcap"));
                    } catch (const std::exception&) {
                        threw = true;
                    }
                    fired = fault.fired();
                }
                capture.reset();
                EXPECT_EQ(names(), std::vector<std::string>{"copy.vcap"});
                if (!fired) {
                    EXPECT_GT(n, 1u) << "no call of the kind was made";
                }
                if (threw) {
                    EXPECT_TRUE(fired);
                    EXPECT_TRUE(get("copy.vcap") == "old copy");
                } else {
                    File copied({File::ModeRead, file("copy.vcap"), 0});
                    EXPECT_EQ(copied.recordCount(), 700u);
                }
                if (!fired) break;
            }
        }
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            out.push_back(entry.path().filename().string());
        return out;
    }
};

TEST_F(CaptureFaultTest, ACopyFailedAtAnyCallLeavesTheOldFile) {
    failEveryCall([](File& file, const String& target) { file.saveCopy(target); });
}

TEST_F(CaptureFaultTest, ACompressedCopyFailedAtAnyCallLeavesTheOldFile) {
    // The compressed copy is no capture to read back: its xz header shows it whole.
    for (const Fault& f : kFaults) {
        for (uint64_t n = 1;; ++n) {
            SCOPED_TRACE(testing::Message() << f.name << " " << n);
            ASSERT_LT(n, 50u) << "the copy never got through";
            put("copy.xz", "old copy");
            std::unique_ptr<File> capture = recording();
            bool threw = false;
            bool fired = false;
            {
                pf::ScopedFileFault fault(f.call, n, f.error);
                try {
                    capture->saveCopyCompressed(file("copy.xz"));
                } catch (const std::exception&) {
                    threw = true;
                }
                fired = fault.fired();
            }
            capture.reset();
            EXPECT_EQ(names(), std::vector<std::string>{"copy.xz"});
            if (!fired) {
                EXPECT_GT(n, 1u) << "no call of the kind was made";
            }
            if (threw) {
                EXPECT_TRUE(fired);
                EXPECT_TRUE(get("copy.xz") == "old copy");
            } else {
                EXPECT_EQ(get("copy.xz").rfind("\xFD" "7zXZ", 0), 0u);
            }
            if (!fired) break;
        }
    }
}

}  // namespace
}  // namespace vorn::vcap
