/*
 * The tests write samples by index and check which stretches, called runs, the cache then reports
 * as readable. Up to 1 MiB of reserved samples stays in memory chunks; a larger reserve moves the
 * store to a temporary file, and the same reads and writes must behave alike in both. The fixture
 * replaces the file namer so that the cache files land in its own folder, where leftovers can be
 * counted. Tests of failing file calls are built only with fault injection. The decimated cache
 * and the filter step are checked at the end.
 */
#include "logdata/config/SampleCache.h"

#include "framework/core/Exception.h"
#if defined(CALVIX_FAULT_INJECTION)
#include "framework/platform/FaultInjection.h"
#endif
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/TemporaryFileNamer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

using vorn::String;
using namespace yev;
namespace fs = std::filesystem;
using CacheRun = SampleCacheStore::Run;

namespace {

constexpr uint64_t kInMemory = 131072;  // exactly 1 MiB of 8-byte samples
// One sample more makes 1048584 bytes, just enough to need a file.
constexpr uint64_t kInFile = 131073;

// Cache files go into a folder of the test's own.
class SampleCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkstemp replaces the X characters in place, so it needs a writable buffer with a
        // terminating zero. It also creates the file; the descriptor is closed and only the name
        // goes back to the cache.
        setTemporaryFileNamer([this](const String& prefix) {
            const std::string pattern = m_folder.file(prefix.utf8_string() + "-XXXXXX");
            std::vector<char> name(pattern.begin(), pattern.end());
            name.push_back('\0');
            const int fd = ::mkstemp(name.data());
            if (fd < 0) throw vorn::Exception(String(L"no temporary file"));
            ::close(fd);
            return vorn::detail::utf8ToString(name.data());
        });
    }
    void TearDown() override {
        // The namer captures this fixture and must not outlive it.
        setTemporaryFileNamer({});
#if defined(CALVIX_FAULT_INJECTION)
        vorn::platform::resetFileFaults();
#endif
    }
    std::size_t filesInFolder() const {
        return std::size_t(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()));
    }

    vorn::testing_support::TempFolder m_folder{"sample-cache"};
};


}  // namespace

TEST_F(SampleCacheTest, MoreThanOneMebibyteGoesToAnAllocatedPrivateFile) {
    SampleCache<uint64_t> cache;
    cache.reserve(kInMemory);
    EXPECT_FALSE(cache.store().inFileMode());
    EXPECT_EQ(cache.store().chunkCount(), 1u);

    cache.reserve(kInFile);
    ASSERT_TRUE(cache.store().inFileMode());
    // A copy of the path, since it is needed after the store has left file mode, to show that the
    // file was deleted.
    const fs::path path(cache.store().filePath().utf8_string());
    // rfind with position 0 can match only at the start, so this tests for the prefix.
    EXPECT_EQ(path.filename().string().rfind("SampleCache", 0), 0u) << path;
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(uint64_t(info.st_size), kInFile * 8);
    // st_blocks counts units of 512 bytes. A sparse file would report the full st_size but fewer
    // blocks, so this check tells reserved space from a mere length.
    EXPECT_GE(uint64_t(info.st_blocks) * 512, kInFile * 8);  // the space is taken at once

    cache.reserve(10);  // back to memory: the file goes
    EXPECT_FALSE(cache.store().inFileMode());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SampleCacheTest, ChunkLengthsFollowTheElementSize) {
    struct Nine {
        char bytes[9];
    };
    struct TwentyFour {
        char bytes[24];
    };
    // A chunk is 1 MiB divided by the element size, rounded down: 1048576 / 9 gives 116508 and
    // 1048576 / 24 gives 43690, so an element never straddles two chunks.
    EXPECT_EQ(SampleCache<uint64_t>().store().chunkLength(), 131072u);
    EXPECT_EQ(SampleCache<Nine>().store().chunkLength(), 116508u);
    EXPECT_EQ(SampleCache<TwentyFour>().store().chunkLength(), 43690u);
}

