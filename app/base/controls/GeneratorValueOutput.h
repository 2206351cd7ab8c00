#pragma once
// The signal generator's value output: the parameter device's step run on
// a timer of the GUI thread at a set rate, writing the waveform's sample at
// the phase reached since the start to the target ECU object.

#include "app/base/controls/AudioDevice.h"
#include "app/base/instruments/ParameterDevice.h"

#include <wx/event.h>
#include <wx/timer.h>

namespace vorn {

class GeneratorValueOutput : public wxEvtHandler {
public:
    explicit GeneratorValueOutput(const TickSource& clock = TickSource::system());
    ~GeneratorValueOutput() override;
    GeneratorValueOutput(const GeneratorValueOutput&) = delete;
    GeneratorValueOutput& operator=(const GeneratorValueOutput&) = delete;

    QvParameterDevice& device() { return m_device; }
    void setTarget(vorncom::MetaObject* target) { m_device.setParameter(target); }
    void setWaveform(const GeneratorWaveform& waveform);
    // Re-bases the phase first, so the waveform carries on without a jump.
    void setFrequency(double hertz);

    // Ticks every 1000 / rate milliseconds (truncated, at least 1) from
    // phase 0. A rate that is not above 0 is refused (GeneratorException).
    void start(double rate);
    void stop();
    bool isRunning() const { return m_timer.IsRunning(); }
    double rate() const { return m_rate; }
    int intervalMs() const { return m_timer.GetInterval(); }

private:
    void onTimer(wxTimerEvent& event);

    QvParameterDevice m_device;
    wxTimer m_timer;
    double m_rate = 100.0;
};

}  // namespace vorn
