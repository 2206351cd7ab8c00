// 1,000 generated layout files of about 200 KB (tabs of docked windows with
// saved view states, a wizard, side bars and notes): reading each file's
// summary against reading the same files' bytes. The budget is under 2x.
// More rows against the same read say where the time goes: the scan alone
// over bytes already in memory, mapping the files and touching each page,
// mapping them and finding every '<' with memchr (a library call for each
// tag, some 8,000 a file, which costs more than the search), and mapping them
// and comparing every byte with '<' sixteen at a time (the least any scan
// that looks at every byte of a mapped file does), and the summaries
// against that; and the scan alone over a file in the caches on two
// threads, the summaries' cost beside the reading. A last row sets the summaries against expat reading the
// same files with an element handler, the usual way to stream XML without
// building a tree. The user-wizard rows of
// WizardLayoutBench.cpp and the shortcut-file row of ShortcutLayoutBench.cpp
// follow, with budgets of 3x each.
//   build-perf/bench/layout_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include "app/base/layouts/LayoutFileInfo.h"
#include "app/base/layouts/LayoutScan.h"
#include "bench/BenchRatios.h"
#include "bench/layout_bench/LayoutBenchToolkit.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"

#include <expat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 1000;
constexpr std::size_t kFileSize = 200 * 1024;

std::string layoutText(int n) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template qvversion=\"3.2.1.7\" timestamp=\"133000000000000000\">"
                       "<notes>Generated layout " + std::to_string(n) + "</notes>"
                       "<identity>{\"Name\":\"ECU1\",\"Version\":\"01B23\"}</identity><tabs>";
    for (int tab = 0; text.size() < kFileSize - 2000; ++tab) {
        text += "<tab name=\"Tab " + std::to_string(tab) + "\"><page><components>";
        for (int w = 0; w < 8; ++w) {
            text += "<component class=\"DockedWindow\" title=\"W" + std::to_string(w) + "\"><info title=\"Map " +
                    std::to_string(w) + "\"><window kind=\"grid\" zoom=\"1.25\"><objects>";
            for (int o = 0; o < 6; ++o) text += "<entry name=\"Fuel &amp; timing " + std::to_string(o) + "\"/>";
            text += "</objects><state columns=\"16\" rows=\"16\">view state text</state></window></info></component>";
        }
        text += "</components></page></tab>";
    }
    text += "<sidebar-left><component><info title=\"Side\"/></component></sidebar-left>"
            "<wizard title=\"Setup\"><step name=\"1\"/></wizard></tabs></template>\n";
    return text;
}

