#pragma once
// The follower of the ECU's operating point on a map or table: it listens to
// the live values of the inputs of the object's axes (X and Y), keeps the
// latest real value of each with its time, and tells its delegate when one
// arrives. The delegate (a graph or grid view) then asks for the position on
// each axis (the nearest breakpoint and the signed offset from it) and
// applies the follow mode to its selection (followSelection). The delegate
// is the grids' one (GridDelegates.h): each value comes with its axis, its
// real value and its time in microseconds of the steady clock.
//
// The listeners are registered with the ECU session's comms facade for the
// input channels' memory; without a facade nothing is heard. GUI thread
// only.

#include "app/base/graphs/DisplayModes.h"
#include "app/base/tables/GridDelegates.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"

#include <chrono>
#include <memory>
#include <vector>

class AxisLookup;
class IMetaObjectModel;

namespace vorncom {
class CommsApi;
class Ecu;
class Parameter;
}  // namespace vorncom

class FollowEcuHandler {
public:
    FollowEcuHandler();
    ~FollowEcuHandler();
    FollowEcuHandler(const FollowEcuHandler&) = delete;
    FollowEcuHandler& operator=(const FollowEcuHandler&) = delete;

    // Removes every listener, then follows the model's object (null: none)
    // for the delegate: one entry per axis of the object (at most two),
    // subscribed at once.
    void bind(IMetaObjectModel* map, IFollowEcuDelegate* delegate);
    // Listens to every entry's input that is not heard yet.
    void subscribe();
    void unsubscribe();

    FollowMode followMode() const { return m_mode; }
    // Whether the mode changed.
    bool setFollowMode(FollowMode mode);

    int axisCount() const { return int(m_entries.size()); }
    // The input channel of an axis; null without one.
    vorncom::Parameter* inputChannel(int axis) const;
    bool isSubscribed(int axis) const;
    // The latest real value of an axis input (undefined before the first)
    // and whether one arrived since the last position read of that axis.
    vorncom::Var latestValue(int axis) const;
    bool isFresh(int axis) const;
    // The nearest breakpoint to the latest value and the signed offset from
    // it; false, and zeros, without an entry or a value.
    bool position(int axis, int* index, double* fraction);

private:
    struct Entry {
        std::unique_ptr<AxisLookup> lookup;
        vorn::GuardedPtr<vorncom::Parameter> channel;
        vorncom::DataListener listener;
        bool listening = false;
        vorncom::Var value;
        std::chrono::steady_clock::time_point time{};
        bool fresh = false;
    };

    vorncom::CommsApi* comms() const;
    void heard(const vorncom::DataNotification& notification);

    IMetaObjectModel* m_model = nullptr;
    IFollowEcuDelegate* m_delegate = nullptr;
    vorn::GuardedPtr<vorncom::Ecu> m_ecu;
    FollowMode m_mode = kFollowDisabled;
    std::vector<Entry> m_entries;
    std::shared_ptr<vorncom::DataListenerCallback> m_callback;
};
