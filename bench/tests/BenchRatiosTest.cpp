// The benchmark programs' printer: what it writes to a file or a pipe.

#include "bench/BenchRatios.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

void BM_Trivial(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_Trivial);

void BM_TrivialPeer(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_TrivialPeer);

// Everything the program prints to its standard output, sent to a file.
std::string runToFile() {
    const std::string path = ::testing::TempDir() + "bench_ratios_output.txt";
    std::fflush(stdout);
    std::cout.flush();
    const int saved = dup(STDOUT_FILENO);
    FILE* file = std::fopen(path.c_str(), "w");
    EXPECT_NE(file, nullptr);
    dup2(fileno(file), STDOUT_FILENO);
    char program[] = "bench_ratios_test";
    char minTime[] = "--benchmark_min_time=0.001";
    char* argv[] = {program, minTime, nullptr};
    const int result = bench::runWithRatios(2, argv, {{"Trivial over its peer", "BM_Trivial", "BM_TrivialPeer", 2}});
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(file);
    EXPECT_EQ(result, 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BenchRatios, OutputToAFileIsPlainTextWithTheRatioTable) {
    const std::string text = runToFile();
    EXPECT_NE(text.find("BM_TrivialPeer"), std::string::npos) << text;
    EXPECT_NE(text.find("Trivial over its peer"), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << "colour codes in: " << text;
    // Nanosecond rows keep their digits instead of reading 0.00 ms.
    const std::string row = text.substr(text.find("Trivial over its peer"));
    EXPECT_NE(row.substr(0, row.find('\n')).find(" ns"), std::string::npos) << row;
}

}  // namespace
