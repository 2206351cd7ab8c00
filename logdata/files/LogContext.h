#pragma once
// The shared state of a set of open logs as the windows that show them see
// it: the open log files, the views' ranges, the channels model and the
// colour palette, and the hub through which the views receive the log
// events (LogEvents.h). Logging and playback implement it; the log file
// model, the ranges, the channels model and the palette are theirs too and
// are only named here.

#include "framework/core/EventDispatcher.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <cstdint>

class wxWindow;

namespace yev {

class LogChannel;
class LogFile;
class Ranges;
class ChannelsModel;
class Layers;
class Palette;
struct SnapSettings;

// The open log files by path and by position.
class LogFileSource {
public:
    virtual ~LogFileSource() = default;
    // The open log file of the path, or null.
    virtual LogFile* lookupLogFile(const vorn::String& path) = 0;
    // The path as shown to the user.
    virtual vorn::String displayPath(const vorn::String& path) = 0;
    virtual uint32_t logFileCount() = 0;
    // Null when the index is out of range.
    virtual LogFile* logFileAt(uint32_t index) = 0;
};

// The list of open log files that a context owns; its other operations come
// with the model itself.
class LogFileModel : public LogFileSource, public vorn::GuardedObject {
public:
    ~LogFileModel() override = default;
};

class LogContext : public LogFileSource {
public:
    ~LogContext() override = default;

    // The open log files are the model's.
    LogFile* lookupLogFile(const vorn::String& path) override { return logFileModel().lookupLogFile(path); }
    vorn::String displayPath(const vorn::String& path) override { return logFileModel().displayPath(path); }
    uint32_t logFileCount() override { return logFileModel().logFileCount(); }
    LogFile* logFileAt(uint32_t index) override { return logFileModel().logFileAt(index); }

    // On the context's dispatcher: the listener receives every log event
    // type it handles, of every open log, of the ranges and of the context.
    virtual void addListener(vorn::GuardedObject* listener) = 0;
    virtual void removeListener(vorn::GuardedObject* listener) = 0;
    virtual Ranges& ranges() = 0;
    virtual LogFileModel& logFileModel() = 0;
    // Created on first use, with the context as its parent.
    virtual ChannelsModel& channelsModel() = 0;
    virtual Palette& palette() = 0;
    // How the views round times and steps; enabled, mode 1, divisor 1 when
    // the context is created.
    virtual SnapSettings& snapping() = 0;
    // The layers the views plot; null for a context without any.
    virtual Layers* contextLayers() { return nullptr; }
    // Shows the palette dialog (made on first use) in front; its answer.
    virtual int showPaletteDialog() = 0;
    // Whether the channel's maths may be edited from the channel's
    // properties; contexts without a maths editor say no.
    virtual bool mayEditMaths(LogChannel&) { return false; }
    // Opens the maths editor of the channel over the parent window.
    virtual void editMaths(LogChannel&, wxWindow*) {}
    virtual void noOperation() {}
    // Kept for the implementations' common body; no caller relies on them.
    virtual bool defaultFalseQuery(int32_t) { return false; }
    virtual int32_t reservedQuery(int32_t, int32_t) { return 0; }
};

}  // namespace yev