struct Fixture {
    std::filesystem::path folder;
    std::vector<std::string> paths;
    std::size_t bytes = 0;
    Fixture() {
        folder = std::filesystem::temp_directory_path() / ("layout_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        for (int i = 0; i < kFiles; ++i) {
            const std::string text = layoutText(i);
            paths.push_back((folder / ("Race" + std::to_string(i) + ".ECU1.01B23.ZolLayout")).string());
            std::ofstream(paths.back(), std::ios::binary) << text;
            bytes += text.size();
        }
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// As the layout list reads them: the records made from the paths, then
// their summaries read together (on the worker threads the program uses).
void BM_ReadLayoutSummaries(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<vorn::String> paths;
    for (const std::string& p : f.paths) paths.push_back(vorn::fromNativePath(p));
    for (auto _ : state) {
        std::vector<vorn::layouts::LayoutFileInfo> records;
        records.reserve(paths.size());
        for (const vorn::String& path : paths) records.emplace_back(path);
        vorn::layouts::readLayoutSummaries(records);
        std::size_t items = 0;
        for (const vorn::layouts::LayoutFileInfo& info : records) items += info.contents.size();
        if (items == 0) state.SkipWithError("no summary read");
        benchmark::DoNotOptimize(items);
    }
    state.counters["bytes"] = double(f.bytes);
}
BENCHMARK(BM_ReadLayoutSummaries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same summaries one file after another on one thread.
void BM_ReadLayoutSummariesOneThread(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<vorn::String> paths;
    for (const std::string& p : f.paths) paths.push_back(vorn::fromNativePath(p));
    for (auto _ : state) {
        std::size_t items = 0;
        for (const vorn::String& path : paths) {
            vorn::layouts::LayoutFileInfo info(path);
            info.read();
            items += info.contents.size();
        }
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_ReadLayoutSummariesOneThread)->Unit(benchmark::kMillisecond);

void BM_ReadLayoutBytes(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<char> buffer;
    for (auto _ : state) {
        std::size_t total = 0;
        for (const std::string& path : f.paths) {
            std::ifstream in(path, std::ios::binary | std::ios::ate);
            buffer.resize(std::size_t(in.tellg()));
            in.seekg(0);
            in.read(buffer.data(), std::streamsize(buffer.size()));
            total += buffer.size() + std::size_t(buffer[buffer.size() / 2]);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadLayoutBytes)->Unit(benchmark::kMillisecond);

void BM_ScanBytesInMemory(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<std::string> texts;
    for (const std::string& path : f.paths) {
        std::ifstream in(path, std::ios::binary);
        texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (auto _ : state) {
        std::size_t items = 0;
        for (const std::string& text : texts) {
            vorn::layouts::LayoutSummary summary;
            vorn::layouts::LayoutScan scan(summary);
            if (!scan.quick(text)) state.SkipWithError("the quick scan declined a generated file");
            items += summary.contents.size();
        }
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(BM_ScanBytesInMemory)->Unit(benchmark::kMillisecond);

// The scan alone over one file's bytes in the caches (as the batch's buffer
// is after its read), 1,000 scans shared by two threads: what the summaries
// cost beside reading the files, on the two processors the rows are
// measured on. Above 2x the read, it leaves the summary row no way under
// its budget, whatever the reading costs.
void BM_ScanCachedFileOnTwoThreads(benchmark::State& state) {
    Fixture& f = fixture();
    std::ifstream in(f.paths[0], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (auto _ : state) {
        std::atomic<std::size_t> items{0};
        auto work = [&] {
            std::size_t n = 0;
            for (int i = 0; i < kFiles / 2; ++i) {
                vorn::layouts::LayoutSummary summary;
                vorn::layouts::LayoutScan scan(summary);
                if (scan.quick(text)) n += summary.contents.size();
            }
            items += n;
        };
        std::thread other(work);
        work();
        other.join();
        if (items == 0) state.SkipWithError("the quick scan declined a generated file");
        benchmark::DoNotOptimize(items.load());
    }
}
BENCHMARK(BM_ScanCachedFileOnTwoThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each file mapped, work(bytes, size) run over it, and unmapped.
template <class Work>
std::size_t overMappedFiles(const Fixture& f, Work work) {
    std::size_t total = 0;
    for (const std::string& path : f.paths) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat info {};
        ::fstat(fd, &info);
        const auto size = static_cast<std::size_t>(info.st_size);
        void* view = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (view != MAP_FAILED) {
            total += work(static_cast<const char*>(view), size);
            ::munmap(view, size);
        }
        ::close(fd);
    }
    return total;
}

void BM_MapAndTouchPages(benchmark::State& state) {
    Fixture& f = fixture();
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (auto _ : state) {
        benchmark::DoNotOptimize(overMappedFiles(f, [&](const char* bytes, std::size_t size) {
            std::size_t sum = 0;
            for (std::size_t at = 0; at < size; at += page) sum += static_cast<unsigned char>(bytes[at]);
            return sum;
        }));
    }
}
BENCHMARK(BM_MapAndTouchPages)->Unit(benchmark::kMillisecond);

void BM_MapAndFindEveryTag(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(overMappedFiles(f, [](const char* bytes, std::size_t size) {
            std::size_t tags = 0;
            for (const char* p = bytes; (p = static_cast<const char*>(std::memchr(p, '<', size - std::size_t(p - bytes))));
                 ++p)
                ++tags;
            return tags;
        }));
    }
}
BENCHMARK(BM_MapAndFindEveryTag)->Unit(benchmark::kMillisecond);

void BM_MapAndCountEveryTag(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(overMappedFiles(f, [](const char* bytes, std::size_t size) {
            std::size_t tags = 0, at = 0;
#if defined(__SSE2__)
            // Byte counters (a match subtracts -1) summed before they can
            // overflow: a few instructions for 64 bytes.
            const __m128i open = _mm_set1_epi8('<');
            const auto at16 = [&](std::size_t i) {
                return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), open);
            };
            while (size - at >= 64) {
                __m128i counts = _mm_setzero_si128();
                for (int round = 0; round < 63 && size - at >= 64; ++round, at += 64) {
                    const __m128i pair1 = _mm_add_epi8(at16(at), at16(at + 16));
                    const __m128i pair2 = _mm_add_epi8(at16(at + 32), at16(at + 48));
                    counts = _mm_sub_epi8(counts, _mm_add_epi8(pair1, pair2));
                }
                const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
                tags += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                        static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
            }
#endif
            for (; at < size; ++at) tags += bytes[at] == '<';
            return tags;
        }));
    }
}
BENCHMARK(BM_MapAndCountEveryTag)->Unit(benchmark::kMillisecond);

// Peer: expat over each mapped file, counting the elements it reports.
void BM_ExpatParse(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(overMappedFiles(f, [](const char* bytes, std::size_t size) {
            std::size_t elements = 0;
            XML_Parser parser = XML_ParserCreate(nullptr);
            XML_SetUserData(parser, &elements);
            XML_SetStartElementHandler(parser, [](void* data, const XML_Char*, const XML_Char**) {
                ++*static_cast<std::size_t*>(data);
            });
            const bool parsed = XML_Parse(parser, bytes, int(size), 1) == XML_STATUS_OK;
            XML_ParserFree(parser);
            return parsed ? elements : 0;
        }));
    }
}
BENCHMARK(BM_ExpatParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int status = bench::runWithRatios(argc, argv,
                                {{"summaries of 1,000 layout files of 200 KB", "BM_ReadLayoutSummaries",
                                  "BM_ReadLayoutBytes", 2},
                                 {"  one file after another on one thread", "BM_ReadLayoutSummariesOneThread",
                                  "BM_ReadLayoutBytes"},
                                 {"  the scan alone, bytes in memory", "BM_ScanBytesInMemory", "BM_ReadLayoutBytes"},
                                 {"  the scan alone, a file in the caches, two threads",
                                  "BM_ScanCachedFileOnTwoThreads", "BM_ReadLayoutBytes"},
                                 {"  mapping, every page touched", "BM_MapAndTouchPages", "BM_ReadLayoutBytes"},
                                 {"  mapping, every '<' found (memchr)", "BM_MapAndFindEveryTag", "BM_ReadLayoutBytes"},
                                 {"  mapping, every byte compared with '<'", "BM_MapAndCountEveryTag",
                                  "BM_ReadLayoutBytes"},
                                 {"summaries / mapping, every byte compared with '<'", "BM_ReadLayoutSummaries",
                                  "BM_MapAndCountEveryTag"},
                                 {"summaries / expat reading the same files", "BM_ReadLayoutSummaries", "BM_ExpatParse"},
                                 {"500 wizards in 50 folders: tree and Wizards menu / plain menu",
                                  "BM_WizardLibraryAndMenu", "BM_PlainMenuOfTheLabels", 3},
                                 {"editor undo snapshot of 100 views / xz of its text", "BM_EditorUndoSnapshot",
                                  "BM_XzTheSnapshotText", 3},
                                 {"shortcut file to the menus / parsing the file alone", "BM_ShortcutFileToTheMenus",
                                  "BM_ParseTheShortcutFile", 3}});
    layout_bench::removeShortcutFiles();
    return status;
}
