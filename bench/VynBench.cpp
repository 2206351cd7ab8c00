// A generated definition of 50,000 objects (channels, options, tables and
// maps with attributes and descriptions) written to a signed V3.34 file and
// read back. The read is held against reading the file's bytes and the
// signature's HMAC-SHA-256 over them (and the bytes alone), the file write
// against one plain write of the same bytes.
//   build-perf/bench/vyn_bench --benchmark_repetitions=5
//   build-perf/bench/vyn_bench --write-seed=FILE   (a fuzzing seed)

#include "bench/BenchRatios.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "framework/core/FsPath.h"
#include "framework/services/crypto/Digests.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

using namespace vorncom;
using vorn::String;

// Gives each object its own name, address and description, but only 50 different groups. Addresses
// are 4 apart: object 3 lies at 0x1000C, and the last of 50,000 at 0x40D3C.
void fill(ComType& o, int i) {
    o.setName(String(L"Object ") + String::number(unsigned(i)));
    o.setDataRef(EcuDataRef{0x10000u + 4 * uint32_t(i), 2, 0});
    o.setUnits(vorn::units::UnitID(String(L"kPa"), String(L"Pressure")));
    o.setMultiplier(Var(0.1));
    o.setAttribute(String(L"group"), String(L"g") + String::number(unsigned(i % 50)));
    o.setDescription(String(L"Generated object number ") + String::number(unsigned(i)));
}

// Kinds take turns by i % 4, so 50,000 objects give 12,500 each of channels, options, tables and
// maps. Nothing is random: the same count makes the same definition, which lets separate
// benchmarks compare files they generated separately.
void generate(Vyn& vyn, int objects) {
    vyn.setName(String(L"BENCH"));
    vyn.setVersion(String(L"1.00"));
    vyn.regions().append(std::make_unique<Region>(&vyn, 0x80000, EcuDataRef{0x10000, 1, 0},
                                                  EcuDataRef{0x90000, 1, 0}, String(L"Cal"), 1));
    for (int i = 0; i < objects; ++i) {
        switch (i % 4) {
        case 0: fill(*vyn.addChannel(), i); break;
        case 1: fill(*static_cast<Option*>(vyn.options().append(std::make_unique<Option>(&vyn))), i); break;
        case 2: {
            // The list takes ownership; the pointer it returns is only borrowed to fill the object
            // in place, and is cast back to the type just appended.
            Table* t = static_cast<Table*>(vyn.tables().append(std::make_unique<Table>(&vyn)));
            fill(*t, i);
            t->xAxis().setCount(16);
            break;
        }
        default: {
            Map* m = static_cast<Map*>(vyn.maps().append(std::make_unique<Map>(&vyn)));
            fill(*m, i);
            m->xAxis().setCount(16);
            m->yAxis().setCount(16);
        }
        }
    }
}

// Writes the definition to a temporary file once and removes it when destroyed. The process id in
// the name keeps runs at the same time from sharing a file.
struct Fixture {
    std::string path;
    std::size_t size = 0;
    Fixture() {
        Vyn vyn;
        VynFileData data;
        generate(vyn, 50000);
        const auto bytes = writeVyn(vyn, data);
        size = bytes.size();
        path = "/tmp/vyn_bench_" + std::to_string(::getpid()) + ".vyn";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a benchmark opens the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(size));
    }
    ~Fixture() { std::remove(path.c_str()); }
};

// Built on the first call, so a run that doesn't need the file doesn't generate it. The benchmarks
// call it before their loops, which keeps that first call out of the time.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// Opening at the end makes tellg give the size, so one allocation and one read are enough after
// seeking back.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(std::size_t(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

// Serializes to memory only; the definition is generated before the loop, and no file is touched.
void BM_WriteDefinition(benchmark::State& state) {
    Vyn vyn;
    VynFileData data;
    generate(vyn, 50000);
    for (auto _ : state) benchmark::DoNotOptimize(writeVyn(vyn, data));
}
BENCHMARK(BM_WriteDefinition)->Unit(benchmark::kMillisecond);

void BM_ReadDefinition(benchmark::State& state) {
    const std::string& path = fixture().path;
    for (auto _ : state) {
        const auto bytes = readBytes(path);
        // A new definition each time, so objects don't pile up; building and freeing it are part
        // of the time.
        Vyn vyn;
        VynFileData data;
        readVyn(bytes, vyn, data);
        benchmark::DoNotOptimize(vyn.channels().count());
    }
    // The literal count must match what Fixture generates, as must the one in the per-object
    // counter below.
    state.counters["objects"] = 50000;
    state.counters["bytes"] = double(fixture().size);
    // Seconds per object, printed with its SI prefix (u for microseconds).
    state.counters["per_object"] =
        benchmark::Counter(50000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadDefinition)->Unit(benchmark::kMillisecond);

void BM_ReadFileBytes(benchmark::State& state) {
    const std::string& path = fixture().path;
    for (auto _ : state) benchmark::DoNotOptimize(readBytes(path));
}
BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);

// What a signed read cannot do without: the bytes and the keyed hash over
// them.
void BM_ReadFileBytesAndHash(benchmark::State& state) {
    const std::string& path = fixture().path;
    // The key is fetched once, outside the loop, so that only the file read and the hash over all
    // its bytes are timed.
    const std::vector<uint8_t> key = vynSigningKey();
    for (auto _ : state) {
        const auto bytes = readBytes(path);
        uint8_t digest[vorn::kSha256Size];
        vorn::hmacSha256(key.data(), key.size(), bytes.data(), bytes.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
}
BENCHMARK(BM_ReadFileBytesAndHash)->Unit(benchmark::kMillisecond);

// A different name from the fixture's, so that the write benchmarks can't overwrite the file the
// read benchmarks use. Both share this path and remove the file when done.
std::string writePath() { return "/tmp/vyn_bench_write_" + std::to_string(::getpid()) + ".vyn"; }

void BM_WriteDefinitionFile(benchmark::State& state) {
    Vyn vyn;
    VynFileData data;
    generate(vyn, 50000);
    const std::string path = writePath();
    const String target = vorn::fromNativePath(path);
    // From the second iteration on the target already exists, as it does for the plain write it is
    // compared with.
    for (auto _ : state) writeVynFile(target, vyn, data);
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteDefinitionFile)->Unit(benchmark::kMillisecond);

void BM_WriteFileBytes(benchmark::State& state) {
    // The fixture holds the same 50,000 objects as the definition written above, so both sides put
    // out a like amount of data.
    const auto bytes = readBytes(fixture().path);
    const std::string path = writePath();
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Hands the buffered bytes to the system before good() is read, so that a failed write
        // shows there; it doesn't force them onto the disk.
        out.flush();
        benchmark::DoNotOptimize(out.good());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteFileBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Handled before the benchmark library sees the arguments. The 13 is the length of the option
    // with its equals sign, so argv[i] + 13 is the file name. Eight objects make two of each kind,
    // and the program ends without running a benchmark.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-seed=", 13) == 0) {
            Vyn vyn;
            VynFileData data;
            generate(vyn, 8);
            const auto bytes = writeVyn(vyn, data);
            std::ofstream(argv[i] + 13, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            return 0;
        }
    }
    return bench::runWithRatios(
        argc, argv,
        {{"read a 50,000-object definition file", "BM_ReadDefinition", "BM_ReadFileBytesAndHash", 5},
         {"  the same against its bytes alone", "BM_ReadDefinition", "BM_ReadFileBytes", 0},
         {"write the definition's file", "BM_WriteDefinitionFile", "BM_WriteFileBytes", 3}});
}
