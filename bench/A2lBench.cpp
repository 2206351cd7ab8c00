// A generated A2L file of about 50 MB (characteristics, measurements, compu
// methods, record layouts and IF_DATA blocks) parsed in one pass, against
// reading the file's bytes alone.
//   build-perf/bench/a2l_bench --benchmark_repetitions=5

#include "bench/BenchRatios.h"
#include "ecu/definition/a2l/A2lFile.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string& benchFile() {
    static const std::string path = [] {
        const std::string name = "/tmp/calvix-a2l-bench-" + std::to_string(::getpid()) + ".a2l";
        std::ofstream out(name, std::ios::binary);
        out << "ASAP2_VERSION 1 61\n/begin PROJECT BENCH \"generated\"\n"
               "  /begin HEADER \"\" VERSION \"1.0\" PROJECT_NO B1 /end HEADER\n"
               "  /begin MODULE ENG \"engine\"\n"
               "    /begin MOD_PAR \"\" ECU \"BENCH\" EPK \"EPK-BENCH\"\n"
               "      /begin MEMORY_SEGMENT Cal \"\" DATA FLASH INTERN 0x80000 0x100000 -1 -1 -1 -1 -1 "
               "/end MEMORY_SEGMENT\n"
               "    /end MOD_PAR\n";
        std::size_t written = 0;
        char block[1024];
        for (int i = 0; written < 50u * 1000 * 1000; ++i) {
            const int n = std::snprintf(
                block, sizeof block,
                "    /* object %d */\n"
                "    /begin CHARACTERISTIC Map_%d \"map number %d\" MAP 0x%X RL_MAP_%d 0 CM_%d 0 255\n"
                "      /begin AXIS_DESCR STD_AXIS Rpm_%d CM_%d 16 0 8000 /end AXIS_DESCR\n"
                "      /begin IF_DATA XCP /begin SEGMENT 1 2 /end SEGMENT 0x%X /end IF_DATA\n"
                "    /end CHARACTERISTIC\n"
                "    /begin MEASUREMENT Rpm_%d \"engine speed\" UWORD CM_%d 0 0 0 8000 ECU_ADDRESS 0x%X "
                "/end MEASUREMENT\n"
                "    /begin COMPU_METHOD CM_%d \"\" RAT_FUNC \"%%6.1\" \"rpm\" COEFFS 0 1 0 0 0 1 /end COMPU_METHOD\n"
                "    /begin RECORD_LAYOUT RL_MAP_%d FNC_VALUES 1 UWORD COLUMN_DIR DIRECT /end RECORD_LAYOUT\n",
                i, i, i, 0x80000 + 4 * i, i % 64, i % 97, i, i % 97, i, i, i % 97, 0xD0000 + 2 * i, i % 97, i % 64);
            out.write(block, n);
            written += static_cast<std::size_t>(n);
        }
        out << "  /end MODULE\n/end PROJECT\n";
        return name;
    }();
    return path;
}

struct Cleanup {
    ~Cleanup() { std::remove(benchFile().c_str()); }
};

void BM_ParseA2l(benchmark::State& state) {
    const std::string& path = benchFile();
    for (auto _ : state) {
        A2L::File file;
        if (file.parse(path) != 0) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(file.blocks().size());
    }
}
BENCHMARK(BM_ParseA2l)->Unit(benchmark::kMillisecond);

void BM_ReadA2lBytes(benchmark::State& state) {
    const std::string& path = benchFile();
    std::vector<char> buffer(1 << 20);
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::size_t total = 0, n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) total += n;
        std::fclose(file);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadA2lBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    Cleanup cleanup;
    benchFile();
    return bench::runWithRatios(argc, argv, {{"Parse a 50 MB A2L file", "BM_ParseA2l", "BM_ReadA2lBytes", 0}});
}
