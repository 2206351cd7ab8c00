#pragma once
// The live log-map handler ("automapping"): while capturing it listens to
// the raw values of a log map's logged parameter, its two gating
// parameters and the base map's two axis inputs, finds the site the engine
// runs on, keeps a time- and position-weighted average of the logged value
// per site in the session's log-map cells and, with automapping on and
// enough weight gathered, corrects the base map at that site within the
// change limits around the values first seen.
//
// Threads: the data callbacks arrive on whichever thread delivers the
// session's data (the comms thread for live data) and only queue the bytes
// with their time stamp; processPending, on the GUI thread (the animation
// tick once followAnimationTimer was called), works through the queue in
// arrival order. The weights use the samples' own time stamps, so the
// result does not depend on when the queue is worked through. Everything
// else is GUI thread only.

#include "app/base/browser/LogMapHandler.h"
#include "app/base/tables/AxisLookup.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace vorncom {
class Ecu;
class LogMap;
struct LogMapCells;
class MetaObject;
}  // namespace vorncom

namespace vorn {
namespace gui::wx {
class AnimTimer;
}

class PCLoggingSource;

// The proposal for the current site; every field is zero without a map.
struct LogMapCorrection {
    vorncom::Var currentRaw, currentReal, proposedReal, proposedRaw, baselineRaw, baselineReal;
    double baselineRawValue = 0, baselineRealValue = 0, newRealValue = 0, percentChange = 0, absoluteChange = 0;
};

class LiveLogMapHandler : public LogMapHandler, public GuardedObject {
public:
    static constexpr int32_t kNoSite = std::numeric_limits<int32_t>::min();
    // The listener roles, in registration order.
    enum Role : int { kLogParam = 0, kXSource, kYSource, kSecondary, kTertiary, kRoleCount };

    // source: where the listeners register; null registers with the
    // session's comms facade.
    LiveLogMapHandler(vorncom::LogMap* logMap, vorncom::Ecu* ecu, std::shared_ptr<PCLoggingSource> source = nullptr);
    ~LiveLogMapHandler() override;
    LiveLogMapHandler(const LiveLogMapHandler&) = delete;
    LiveLogMapHandler& operator=(const LiveLogMapHandler&) = delete;

    // ---- LogMapHandler ----
    bool hasBaseMap() const override { return m_map != nullptr; }
    void applyOneAdjustment() override;
    int restartCapturing() override;
    bool setAutomapping(bool on) override;
    void setActive(bool on) override { setCapturing(on); }
    bool isActive() const override { return m_capturing; }
    void serialize(Archive& archive) override;

    void setCapturing(bool on);
    bool isCapturing() const { return m_capturing; }
    // Fetches the log map's objects again; listeners follow when they
    // changed.
    void rebind();
    // Works through the queued samples on the GUI thread; how many.
    std::size_t processPending();
    // Runs processPending on every tick of the shared animation timer.
    void followAnimationTimer();
    // Whether a log is being played into the session: automatic corrections
    // then wait, since the values are not the engine's own. Replaceable for
    // callers that know better.
    void setPlaybackQuery(std::function<bool()> query) { m_playbackQuery = std::move(query); }
    bool playbackActive() const;

    LogMapCorrection computeCorrection() const;
    void applyCorrection(const LogMapCorrection& correction);

    void collectObjects(std::vector<vorncom::MetaObject*>& out) const;
    void collectReferencedObjects(std::vector<vorncom::MetaObject*>& out) const;

    int32_t siteX() const { return m_site[0]; }
    int32_t siteY() const { return m_site[1]; }
    double lastSampleWeight() const { return m_lastSampleWeight; }
    double correction() const { return m_correction; }
    bool secondaryInRange() const { return m_inRange[0]; }
    bool tertiaryInRange() const { return m_inRange[1]; }
    vorncom::MetaObject* baseMap() const { return m_map; }
    vorncom::MetaObject* source(Role role) const { return m_objects[role]; }

    // The queue the data callbacks fill; shared with them so that a
    // callback in flight never reaches a handler that is gone.
    struct Pending {
        int role = 0;
        uint32_t binding = 0;
        uint64_t timeUs = 0;
        vorncom::EcuRaw bytes;
    };
    struct Queue {
        std::mutex lock;
        std::vector<Pending> items;
    };

private:
    void registerListeners();
    void unregisterListeners();
    void captureBaseline();
    void onAxisValue(int axis, const vorncom::Var& raw, int64_t timeMs);
    void onWindowValue(int which, const vorncom::Var& raw);
    void onLogValue(const vorncom::Var& raw, int64_t timeMs);
    double axisWeight(double offsetPercent) const;
    // A raw sample of the logged parameter as a cell holds it; NaN when it
    // has no real value.
    double cellValueOf(const vorncom::Var& raw) const;
    vorncom::LogMapCells* cells() const;
    bool readSite(int x, int y, float& value, float& weight, uint8_t* state = nullptr) const;
    bool writeSite(int x, int y, float value, float weight, uint8_t state);
    void storeSite(double value, double weight, float previousValue);
    vorncom::SiteIndex siteIndex(int x, int y) const;
    void onLogMapSiteChanged(vorncom::LogMap* map, int x, int y);
    vorncom::LogMap* logMap() const { return m_logMap.get(); }

    // Guarded: a replaced definition takes its log maps with it.
    GuardedPtr<vorncom::LogMap> m_logMap;
    GuardedPtr<vorncom::Ecu> m_ecu;
    std::shared_ptr<PCLoggingSource> m_source;
    vorncom::MetaObject* m_map = nullptr;
    std::array<vorncom::MetaObject*, kRoleCount> m_objects{};
    std::array<std::unique_ptr<AxisLookup>, 2> m_lookups;
    std::array<vorncom::DataListener, kRoleCount> m_listeners{};
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    std::shared_ptr<vorncom::DataListenerCallback> m_callback;
    uint32_t m_binding = 0;
    bool m_capturing = false;
    std::array<int32_t, 2> m_site{kNoSite, kNoSite};
    std::array<double, 2> m_offsetPercent{0.0, 0.0};
    std::array<bool, 2> m_inRange{false, false};
    int64_t m_siteEnteredTime = 0;
    int64_t m_lastSampleTime = 0;
    int32_t m_removeTimeMs = 200;
    int32_t m_weightTimeMs = 400;
    int32_t m_weightRampMs = 200;
    double m_siteAccuracyPercent = 75;
    double m_weight100Percent = 25;
    double m_lastSampleWeight = 0;
    double m_correction = 0;
    // Raw base-map values when the handler was made, [x][y].
    std::vector<std::vector<vorncom::Var>> m_baseline;
    std::function<bool()> m_playbackQuery;
    std::vector<SignalConnection> m_connections;
    SignalConnection m_tickConnection;
    RefCountedGuardedPtr<gui::wx::AnimTimer> m_timer;
};

// The factory the object models make their log-map handlers with: a live
// handler over the session, following the animation timer.
std::unique_ptr<LogMapHandler> makeLiveLogMapHandler(vorncom::LogMap& logMap, vorncom::ICalibration& calibration);

}  // namespace vorn
