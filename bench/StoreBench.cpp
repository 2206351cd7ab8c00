// Saves, opens and walks a store document of 1,000,000 items with mixed
// values through corvane5's C interface, and in the same run reads the
// file's bytes alone as the yardstick for the open: the "per_read_bytes"
// counter of an open is its time divided by the time to read the file.

#include "store/corvane5.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kTidOuter = 200;
constexpr int kTidInner = 201;
constexpr int kOuter = 1000;
constexpr int kInner = 999; // 1000 + 1000 * 999 = 1,000,000 items

const std::string& filePath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/store_bench_" + std::to_string(getpid()) + ".cvx";
    }();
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

double g_readBytesSeconds = 0;

void BM_Save(benchmark::State& state) {
    document();
    for (auto _ : state)
        if (saveDocument() != 0)
            state.SkipWithError("save failed");
    state.counters["bytes"] = double(QX5_saveSize(document(), nullptr));
}

void BM_ReadFileBytes(benchmark::State& state) {
    if (saveDocument() != 0)
        state.SkipWithError("save failed");
    std::vector<char> buffer(1 << 20);
    double total = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::ifstream in(filePath(), std::ios::binary);
        size_t bytes = 0;
        while (in.read(buffer.data(), std::streamsize(buffer.size())) || in.gcount() > 0)
            bytes += size_t(in.gcount());
        benchmark::DoNotOptimize(bytes);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    g_readBytesSeconds = total / double(state.iterations());
}

void openBenchmark(benchmark::State& state, uint32_t flags) {
    std::u16string path = widePath();
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_WIDE_PATH | flags;
    ref.target.widePath = path.c_str();
    double total = 0;
    for (auto _ : state) {
        QX5_Session* s = QX5_newSession();
        QX5_addRefCount(s);
        auto start = std::chrono::steady_clock::now();
        if (QX5_open(s, &ref) != 0)
            state.SkipWithError("open failed");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        QX5_remRefCount(s);
        state.ResumeTiming();
    }
    if (g_readBytesSeconds > 0)
        state.counters["per_read_bytes"] = total / double(state.iterations()) / g_readBytesSeconds;
}

void BM_Open(benchmark::State& state) { openBenchmark(state, 0); }
void BM_OpenKeepInFile(benchmark::State& state) { openBenchmark(state, QX5_FILE_KEEP_IN_SOURCE); }

void BM_Walk(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(walk(document()));
}

BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenKeepInFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(filePath().c_str());
    return 0;
}
