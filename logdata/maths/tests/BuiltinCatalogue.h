#pragma once
// A maths catalogue of the built-in forms and constants, for the tests,
// and the evaluation of a text over a stretch of its time base, block by
// block as a math channel reads it.

#include "framework/core/TextConversion.h"
#include "logdata/maths/MathBuiltins.h"
#include "logdata/maths/MathCatalogue.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"
#include "logdata/maths/tests/MathTestLog.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace yev::mathtest {

inline MathInfoPtr builtinCatalogue() { return newBuiltinMathInfo(nullptr); }

struct Series {
    std::vector<MathValue> values;
    std::string error;

    double at(std::size_t i) const {
        const MathValue& v = values.at(i);
        return v.kind == Real ? v.real() : v.kind == Int ? double(v.integer()) : double(v.bits);
    }
};

// The program's values from sample `from` to the end (or `count` samples),
// `lanes` at a time, on one machine; the first error ends it.
inline Series evaluateOn(MathProgram& p, uint64_t from = 0, uint32_t lanes = kMathLanes, uint64_t count = ~uint64_t(0)) {
    Series out;
    try {
        MathVM vm;
        MathChannelInput* base = p.timeBase();
        const uint64_t n = base ? base->reader->sampleCount() : 1;
        const uint64_t end = count == ~uint64_t(0) ? n : std::min<uint64_t>(n, from + count);
        for (uint64_t i = from; i < end; i += lanes) {
            if (base) base->reader->loadBlockFor(i);
            const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(lanes, end - i));
            const MathValueBlock block = vm.run(p, k);
            for (uint32_t l = 0; l < block.count && l < k; ++l) out.values.push_back(block.lanes[l]);
        }
    } catch (const MathVMException& e) {
        out.error = vorn::toUtf8(e.message());
    }
    return out;
}

inline Series evaluateSeries(const std::string& text, const std::vector<MathLayerContext>& layers, uint64_t from = 0,
                             uint32_t lanes = kMathLanes, uint64_t count = ~uint64_t(0)) {
    try {
        auto p = program(text, layers, builtinCatalogue());
        return evaluateOn(*p, from, lanes, count);
    } catch (const MathVMException& e) {
        return Series{{}, vorn::toUtf8(e.message())};
    } catch (const std::runtime_error& e) {
        return Series{{}, e.what()};
    }
}

}  // namespace yev::mathtest
