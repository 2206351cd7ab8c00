#pragma once
// The map shown by a 3D map graph as a grid of vertices in model space:
// one vertex per site, placed along x and y by the axes' scale modes and
// along z by the site's value, with a normalised shade and trail intensity
// for colouring. Model space is centred on the origin; the box of the graph
// runs from -range/2 to +range/2 on each axis.
//
// Mesh rows run opposite to model rows: mesh row i shows model row
// rows - 1 - i; columns are the same. Every conversion between a mesh site
// and a model index goes through modelIndex.
//
// Where a division has no width (all breakpoints of an axis equal, a value
// range of zero width) the point sits in the middle of the box. GUI
// thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"

#include <cstdint>
#include <utility>
#include <vector>

class IMetaObjectModel;
class MapGraphSettings;

struct MapVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float shade = 0.0f;  // 0.01 .. 0.99
    float trail = 0.0f;  // 0.01 .. 0.99
};

struct MapPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class MapMeshAgg : public vorn::GuardedObject {
public:
    static constexpr float kShadeMin = 0.01f;
    static constexpr float kShadeMax = 0.99f;

    explicit MapMeshAgg(MapGraphSettings& settings);

    // Stores the model and rebuilds; none clears the mesh.
    void setModel(IMetaObjectModel* model);
    IMetaObjectModel* model() const { return m_model; }
    // The model whose values shade the surface instead of the map's own;
    // takes effect on the next rebuild.
    void setOverlay(IMetaObjectModel* overlay) { m_overlay = overlay; }
    IMetaObjectModel* overlay() const { return m_overlay; }

    void rebuild();
    void clear();
    // Re-reads every site's trail intensity from the settings' trail source.
    void updateTrails();

    uint32_t rows() const { return m_rows; }
    uint32_t columns() const { return m_columns; }
    bool empty() const { return m_vertices.empty(); }
    double valueSpan() const { return m_valueSpan; }
    const std::vector<MapVertex>& vertices() const { return m_vertices; }
    const MapVertex& vertex(uint32_t column, uint32_t row) const { return m_vertices[column + row * m_columns]; }

    // The model-space point of a site at a value.
    MapPoint position(int column, int row, double value) const;
    // position at value 0, its height kept inside the box.
    MapPoint baselinePoint(int column, int row) const;
    // position at the real value that raw 0 has at the site (the object's
    // own conversion); position at value 0 without an object.
    MapPoint rawZeroPoint(int column, int row) const;
    // The surface at a fractional site (bilinear; see the .cpp for clamping).
    MapPoint surfacePoint(float column, float row) const;
    // The value the mesh shows at a site: the preview value when the model
    // holds one there, else the cell's value.
    float valueAt(int column, int row) const;
    std::pair<double, double> valueRange() const;
    vorn::ModelIndex modelIndex(int column, int row) const;
    // The smallest and largest breakpoint value of an axis; (0, 0) without
    // an axis object.
    std::pair<double, double> axisBounds(int axis) const;

    // The placement rules of the scale modes, by site index i of n on an
    // axis of extent range.
    static float placeFit(int i, int n, double range);
    static float placeEvenSpace(int i, int n);
    static float placeNonLinear(double breakpoint, double low, double high, double range);

private:
    float placeAxis(int axis, int i) const;
    double breakpoint(int axis, int i) const;

    MapGraphSettings& m_settings;
    std::vector<MapVertex> m_vertices;
    uint32_t m_rows = 0;
    uint32_t m_columns = 0;
    double m_valueSpan = 0.0;
    IMetaObjectModel* m_model = nullptr;
    IMetaObjectModel* m_overlay = nullptr;
    int m_modeX = 0;
    int m_modeY = 0;
    double m_xMin = 0.0, m_xMax = 0.0, m_yMin = 0.0, m_yMax = 0.0;
    double m_valueMin = 0.0, m_valueMax = 0.0;
};
