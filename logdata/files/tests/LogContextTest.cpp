/*
 * Checks that LogContext answers questions about open log files from its model and that event
 * listeners get the events they handle. The fake context supplies what the interface demands and
 * passes listeners on to a real dispatcher, which the tests use directly to send events.
 */
#include "logdata/files/LogContext.h"
#include "logdata/files/LogEvents.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace yev {
namespace {

// Log files are only named by the interface; the fake model hands out
// addresses of its own slots as their identities and never reads them.
class FakeLogFileModel : public LogFileModel {
public:
    // Sizes the slots from m_paths, since paths has been moved from by then; this relies on
    // m_paths being declared first. The slots are never resized, so the addresses handed out stay
    // valid.
    explicit FakeLogFileModel(std::vector<vorn::String> paths) : m_paths(std::move(paths)), m_slots(m_paths.size()) {}
    LogFile* lookupLogFile(const vorn::String& path) override {
        // Paths must match exactly; were one listed twice, the first would win.
        for (size_t i = 0; i < m_paths.size(); ++i)
            if (m_paths[i] == path) return file(i);
        return nullptr;
    }
    vorn::String displayPath(const vorn::String& path) override { return vorn::String("shown:") + path; }
    uint32_t logFileCount() override { return static_cast<uint32_t>(m_paths.size()); }
    LogFile* logFileAt(uint32_t index) override { return index < m_paths.size() ? file(index) : nullptr; }
    // The result serves for comparing only. Behind it is an int, so it must never be dereferenced.
    LogFile* file(size_t i) { return reinterpret_cast<LogFile*>(&m_slots[i]); }

private:
    std::vector<vorn::String> m_paths;
    std::vector<int> m_slots;
};

// The ranges, channels model, palette and snapping belong to logging and playback; the
// fake answers with references that the tests never read.
class FakeLogContext : public LogContext {
public:
    // Keeps a reference, so the model has to outlive the context.
    explicit FakeLogContext(FakeLogFileModel& model) : m_model(model) {}
    void addListener(vorn::GuardedObject* listener) override { dispatcher.addListener(listener); }
    void removeListener(vorn::GuardedObject* listener) override { dispatcher.removeListener(listener); }
    // The returned reference points at no real object of that type and must not be used, here and
    // in the similar methods below.
    Ranges& ranges() override { return *reinterpret_cast<Ranges*>(this); }
    LogFileModel& logFileModel() override { return m_model; }
    ChannelsModel& channelsModel() override { return *reinterpret_cast<ChannelsModel*>(this); }
    Palette& palette() override { return *reinterpret_cast<Palette*>(this); }
    SnapSettings& snapping() override { return *reinterpret_cast<SnapSettings*>(this); }
    int showPaletteDialog() override { return 0; }

    vorn::EventDispatcher dispatcher;

private:
    FakeLogFileModel& m_model;
};

// Handles two kinds of event and has no handler for TrackChanged, which the test sends as well.
struct CountingView : vorn::GuardedObject, vorn::EventHandler<events::ChannelsChanged>,
                      vorn::EventHandler<events::PlotModeChanged> {
    void handle(const events::ChannelsChanged&) override { ++channels; }
    void handle(const events::PlotModeChanged& e) override { modes.push_back(e.mode); }
    int channels = 0;
    std::vector<int32_t> modes;
};

TEST(LogContextTest, TheOpenLogFilesAreTheModels) {
    FakeLogFileModel model({vorn::String("/logs/a.stf"), vorn::String("/logs/b.stf")});
    FakeLogContext context(model);
    // Called through the base interface, so the answers come from LogContext's own forwarding to
    // logFileModel().
    LogFileSource& source = context;
    EXPECT_EQ(source.logFileCount(), 2u);
    EXPECT_EQ(source.logFileAt(1), model.file(1));
    EXPECT_EQ(source.logFileAt(2), nullptr);
    EXPECT_EQ(source.lookupLogFile(vorn::String("/logs/a.stf")), model.file(0));
    EXPECT_EQ(source.lookupLogFile(vorn::String("/logs/c.stf")), nullptr);
    EXPECT_EQ(source.displayPath(vorn::String("/x")), vorn::String("shown:/x"));
}

TEST(LogContextTest, ViewsRegisterOnceAndGetOnlyTheEventsTheyHandle) {
    FakeLogFileModel model({});
    FakeLogContext context(model);
    CountingView view;
    context.addListener(&view);
    // Adding the same view again has no effect: one ChannelsChanged raises the count to 1, not 2.
    context.addListener(&view);
    context.dispatcher.send(events::ChannelsChanged{});
    context.dispatcher.send(events::PlotModeChanged{2});
    context.dispatcher.send(events::TrackChanged{});
    EXPECT_EQ(view.channels, 1);
    EXPECT_EQ(view.modes, std::vector<int32_t>{2});
    context.removeListener(&view);
    context.dispatcher.send(events::ChannelsChanged{});
    EXPECT_EQ(view.channels, 1);

    // The fake overrides neither of these, so the interface's own defaults answer.
    EXPECT_FALSE(context.defaultFalseQuery(7));
    EXPECT_EQ(context.reservedQuery(1, 2), 0);
}

}  // namespace
}  // namespace yev
