/*
 * Keeps a grid of values from 0 to 1, one per table site, that marks where the inputs have been
 * and fades with time. An input is stored per axis and each update first fades the grid, then
 * marks the site that the axis lookups find. Setters and reset announce changes themselves,
 * whereas update only returns whether cells changed, so its caller decides on redrawing. Bind a
 * model and set the grid size before feeding inputs.
 */
#include "app/base/graphs/TrailHandler.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/tables/AxisLookup.h"

#include <algorithm>
#include <cmath>

TrailHandler::TrailHandler() = default;
TrailHandler::~TrailHandler() = default;

// Called after the setting is stored, so an open dialog reloads its controls before others hear of
// the change.
void TrailHandler::announce() {
    if (ITrailDialog* open = dialog()) open->loadControls();
    changed();
}

void TrailHandler::setMode(TrailMode mode) {
    m_mode = mode;
    announce();
}

void TrailHandler::setTime(double seconds) {
    // Negative or not a number: no time at all rather than a wrapped one.
    const double micro = seconds * 1000000.0;
    // With a time of 0, update takes the full loss of 1 and clears the whole trail at its next
    // fade, unless the trail is infinite.
    m_timeMicroseconds = std::isfinite(micro) && micro > 0.0 ? uint64_t(micro) : 0;
    announce();
}

void TrailHandler::setInfinite(bool on) {
    m_infinite = on;
    announce();
}

void TrailHandler::reset() {
    std::fill(m_grid.begin(), m_grid.end(), 0.0f);
    // Makes the next update only restart the clock: it neither fades nor marks, but the stored
    // inputs remain for the one after.
    m_rebuild = true;
    changed();
}

void TrailHandler::bind(IMetaObjectModel* model) {
    for (int axis = 0; axis < 2; ++axis) {
        // A table has no second axis: its trails stay in row 0.
        m_lookups[axis] = model && model->axisCount() > axis ? std::make_unique<AxisLookup>(model, axis) : nullptr;
        // Old inputs belong to the former axes and must not be placed on the new ones.
        m_inputs[axis] = vorncom::Var();
        m_fresh[axis] = false;
    }
}

void TrailHandler::refreshLookups() {
    for (auto& lookup : m_lookups)
        if (lookup) {
            lookup->refreshAxis();
            lookup->clearCache();
        }
}

// Only stores the size; the grid itself is reallocated by the next update.
void TrailHandler::setGridSize(int width, int height) {
    m_width = std::max(0, width);
    m_height = std::max(0, height);
}

bool TrailHandler::setInput(int axis, const vorncom::Var& real, uint64_t timeMicroseconds) {
    if (axis < 0 || axis > 1) return false;
    m_inputs[axis] = real;
    m_fresh[axis] = true;
    return update(timeMicroseconds);
}

// Times are in microseconds and expected to rise; a time that does not advance counts as no time
// elapsed.
bool TrailHandler::update(uint64_t now) {
    const std::size_t cells = std::size_t(m_width) * std::size_t(m_height);
    if (m_grid.size() != cells) {
        m_grid.assign(cells, 0.0f);
        m_haveLastTime = false;
        m_rebuild = true;
    }
    bool anyChange = false;
    if (!m_rebuild && !m_grid.empty()) {
        if (!m_infinite) {
            const uint64_t elapsed = m_haveLastTime && now > m_lastTime ? now - m_lastTime : 0;
            // The fade is linear: with a trail time of 2 s, an update after 0.5 s takes 0.25 from
            // each cell, so a full cell is gone after 2 s.
            const double share = m_timeMicroseconds > 0 ? double(elapsed) / double(m_timeMicroseconds) : 1.0;
            // The lower bound of 2^-23 is large enough to change a float between 0 and 1, so
            // fading does not stall when updates follow closely.
            const float loss = float(std::max(std::ldexp(1.0, -23), share));
            for (float& cell : m_grid) {
                if (cell <= 0.0f) continue;
                cell = std::max(0.0f, cell - loss);
                anyChange = true;
            }
        }
        // A map waits until both axes have had an input since bind; a table needs only the first.
        // The flags stay set, so later updates mark the last inputs again.
        if (m_fresh[0] && m_lookups[0] && (!m_lookups[1] || m_fresh[1])) {
            int column = 0;
            int row = 0;
            double fx = 0.0;
            double fy = 0.0;
            m_lookups[0]->lookupReal(m_inputs[0], &column, &fx);
            if (m_lookups[1]) m_lookups[1]->lookupReal(m_inputs[1], &row, &fy);
            if (!m_interpolating) {
                if (deposit(column, row, 1.0f)) anyChange = true;
            } else if (column >= 0 && column < m_width && row >= 0 && row < m_height) {
                // The lookups give the signed offset from the nearest site.
                const float wx = float(std::min(std::fabs(fx), 1.0));
                const float wy = float(std::min(std::fabs(fy), 1.0));
                const int nextColumn = column + (fx < 0 ? -1 : 1);
                const int nextRow = row + (fy < 0 ? -1 : 1);
                // Spreads a total weight of 1 over up to four sites. Offsets 0.25 and -0.5 from
                // column 3, row 2 give 0.375 there, 0.125 in column 4, 0.375 in row 1 and 0.125
                // diagonally.
                bool changed = deposit(column, row, (1.0f - wx) * (1.0f - wy));
                // deposit stands before the || so that it runs even when changed is already true.
                if (wx > 0.0f) changed = deposit(nextColumn, row, wx * (1.0f - wy)) || changed;
                if (wy > 0.0f) changed = deposit(column, nextRow, (1.0f - wx) * wy) || changed;
                if (wx > 0.0f && wy > 0.0f) changed = deposit(nextColumn, nextRow, wx * wy) || changed;
                if (changed) anyChange = true;
            }
        }
    }
    m_lastTime = now;
    m_haveLastTime = true;
    m_rebuild = false;
    return anyChange;
}

// Sites off the grid are refused here, so callers may pass neighbours beyond the edge.
bool TrailHandler::deposit(int column, int row, float weight) {
    if (column < 0 || row < 0 || column >= m_width || row >= m_height || weight <= 0.0f) return false;
    float& cell = m_grid[std::size_t(row) * std::size_t(m_width) + std::size_t(column)];
    // Fills a share of what is missing to 1, so repeated marks approach 1 without passing it: 0.5
    // with weight 0.5 becomes 0.75.
    const float next = weight >= 1.0f ? 1.0f : cell + (1.0f - cell) * weight;
    if (next == cell) return false;
    cell = next;
    return true;
}

double TrailHandler::value(int column, int row) const {
    if (column < 0 || row < 0 || column >= m_width || row >= m_height) return 0.0;
    const std::size_t index = std::size_t(row) * std::size_t(m_width) + std::size_t(column);
    // After setGridSize the buffer may still have its old length until update runs, hence the
    // second check.
    return index < m_grid.size() ? double(m_grid[index]) : 0.0;
}

void TrailHandler::showDialog(bool show) {
    if (ITrailDialog* open = dialog()) open->showDialog(show);
}
