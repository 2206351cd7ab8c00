// Reads and writes a JSON document of a few megabytes with the framework's
// readers and writers and, in the same run, with RapidJSON as a yardstick;
// the table at the end gives each of ours over RapidJSON's.
//   build/bench/json_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include "framework/services/json/JsonValue.h"
#include "framework/services/json/JsonxParser.h"
#include "framework/core/Variant.h"
#include "bench/BenchRatios.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <string>

namespace {

// About 4 MB: records of strings, integers, doubles, booleans and arrays,
// the kind of content that settings and definition descriptions hold.
const std::string& document() {
    // Built once, on the first call, and kept for the rest of the run, so every benchmark works on
    // the same bytes and the returned reference stays valid.
    static const std::string text = [] {
        std::string s = "{\"records\": [";
        // A record comes to about 230 characters at the largest i, well inside the buffer.
        // snprintf cuts off anything longer, which would leave broken JSON, so enlarge this along
        // with the record.
        char buf[512];
        for (int i = 0; i < 20000; ++i) {
            std::snprintf(buf, sizeof buf,
                          "%s{\"id\": %d, \"name\": \"channel_%d \\u00e9\", \"scale\": %.17g, \"offset\": -%d, "
                          "\"enabled\": %s, \"unit\": \"rpm\", \"limits\": [%d, %d, %.3f], "
                          "\"meta\": {\"group\": \"engine/%d\", \"note\": \"line\\nbreak \\\"quoted\\\"\"}}",
                          i ? ", " : "", i, i, i * 0.001 + 1.0 / 3.0, i, i % 2 ? "true" : "false", i, i * 2,
                          i * 1.5, i % 17);
            s += buf;
        }
        s += "], \"version\": 3}";
        return s;
    }();
    return text;
}

// Call after the timing loop, when the iteration count is final. Writers are credited with the
// size of the source document too, not of their own output, so rates stay comparable even where
// the spacing of the output differs.
void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document().size()));
}

// The tree is declared inside the loop, so freeing it counts towards each pass, as it does in the
// RapidJSON read.
void BM_VariantRead(benchmark::State& state) {
    for (auto _ : state) {
        bool ok = false;
        vorn::Variant v = vorn::Variant::parseJson(document(), &ok);
        if (!ok) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(v);
    }
    setBytes(state);
}

void BM_VariantWrite(benchmark::State& state) {
    // Parsed before the loop, so only the writing is timed.
    const vorn::Variant v = vorn::Variant::parseJson(document());
    for (auto _ : state) {
        vorn::String text = v.toJson();
        benchmark::DoNotOptimize(text);
    }
    setBytes(state);
}

void BM_JsonValueRead(benchmark::State& state) {
    for (auto _ : state) {
        // A fresh value for each pass; a parse result code other than 0 counts as failure.
        vorn::JsonValue value;
        if (vorn::JsonValue::parse(document(), value).code != 0) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(value);
    }
    setBytes(state);
}

void BM_JsonValueWrite(benchmark::State& state) {
    vorn::JsonValue value;
    vorn::JsonValue::parse(document(), value);
    for (auto _ : state) {
        // Starts empty each pass, so growing the string is part of the measured cost.
        std::string out;
        vorn::JsonValueWriter().write(value, out);
        benchmark::DoNotOptimize(out);
    }
    setBytes(state);
}

// The same trees copied, then freed: what allocating and freeing their
// nodes costs on their own, the floor under reading into them.
void BM_VariantCopy(benchmark::State& state) {
    const vorn::Variant v = vorn::Variant::parseJson(document());
    for (auto _ : state) {
        vorn::Variant copy = v;
        benchmark::DoNotOptimize(copy);
    }
    setBytes(state);
}

void BM_JsonValueCopy(benchmark::State& state) {
    vorn::JsonValue value;
    vorn::JsonValue::parse(document(), value);
    for (auto _ : state) {
        vorn::JsonValue copy = value;
        benchmark::DoNotOptimize(copy);
    }
    setBytes(state);
}

void BM_RapidJsonRead(benchmark::State& state) {
    for (auto _ : state) {
        // A new Document per pass also brings a new pool allocator, so no memory is carried over
        // from the previous parse.
        rapidjson::Document d;
        d.Parse(document().c_str());
        if (d.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(d);
    }
    setBytes(state);
}

void BM_RapidJsonWrite(benchmark::State& state) {
    rapidjson::Document d;
    d.Parse(document().c_str());
    for (auto _ : state) {
        // Buffer and writer are made anew each pass, to match the fresh output strings of the
        // other write benchmarks.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        d.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    setBytes(state);
}

}  // namespace

// Each benchmark is registered under its function's name, and the table in main refers to those
// names as strings: rename both together.
BENCHMARK(BM_VariantRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VariantWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonValueRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonValueWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VariantCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonValueCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RapidJsonWrite)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // BM_RapidJsonRead is the peer of four rows, including the two copies. Sharing that divisor
    // lets a copy row be subtracted from its read row: a read at 2.5 and a copy at 1.0 would leave
    // about 1.5 for the parsing itself.
    return bench::runWithRatios(argc, argv,
                                {{"Parse JSON into vorn::Variant / RapidJSON DOM", "BM_VariantRead", "BM_RapidJsonRead", 3},
                                 {"Write vorn::Variant as JSON / RapidJSON writer", "BM_VariantWrite", "BM_RapidJsonWrite", 1.5},
                                 {"JSONX parse into JsonValue / RapidJSON DOM", "BM_JsonValueRead", "BM_RapidJsonRead", 2},
                                 {"Write JsonValue / RapidJSON writer", "BM_JsonValueWrite", "BM_RapidJsonWrite", 0},
                                 {"Copy and free the Variant tree / RapidJSON DOM", "BM_VariantCopy", "BM_RapidJsonRead", 0},
                                 {"Copy and free the JsonValue tree / RapidJSON DOM", "BM_JsonValueCopy", "BM_RapidJsonRead", 0}});
}
