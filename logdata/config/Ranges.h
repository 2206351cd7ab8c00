#pragma once
// The view range and the selection of a log context. A range is known first
// in the plot mode it was set in; the log file of the layer concerned then
// converts it on its own thread into the other mode, and the combined
// ("correlated") result comes back on the GUI thread. Setting a range raises
// its mode's event at once and the correlated event when the answer differs
// from the one before; an answer to a range set again since is dropped.

#include "framework/core/EventDispatcher.h"
#include "framework/core/GuardedPtr.h"
#include "logdata/config/RangeVariant.h"
#include "logdata/files/LogDataFuture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace yev {

class Layers;
class Ranges;

class RangesImpl : public vorn::GuardedObject {
public:
    struct Range {
        RangeCorrelated correlated;
        RangeVariant request;
        // The conversion under way; null when none is.
        std::shared_ptr<LogDataFuture> future;
        // Of the active layers; 0 for the view.
        uint32_t layerIndex = 0;
        RangeVariant get(int plotMode) const { return rangeInMode(request, correlated, plotMode); }
    };

    RangesImpl(Ranges& owner, Layers* layers);
    ~RangesImpl() override;
    RangesImpl(const RangesImpl&) = delete;
    RangesImpl& operator=(const RangesImpl&) = delete;

    void setView(const RangeVariant& range);
    void setSelection(const RangeVariant& range);
    void addHandler(vorn::GuardedObject* handler) { m_handlers.addListener(handler); }
    void removeHandler(vorn::GuardedObject* handler) { m_handlers.removeListener(handler); }

    const Range& view() const { return m_view; }
    const Range& selection(size_t i) const { return *m_selections.at(i); }
    size_t selectionCount() const { return m_selections.size(); }

private:
    void start(Range& range, const RangeVariant& variant);
    void complete(Range& range, LogDataFuture* future);
    static void drop(Range& range);

    Ranges& m_owner;
    Layers* m_layers;
    vorn::EventDispatcher m_handlers;
    Range m_view;
    // One per active layer as far as they were needed; never shrinks, so a
    // pending answer's range stays where it was.
    std::vector<std::unique_ptr<Range>> m_selections;
};

class Ranges {
public:
    // The layers say which log converts a range; without them, or without
    // an active layer, ranges are stored and announced but not converted.
    explicit Ranges(Layers* layers = nullptr);
    ~Ranges();
    Ranges(const Ranges&) = delete;
    Ranges& operator=(const Ranges&) = delete;

    void setView(const RangeVariant& range) { m_impl->setView(range); }
    void setSelection(const RangeVariant& range) { m_impl->setSelection(range); }
    // Every active layer gets the selection again, as after a layer change.
    void reapplySelection() { m_impl->setSelection(m_impl->selection(0).request); }
    // Plot mode 0 time, 1 distance; std::domain_error for another.
    RangeVariant view(int plotMode) const { return m_impl->view().get(plotMode); }
    RangeVariant selection(int plotMode) const { return m_impl->selection(0).get(plotMode); }
    // The first selection's correlated time range.
    TimeRange firstSelectionTime() const { return m_impl->selection(0).correlated.time; }
    void addHandler(vorn::GuardedObject* handler) { m_impl->addHandler(handler); }
    void removeHandler(vorn::GuardedObject* handler) { m_impl->removeHandler(handler); }
    RangesImpl& impl() { return *m_impl; }

private:
    std::unique_ptr<RangesImpl> m_impl;
};

}  // namespace yev
