/*
 * Keeps the view and selection ranges as they are set, has a log file convert them into the other
 * plot mode and tells the handlers about both. setView and setSelection go through start, which
 * records the request and puts a future into the range. That future's callback leads to complete,
 * which takes the answer only while the same future is still held there, so emptying the field is
 * how a conversion is abandoned.
 */
#include "logdata/config/Ranges.h"

#include "logdata/config/Layers.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"

namespace yev {

namespace {

constexpr int64_t kTimeKind = 0;
constexpr int64_t kDistanceKind = 1;

// An empty range matches neither branch and gives the default value; start returns before it would
// send one.
LogDataRangeValue toValue(const RangeVariant& range) {
    LogDataRangeValue out;
    if (const TimeRange* t = range.time()) {
        out.first = double(t->start.count);
        out.second = double(t->end.count);
        out.extra = kTimeKind;
    } else if (const DistanceRange* d = range.distance()) {
        out.first = d->start;
        out.second = d->end;
        out.extra = kDistanceKind;
    }
    return out;
}

// Time bounds are cut back to whole counts, and an extra other than the distance kind is read as
// time.
RangeVariant fromValue(const LogDataRangeValue& value) {
    if (value.extra == kDistanceKind) return RangeVariant(DistanceRange{value.first, value.second});
    return RangeVariant(TimeRange(TimeValue(int64_t(value.first)), TimeValue(int64_t(value.second))));
}

}  // namespace

RangesImpl::RangesImpl(Ranges& owner, Layers* layers) : m_owner(owner), m_layers(layers) {
    // The first selection exists from the beginning because setSelection and complete read index 0
    // without checking for it.
    m_selections.push_back(std::make_unique<Range>());
}

RangesImpl::~RangesImpl() {
    drop(m_view);
    for (const std::unique_ptr<Range>& range : m_selections)
        drop(*range);
}

void RangesImpl::drop(Range& range) {
    if (!range.future) return;
    range.future->markCancelled();
    // Moved out first, so the range already shows no conversion when release runs and a callback
    // for this future fails the test in complete.
    std::shared_ptr<LogDataFuture> future = std::move(range.future);
    future->release();
}

void RangesImpl::start(Range& range, const RangeVariant& variant) {
    // Stored before the file is looked up, so a range set while no log is open is still known in
    // its own mode.
    range.request = variant;
    Layer* layer = m_layers ? m_layers->activeLayer(range.layerIndex) : nullptr;
    LogFile* file = layer ? layer->file.get() : nullptr;
    if (!file || !file->isOpen()) return;
    // The answer to the range set before would only be dropped.
    drop(range);
    if (variant.isEmpty()) return;
    // A plain pointer is enough for the range, as the view is a member and selections are heap
    // objects that a growing vector does not move. This object may be gone before the answer
    // arrives, hence the guarded pointer.
    Range* target = &range;
    auto done = [self = vorn::GuardedPtr<RangesImpl>(this), target](LogDataFuture* future) {
        if (RangesImpl* impl = self.get()) impl->complete(*target, future);
    };
    range.future = file->requestRange(toValue(variant), layer->lapStart, done);
}

void RangesImpl::setView(const RangeVariant& range) {
    // Compared before start overwrites the request. An equal range is still converted again; just
    // the event is left out.
    const bool unchanged = range == m_view.request;
    start(m_view, range);
    if (unchanged || range.isEmpty()) return;
    if (range.time())
        m_handlers.send(events::ViewTime{&m_view.request});
    else
        m_handlers.send(events::ViewDistance{&m_view.request});
}

void RangesImpl::setSelection(const RangeVariant& range) {
    // reapplySelection passes the stored request itself, which compares equal here, so it converts
    // again without a selection event.
    const bool unchanged = range == m_selections[0]->request;
    const uint32_t count = m_layers ? m_layers->activeCount() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (m_selections.size() <= i) m_selections.push_back(std::make_unique<Range>());
        start(*m_selections[i], range);
    }
    if (unchanged || range.isEmpty()) return;
    const RangeVariant* stored = &m_selections[0]->request;
    // Without an active layer nothing was stored; the event shows the range
    // as it was set.
    const RangeVariant copy = range;
    if (count == 0) stored = &copy;
    if (range.time())
        m_handlers.send(events::SelectionTime{stored});
    else
        m_handlers.send(events::SelectionDistance{stored});
}

void RangesImpl::complete(Range& range, LogDataFuture* future) {
    if (!future || range.future.get() != future) return;
    LogDataRangeValue values[2];
    const bool answered = future->result(values);
    std::shared_ptr<LogDataFuture> held = std::move(range.future);
    held->release();
    // Without an answer the earlier correlated range stays and no event is sent; the future has
    // been given up either way.
    if (!answered) return;
    RangeCorrelated next;
    next.add(fromValue(values[0]));
    next.add(fromValue(values[1]));
    const bool changed = next.differsFrom(range.correlated);
    range.correlated = next;
    // A handler may destroy this object during a send; the guard tells afterwards whether it still
    // exists.
    const vorn::GuardedPtr<RangesImpl> alive(this);
    if (&range == &m_view) {
        if (changed) m_handlers.send(events::ViewCorrelated{&m_view.correlated});
        return;
    }
    if (&range == m_selections[0].get() && changed)
        m_handlers.send(events::SelectionCorrelated{&range.correlated});
    if (!alive) return;
    const uint32_t count = m_layers ? m_layers->activeCount() : 0;
    for (size_t i = 0; i < m_selections.size() && alive; ++i) {
        if (m_selections[i]->future) break;
        if (i >= count) m_handlers.send(events::LayerSelectionCorrelatedAll{false});
    }
}

Ranges::Ranges(Layers* layers) : m_impl(std::make_unique<RangesImpl>(*this, layers)) {}

Ranges::~Ranges() = default;

}  // namespace yev
