// A generated A2L file of about 50 MB (characteristics, measurements, compu
// methods, record layouts and IF_DATA blocks) parsed in one pass, against a
// bare tokenizer pass over the same bytes read whole into memory (quotes,
// comments, /begin /end nesting: the least any reader does) and against
// reading the bytes alone. The parse also reports its peak resident memory
// over the file's size.
//   build-perf/bench/a2l_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include "bench/BenchRatios.h"
#include "ecu/definition/a2l/A2lFile.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The static lambda writes the file on the first call, and later calls just return its path. The
// process id in the name keeps two runs at once from writing the same file.
const std::string& benchFile() {
    static const std::string path = [] {
        const std::string name = "/tmp/calvix-a2l-bench-" + std::to_string(::getpid()) + ".a2l";
        std::ofstream out(name, std::ios::binary);
        // PROJECT and MODULE stay open here. The lines written after the loop close them, so the
        // generated objects all lie inside one module.
        out << "ASAP2_VERSION 1 61\n/begin PROJECT BENCH \"generated\"\n"
               "  /begin HEADER \"\" VERSION \"1.0\" PROJECT_NO B1 /end HEADER\n"
               "  /begin MODULE ENG \"engine\"\n"
               "    /begin MOD_PAR \"\" ECU \"BENCH\" EPK \"EPK-BENCH\"\n"
               "      /begin MEMORY_SEGMENT Cal \"\" DATA FLASH INTERN 0x80000 0x100000 -1 -1 -1 -1 -1 "
               "/end MEMORY_SEGMENT\n"
               "    /end MOD_PAR\n";
        std::size_t written = 0;
        char block[1024];
        // The bytes written end the loop, not a number of objects. The block that reaches
        // 50,000,000 is still written whole, so the file ends slightly above that size.
        for (int i = 0; written < 50u * 1000 * 1000; ++i) {
            // Addresses and names follow from i: object 100 gives Map_100 at 0x80190 with
            // RL_MAP_36 and CM_3, and Rpm_100 at 0xD00C8. Since each block also defines its compu
            // method and record layout, CM_ names recur every 97 objects and RL_MAP_ names every
            // 64.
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
            // The count from snprintf leaves out the terminating zero, so no zero byte gets into
            // the file. It equals the text in the block only while an object stays under 1024
            // bytes, which matters when the format grows.
            out.write(block, n);
            written += static_cast<std::size_t>(n);
        }
        out << "  /end MODULE\n/end PROJECT\n";
        // Leaving the lambda destroys the stream, which flushes and closes it, so the file is
        // complete before a caller opens it.
        return name;
    }();
    return path;
}

struct Cleanup {
    ~Cleanup() { std::remove(benchFile().c_str()); }
};

// A failed stat gives 0. The tokenizer pass sizes its buffer with this value.
double fileBytes(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0.0;
}

