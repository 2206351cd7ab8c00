#pragma once
// How a step compares a result code or exit code with the code it checks
// for. The enumerators' names are what the check-method property shows and
// archives.

#include "framework/core/EnumPolicy.h"

namespace vorn {

enum class SeqValueCheckMethod : int {
    None = 0,
    EqualTo = 1,
    NotEqualTo = 2,
    GreaterThan = 3,
    LessThan = 4,
    GreaterOrEqual = 5,
    LessOrEqual = 6,
};

template <>
EnumTable<SeqValueCheckMethod>& EnumRegistry<SeqValueCheckMethod>::instance();

// Whether actual passes the check against check (signed comparisons); a
// method outside the enumeration never passes.
bool checkResultCode(SeqValueCheckMethod method, int actual, int check);

}  // namespace vorn
