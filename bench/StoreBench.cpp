// Saves, opens and walks a store document of 1,000,000 items with mixed
// values through corvane5's C interface and, in the same run, does the
// plain system calls on the same bytes as yardsticks: one read of the file
// for the opens; for the save, one write and one fsync to a temporary file
// renamed over the target (what a safe save must do at least), and one bare
// write, which a save through a descriptor (no fsync, no rename) also meets. The value index changes runs of equal indexed values, 20,000 and
// 60,000 of them, to show that the cost grows with the number changed.
// The table at the end gives each row over its yardstick.
//   build/bench/store_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true

#include "store/corvane5.h"
#include "bench/BenchRatios.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kTidOuter = 200;
constexpr int kTidInner = 201;
constexpr int kOuter = 1000;
constexpr int kInner = 999; // 1000 + 1000 * 999 = 1,000,000 items

std::string tempName(const char* stem) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + stem + std::to_string(getpid()) + ".cvx";
}

const std::string& filePath() {
    static const std::string path = tempName("store_bench_");
    return path;
}

// The yardsticks write here, beside the store's own file.
const std::string& peerPath() {
    static const std::string path = tempName("store_bench_peer_");
    return path;
}

std::u16string widePath() {
    const std::string& p = filePath();
    return std::u16string(p.begin(), p.end());
}

void fill(QX5_Item* item, int n) {
    uint32_t number = uint32_t(n);
    uint64_t wide = uint64_t(n) * 2654435761u;
    QX5_setValue(item, 10000, &number, 4);
    QX5_setValue(item, 12000, &wide, 8);
    QX5_setValue(item, 6000, &number, 1);
    char name[32];
    std::snprintf(name, sizeof name, "item %d", n);
    QX5_setUtf8(item, 2000, name);
    if (n % 10 == 0)
        QX5_setUtf8(item, 4000, std::string(200, char('a' + n % 26)).c_str());
    if (n % 100 == 0) {
        std::vector<uint8_t> block(1024, uint8_t(n));
        QX5_FileRef ref{};
        ref.flags = QX5_FILE_MEMORY;
        ref.target.buffer = block.data();
        ref.lengthLow = uint32_t(block.size());
        QX5_insertData(item, &ref, 0, 0);
    }
}

QX5_Session* build() {
    QX5_Session* s = QX5_newSession();
    QX5_addRefCount(s);
    QX5_Item* root = QX5_getRoot(s);
    QX5_appendItems(root, kTidOuter, kOuter);
    int n = 0;
    for (int i = 0; i < kOuter; ++i) {
        QX5_Item* outer = QX5_getItem(root, kTidOuter, uint32_t(i));
        fill(outer, n++);
        QX5_appendItems(outer, kTidInner, kInner);
        QX5_Group* group = QX5_getGroup(outer, kTidInner);
        for (uint32_t j = 0; j < kInner; ++j)
            fill(QX5_groupItem(group, j), n++);
    }
    return s;
}

QX5_Session* document() {
    static QX5_Session* s = build();
    return s;
}

int saveDocument() {
    std::u16string path = widePath();
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_WIDE_PATH;
    ref.target.widePath = path.c_str();
    return QX5_save(document(), &ref);
}

// The saved document's bytes, read once.
const std::vector<char>& fileBytes() {
    static const std::vector<char> bytes = [] {
        std::vector<char> out;
        if (saveDocument() != 0)
            return out;
        int fd = ::open(filePath().c_str(), O_RDONLY);
        if (fd < 0)
            return out;
        out.resize(size_t(::lseek(fd, 0, SEEK_END)));
        ssize_t got = ::pread(fd, out.data(), out.size(), 0);
        ::close(fd);
        if (got != ssize_t(out.size()))
            out.clear();
        return out;
    }();
    return bytes;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Sums a few values of every item, as a caller walking the tree would.
uint64_t walk(QX5_Session* s) {
    uint64_t sum = 0;
    QX5_Item* root = QX5_getRoot(s);
    QX5_Group* outer = QX5_getGroup(root, kTidOuter);
    uint16_t outerCount = QX5_groupItemCount(outer);
    for (uint16_t i = 0; i < outerCount; ++i) {
        QX5_Item* item = QX5_groupItem(outer, i);
        QX5_Group* inner = QX5_getGroup(item, kTidInner);
        uint16_t innerCount = QX5_groupItemCount(inner);
        for (uint16_t j = 0; j < innerCount; ++j) {
            QX5_Item* child = QX5_groupItem(inner, j);
            uint32_t v = 0;
            QX5_getValue(child, 10000, &v, 4);
            sum += v + QX5_getValueSize(child, 2000);
        }
    }
    return sum;
}

void BM_Save(benchmark::State& state) {
    document();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (saveDocument() != 0)
            state.SkipWithError("save failed");
        state.SetIterationTime(seconds(start));
    }
    state.counters["bytes"] = double(QX5_saveSize(document(), nullptr));
}

// The writer alone: the document through a descriptor of an emptied file,
// which a save neither writes through to the disk nor renames.
void BM_SaveToDescriptor(benchmark::State& state) {
    document();
    const std::string path = peerPath() + ".fd";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QX5_FileRef ref{};
        ref.flags = QX5_FILE_HANDLE;
        ref.target.handle = fd;
        const int result = fd >= 0 ? QX5_save(document(), &ref) : -1;
        if (fd >= 0)
            ::close(fd);
        state.SetIterationTime(seconds(start));
        if (result != 0)
            state.SkipWithError("save failed");
    }
    std::remove(path.c_str());
}

