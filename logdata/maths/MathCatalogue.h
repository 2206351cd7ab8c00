#pragma once
// The built-in functions as catalogue records, the model every catalogue
// copies, and the lookup of a call by name and argument count.

#include "framework/core/String.h"
#include "logdata/files/MathInfo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace yev {

// Every built-in form in catalogue order; built once, on first use.
const std::vector<MathFunctionPtr>& builtinMathFunctions();
std::size_t builtinMathFunctionCount();
// No range check: callers stay below the count.
const MathFunctionPtr& builtinMathFunctionAt(std::size_t index);

// Builds the process-wide model of the built-ins (a copy of every
// descriptor) and makes it the base model of catalogues; later calls keep
// the first model.
void createBuiltinFunctionModel();
ConstMathFunctionModelPtr builtinFunctionModel();

// Why a lookup found nothing: no function of the name, or the smallest and
// largest argument counts of those that have it.
struct MathFunctionLookupFailure {
    bool undefined = true;
    int32_t smallest = 0;
    int32_t largest = 0;
};

// The first enabled function of exactly that name and count; else a
// variable-list one of the name; else null, with the failure filled when
// asked for (not for an empty model).
MathFunctionPtr findMathFunction(const ConstMathFunctionModel* model, const vorn::String& name, int32_t count,
                                 MathFunctionLookupFailure* failure = nullptr);
// The compiler's message for a failed lookup.
vorn::String lookupFailureMessage(const vorn::String& name, const MathFunctionLookupFailure& failure);

// A catalogue of the built-ins and constants over a units model, with the
// given channel definitions.
MathInfoPtr newBuiltinMathInfo(std::shared_ptr<const vorn::units::UnitsModel> units,
                               std::vector<LogChannelInfoPtr> channels = {});

}  // namespace yev
