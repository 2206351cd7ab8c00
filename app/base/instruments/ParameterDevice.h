#pragma once
// The output step of the signal generator's parameter device: on each tick
// of the device's own timer the generator's waveform is sampled at the
// phase reached since the start and the sample is written to the ECU
// parameter as its real value.
//
// The phase is elapsed seconds times the frequency plus the start phase,
// modulo one cycle. After 100 seconds the stopwatch is restarted with the
// phase reached as the new start phase, so the phase stays exact for long
// runs and carries on without a jump.
//
// The frequency comes from the generator's thread through a one-slot
// mailbox; everything else runs on the GUI thread.

#include "framework/services/threads/Timer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vorncom {
class MetaObject;
}

// The waveform of a generator: one cycle as a table of samples.
struct WaveformRecord {
    std::vector<float> table;
    bool interpolate = false;
    // Both in cycles.
    double increment = 0.0;
    double phase = 0.0;
};

// The sample at the record's phase (interpolated towards the next entry,
// which wraps to the first, when asked); then the phase moves on by the
// increment, wrapped into [0, 1) (a negative phase becomes 0).
float waveformStep(WaveformRecord& wave);

class QvParameterDevice {
public:
    // Writes the sample; the default writes the parameter's real value at
    // its default site.
    using Writer = std::function<void(vorncom::MetaObject& parameter, double value)>;

    explicit QvParameterDevice(const vorn::TickSource& clock = vorn::TickSource::system());
    ~QvParameterDevice();
    QvParameterDevice(const QvParameterDevice&) = delete;
    QvParameterDevice& operator=(const QvParameterDevice&) = delete;

    void setParameter(vorncom::MetaObject* parameter) { m_parameter = parameter; }
    vorncom::MetaObject* parameter() const { return m_parameter; }
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    WaveformRecord& waveform() { return m_wave; }

    // Any thread: the newest value wins; it is taken at the next step.
    void postFrequency(double hertz);
    double frequency() const { return m_frequency; }

    // Restarts the stopwatch with this start phase.
    void start(double startPhase = 0.0);
    // Restarts the stopwatch with the phase reached now as the start phase,
    // so that a frequency posted next carries the waveform on from here.
    void rebase();
    double startPhase() const { return m_startPhase; }
    double phase() const { return m_phase; }

    // One tick of the device's timer.
    void step();

private:
    void updatePhase();

    const vorn::TickSource* m_clock;
    vorncom::MetaObject* m_parameter = nullptr;
    Writer m_writer;
    WaveformRecord m_wave;
    std::atomic<double*> m_mailbox{nullptr};
    double m_frequency = 0.0;
    double m_startPhase = 0.0;
    double m_phase = 0.0;
    std::unique_ptr<vorn::Stopwatch> m_stopwatch;
};
