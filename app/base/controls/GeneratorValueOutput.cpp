/*
 * Drives a parameter device from a window timer: start sets the device going from phase 0, then
 * each timer event makes it take one step until stop ends the ticks.
 */
#include "app/base/controls/GeneratorValueOutput.h"

#include "framework/core/Translator.h"

#include <algorithm>
#include <cmath>

namespace vorn {

GeneratorValueOutput::GeneratorValueOutput(const TickSource& clock) : m_device(clock), m_timer(this) {
    Bind(wxEVT_TIMER, &GeneratorValueOutput::onTimer, this, m_timer.GetId());
}

GeneratorValueOutput::~GeneratorValueOutput() { m_timer.Stop(); }

void GeneratorValueOutput::setWaveform(const GeneratorWaveform& waveform) {
    m_device.waveform().table = waveform.samples;
    m_device.waveform().interpolate = waveform.interpolate;
}

void GeneratorValueOutput::setFrequency(double hertz) {
    m_device.rebase();
    m_device.postFrequency(hertz);
}

void GeneratorValueOutput::start(double rate) {
    // The negated comparison also refuses NaN, and a refused rate leaves a running timer as it
    // was.
    if (!(rate > 0.0) || !std::isfinite(rate))
        throw GeneratorException(String(tr("The output rate must be above 0 Hz, not %1")).arg(rate));
    m_rate = rate;
    // 300 Hz gives 3 ms; 5000 Hz truncates to 0 and is raised to 1.
    const int interval = int(std::clamp(std::trunc(1000.0 / rate), 1.0, 3600000.0));
    m_device.start(0.0);
    m_timer.Start(interval, wxTIMER_CONTINUOUS);
}

void GeneratorValueOutput::stop() { m_timer.Stop(); }

void GeneratorValueOutput::onTimer(wxTimerEvent&) { m_device.step(); }

}  // namespace vorn
