#pragma once
// The sparse-fill methods of the table tools: new values for every cell of
// a map or table computed from a set of source cells, which keep their own
// values. Cells are addressed by column (x) and row (y) index; distances are
// in cells.
//
// fill resizes values to rows x columns (row-major) and leaves an empty Var
// where a cell keeps its value; a computed value is a double Var. Each fill
// starts from fresh state. GUI thread only.

#include "app/base/tables/DelaunayTriangulation.h"
#include "ecu/definition/Var.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/String.h"

#include <vector>

class AbstractMetaObjectModelProxy;

// The sources in selection order: (column, row, value shown at the cell).
std::vector<FillPoint> collectFillPoints(const AbstractMetaObjectModelProxy& model,
                                         const vorn::ModelSelection& sources);
// A cell value as a double: doubles and floats as they are, any other type
// its 8-byte payload as a signed or unsigned integer.
double fillValueOf(const vorncom::Var& value);

class IFillMethod {
public:
    virtual ~IFillMethod() = default;
    // The translated display name.
    virtual vorn::String name() const = 0;
    virtual void fill(std::vector<vorncom::Var>& values, const AbstractMetaObjectModelProxy& model,
                      const vorn::ModelSelection& sources) = 0;
};

// The value of the nearest source; equal distances go to the source that
// comes first in the selection; 0.0 without sources.
class NearestFill : public IFillMethod {
public:
    vorn::String name() const override;
    void fill(std::vector<vorncom::Var>& values, const AbstractMetaObjectModelProxy& model,
              const vorn::ModelSelection& sources) override;
};

// Inverse distance weighting by 1 / d^power; without sources nothing is
// written.
class IdwFill : public IFillMethod {
public:
    vorn::String name() const override;
    void fill(std::vector<vorncom::Var>& values, const AbstractMetaObjectModelProxy& model,
              const vorn::ModelSelection& sources) override;
    double power = 2.0;
};

// Along the columns only (for tables): linear between the neighbouring
// sources, constant beyond the outer ones; 0.0 without sources.
class Linear1dFill : public IFillMethod {
public:
    vorn::String name() const override;
    void fill(std::vector<vorncom::Var>& values, const AbstractMetaObjectModelProxy& model,
              const vorn::ModelSelection& sources) override;

private:
    std::vector<FillPoint> m_sorted;
};

// Linear over the Delaunay triangles of the sources; cells outside every
// triangle keep their values, and so does every cell with fewer than three
// sources.
class DelaunayFill : public IFillMethod {
public:
    vorn::String name() const override;
    void fill(std::vector<vorncom::Var>& values, const AbstractMetaObjectModelProxy& model,
              const vorn::ModelSelection& sources) override;
    const DelaunayTriangulation& triangulation() const { return m_triangulation; }

private:
    DelaunayTriangulation m_triangulation;
};