// The same writes in both modes.
TEST_F(SampleCacheTest, RunsMergeAndReadsNeverCrossAGap) {
    for (uint64_t reserved : {kInMemory, kInFile}) {
        SCOPED_TRACE(reserved);
        SampleCache<uint64_t> cache;
        cache.reserve(reserved);
        struct Step {
            int64_t index;
            std::vector<CacheRun> runs;
        };
        // A run is a first index and a length. 5 starts one, 6 extends it at the end and 4 at the
        // front; 8 leaves a gap and starts a second, and 7 closes the gap so that both merge into
        // {4, 5}.
        const Step steps[] = {
            {5, {{5, 1}}}, {6, {{5, 2}}}, {4, {{4, 3}}}, {8, {{4, 3}, {8, 1}}}, {7, {{4, 5}}},
        };
        for (const Step& step : steps) {
            cache.write(step.index, uint64_t(step.index * 100));
            EXPECT_EQ(cache.store().runs(), step.runs) << step.index;
        }
        // Counts from the index to the end of its run, here 5 to 8; an index outside the runs has
        // 0.
        EXPECT_EQ(cache.available(5), 4u);
        EXPECT_EQ(cache.available(3), 0u);
        std::vector<uint64_t> out(10, 0);
        // Ten samples are asked for but the run ends after four; the rest of the buffer stays
        // untouched.
        ASSERT_EQ(cache.read(5, out.data(), 10), 4u);
        EXPECT_EQ(out, (std::vector<uint64_t>{500, 600, 700, 800, 0, 0, 0, 0, 0, 0}));
        // The answer is strictly below the argument and may lie in an earlier run; -1 means there
        // is none.
        EXPECT_EQ(cache.lastBefore(4), -1);
        EXPECT_EQ(cache.lastBefore(100), 8);
        EXPECT_EQ(cache.lastBefore(6), 5);

        // A block over a gap, then one that closes it.
        const std::vector<uint64_t> block = {1, 2, 3};
        cache.write(20, block.data(), 3);
        EXPECT_EQ(cache.read(8, out.data(), 10), 1u);
        EXPECT_EQ(cache.lastBefore(20), 8);
        // Eleven samples fill 9 to 19, which joins 4 to 8 with 20 to 22: 19 samples from index 4.
        cache.write(9, std::vector<uint64_t>(11, 9).data(), 11);
        EXPECT_EQ(cache.store().runs(), (std::vector<CacheRun>{{4, 19}}));
        uint64_t one = 0;
        EXPECT_TRUE(cache.readOne(22, one));
        EXPECT_EQ(one, 3u);
        EXPECT_FALSE(cache.readOne(23, one));
        EXPECT_FALSE(cache.readOne(-1, one));
        // Reading outside the index range just answers false, while writing there throws, as the
        // next test shows.
        EXPECT_FALSE(cache.readOne(int64_t(1) << 32, one));
        EXPECT_EQ(cache.read(23, out.data(), 5), 0u);

        cache.clear();
        EXPECT_TRUE(cache.store().runs().empty());
        // Clearing drops the file as well as the runs, so the next pass starts from a fresh state.
        EXPECT_FALSE(cache.store().inFileMode());
        EXPECT_FALSE(cache.readOne(5, one));
    }
}

TEST_F(SampleCacheTest, MemoryGrowsInChunksAndCopiesAcrossThem) {
    SampleCache<uint64_t> cache;
    std::vector<uint64_t> values(5);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = 1000 + i;
    // The first chunk ends at index 131071, so two values go into it and three into the second.
    cache.write(131070, values.data(), values.size());  // spans the first two chunks
    EXPECT_EQ(cache.store().chunkCount(), 2u);
    std::vector<uint64_t> back(5);
    ASSERT_EQ(cache.read(131070, back.data(), 5), 5u);
    EXPECT_EQ(back, values);
    EXPECT_THROW(cache.write(int64_t(1) << 32, uint64_t(1)), vorn::Exception);
    // The start, 2^32 - 1, is still allowed, but the second value would land on 2^32; the end of a
    // block is checked too.
    EXPECT_THROW(cache.write((int64_t(1) << 32) - 1, values.data(), 2), vorn::Exception);
    EXPECT_THROW(cache.write(-3, uint64_t(1)), vorn::Exception);
}

// Failures injected at the platform's file calls, which only a build with
// the fault table can do.
#if defined(CALVIX_FAULT_INJECTION)
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const vorn::Exception& e) {
        return e.message().utf8_string();
    }
    return "(no exception)";
}

