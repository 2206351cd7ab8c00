/*
 * Turns elapsed time into a waveform position and writes the sample found there to a parameter.
 * Each step() takes a newly posted frequency, derives the phase from the stopwatch and hands it to
 * waveformStep(). Because the phase comes from the clock and is not summed per tick, late or
 * missed ticks do not shift the waveform.
 */
#include "app/base/instruments/ParameterDevice.h"

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Var.h"

#include <cmath>

namespace {

constexpr uint64_t kRebaseMilliseconds = 100000;
// The real-value write of a generator: no change flag of the user's.
constexpr int kParameterDeviceWriteFlags = 2;

}  // namespace

// With 4 samples and phase 0.875 the position is 3.5: entry 3, blended halfway towards entry 0
// when interpolating.
float waveformStep(WaveformRecord& wave) {
    const std::size_t n = wave.table.size();
    float sample = 0.0f;
    if (n > 0) {
        const double position = double(n) * wave.phase;
        std::size_t index = position >= 0.0 ? std::size_t(position) : 0;
        if (index >= n) index = 0;
        sample = wave.table[index];
        if (wave.interpolate) {
            const float next = wave.table[(index + 1) % n];
            sample = float(sample + (next - sample) * (position - double(index)));
        }
    }
    double phase = wave.phase + wave.increment;
    phase -= std::floor(phase);
    if (!(phase >= 0.0) || phase >= 1.0) phase = 0.0;
    wave.phase = phase;
    return sample;
}

QvParameterDevice::QvParameterDevice(const vorn::TickSource& clock)
    : m_clock(&clock),
      m_writer([](vorncom::MetaObject& parameter, double value) {
          parameter.setReal(vorncom::Var(value), vorncom::SiteIndex::empty(), kParameterDeviceWriteFlags, nullptr);
      }),
      m_stopwatch(std::make_unique<vorn::Stopwatch>(clock)) {}

QvParameterDevice::~QvParameterDevice() { delete m_mailbox.exchange(nullptr); }

void QvParameterDevice::postFrequency(double hertz) {
    // Whoever exchanges a pointer out of the slot owns it, so a value not yet taken is deleted
    // here by its successor.
    delete m_mailbox.exchange(new double(hertz), std::memory_order_acq_rel);
}

void QvParameterDevice::start(double startPhase) {
    // The start phase is kept unwrapped, while the visible phase is wrapped at once: -0.25 shows
    // as 0.75.
    m_startPhase = startPhase;
    m_phase = startPhase - std::floor(startPhase);
    m_stopwatch = std::make_unique<vorn::Stopwatch>(*m_clock);
}

void QvParameterDevice::rebase() {
    updatePhase();
    start(m_phase);
}

void QvParameterDevice::updatePhase() {
    const uint64_t elapsed = m_stopwatch->elapsed();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_mailbox.load(std::memory_order_acquire)) {
        if (double* posted = m_mailbox.exchange(nullptr, std::memory_order_acq_rel)) {
            m_frequency = *posted;
            delete posted;
        }
    }
    // For example, 1500 ms at 0.5 Hz from start phase 0.5 gives 1.25, hence 0.25. The current
    // frequency applies to the whole time since the start, which is why rebase() belongs before a
    // change.
    m_phase = std::fmod(double(elapsed) / 1000.0 * m_frequency + m_startPhase, 1.0);
    if (m_phase < 0.0) m_phase += 1.0;
}

void QvParameterDevice::step() {
    if (!m_parameter || m_wave.table.empty()) return;
    updatePhase();
    if (m_stopwatch->elapsed() > kRebaseMilliseconds) {
        updatePhase();
        m_stopwatch = std::make_unique<vorn::Stopwatch>(*m_clock);
        m_startPhase = m_phase;
    }
    // Overwrites the advance waveformStep() made on the previous tick, so the record's increment
    // has no effect here.
    m_wave.phase = m_phase;
    const float sample = waveformStep(m_wave);
    m_writer(*m_parameter, double(sample));
}
