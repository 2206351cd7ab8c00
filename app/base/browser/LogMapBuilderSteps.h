#pragma once
// The steps of the log-map builder dialog between its controls and the
// builder: the duration label, the preview update, the channels the log
// view shows, "View Log" and the build and write of "Apply". The log, the
// preview plot, the log view window and the builder belong to the log
// layers; the steps reach them through the narrow interfaces below, which
// the dialog's owner fills.
//
// GUI thread only.

#include "ecu/session/LogMapBuilderOptions.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vorncom {
class ICalibration;
class LogMap;
}  // namespace vorncom

// The loaded log as the steps need it.
class ILogMapBuilderLog {
public:
    virtual ~ILogMapBuilderLog() = default;
    virtual bool isLoaded() const = 0;
    // Nanoseconds.
    virtual std::pair<int64_t, int64_t> timeRange() const = 0;
    // The log context's layer 0 (made when there is none): emptied, then
    // given channels; a channel the layer has or the log lacks is skipped.
    virtual void clearFirstLayer() = 0;
    virtual void addToFirstLayer(const vorn::String& channel) = 0;
};

// The preview plot of the builder's data.
class ILogMapPreviewPlot {
public:
    virtual ~ILogMapPreviewPlot() = default;
    virtual void setOptions(std::shared_ptr<const yev::LogMapBuilderOptions> options) = 0;
    virtual void setChannels(const vorn::String& x, const vorn::String& y, const vorn::String& value) = 0;
    virtual void setAutomaticSettings(bool on) = 0;
    virtual void setPointSize(int pixels) = 0;
    virtual void resetAxisViews() = 0;
    virtual void setTimeRange(int64_t start, int64_t end) = 0;
    // The gradient of a colour preference.
    virtual void setGradientPreference(const vorn::String& key) = 0;
};

// The log view window ("View Log").
class ILogViewWindow : public vorn::GuardedObject {
public:
    virtual void showAndRaise() = 0;
    virtual void setChannels(const std::vector<vorn::String>& channels) = 0;
};

// The builder of Part of the log maths: set up, given its axes, run over a
// time range; then entry k holds the mean value and the weight of one cell.
class ILogMapBuilder {
public:
    virtual ~ILogMapBuilder() = default;
    virtual void setup(const yev::LogMapBuilderOptions& options, ILogMapBuilderLog& log) = 0;
    virtual void setAxes(const std::vector<double>& first, const std::vector<double>& second) = 0;
    virtual void accumulate(int64_t start, int64_t end) = 0;
    virtual std::pair<double, double> entry(std::size_t k) const = 0;
};

struct LogMapBuilderContext {
    ILogMapBuilderLog* log = nullptr;
    ILogMapPreviewPlot* plot = nullptr;
    ILogMapBuilder* builder = nullptr;
    // Makes the log view window (parented to the dialog).
    std::function<ILogViewWindow*()> makeLogView;
    // The error box (an OK button, over the dialog).
    std::function<void(const vorn::String&)> showError;
    // Runs the build under a busy cursor.
    std::function<void(const std::function<void()>&)> whileBusy;
    // The label text of a duration ("time value" form, automatic precision).
    std::function<vorn::String(int64_t nanoseconds)> timeValueText;
    int dpiScalePercent = 100;
};

class LogMapBuilderSteps {
public:
    LogMapBuilderSteps(LogMapBuilderContext context, vorncom::LogMap* logMap, vorncom::ICalibration* calibration);

    yev::LogMapBuilderOptions options;
    bool axesSwapped = false;
    bool closing = false;

    // "ΔT " and the log's duration cut to whole milliseconds.
    vorn::String durationLabel() const;
    // Rebuilds the preview (closing or without a log: nothing).
    void updateOptions();
    void onLogChanged() { updateOptions(); }
    // The channels the log view shows: x, y, value, filters 1 to 4, the
    // empty ones left out; nothing happens while the list is unchanged.
    void updateLogViewChannels();
    const std::vector<vorn::String>& logViewChannels() const { return m_channels; }
    static std::vector<vorn::String> channelsOf(const yev::LogMapBuilderOptions& options);
    void onViewLog();
    ILogViewWindow* logView() const { return m_logView.get(); }
    // Checks, sets the builder up and writes; false (nothing written) after
    // an error box.
    bool onApply();
    void buildAndWrite(const std::pair<int64_t, int64_t>& range, std::size_t firstCount, std::size_t secondCount);

private:
    LogMapBuilderContext m_context;
    vorncom::LogMap* m_logMap;
    vorncom::ICalibration* m_calibration;
    std::vector<vorn::String> m_channels;
    bool m_channelsGiven = false;
    vorn::GuardedPtr<ILogViewWindow> m_logView;
};
