// The benchmark programs' printer: what it writes to a file or a pipe.

#include "bench/BenchRatios.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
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

// Fixed counters, so that the difference rows have known values.
void BM_Counted(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    state.counters["p99_us"] = 7.5;
}
BENCHMARK(BM_Counted);

void BM_CountedPeer(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(state.iterations());
    state.counters["p99_us"] = 0.5;
}
BENCHMARK(BM_CountedPeer);

// Everything the program prints to its standard output, sent to a file.
std::string runToFile(std::vector<bench::RatioRow> rows = {{"Trivial over its peer", "BM_Trivial", "BM_TrivialPeer", 2}}) {
    // The tests of this program run side by side, each in a process of its
    // own: one file each, or they truncate each other's output.
    const std::string path =
        ::testing::TempDir() + "bench_ratios_output_" + std::to_string(getpid()) + ".txt";
    std::fflush(stdout);
    std::cout.flush();
    const int saved = dup(STDOUT_FILENO);
    FILE* file = std::fopen(path.c_str(), "w");
    EXPECT_NE(file, nullptr);
    dup2(fileno(file), STDOUT_FILENO);
    char program[] = "bench_ratios_test";
    char minTime[] = "--benchmark_min_time=0.001";
    char* argv[] = {program, minTime, nullptr};
    const int result = bench::runWithRatios(2, argv, std::move(rows));
    std::cout.flush();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(file);
    EXPECT_EQ(result, 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::remove(path.c_str());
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

// The line of the table that starts with the row's text.
std::string rowOf(const std::string& text, const std::string& work) {
    const std::size_t at = text.rfind("\n" + work);
    if (at == std::string::npos) return std::string();
    const std::size_t end = text.find('\n', at + 1);
    return text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}

TEST(BenchRatios, CounterRowsAndDifferenceRowsAgainstTheirGoals) {
    const std::string text = runToFile({
        {"counter within", "BM_Counted", "BM_CountedPeer", 0, 0, "p99_us", 10},
        {"counter beyond", "BM_Counted", "BM_CountedPeer", 0, 0, "p99_us", 5},
        {"counter over a fixed floor", "BM_Counted", "", 0, 2.5, "p99_us", 6},
        {"time within", "BM_Trivial", "BM_TrivialPeer", 0, 0, "", 1000},
        {"unknown counter", "BM_Counted", "BM_CountedPeer", 0, 0, "absent", 1},
        {"counter ratio", "BM_Counted", "BM_CountedPeer", 20, 0, "p99_us"},
        {"counter over a fixed budget", "BM_Counted", "", 5, 1.5, "p99_us"},
    });
    const std::string within = rowOf(text, "counter within");
    EXPECT_NE(within.find("+7 "), std::string::npos) << within;
    EXPECT_NE(within.find("+10 met"), std::string::npos) << within;
    const std::string beyond = rowOf(text, "counter beyond");
    EXPECT_NE(beyond.find("+5 missed"), std::string::npos) << beyond;
    const std::string floor = rowOf(text, "counter over a fixed floor");
    EXPECT_NE(floor.find("+5 "), std::string::npos) << floor;
    EXPECT_NE(floor.find("+6 met"), std::string::npos) << floor;
    // A trivial loop lies far less than a second above its twin.
    const std::string time = rowOf(text, "time within");
    EXPECT_NE(time.find("met"), std::string::npos) << time;
    EXPECT_NE(time.find(" ns"), std::string::npos) << time;
    // Ratio rows of a counter divide the counters, not the rows' times.
    const std::string ratio = rowOf(text, "counter ratio");
    EXPECT_NE(ratio.find("15.00x 20x met"), std::string::npos) << ratio;
    const std::string budget = rowOf(text, "counter over a fixed budget");
    EXPECT_NE(budget.find("5.00x 5x met"), std::string::npos) << budget;
    // A counter neither row reports prints no row rather than a zero.
    EXPECT_EQ(rowOf(text, "unknown counter"), std::string()) << text;
}

}  // namespace
