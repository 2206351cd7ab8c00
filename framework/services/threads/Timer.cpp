#include "framework/services/threads/Timer.h"

#include "framework/platform/LocalTime.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>

namespace vorn {

namespace {

class SystemTicks final : public TickSource {
public:
    uint32_t milliseconds() const override {
        using namespace std::chrono;
        return static_cast<uint32_t>(duration_cast<std::chrono::milliseconds>(
                                         steady_clock::now().time_since_epoch())
                                         .count());
    }
    uint64_t microseconds() const override {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<std::chrono::microseconds>(steady_clock::now().time_since_epoch()).count());
    }
    // The monotonic clock counts nanoseconds.
    uint64_t counterFrequency() const override { return 1000000000; }
    LocalTimeOfDay localTime() const override {
        const int64_t now = platform::nowUnixMicroseconds();
        std::tm local{};
        platform::localCalendar(now / 1000000, local);
        return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now % 1000000 / 1000)};
    }
};

}  // namespace

const TickSource& TickSource::system() {
    static const SystemTicks ticks;
    return ticks;
}

uint64_t MonotonicMs::now() {
    const uint32_t tick = m_source->milliseconds();
    m_count += static_cast<uint32_t>(tick - static_cast<uint32_t>(m_count));
    return m_count;
}

Stopwatch::Stopwatch(const TickSource& source) : m_clock(source) { m_start = m_clock.now(); }

void FrameTimer::restart() {
    const LocalTimeOfDay t = m_source->localTime();
    m_dayStartMs = (t.minute * 60 + t.hour * 3600 + t.second) * 1000 + t.millisecond;
    m_startTick = m_lastTick = m_source->milliseconds();
    update();
}

int FrameTimer::update() {
    uint32_t tick = m_source->milliseconds();
    m_latestTick = tick;
    if (tick < m_lastTick) {
        restart();
        tick = m_source->milliseconds();
        m_latestTick = tick;
    }
    m_lastTick = tick;
    m_now = m_dayStartMs + static_cast<int>(tick - m_startTick);
    return m_now;
}

PrecisionClock::PrecisionClock(const TickSource& source)
    : m_source(&source), m_useTickCount(source.counterFrequency() < 1000000), m_fallback(source) {
    restart();
}

void PrecisionClock::restart() {
    if (m_useTickCount) {
        m_fallback.restart();
        return;
    }
    m_start = m_current = m_source->microseconds();
}

void PrecisionClock::update() {
    if (m_useTickCount)
        m_fallback.update();
    else
        m_current = m_source->microseconds();
}

uint64_t PrecisionClock::elapsedMicros() const {
    if (m_useTickCount)
        return static_cast<uint64_t>(double(uint32_t(m_fallback.latestTick() - m_fallback.startTick())) * 1000.0);
    return m_current - m_start;
}

double PrecisionClock::elapsedMillis() const {
    if (m_useTickCount) return double(uint32_t(m_fallback.latestTick() - m_fallback.startTick()));
    return double(elapsedMicros()) / 1000.0;
}

FrameTimerWithStart::FrameTimerWithStart(const TickSource& source) : m_timer(source) {
    m_timer.restart();
    m_timer.update();
    m_startMicros = uint64_t(source.milliseconds()) * 1000;
}

void FrameTimerMicros::restart() {
    const LocalTimeOfDay t = m_source->localTime();
    m_dayStartMicros = ((uint64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.millisecond;
    m_dayStartMicros *= 1000;
    m_startTick = m_lastTick = sample();
}

void FrameTimerMicros::update() {
    uint64_t tick = sample();
    m_latestTick = tick;
    if (tick < m_lastTick) {
        restart();
        tick = sample();
        m_latestTick = tick;
    }
    m_now = m_dayStartMicros + (tick - m_startTick);
    m_lastTick = tick;
}

// The toolkit side of the service: one timer whose event runs the tick.
class TimerServiceImpl : public wxEvtHandler {
public:
    explicit TimerServiceImpl(std::function<void()> tick) : m_timer(new wxTimer(this, 0)), m_tick(std::move(tick)) {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_tick(); });
    }
    ~TimerServiceImpl() override {
        m_tick = nullptr;
        delete m_timer;
    }

    wxTimer& timer() { return *m_timer; }

private:
    wxTimer* m_timer;
    std::function<void()> m_tick;
};

TimerService& TimerService::instance() {
    static TimerService service;
    return service;
}

TimerService::TimerService() : m_impl(std::make_unique<TimerServiceImpl>([this] { tick(); })) {}

TimerService::~TimerService() = default;

uint64_t TimerService::now() { return m_clock.now(); }

RefCountedGuardedPtr<TimerSingleShot> TimerService::singleShot(uint32_t milliseconds) {
    return singleShotAt(now() + milliseconds);
}

RefCountedGuardedPtr<TimerSingleShot> TimerService::singleShotAt(uint64_t deadline) {
    const uint64_t current = now();
    if (!m_impl->timer().IsRunning() || deadline < m_nextDeadline) startTimer(deadline, current);
    RefCountedGuardedPtr<TimerSingleShot> shot(new TimerSingleShot(deadline));
    m_pending.push_back(shot);
    return shot;
}

void TimerService::startTimer(uint64_t deadline, uint64_t now) {
    m_nextDeadline = deadline;
    const uint64_t delay = deadline > now ? deadline - now : 0;
    m_impl->timer().StartOnce(static_cast<int>(std::min<uint64_t>(delay, INT_MAX)));
}

void TimerService::tick() {
    const uint64_t current = now();
    std::vector<RefCountedGuardedPtr<TimerSingleShot>> due;
    for (auto& entry : m_pending) {
        TimerSingleShot* shot = entry.get();
        if (shot && shot->deadline() <= current) due.push_back(std::move(entry));
    }
    // Fired entries were moved out; shots deleted directly can never fire.
    std::erase_if(m_pending, [](const auto& entry) { return entry.get() == nullptr; });

    // Slots may schedule new shots; those wait for a later tick.
    for (auto& shot : due)
        if (shot) shot->fired();

    uint64_t earliest = UINT64_MAX;
    for (const auto& entry : m_pending)
        if (TimerSingleShot* shot = entry.get()) earliest = std::min(earliest, shot->deadline());
    if (earliest != UINT64_MAX) startTimer(earliest, now());
}

}  // namespace vorn
