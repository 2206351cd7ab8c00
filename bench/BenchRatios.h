#pragma once
// A console reporter that, after the usual table, prints each row's time over
// its peer's from the same run: the median when the run has repetitions
// (--benchmark_repetitions=N; add --benchmark_enable_random_interleaving=true
// so that load changes hit both sides alike), else the single measurement.
// A row with a difference goal prints how far its time (or a counter both
// rows report) lies above its peer's instead, for goals such as "at most
// 5 us above an empty callback".

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include <unistd.h>

namespace bench {

struct RatioRow {
    std::string work;   // what the row measures
    std::string ours;   // benchmark function names
    std::string peer;   // empty: the fixed time below is the peer
    double goal = 0;    // the most the ratio may be; 0 for none
    double peerMs = 0;  // a budget, such as one 60 Hz frame, as the peer
    // The counter of both rows to compare in place of their times, in the
    // counter's own unit (peerMs is then in that unit too); empty for times.
    std::string counter{};
    // The most ours may lie above the peer, in milliseconds or the
    // counter's unit; 0 for a ratio row.
    double maxAbove = 0;
    // Set when the peer is the toolkit's floor for the same work (a bare
    // panel doing the same paint under the same display): the goal, as a
    // ratio to the floor, holds where the floor lies above this budget (a
    // frame); where it does not, ours is held to the budget itself.
    double floorBudgetMs = 0;
};

// One frame at 60 Hz, the budget of a repaint.
constexpr double kFrameMs = 1000.0 / 60;

// Colour codes only on a terminal: a file or a pipe gets plain text.
inline benchmark::ConsoleReporter::OutputOptions consoleOptions() {
    return isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                  : benchmark::ConsoleReporter::OO_Tabular;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioRow> rows) : ConsoleReporter(consoleOptions()), m_rows(std::move(rows)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name != "median") continue;
                m_median[name] = ms;
                for (const auto& [key, counter] : run.counters) m_medianCounters[name][key] = counter.value;
            } else {
                m_single[name] = ms;
                for (const auto& [key, counter] : run.counters) m_singleCounters[name][key] = counter.value;
            }
        }
    }

    void Finalize() override {
        benchmark::ConsoleReporter::Finalize();
        std::printf("\n%-52s %12s %12s %8s %8s\n", "Work", "ours", "peer", "ratio", "goal");
        for (const RatioRow& row : m_rows) {
            if (row.maxAbove > 0) {
                printDifference(row);
                continue;
            }
            double ours = 0, peer = row.peerMs;
            if (!value(row.ours, row.counter, ours) || (!row.peer.empty() && !value(row.peer, row.counter, peer)))
                continue;
            if (ours <= 0 || peer <= 0) continue;
            const double ratio = ours / peer;
            char goal[48] = "";
            if (row.goal > 0 && row.floorBudgetMs > 0 && peer <= row.floorBudgetMs)
                std::snprintf(goal, sizeof goal, "%s (a frame) %s", timeText(row.floorBudgetMs).c_str(),
                              ours <= row.floorBudgetMs ? "met" : "missed");
            else if (row.goal > 0)
                std::snprintf(goal, sizeof goal, "%.2gx %s", row.goal, ratio <= row.goal ? "met" : "missed");
            std::printf("%-52s %12s %12s %7.2fx %s\n", row.work.c_str(), valueText(row, ours).c_str(),
                        valueText(row, peer).c_str(), ratio, goal);
        }
        std::fflush(stdout);
    }