TEST_F(SampleCacheTest, ReserveFailuresSayWhatWentWrong) {
    namespace p = vorn::platform;
    const uint64_t bytes = kInFile * 8;
    const std::string folder = m_folder.str();
    {
        p::ScopedFileFault fault(p::FileCall::Statvfs, 1, EIO);
        SampleCache<uint64_t> cache;
        EXPECT_EQ(messageOf([&] { cache.reserve(kInFile); }), "Error getting free space for temp folder: " + folder);
        EXPECT_FALSE(cache.store().inFileMode());
    }
    {
        // The disk has 5 MiB more than asked: less than the 10 MiB kept free.
        static uint64_t s_free;
        s_free = bytes + 5 * 1048576;
        p::FileCallTable calls{};
        calls.statvfs = [](const char*, struct statvfs* out) {
            *out = {};
            // With a block size of 1 the block counts are bytes.
            out->f_frsize = 1;
            out->f_bsize = 1;
            out->f_bavail = s_free;
            out->f_bfree = s_free;
            out->f_blocks = s_free * 2;
            return 0;
        };
        p::ScopedFileCalls scoped(calls);
        SampleCache<uint64_t> cache;
        cache.write(3, uint64_t(7));
        // 1048584 bytes are 1.0000076 MiB, which six significant digits show as 1.00001; the 5 MiB
        // on top make 6.00001.
        EXPECT_EQ(messageOf([&] { cache.reserve(kInFile); }),
                  "Insufficient space in temp folder: " + folder + ", Requested: 1.00001MB, Free: (6.00001MB)");
        EXPECT_FALSE(cache.store().inFileMode());
        uint64_t v = 0;
        EXPECT_FALSE(cache.readOne(3, v));  // the memory store went, and its runs with it
    }
    {
        // The allocation fails when the file already exists, so the cache has to delete it on the
        // way out.
        p::ScopedFileFault fault(p::FileCall::Fallocate, 1, ENOSPC);
        SampleCache<uint64_t> cache;
        const std::string message = messageOf([&] { cache.reserve(kInFile); });
        // Only the start is compared, since mkstemp chooses the end of the name.
        EXPECT_EQ(message.rfind("Failed to create temporary cache file of 1048584 bytes, '" + folder + "/SampleCache", 0),
                  0u)
            << message;
        EXPECT_TRUE(cache.store().runs().empty());
    }
    EXPECT_EQ(filesInFolder(), 0u);  // every file made on the way is gone
}

TEST_F(SampleCacheTest, AFullDiskDuringAWriteLeavesNoRunOverUnwrittenData) {
    namespace p = vorn::platform;
    SampleCache<uint64_t> cache;
    cache.reserve(kInFile);
    cache.write(10, uint64_t(1));
    {
        // The fault has to last for both writes: one that would extend the run at 10, and one that
        // would start a new run at 40.
        p::ScopedFileFault fault(p::FileCall::Write, 1, ENOSPC, true);
        EXPECT_EQ(messageOf([&] { cache.write(11, uint64_t(2)); }), "Failed to write sample cache file");
        const std::vector<uint64_t> block(4, 3);
        EXPECT_EQ(messageOf([&] { cache.write(40, block.data(), block.size()); }), "Failed to write sample cache file");
        EXPECT_TRUE(fault.fired());
    }
    // A run may grow only once its data is written. If the failed write had made it {10, 2}, a
    // reader would take whatever the file holds at 11 for a sample.
    EXPECT_EQ(cache.store().runs(), (std::vector<CacheRun>{{10, 1}}));
    uint64_t v = 0;
    EXPECT_FALSE(cache.readOne(11, v));
    EXPECT_EQ(cache.available(40), 0u);
    cache.write(11, uint64_t(2));  // space again
    EXPECT_TRUE(cache.readOne(11, v));
    EXPECT_EQ(v, 2u);
}
#endif

TEST_F(SampleCacheTest, DecimatedCacheKeepsEveryFourthSample) {
    // The mask is 3 and the shift 2: index 8 has both low bits clear and is stored at position 8
    // >> 2 = 2, while 6 has bit 1 set and is skipped. put takes the value first, then the index.
    DecimatedSampleCache cache(3, 2);
    cache.put(66, 6);  // a bit of the mask is set: ignored
    cache.put(88, 8);
    EXPECT_EQ(cache.cache().store().runs(), (std::vector<CacheRun>{{2, 1}}));
    uint64_t out = 0;
    EXPECT_FALSE(cache.get(6, out));
    EXPECT_TRUE(cache.get(8, out));
    EXPECT_EQ(out, 88u);
    // 12 passes the mask but maps to position 3, which was never written.
    EXPECT_FALSE(cache.get(12, out));
    EXPECT_EQ(cache.lastBefore(9), 8);   // 9 lies after position 2
    EXPECT_EQ(cache.lastBefore(8), -1);  // nothing before position 2
    EXPECT_EQ(cache.lastBefore(100), 8);
}

TEST(FirStepTest, SumsTheWindowAgainstTheReversedCoefficients) {
    const std::vector<double> coefficients = {1, 10, 100};
    const double window[] = {1, 2, 3};
    // The first window value meets the last coefficient, giving 123; in plain order the sum would
    // be 321.
    EXPECT_DOUBLE_EQ(firStep(coefficients, window), 1 * 100 + 2 * 10 + 3 * 1);
    // Without coefficients the window is not used and the sum is 0.
    EXPECT_DOUBLE_EQ(firStep({}, window), 0.0);
}
