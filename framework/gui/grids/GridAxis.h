#pragma once
// The geometry of one dimension of a grid: how many cells, how large each
// is, where each starts, which cell lies under a pixel position and where
// the resize edges are. Positions are integer pixels from the start of the
// grid's content; sizes are floats. The axes know nothing of windows.
//
// Fixed: every cell the same size. VariableResize: each cell its own size,
// kept as running end offsets. Variable: VariableResize plus a per-cell
// "user may resize" bit. AutoVariable: cells share a total length in
// proportion to their weights.

#include <cstdint>
#include <vector>

namespace vorn::gui {

class GridAxis {
public:
    GridAxis() = default;
    GridAxis(const GridAxis&) = delete;
    GridAxis& operator=(const GridAxis&) = delete;
    virtual ~GridAxis();

    virtual bool isUniform() const = 0;
    virtual float defaultSize() const = 0;
    virtual void setDefaultSize(float size) = 0;
    virtual int totalSize() const = 0;
    virtual float nominalSize() const = 0;
    virtual float size(int index) const = 0;
    virtual int offset(int index) const = 0;
    // -1 before the first cell, count() past the last.
    virtual int indexAt(int pos) const = 0;
    virtual int edgeOffset(int pos) const = 0;
    virtual int count() const = 0;
    virtual void setCount(int n) = 0;
    virtual void storeDefaultSize(float size) = 0;
    virtual bool setSize(int index, float size) = 0;
    virtual bool setRelativeSizes(const float* fractions, unsigned n) = 0;
    virtual bool setSizes(const int* sizes, unsigned n) = 0;
    virtual bool isResizable(int index) const = 0;
    virtual void setResizable(int index, bool resizable) = 0;
    virtual void setMinimumSize(float size) { m_minimumSize = size; }
    virtual float sizeFraction(int index) const;
    virtual float rawValue(int index) const = 0;
    virtual bool isOnResizeEdge(int pos) const;
    // The nearest cell edge to pos; grids use |snapPosition(pos) - pos| as
    // the distance to a resize edge.
    virtual int snapPosition(int pos) const;
    virtual void setLineWidth(int width) { m_lineWidth = width; }
    virtual void setLength(int length) = 0;
    virtual void setMinimumLength(int) {}
    virtual void setMaximumLength(int) {}
    virtual void setFitToLength(bool) {}
    virtual int minimumLength() const { return -1; }
    virtual int maximumLength() const { return -1; }

    int lineWidth() const { return m_lineWidth; }
    float minimumSize() const { return m_minimumSize; }

protected:
    int m_lineWidth = 0;
    float m_minimumSize = 10.0f;
};

class GridAxisFixed : public GridAxis {
public:
    bool isUniform() const override { return true; }
    float defaultSize() const override { return m_cellSize; }
    void setDefaultSize(float size) override { m_cellSize = size; }
    int totalSize() const override { return offset(m_cellCount); }
    float nominalSize() const override { return m_cellSize; }
    float size(int index) const override { return float(offset(index + 1) - offset(index)); }
    int offset(int index) const override { return int(float(index) * m_cellSize); }
    int indexAt(int pos) const override;
    int edgeOffset(int pos) const override;
    int count() const override { return m_cellCount; }
    void setCount(int n) override;
    void storeDefaultSize(float size) override { m_cellSize = size; }
    bool setSize(int index, float size) override;
    bool setRelativeSizes(const float*, unsigned) override { return false; }
    bool setSizes(const int* sizes, unsigned n) override;
    bool isResizable(int) const override { return m_resizable; }
    void setResizable(int, bool resizable) override { m_resizable = resizable; }
    float rawValue(int index) const override { return sizeFraction(index); }
    void setLength(int length) override;
    void setMinimumLength(int length) override { m_minimumLength = length; }
    void setMaximumLength(int length) override { m_maximumLength = length; }
    void setFitToLength(bool fit) override { m_fitToLength = fit; }
    int minimumLength() const override { return m_minimumLength; }
    int maximumLength() const override { return m_maximumLength; }

private:
    int m_cellCount = 0;
    float m_cellSize = 16.0f;
    bool m_resizable = false;
    int m_maximumLength = 2147483647;
    int m_minimumLength = 0;
    bool m_fitToLength = false;
};

class GridAxisVariableResize : public GridAxis {
public:
    bool isUniform() const override { return false; }
    float defaultSize() const override { return m_defaultSize; }
    void setDefaultSize(float size) override;
    int totalSize() const override { return offset(m_cellCount); }
    float nominalSize() const override { return m_defaultSize; }
    float size(int index) const override;
    int offset(int index) const override;
    // The ends never decrease, so lookups bisect them.
    int indexAt(int pos) const override;
    int edgeOffset(int pos) const override;
    int count() const override { return m_cellCount; }
    void setCount(int n) override;
    void storeDefaultSize(float size) override { m_defaultSize = size; }
    // Later cells keep their sizes; no minimum is applied (callers clamp).
    bool setSize(int index, float size) override;
    bool setRelativeSizes(const float* fractions, unsigned n) override;
    bool setSizes(const int* sizes, unsigned n) override;
    bool isResizable(int) const override { return true; }
    void setResizable(int, bool) override {}
    float rawValue(int index) const override;
    bool isOnResizeEdge(int pos) const override;
    void setLength(int length) override { m_length = length; }

    const std::vector<int>& ends() const { return m_ends; }

protected:
    // The first cell i < cellCount with pos < ends[i], else cellCount.
    int firstEndAbove(int pos) const;

    std::vector<int> m_ends;
    float m_defaultSize = 120.0f;
    int m_cellCount = 0;
    int m_length = 200;
};

class GridAxisVariable : public GridAxisVariableResize {
public:
    void setCount(int n) override;
    bool isResizable(int index) const override;
    void setResizable(int index, bool resizable) override;

private:
    std::vector<bool> m_resizableFlags;
};

class GridAxisAutoVariable : public GridAxis {
public:
    bool isUniform() const override { return false; }
    float defaultSize() const override { return m_defaultSize; }
    void setDefaultSize(float) override {}
    int totalSize() const override { return int(m_length); }
    float nominalSize() const override { return m_defaultSize; }
    float size(int index) const override { return float(double(sizeFraction(index)) * m_length); }
    int offset(int index) const override;
    int indexAt(int pos) const override;
    int edgeOffset(int pos) const override;
    int count() const override { return m_cellCount; }
    void setCount(int n) override;
    void storeDefaultSize(float size) override { m_defaultSize = size; }
    // Moves the boundary between cell index and the next one.
    bool setSize(int index, float size) override;
    bool setRelativeSizes(const float* fractions, unsigned n) override;
    bool setSizes(const int* sizes, unsigned n) override;
    bool isResizable(int index) const override;
    void setResizable(int index, bool resizable) override;
    float sizeFraction(int index) const override;
    float rawValue(int index) const override;
    bool isOnResizeEdge(int pos) const override;
    void setLength(int length) override { m_length = length; }

    const std::vector<double>& weights() const { return m_weights; }

private:
    void recomputeWeightSum();

    std::vector<double> m_weights;
    std::vector<bool> m_resizableFlags;
    double m_length = 20.0;
    float m_defaultSize = 20.0f;
    int m_cellCount = 0;
    double m_weightSum = 0.0;
};

}  // namespace vorn::gui
