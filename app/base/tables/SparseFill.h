#pragma once
// The sparse fill of a map or table: the known sites (the view's selection,
// or the sites whose state is "calibrated") and the fill of every other
// site from them by one of the fill methods. Known sites never change.
//
// With no known site nothing is filled: every result is empty. (Nearest and
// Linear would otherwise give 0 for every site, and applying that would
// write 0 across a fuel map.)
//
// GUI thread only.

#include "app/base/tables/FillMethods.h"
#include "framework/core/Exception.h"
#include "framework/core/ModelSelection.h"

#include <vector>

class AbstractMetaObjectModelProxy;

// A fill method that cannot fill raises this; its message is shown.
class FillAlgorithmError : public vorn::Exception {
public:
    using vorn::Exception::Exception;
};

// The view's selection when useSelection; else, when useCalibrated, every
// site whose state (the low five bits of its status) is 1, row by row;
// else none.
vorn::ModelSelection knownFillSites(const AbstractMetaObjectModelProxy& model, const vorn::ModelSelection& selection,
                                    bool useSelection, bool useCalibrated);

// One value per site (row-major over the model): empty for the known sites
// and for sites the method does not reach, else the filled value as a
// double. Every site is empty when known is empty. FillAlgorithmError
// passes through.
std::vector<vorncom::Var> sparseFill(IFillMethod& method, const AbstractMetaObjectModelProxy& model,
                                     const vorn::ModelSelection& known);
