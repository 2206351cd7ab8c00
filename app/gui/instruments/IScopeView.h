#pragma once
// What the scope configuration dialog needs of the view it edits: the
// scope it shows, the session whose parameters it offers, and the setters
// that keep the view's stored settings and pass them on to its scope.

#include "app/base/instruments/ViewNameTables.h"
#include "app/gui/instruments/ScopeChannelInfo.h"

#include <vector>

class Session;

namespace vorn {

class Scope;

class IScopeView {
public:
    virtual ~IScopeView() = default;

    virtual Scope* scope() = 0;
    virtual Session* scopeSession() = 0;

    virtual void setChannels(const std::vector<ScopeChannelInfo>& channels) = 0;
    virtual void setDrawAxes(bool on) = 0;
    virtual void setDrawLegend(bool on) = 0;
    virtual void setScopeType(ScopeType type) = 0;
    virtual void setAxisFontSize(int points) = 0;
    virtual void setMsPerDiv(double milliseconds) = 0;
};

}  // namespace vorn
