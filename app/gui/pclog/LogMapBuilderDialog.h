#pragma once
// "Log Map Builder": fills a log map's cells from a recorded log. The user
// picks a log, the map's inputs are matched to log channels by name, the
// log shows as traces and as an XY plot over the map's axes, and "Apply"
// writes the binned result into the calibration's log-map cells. "Log
// View" is the separate trace window of "View Log". GUI thread only.

#include "app/base/browser/LogMapBuilderSteps.h"
#include "app/gui/tables/MetaModelViewTools.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"
#include "logdata/config/context/LogContextImpl.h"
#include "logdata/files/LogEvents.h"
#include "logdata/files/LogFile.h"

#include <memory>
#include <vector>

namespace vorncom {
class ICalibration;
class LogMap;
}  // namespace vorncom

namespace yev {
class LogFile;
class LogMapAccumulator;
class XYPlotPanel;
}  // namespace yev

namespace vorn {

class LogViewPanel;

namespace gui::wx {
class AnimTimer;
class Button;
class FileBrowseLabel;
class Label;
class PropertyForm;
class SplitterLayout;
class Throbber;
}  // namespace gui::wx

// "ΔT " and the view's visible span cut to whole milliseconds.
String logViewSpanText(const LogViewPanel& view);

class LogViewDialog : public gui::wx::Dialog, public ILogViewWindow, public EventHandler<yev::events::ViewTime> {
public:
    LogViewDialog(wxWindow* parent, yev::LogContext* context);

    void setChannels(const std::vector<String>& channels) override;
    void showAndRaise() override;
    void handle(const yev::events::ViewTime&) override { updateSpanLabel(); }

    LogViewPanel* logView() const { return m_view; }
    gui::wx::Label* spanLabel() const { return m_span; }
    const std::vector<String>& channels() const { return m_channels; }
    void updateSpanLabel();

private:
    LogViewPanel* m_view = nullptr;
    gui::wx::Label* m_span = nullptr;
    std::vector<String> m_channels;
    bool m_channelsGiven = false;
};

class LogMapBuilderDialog : public gui::wx::Dialog,
                            public EventHandler<yev::events::LogLoaded>,
                            public EventHandler<yev::events::ChannelChanged>,
                            public EventHandler<yev::events::ViewTime>,
                            public ILogMapBuilderWindow,
                            private ILogMapBuilderLog,
                            private ILogMapPreviewPlot,
                            private ILogMapBuilder {
public:
    LogMapBuilderDialog(wxWindow* parent, vorncom::LogMap* logMap, vorncom::ICalibration* calibration);
    ~LogMapBuilderDialog() override;

    void handle(const yev::events::LogLoaded& e) override;
    void handle(const yev::events::ChannelChanged&) override { refresh(); }
    void handle(const yev::events::ViewTime&) override { updateSpanLabel(); }

    yev::LogFile* currentLogFile() const;
    vorncom::LogMap* builtLogMap() const override { return m_logMap; }
    void setSwapAxes(bool swap) override { m_steps.axesSwapped = swap; }
    bool swapAxes() const { return m_steps.axesSwapped; }
    void browseLogFile() override;
    // Closes the open logs and loads the path (the result comes as LogLoaded).
    void openLog(const String& path);

    void refresh();
    bool apply();
    void showLogView();
    void updateSpanLabel();

    const yev::LogMapBuilderOptions& options() const { return m_steps.options; }
    yev::LogMapBuilderOptions& options() { return m_steps.options; }
    yev::LogContextImpl& logContext() { return m_context; }
    LogViewDialog* logViewWindow() const;
    gui::wx::FileBrowseLabel* fileChooser() const { return m_chooser; }
    gui::wx::SplitterLayout* splitter() const { return m_splitter; }
    gui::wx::Button* viewLogButton() const { return m_viewLog; }
    gui::wx::Button* applyButton() const { return m_apply; }
    gui::wx::Label* spanLabel() const { return m_span; }
    // Spinning from the open of a log until its load has been handled, and
    // while the XY plot computes.
    gui::wx::Throbber* throbber() const { return m_throbber; }
    LogViewPanel* logView() const { return m_view; }
    yev::XYPlotPanel* xyPlot() const { return m_plot; }
    PropertyModel* optionsModel() const { return m_optionsModel.get(); }

private:
    // The loaded log.
    bool isLoaded() const override;
    std::pair<int64_t, int64_t> timeRange() const override;
    void clearFirstLayer() override;
    void addToFirstLayer(const String& channel) override;
    // The XY plot.
    void setOptions(std::shared_ptr<const yev::LogMapBuilderOptions> options) override;
    void setChannels(const String& x, const String& y, const String& value) override;
    void setAutomaticSettings(bool) override {}
    void setPointSize(int pixels) override;
    void resetAxisViews() override {}
    void setTimeRange(int64_t start, int64_t end) override;
    void setGradientPreference(const String& key) override;
    // The binning.
    void setup(const yev::LogMapBuilderOptions& options, ILogMapBuilderLog& log) override;
    void setAxes(const std::vector<double>& first, const std::vector<double>& second) override;
    void accumulate(int64_t start, int64_t end) override;
    std::pair<double, double> entry(std::size_t k) const override;

    void showError(const String& text);
    // The file dialog starts in the folder of the last log chosen.
    void onBrowseClicked();
    // Each animation tick: spinning while the XY plot computes or the log
    // still loads.
    void updateThrobber();
    LogMapBuilderContext stepsContext();

    yev::LogContextImpl m_context;
    bool m_refreshing = false;
    vorncom::LogMap* m_logMap = nullptr;
    vorncom::ICalibration* m_calibration = nullptr;
    LogMapBuilderSteps m_steps;
    gui::wx::SplitterLayout* m_splitter = nullptr;
    gui::wx::FileBrowseLabel* m_chooser = nullptr;
    gui::wx::Button* m_viewLog = nullptr;
    gui::wx::Throbber* m_throbber = nullptr;
    LogViewPanel* m_view = nullptr;
    gui::wx::Label* m_span = nullptr;
    yev::XYPlotPanel* m_plot = nullptr;
    gui::wx::PropertyForm* m_form = nullptr;
    std::unique_ptr<PropertyModel> m_optionsModel;
    gui::wx::Button* m_apply = nullptr;
    yev::LogFilePtr m_file;
    std::unique_ptr<yev::LogMapAccumulator> m_accumulator;
    std::vector<double> m_means, m_weights;
    bool m_buildFailed = false;
    // From the open of a log until its load has been handled.
    bool m_loading = false;
    RefCountedGuardedPtr<gui::wx::AnimTimer> m_timer;
    SignalConnection m_tick;
};

}  // namespace vorn
