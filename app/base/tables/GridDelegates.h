#pragma once
// Two small interfaces of the map and table grids: the live operating point
// that grids and graphs follow, and the end of an in-place edit that an
// editor window reports to its grid.

#include "ecu/definition/Var.h"

#include <cstdint>

// One live value of an axis input of the object a grid shows.
struct FollowUpdate {
    int32_t axis = 0;  // the object's axis number
    vorncom::Var value;
    uint64_t timeStamp = 0;
};

class IFollowEcuDelegate {
public:
    virtual ~IFollowEcuDelegate() = default;
    // GUI thread, for each live value of one of the object's axis inputs.
    virtual void followValue(const FollowUpdate& update) = 0;
};

class IEditorChangeNotify {
public:
    virtual ~IEditorChangeNotify() = default;
    // The editor window ended editing, cancelled (nothing to write) or not.
    virtual void editFinished(bool cancelled) = 0;
};
