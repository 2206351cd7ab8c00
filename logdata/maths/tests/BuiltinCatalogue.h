#pragma once
// A maths catalogue of the built-in forms alone, for the tests: the
// descriptor table turned into the catalogue's function records.

#include "logdata/maths/MathBuiltins.h"
#include "logdata/maths/MathProgram.h"

namespace yev::mathtest {

inline MathCataloguePtr builtinCatalogue() {
    MathCataloguePtr c(new MathCatalogue());
    for (const BuiltinDescriptor& d : builtinDescriptors())
        c->functions.push_back(MathFunction{vorn::String(d.name), d.argumentCount, d.flags, true, d.operation});
    return c;
}

}  // namespace yev::mathtest
