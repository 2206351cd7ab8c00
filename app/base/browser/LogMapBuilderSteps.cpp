/*
 * Carries the dialog's options to the preview plot, the log view and the builder, and writes the
 * built cells into the calibration. updateOptions() refreshes the plot and then the channel list,
 * which is kept so that a log view opened later can be given it. onApply() checks the log and the
 * map, hands the builder its options and axes in that order, and lets buildAndWrite() accumulate
 * the log and store each cell. The collaborators in the context are optional and tested before
 * use.
 */
#include "app/base/browser/LogMapBuilderSteps.h"

#include "ecu/definition/Axis.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Translator.h"

using vorn::String;

namespace {

constexpr uint8_t kCalculatedState = 3;

// Reads the axis values through the calibration, one per site, so the size of the result is also
// the cell count along that axis.
std::vector<double> breakpointsOf(const vorncom::MetaObject& axis, vorncom::ICalibration* calibration) {
    std::vector<double> out;
    const int n = vorncom::intSites(axis.siteCount(calibration));
    for (int i = 0; i < n; ++i) {
        const uint32_t at[1] = {uint32_t(i)};
        vorncom::Var v;
        axis.getReal(v, vorncom::SiteIndex(at, 1), nullptr, calibration);
        out.push_back(v.toDouble());
    }
    return out;
}

}  // namespace

LogMapBuilderSteps::LogMapBuilderSteps(LogMapBuilderContext context, vorncom::LogMap* logMap,
                                       vorncom::ICalibration* calibration)
    : m_context(std::move(context)), m_logMap(logMap), m_calibration(calibration) {}

String LogMapBuilderSteps::durationLabel() const {
    int64_t duration = 0;
    if (m_context.log && m_context.log->isLoaded()) {
        const auto [start, end] = m_context.log->timeRange();
        // Integer division drops the part below a millisecond: 1,234,567,890 ns becomes
        // 1,234,000,000, shown as "1234 ms" when no formatter is set. Without a loaded log the
        // duration stays 0.
        duration = (end - start) / 1000000 * 1000000;
    }
    const String value = m_context.timeValueText ? m_context.timeValueText(duration)
                                                 : String::Format(L"%lld ms", static_cast<long long>(duration / 1000000));
    return String(L"\u0394T ") + value;
}

void LogMapBuilderSteps::updateOptions() {
    if (closing || !m_context.log || !m_context.log->isLoaded()) return;
    if (ILogMapPreviewPlot* plot = m_context.plot) {
        // The plot gets its own copy, so later edits of options reach it only through another
        // call.
        plot->setOptions(std::make_shared<const yev::LogMapBuilderOptions>(options));
        plot->setChannels(options.xChannel, options.yChannel, options.valueChannel);
        plot->setAutomaticSettings(false);
        // Scaled in whole pixels: 3 at 100 percent, 4 at 150.
        plot->setPointSize(3 * m_context.dpiScalePercent / 100);
        plot->resetAxisViews();
        const auto [start, end] = m_context.log->timeRange();
        plot->setTimeRange(start, end);
        plot->setGradientPreference(String(L"Preferences/MapGrid"));
    }
    updateLogViewChannels();
}

std::vector<String> LogMapBuilderSteps::channelsOf(const yev::LogMapBuilderOptions& o) {
    std::vector<String> out;
    for (const String* name : {&o.xChannel, &o.yChannel, &o.valueChannel, &o.filters[0].channel,
                               &o.filters[1].channel, &o.filters[2].channel, &o.filters[3].channel})
        if (!name->IsEmpty()) out.push_back(*name);
    return out;
}

void LogMapBuilderSteps::updateLogViewChannels() {
    std::vector<String> list = channelsOf(options);
    // The kept list starts empty, so the flag is needed to let a first empty list through and
    // clear the log's first layer.
    if (m_channelsGiven && list == m_channels) return;
    m_channelsGiven = true;
    m_channels = std::move(list);
    if (ILogViewWindow* view = m_logView.get()) view->setChannels(m_channels);
    if (ILogMapBuilderLog* log = m_context.log) {
        log->clearFirstLayer();
        for (const String& channel : m_channels) log->addToFirstLayer(channel);
    }
}

void LogMapBuilderSteps::onViewLog() {
    if (ILogViewWindow* view = m_logView.get()) {
        view->showAndRaise();
        return;
    }
    if (!m_context.makeLogView) return;
    ILogViewWindow* view = m_context.makeLogView();
    if (!view) return;
    m_logView = view;
    view->showAndRaise();
    // A new window must be given the kept list here, because updateLogViewChannels() returns early
    // while the channels are unchanged.
    view->setChannels(m_channels);
}

bool LogMapBuilderSteps::onApply() {
    const auto fail = [&](const char* text) {
        if (m_context.showError) m_context.showError(vorn::tr(text));
        return false;
    };
    if (!m_context.log || !m_context.log->isLoaded()) return fail("No log file selected");
    if (!m_logMap || !m_logMap->logParameter()) return fail("LogMap has no log channel");
    if (m_context.builder) m_context.builder->setup(options, *m_context.log);
    vorncom::MetaObject* base = m_logMap->baseMap();
    vorncom::MetaObject* axis0 = base ? base->axis(0, m_calibration) : nullptr;
    vorncom::MetaObject* axis1 = base ? base->axis(1, m_calibration) : nullptr;
    // Swapped before the breakpoints are read, so first and second follow the builder's axis
    // order; buildAndWrite() turns the positions back.
    if (axesSwapped) std::swap(axis0, axis1);
    if (!axis0 || !axis1) return fail("LogMap has invalid axes");
    const std::vector<double> first = breakpointsOf(*axis0, m_calibration);
    const std::vector<double> second = breakpointsOf(*axis1, m_calibration);
    if (m_context.builder) m_context.builder->setAxes(first, second);
    const auto range = m_context.log->timeRange();
    // The lambda refers to locals of this call, so whileBusy has to run it before returning.
    const auto run = [&] { buildAndWrite(range, first.size(), second.size()); };
    if (m_context.whileBusy)
        m_context.whileBusy(run);
    else
        run();
    return true;
}

void LogMapBuilderSteps::buildAndWrite(const std::pair<int64_t, int64_t>& range, std::size_t firstCount,
                                       std::size_t secondCount) {
    ILogMapBuilder* builder = m_context.builder;
    if (!builder || !m_calibration || !m_logMap) return;
    // The entries hold the means and weights only after this pass over the time range.
    builder->accumulate(range.first, range.second);
    for (std::size_t i = 0; i < secondCount; ++i) {
        for (std::size_t j = 0; j < firstCount; ++j) {
            // The first axis runs fastest. For a map of 4 by 3 cells with swapped axes firstCount
            // is 3, so i = 2 and j = 1 read entry 7 and write cell x = 2, y = 1.
            const auto [mean, weight] = builder->entry(j + i * firstCount);
            vorncom::Var raw = m_logMap->rawFromReal(vorncom::Var(mean), vorncom::SiteIndex::empty(), m_calibration);
            // Where the conversion to a raw value gives nothing defined, the mean itself is
            // stored.
            const double value = raw.isUndefined() ? mean : raw.toDouble();
            // The cell at the map's own position, whichever way the builder's
            // axes ran.
            const int x = int(axesSwapped ? i : j);
            const int y = int(axesSwapped ? j : i);
            // The weight loses its fraction here: 2.9 is stored as 2.
            m_calibration->setLogMapCell(m_logMap, x, y, float(value), int(weight), kCalculatedState);
        }
    }
}
