// A definition formula of 50 operators over an input, compiled once and
// evaluated one million times; peers in the same run: the same arithmetic
// written in C++ (the floor) and the framework's older one-variable
// evaluator, which reads the text again at every evaluation.
//   build/bench/formula_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true

#include "bench/BenchRatios.h"
#include "ecu/definition/extension/DefinitionFormula.h"
#include "framework/services/parsers/FormulaEvaluator.h"
#include "framework/services/parsers/ListReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// Ten groups of four operators joined by nine "+", and a final "* 0.5".
struct Group {
    double c, d, e;
};
constexpr Group kGroups[10] = {{1.5, 2, 3},   {2.5, 1, 7},  {0.25, 9, 5}, {3, 4, 11},   {1.125, 6, 13},
                               {7, 0.5, 17},  {0.75, 3, 2}, {5, 8, 19},   {1.75, 10, 23}, {9, 0.25, 29}};

std::string formulaText(const char* variable) {
    std::string text = "(";
    char buf[128];
    for (int i = 0; i < 10; ++i) {
        std::snprintf(buf, sizeof buf, "%s(%s * %g + %g - %s / %g)", i ? " + " : "", variable, kGroups[i].c,
                      kGroups[i].d, variable, kGroups[i].e);
        text += buf;
    }
    return text + ") * 0.5";
}

double native(double x) {
    double sum = 0;
#define G(i) (x * kGroups[i].c + kGroups[i].d - x / kGroups[i].e)
    sum = (G(0) + G(1) + G(2) + G(3) + G(4) + G(5) + G(6) + G(7) + G(8) + G(9)) * 0.5;
#undef G
    return sum;
}

constexpr int64_t kEvaluations = 1000000;

void perEvaluation(benchmark::State& state) {
    state.counters["ns/eval"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-9,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DefinitionFormula(benchmark::State& state) {
    vorncom::DefinitionFormula formula;
    vorn::parsers::ListReporter reporter;
    if (!formula.compile(formulaText("X"), nullptr, &reporter)) throw std::runtime_error("formula did not compile");
    auto& input = formula.machine()->inputs;
    input = {vorncom::FormulaValue::makeNumber(0)};
    double x = 0.5;
    for (auto _ : state) {
        input[0].number = x;
        benchmark::DoNotOptimize(formula.evaluate());
        x += 0.25;
    }
    input[0].number = x;
    const double ours = formula.evaluate(), theirs = native(x);
    if (ours - theirs > 1e-9 * (1 + (theirs < 0 ? -theirs : theirs)) || theirs - ours > 1e-9 * (1 + (theirs < 0 ? -theirs : theirs)))
        throw std::runtime_error("results differ");
    perEvaluation(state);
}

void BM_NativeCode(benchmark::State& state) {
    double x = 0.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(native(x));
        benchmark::ClobberMemory();
        x += 0.25;
    }
    perEvaluation(state);
}

void BM_TextEvaluator(benchmark::State& state) {
    const std::string text = formulaText("x");
    vorn::FormulaEvaluator evaluator;
    double x = 0.5, result = 0;
    for (auto _ : state) {
        evaluator.setVariable(x);
        evaluator.evaluate(result, text.c_str());
        benchmark::DoNotOptimize(result);
        x += 0.25;
    }
    perEvaluation(state);
}

}  // namespace

BENCHMARK(BM_DefinitionFormula)->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_NativeCode)->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TextEvaluator)->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    return bench::runWithRatios(
        argc, argv,
        {{"1M evaluations, 50 operators: machine / native C++", "BM_DefinitionFormula", "BM_NativeCode", 0},
         {"1M evaluations, 50 operators: machine / text evaluator", "BM_DefinitionFormula", "BM_TextEvaluator", 0}});
}