// A safe save's least: the bytes in one write to a new file beside the
// target, one fsync, and a rename over the target.
void BM_WriteFileBytesSafe(benchmark::State& state) {
    const std::vector<char>& bytes = fileBytes();
    if (bytes.empty())
        state.SkipWithError("no file");
    const std::string temp = peerPath() + ".new";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        ok = fd >= 0 && ::fsync(fd) == 0 && ok;
        ok = fd >= 0 && ::close(fd) == 0 && ok;
        ok = ok && ::rename(temp.c_str(), peerPath().c_str()) == 0;
        state.SetIterationTime(seconds(start));
        if (!ok)
            state.SkipWithError("write failed");
    }
}

// The bare yardstick: one write into the emptied target.
void BM_WriteFileBytes(benchmark::State& state) {
    const std::vector<char>& bytes = fileBytes();
    if (bytes.empty())
        state.SkipWithError("no file");
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int fd = ::open(peerPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
        ok = fd >= 0 && ::close(fd) == 0 && ok;
        state.SetIterationTime(seconds(start));
        if (!ok)
            state.SkipWithError("write failed");
    }
}

// The opens' yardstick: the file's bytes in one read.
void BM_ReadFileBytes(benchmark::State& state) {
    const std::vector<char>& bytes = fileBytes();
    if (bytes.empty())
        state.SkipWithError("no file");
    std::vector<char> buffer(bytes.size());
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int fd = ::open(filePath().c_str(), O_RDONLY);
        ssize_t got = fd >= 0 ? ::read(fd, buffer.data(), buffer.size()) : -1;
        if (fd >= 0)
            ::close(fd);
        state.SetIterationTime(seconds(start));
        if (got != ssize_t(buffer.size()))
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
}

void openBenchmark(benchmark::State& state, uint32_t flags) {
    if (fileBytes().empty())
        state.SkipWithError("no file");
    std::u16string path = widePath();
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_WIDE_PATH | flags;
    ref.target.widePath = path.c_str();
    for (auto _ : state) {
        QX5_Session* s = QX5_newSession();
        QX5_addRefCount(s);
        auto start = std::chrono::steady_clock::now();
        if (QX5_open(s, &ref) != 0)
            state.SkipWithError("open failed");
        state.SetIterationTime(seconds(start));
        QX5_remRefCount(s);
    }
}

void BM_Open(benchmark::State& state) { openBenchmark(state, 0); }
void BM_OpenKeepInFile(benchmark::State& state) { openBenchmark(state, QX5_FILE_KEEP_IN_SOURCE); }

void BM_Walk(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(walk(document()));
}

// Items whose indexed value is the same text; each iteration changes every
// one of them, one by one, to another text that is again the same for all.
void indexBenchmark(benchmark::State& state, uint32_t count) {
    QX5_Session* s = QX5_newSession();
    QX5_addRefCount(s);
    QX5_Item* root = QX5_getRoot(s);
    std::vector<QX5_Item*> items;
    for (uint32_t made = 0; made < count;) {
        const uint32_t n = std::min<uint32_t>(count - made, 60000);
        QX5_Item* parent = nullptr;
        QX5_appendItems(root, kTidOuter, 1);
        parent = QX5_getItem(root, kTidOuter, 0xFFFFFFFF);
        QX5_appendItems(parent, kTidInner, n);
        QX5_Group* g = QX5_getGroup(parent, kTidInner);
        for (uint32_t i = 0; i < n; ++i) {
            items.push_back(QX5_groupItem(g, i));
            QX5_setUtf8(items.back(), 2000, "alpha");
        }
        made += n;
    }
    if (!QX5_containsUtf8ForTidAndVid(s, kTidInner, 2000, "alpha")) // builds the index of 2000
        state.SkipWithError("not indexed");
    const char* const texts[] = {"beta", "alpha"};
    int round = 0;
    for (auto _ : state) {
        const char* text = texts[round++ % 2];
        auto start = std::chrono::steady_clock::now();
        for (QX5_Item* item : items)
            QX5_setUtf8(item, 2000, text);
        state.SetIterationTime(seconds(start));
    }
    if (!QX5_containsUtf8ForTidAndVid(s, kTidInner, 2000, texts[(round + 1) % 2]))
        state.SkipWithError("index lost the values");
    QX5_remRefCount(s);
}

void BM_IndexChange20000(benchmark::State& state) { indexBenchmark(state, 20000); }
void BM_IndexChange60000(benchmark::State& state) { indexBenchmark(state, 60000); }

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_OpenKeepInFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_SaveToDescriptor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WriteFileBytesSafe)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WriteFileBytes)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexChange20000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_IndexChange60000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);

} // namespace

int main(int argc, char** argv) {
    int result = bench::runWithRatios(
        argc, argv,
        {
            {"Open 1,000,000 items, values to memory / read", "BM_Open", "BM_ReadFileBytes", 5},
            {"Open, values left in the file / read", "BM_OpenKeepInFile", "BM_ReadFileBytes", 3},
            {"Save / write+fsync+rename", "BM_Save", "BM_WriteFileBytesSafe", 3},
            {"Save / one bare write", "BM_Save", "BM_WriteFileBytes", 0},
            {"Save through a descriptor / one bare write", "BM_SaveToDescriptor", "BM_WriteFileBytes", 3},
            {"Index: 60,000 equal changed / 20,000 (linear 3x)", "BM_IndexChange60000", "BM_IndexChange20000", 0},
        });
    std::remove(filePath().c_str());
    std::remove(peerPath().c_str());
    return result;
}