double peakResidentBytes() {
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes. It is a high-water mark that does not fall
    // when memory is freed.
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void BM_ParseA2l(benchmark::State& state) {
    const std::string& path = benchFile();
    for (auto _ : state) {
        // A new File each time keeps one parse from building on the last. Its destruction falls
        // inside the measured time.
        A2L::File file;
        if (file.parse(path) != 0) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(file.blocks().size());
    }
    // The peak of the whole process, which before the first parse holds
    // little more than the program.
    state.counters["peak RSS/file"] = peakResidentBytes() / fileBytes(path);
}
BENCHMARK(BM_ParseA2l)->Unit(benchmark::kMillisecond);

// The file read whole, then one pass that finds every token: strings (with
// backslash escapes), comments, words, and /begin /end keeping the depth.
// Table-driven, as a tokenizer written for speed would be.
void BM_TokenizeA2l(benchmark::State& state) {
    // Other must stay 0: the table starts zeroed, and bytes that neither loop below sets count as
    // Other.
    enum : unsigned char { Other, Space, Word };
    static const auto classes = [] {
        std::array<unsigned char, 256> table{};
        for (int c : {' ', '\t', '\r', '\n', '\f', '\v'}) table[static_cast<unsigned char>(c)] = Space;
        // The counter is an int because an unsigned char would wrap at 255 and never end the loop.
        // Bytes from 0x80 up count as Word, so non-ASCII letters do not split a word.
        for (int c = 0; c < 256; ++c)
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                c == '[' || c == ']' || c == '+' || c == '-' || c >= 0x80)
                table[static_cast<unsigned char>(c)] = Word;
        return table;
    }();
    const std::string& path = benchFile();
    for (auto _ : state) {
        // Opening, allocating and reading are timed along with the scan, since the parse also
        // starts from a path.
        std::FILE* file = std::fopen(path.c_str(), "rb");
        std::vector<char> text(static_cast<std::size_t>(fileBytes(path)));
        const std::size_t size = std::fread(text.data(), 1, text.size(), file);
        std::fclose(file);
        const char* p = text.data();
        const char* const end = p + size;
        // Where char is signed, a byte such as 0xE4 would be a negative index without the cast.
        auto classOf = [&](const char* at) { return classes[static_cast<unsigned char>(*at)]; };
        std::size_t tokens = 0;
        long depth = 0, deepest = 0;
        while (p < end) {
            if (classOf(p) == Space) {
                ++p;
            } else if (classOf(p) == Word) {
                while (p < end && classOf(p) == Word) ++p;
                ++tokens;
            } else if (*p == '"') {
                // A backslash skips the byte after it, so "a\"b" is one token and its inner quote
                // does not end it.
                for (++p; p < end && *p != '"'; ++p)
                    if (*p == '\\') ++p;
                ++p;
                ++tokens;
            } else if (*p == '/' && p + 1 < end && p[1] == '*') {
                p += 2;
                // memchr jumps from star to star, and one without a slash after it is stepped
                // over. With no star left it returns null, which ends the loop, and the line below
                // then moves p to the end.
                while (p < end && (p = static_cast<const char*>(std::memchr(p, '*', static_cast<std::size_t>(end - p)))) &&
                       !(p + 1 < end && p[1] == '/'))
                    ++p;
                p = p ? p + 2 : end;
            } else if (*p == '/' && p + 1 < end && p[1] == '/') {
                p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
                if (!p) p = end;
            } else if (*p == '/') {
                // Only the length of the lowercase word is compared, not its letters. That is
                // enough for the generated file, where /begin and /end are the slash words outside
                // comments.
                const char* word = ++p;
                while (p < end && *p >= 'a' && *p <= 'z') ++p;
                if (p - word == 5) ++depth;  // begin
                if (p - word == 3) --depth;  // end
                // The generated file reaches 5: PROJECT, MODULE, CHARACTERISTIC, IF_DATA, SEGMENT.
                deepest = depth > deepest ? depth : deepest;
                ++tokens;
            } else {
                ++p;
                ++tokens;
            }
        }
        // The generator closes each block it opens, so another depth means the scan lost its place
        // in a string or comment.
        if (depth != 0) state.SkipWithError("unbalanced");
        benchmark::DoNotOptimize(tokens);
        benchmark::DoNotOptimize(deepest);
    }
}
BENCHMARK(BM_TokenizeA2l)->Unit(benchmark::kMillisecond);

void BM_ReadA2lBytes(benchmark::State& state) {
    const std::string& path = benchFile();
    // One buffer of 1 MiB serves all iterations, so its allocation stays out of the measured time.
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
    // Declared before the run, so the file is removed when main returns, after the last benchmark
    // has read it.
    Cleanup cleanup;
    // Writing the file here keeps that work out of the first benchmark's time.
    benchFile();
    return bench::runWithRatios(argc, argv,
                                {{"Parse a 50 MB A2L file / tokenizer pass", "BM_ParseA2l", "BM_TokenizeA2l", 3},
                                 {"Parse a 50 MB A2L file / reading its bytes", "BM_ParseA2l", "BM_ReadA2lBytes", 0}});
}
