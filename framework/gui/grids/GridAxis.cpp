/*
 * Converts between cell indexes and pixel positions along one direction of a grid. The fixed axis
 * keeps one shared cell size, the resizable ones keep the running end position of each cell, and
 * the automatic one keeps weights that divide the axis length. In these kinds indexAt gives -1
 * before the start and the cell count past the end, so check the result before using it as an
 * index. A smaller count leaves stored ends, weights and flags in place, so the vectors may be
 * longer than the cell count.
 */
#include "framework/gui/grids/GridAxis.h"

#include <algorithm>

namespace vorn::gui {

GridAxis::~GridAxis() = default;

float GridAxis::sizeFraction(int index) const {
    const int total = totalSize();
    if (total == 0) return 0.0f;
    return float(double(size(index)) / double(total));
}

bool GridAxis::isOnResizeEdge(int pos) const {
    return float(edgeOffset(pos)) >= size(indexAt(pos));
}

int GridAxis::snapPosition(int pos) const {
    const int b = edgeOffset(pos);
    const int c = indexAt(pos);
    if (c < 0) return 0;
    return b < int(size(c) * 0.5f) ? pos - b : pos + b;
}

// ---- Fixed -----------------------------------------------------------------

int GridAxisFixed::indexAt(int pos) const {
    if (pos < 0) return -1;
    // The size check also avoids a division by zero below. With 5 cells of 20, position 45 gives 2
    // and position 100 gives 5.
    if (pos >= totalSize() || m_cellSize <= 0.0f) return m_cellCount;
    return int(float(pos) / m_cellSize);
}

int GridAxisFixed::edgeOffset(int pos) const {
    const int total = totalSize();
    if (pos >= total) return pos - total;
    return offset(indexAt(pos) + 1) - pos;
}

void GridAxisFixed::setCount(int n) {
    if (n >= 0) m_cellCount = n;
}

// Cells share one size, so the index is ignored and resizing one cell resizes them all.
bool GridAxisFixed::setSize(int, float size) {
    m_cellSize = std::max(size, m_minimumSize);
    return true;
}

bool GridAxisFixed::setSizes(const int* sizes, unsigned n) {
    if (n > 0) m_cellSize = std::max(float(sizes[0]), m_minimumSize);
    return true;
}

void GridAxisFixed::setLength(int length) {
    if (!m_fitToLength || m_cellCount == 0) return;
    // The maximum is applied last and wins if the limits cross. The size stays fractional: 3 cells
    // over 100 pixels get 33.33 each and still fill the length.
    const int bounded = std::min(m_maximumLength, std::max(length, m_minimumLength));
    m_cellSize = float(bounded) / float(m_cellCount);
}

// ---- VariableResize ---------------------------------------------------------

void GridAxisVariableResize::setDefaultSize(float size) {
    m_defaultSize = size;
    // The sum runs in float and is cut per end, so rounding does not pile up: size 10.5 gives ends
    // 10, 21, 31, 42. Sizes set earlier are lost.
    float x = 0.0f;
    for (int& end : m_ends) {
        x += size;
        end = int(x);
    }
}

float GridAxisVariableResize::size(int index) const {
    if (index < 0 || index >= int(m_ends.size())) return 0.0f;
    if (index == 0) return float(m_ends[0]);
    return float(m_ends[index] - m_ends[index - 1]);
}

int GridAxisVariableResize::offset(int index) const {
    if (index < 1 || m_ends.empty()) return 0;
    if (index > int(m_ends.size())) return m_ends.back();
    return m_ends[index - 1];
}

// Binary search among the cells in use, so their ends must not decrease. Ends 20 and 50 give 0 for
// position 19, 1 for 20, and 2, the count, for 50.
int GridAxisVariableResize::firstEndAbove(int pos) const {
    const auto last = m_ends.begin() + m_cellCount;
    return int(std::upper_bound(m_ends.begin(), last, pos) - m_ends.begin());
}

int GridAxisVariableResize::indexAt(int pos) const {
    if (pos < 0) return -1;
    return firstEndAbove(pos);
}

// Negative inside a cell, counting up to its end, and zero or more past the last one. Ends 20 and
// 50 give -20 for position 30 and 10 for 60.
int GridAxisVariableResize::edgeOffset(int pos) const {
    const int i = firstEndAbove(std::max(pos, -1));
    if (i < m_cellCount) return pos - m_ends[i];
    return pos - (m_cellCount > 0 ? m_ends[m_cellCount - 1] : 0);
}

bool GridAxisVariableResize::isOnResizeEdge(int pos) const {
    if (pos < 0 || pos >= totalSize()) return false;
    const int i = firstEndAbove(pos);
    return i < m_cellCount && pos >= m_ends[i] - m_lineWidth;
}

void GridAxisVariableResize::setCount(int n) {
    if (n < 0 || n == m_cellCount) return;
    const int m = int(m_ends.size());
    if (m < n) m_ends.resize(n, 0);
    m_cellCount = n;
    if (m >= n) return;  // the removed cells' ends stay and come back on growth
    // New cells go on from the last stored end: ends 20 and 50 with a default of 25 grow to four
    // cells with 75 and 100.
    float x = m == 0 ? 0.0f : float(m_ends[m - 1]);
    for (int i = m; i < n; ++i) {
        x += m_defaultSize;
        m_ends[i] = int(x);
    }
}

bool GridAxisVariableResize::setSize(int index, float size) {
    if (index < 0 || index >= m_cellCount) return false;
    const int start = index == 0 ? 0 : m_ends[index - 1];
    // The loop needs the later cells' old widths after their ends are overwritten. Ends 20, 50, 90
    // with cell 0 set to 30 become 30, 60, 100.
    int oldPrevious = m_ends[index];
    m_ends[index] = int(float(start) + size);
    for (int i = index + 1; i < m_cellCount; ++i) {
        const int oldEnd = m_ends[i];
        m_ends[i] = m_ends[i - 1] + (oldEnd - oldPrevious);
        oldPrevious = oldEnd;
    }
    return true;
}

bool GridAxisVariableResize::setRelativeSizes(const float* fractions, unsigned n) {
    const float scale = float(std::max(m_length, minimumLength()));
    const int limit = std::min(int(n), m_cellCount);
    float x = 0.0f;
    for (int i = 0; i < limit; ++i) {
        x += scale * fractions[i];
        m_ends[i] = int(x);
    }
    return true;
}

bool GridAxisVariableResize::setSizes(const int* sizes, unsigned n) {
    const int limit = std::min(int(n), m_cellCount);
    float x = 0.0f;
    for (int i = 0; i < limit; ++i) {
        x += float(sizes[i]);
        m_ends[i] = int(x);
    }
    return true;
}

// Gives the stored end, not a width: for ends 20 and 50, index 1 gives 50 while size gives 30.
float GridAxisVariableResize::rawValue(int index) const {
    if (index < 0 || index >= int(m_ends.size())) return 0.0f;
    return float(m_ends[index]);
}

// ---- Variable ----------------------------------------------------------------

void GridAxisVariable::setCount(int n) {
    if (n < 0) return;
    if (n != m_cellCount && int(m_resizableFlags.size()) < n) m_resizableFlags.resize(n, false);
    GridAxisVariableResize::setCount(n);
}

bool GridAxisVariable::isResizable(int index) const {
    return index >= 0 && index < int(m_resizableFlags.size()) && m_resizableFlags[index];
}

void GridAxisVariable::setResizable(int index, bool resizable) {
    if (index >= 0 && index < int(m_resizableFlags.size())) m_resizableFlags[index] = resizable;
}

// ---- AutoVariable --------------------------------------------------------------

void GridAxisAutoVariable::recomputeWeightSum() {
    // Code that replaces weights must call this, as positions come from the ratio of weight to
    // sum.
    m_weightSum = 0.0;
    for (int i = 0; i < m_cellCount; ++i) m_weightSum += m_weights[i];
}

int GridAxisAutoVariable::offset(int index) const {
    if (m_cellCount == 0 || m_weightSum == 0.0 || index < 1) return 0;
    const int limit = std::min(index, int(m_weights.size()));
    double sum = 0.0;
    for (int i = 0; i < limit; ++i) sum += m_weights[i];
    return int(sum * m_length / m_weightSum);
}

int GridAxisAutoVariable::indexAt(int pos) const {
    if (pos < 0) return -1;
    if (m_length <= 0.0) return m_cellCount;
    // The position in weight units. Weights 1, 1, 2 over 200 pixels put position 120 at 2.4, and
    // the running sums 1, 2, 4 first pass that at cell 2.
    const double t = double(pos) * m_weightSum / m_length;
    double sum = 0.0;
    for (int i = 0; i < m_cellCount; ++i) {
        sum += m_weights[i];
        if (sum > t) return i;
    }
    return m_cellCount;
}

int GridAxisAutoVariable::edgeOffset(int pos) const {
    if (m_length == 0.0) return pos;
    if (m_weightSum == 0.0) return pos;
    const int cell = indexAt(pos);
    double sum = 0.0;
    for (int i = 0; i <= cell && i < m_cellCount; ++i) sum += m_weights[i];
    return int(double(pos) - m_length * sum / m_weightSum);
}

bool GridAxisAutoVariable::isOnResizeEdge(int pos) const {
    if (pos < 0 || pos >= totalSize() || m_length <= 0.0) return false;
    const double t = double(pos) * m_weightSum / m_length;
    double sum = 0.0;
    for (int i = 0; i < m_cellCount; ++i) {
        sum += m_weights[i];
        if (sum > t) return t >= sum - m_lineWidth;
    }
    return false;
}

void GridAxisAutoVariable::setCount(int n) {
    if (n < 0 || n == m_cellCount) return;
    if (int(m_resizableFlags.size()) < n) m_resizableFlags.resize(n, false);
    m_cellCount = n;
    m_weightSum = 0.0;
    if (n == 0) return;
    // A new cell weighs 1: going from two such cells to four on 200 pixels shrinks them from 100
    // to 50.
    if (int(m_weights.size()) < n) m_weights.resize(n, 1.0);
    recomputeWeightSum();
}

bool GridAxisAutoVariable::setSize(int index, float size) {
    if (index < 0 || index + 1 >= m_cellCount || m_length == 0.0) return false;
    const double minW = double(m_minimumSize) * m_weightSum / m_length;
    const double want = double(size) * m_weightSum / m_length;
    // Growth is taken from the next cell, down to its minimum, so the sum stays the same and the
    // last cell cannot be set. Weights 1, 1, 2 over 200 pixels with minimum 10: size 70 moves 0.4
    // and gives 70, 30, 100; size 120 is held to 0.8 and gives 90, 10, 100.
    const double d = std::min(std::max(0.0, m_weights[index + 1] - minW), want - m_weights[index]);
    m_weights[index] += d;
    m_weights[index + 1] -= d;
    return true;
}

bool GridAxisAutoVariable::setRelativeSizes(const float* fractions, unsigned n) {
    const int limit = std::min(int(n), m_cellCount);
    for (int i = 0; i < limit; ++i) m_weights[i] = fractions[i];
    recomputeWeightSum();
    return true;
}

bool GridAxisAutoVariable::setSizes(const int* sizes, unsigned n) {
    const int limit = std::min(int(n), m_cellCount);
    // Pixel sizes serve as weights, since their ratio is what counts: 50 and 150 on a 400 pixel
    // axis become 100 and 300.
    for (int i = 0; i < limit; ++i) m_weights[i] = sizes[i];
    recomputeWeightSum();
    return true;
}

bool GridAxisAutoVariable::isResizable(int index) const {
    // Flags outlive a smaller count, so the index is checked against the cell count too.
    return index >= 0 && index < m_cellCount && index < int(m_resizableFlags.size()) && m_resizableFlags[index];
}

void GridAxisAutoVariable::setResizable(int index, bool resizable) {
    if (index >= 0 && index < int(m_resizableFlags.size())) m_resizableFlags[index] = resizable;
}

float GridAxisAutoVariable::sizeFraction(int index) const {
    if (index < 0 || index >= int(m_weights.size()) || m_weightSum == 0.0) return 0.0f;
    return float(m_weights[index] / m_weightSum);
}

// Gives the weight itself, which becomes a share of the length once divided by the sum.
float GridAxisAutoVariable::rawValue(int index) const {
    if (index < 0 || index >= int(m_weights.size())) return 0.0f;
    return float(m_weights[index]);
}

}  // namespace vorn::gui
