// A definition formula of 50 operators over an input, compiled once and
// evaluated one million times; peers in the same run: muParser compiled once
// over the same expression (the yardstick), the same arithmetic written in
// C++ (the floor) and the framework's older one-variable evaluator, which
// reads the text again at every evaluation. "time/eval" is the time of one
// evaluation.
//   build/bench/formula_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

// First: the toolkit's headers define _UNICODE, which would switch muParser's
// headers to the wide strings Debian's library was not built with.
#include <muParser.h>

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

// Seconds per iteration, which the console prints with its SI prefix and
// unit ("361.2ns").
void perEvaluation(benchmark::State& state) {
    state.counters["time/eval"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

bool sameResult(double ours, double theirs) {
    const double tolerance = 1e-9 * (1 + (theirs < 0 ? -theirs : theirs));
    return ours - theirs <= tolerance && theirs - ours <= tolerance;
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
    if (!sameResult(formula.evaluate(), native(x))) throw std::runtime_error("results differ");
    perEvaluation(state);
}

void BM_MuParser(benchmark::State& state) {
    double x = 0.5;
    mu::Parser parser;
    parser.DefineVar("x", &x);
    parser.SetExpr(formulaText("x"));
    parser.Eval();  // compiles the expression to its bytecode
    for (auto _ : state) {
        benchmark::DoNotOptimize(parser.Eval());
        x += 0.25;
    }
    if (!sameResult(parser.Eval(), native(x))) throw std::runtime_error("results differ");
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
BENCHMARK(BM_MuParser)->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_NativeCode)->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_TextEvaluator)->Iterations(kEvaluations)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    return bench::runWithRatios(
        argc, argv,
        {{"1M evaluations, 50 operators: machine / muParser", "BM_DefinitionFormula", "BM_MuParser", 2},
         {"1M evaluations, 50 operators: machine / native C++", "BM_DefinitionFormula", "BM_NativeCode", 0},
         {"1M evaluations, 50 operators: machine / text evaluator", "BM_DefinitionFormula", "BM_TextEvaluator", 0}});
}
