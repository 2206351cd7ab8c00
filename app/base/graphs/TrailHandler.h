#pragma once
// The motion trails of a map or table view: one intensity per site of the
// bound object that rises to 1 where the ECU's operating point is and fades
// away over the trail time, or never when the time is infinite. The view
// hands it the live real values of the object's two axis inputs; every
// update fades the grid by the time gone since the last one and, once both
// inputs have a value, deposits at the site the axis lookups find.
//
// Trails show when the mode is Yes, or Default with the user setting
// "enable_grid_trails" on. The open configuration dialog of the owning view
// is held by guarded pointer and reloaded after every setter. GUI thread
// only.

#include "app/base/graphs/DisplayModes.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <cstdint>
#include <memory>
#include <vector>

class AxisLookup;
class IMetaObjectModel;

// What the handler asks of its configuration dialog.
class ITrailDialog {
public:
    virtual ~ITrailDialog() = default;
    // Shows the handler's mode, time and infinite flag.
    virtual void loadControls() = 0;
    virtual void showDialog(bool show) = 0;
};

class TrailHandler {
public:
    static constexpr uint64_t kDefaultTimeMicroseconds = 2000000;

    TrailHandler();
    ~TrailHandler();
    TrailHandler(const TrailHandler&) = delete;
    TrailHandler& operator=(const TrailHandler&) = delete;

    TrailMode mode() const { return m_mode; }
    void setMode(TrailMode mode);
    // Seconds, kept in whole microseconds (truncated).
    double time() const { return double(m_timeMicroseconds) / 1000000.0; }
    void setTime(double seconds);
    uint64_t timeMicroseconds() const { return m_timeMicroseconds; }
    bool infinite() const { return m_infinite; }
    void setInfinite(bool on);
    // Yes, or Default with the user setting on.
    bool enabled() const { return trailsShown(m_mode); }
    // The interpolating style spreads each deposit bilinearly over the
    // nearest site and its neighbours towards the operating point (each
    // moving towards 1 by its weight); off, the nearest site becomes 1.
    void setInterpolating(bool on) { m_interpolating = on; }
    bool interpolating() const { return m_interpolating; }

    // Every intensity to 0.
    void reset();
    // Axis lookups of the object's axes 0 and 1 (null: none).
    void bind(IMetaObjectModel* model);
    // Refetches the axes after the object changed.
    void refreshLookups();
    void setGridSize(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }

    // A live real value of axis 0 (X) or 1 (Y) at a time in microseconds;
    // true when any intensity changed. Other axes are ignored.
    bool setInput(int axis, const vorncom::Var& real, uint64_t timeMicroseconds);
    bool setXInput(const vorncom::Var& real, uint64_t t) { return setInput(0, real, t); }
    bool setYInput(const vorncom::Var& real, uint64_t t) { return setInput(1, real, t); }
    // Forget whether the inputs have values (the view was hidden or shown).
    void clearFresh() { m_fresh[0] = m_fresh[1] = false; }
    bool isFresh(int axis) const { return axis >= 0 && axis < 2 && m_fresh[axis]; }

    // Fades and deposits for the time; true when any intensity changed.
    bool update(uint64_t timeMicroseconds);
    // The intensity of a site; 0 outside the grid.
    double value(int column, int row) const;

    // The open dialog; null once its guard object is gone.
    ITrailDialog* dialog() const { return m_dialogGuard.get() ? m_dialog : nullptr; }
    void setDialog(ITrailDialog* dialog, vorn::GuardedObject* guard) {
        m_dialog = guard ? dialog : nullptr;
        m_dialogGuard = m_dialog ? guard : nullptr;
    }
    void showDialog(bool show);

    // Raised by every setter and by a reset.
    vorn::Signal<> changed;

private:
    void announce();
    // Moves the cell towards 1 by the weight; true when it changed.
    bool deposit(int column, int row, float weight);

    TrailMode m_mode = kTrailDefault;
    uint64_t m_timeMicroseconds = kDefaultTimeMicroseconds;
    bool m_infinite = true;
    bool m_interpolating = false;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<AxisLookup> m_lookups[2];
    vorncom::Var m_inputs[2];
    bool m_fresh[2] = {false, false};
    std::vector<float> m_grid;
    uint64_t m_lastTime = 0;
    bool m_haveLastTime = false;
    bool m_rebuild = true;
    ITrailDialog* m_dialog = nullptr;
    vorn::GuardedPtr<vorn::GuardedObject> m_dialogGuard;
};