private:
    // ours - peer against the most it may be; a peer of 0 (an empty
    // callback's counter, say) is a valid floor here.
    void printDifference(const RatioRow& row) const {
        double ours = 0, peer = row.peerMs;
        bool found = value(row.ours, row.counter, ours);
        if (!row.peer.empty()) found = value(row.peer, row.counter, peer) && found;
        if (!found) return;
        const double above = ours - peer;
        const auto text = [&row](double v) { return valueText(row, v); };
        // Appended rather than prefixed: GCC 12 at -O3 takes a literal
        // inserted before a string for an overlapping copy (-Wrestrict).
        std::string difference(above < 0 ? "-" : "+");
        difference += text(std::fabs(above));
        std::string goal("+");
        goal += text(row.maxAbove);
        goal += above <= row.maxAbove ? " met" : " missed";
        std::printf("%-52s %12s %12s %8s %s\n", row.work.c_str(), text(ours).c_str(), text(peer).c_str(),
                    difference.c_str(), goal.c_str());
    }

    // A time, or a counter's value in its own unit.
    static std::string valueText(const RatioRow& row, double v) {
        if (row.counter.empty()) return timeText(v);
        char t[32];
        std::snprintf(t, sizeof t, "%.3g", v);
        return t;
    }

    bool value(const std::string& name, const std::string& counter, double& out) const {
        if (counter.empty()) {
            out = time(name);
            return out > 0;
        }
        for (const auto* table : {&m_medianCounters, &m_singleCounters}) {
            const auto row = table->find(name);
            if (row == table->end()) continue;
            const auto it = row->second.find(counter);
            if (it == row->second.end()) continue;
            out = it->second;
            return true;
        }
        return false;
    }

    // A time given in milliseconds, in the unit that shows its digits: rows
    // of nanoseconds would otherwise all read 0.00 ms.
    static std::string timeText(double ms) {
        char text[32];
        if (ms >= 1.0)
            std::snprintf(text, sizeof text, "%.2f ms", ms);
        else if (ms >= 1e-3)
            std::snprintf(text, sizeof text, "%.2f us", ms * 1e3);
        else
            std::snprintf(text, sizeof text, "%.1f ns", ms * 1e6);
        return text;
    }

    double time(const std::string& name) const {
        if (auto it = m_median.find(name); it != m_median.end()) return it->second;
        if (auto it = m_single.find(name); it != m_single.end()) return it->second;
        return 0;
    }

    std::vector<RatioRow> m_rows;
    std::map<std::string, double> m_median;
    std::map<std::string, double> m_single;
    std::map<std::string, std::map<std::string, double>> m_medianCounters;
    std::map<std::string, std::map<std::string, double>> m_singleCounters;
};

// The main of a benchmark program that ends with the ratio table.
// Takes "--scale=x" (the share of the full sizes to run) out of the
// arguments into scale; what is left is the benchmark library's.
inline std::vector<char*> takeScaleArgument(int argc, char** argv, double& scale) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--scale=", 8) == 0)
            scale = std::atof(argv[i] + 8);
        else
            rest.push_back(argv[i]);
    }
    return rest;
}

// Reads a file a bench generated twice before any row times it. A page of
// the page cache read for the second time moves to the kernel's active list
// under that list's lock: without this, the first row to read a new file
// pays for every page's move and the rows after it find them moved (a
// reader timed before its peer paid about a third more).
inline void settlePageCache(const std::string& path) {
    std::vector<char> buffer(1 << 20);
    for (int pass = 0; pass < 2; ++pass) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        if (!in) return;
        while (std::fread(buffer.data(), 1, buffer.size(), in) > 0) {
        }
        std::fclose(in);
    }
}

// The sum the read benches keep so that their values are used: sixteen
// running sums, which the compiler keeps in vector registers, so that the
// sink's chains of additions are not what a read of plain doubles is timed
// by (four chains were as long as the page-cache read of the same bytes).
inline double sumOf(const double* values, std::size_t n) {
    constexpr std::size_t kLanes = 16;
    double lanes[kLanes] = {};
    std::size_t k = 0;
    for (; k + kLanes <= n; k += kLanes)
        for (std::size_t j = 0; j < kLanes; ++j) lanes[j] += values[k + j];
    for (; k < n; ++k) lanes[0] += values[k];
    for (std::size_t width = kLanes / 2; width > 0; width /= 2)
        for (std::size_t j = 0; j < width; ++j) lanes[j] += lanes[j + width];
    return lanes[0];
}

inline int runWithRatios(int argc, char** argv, std::vector<RatioRow> rows) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(rows));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
