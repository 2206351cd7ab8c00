#pragma once
// Highlights one lane of a log view for as long as the scope lives, for
// example while a drag hovers over it.

#include "framework/core/GuardedPtr.h"
#include "logdata/view/LogLane.h"
#include "logdata/view/gui/LogViewImpl.h"

namespace yev {

class LaneHighlightScope : public vorn::GuardedObject {
public:
    LaneHighlightScope(LogViewImpl* view, LogLane* lane) : m_view(view), m_lane(lane) {
        if (!m_view || !m_lane) return;
        m_lane->setHighlighted(true);
        m_view->repaint();
    }
    // Either may have gone meanwhile; then there is nothing to restore.
    ~LaneHighlightScope() override {
        if (!m_view || !m_lane) return;
        m_lane->setHighlighted(false);
        m_view->repaint();
    }
    LaneHighlightScope(const LaneHighlightScope&) = delete;
    LaneHighlightScope& operator=(const LaneHighlightScope&) = delete;

private:
    vorn::GuardedPtr<LogViewImpl> m_view;
    vorn::GuardedPtr<LogLane> m_lane;
};

}  // namespace yev
