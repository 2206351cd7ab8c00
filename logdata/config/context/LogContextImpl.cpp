/*
 * Ties the files, layers and ranges of one set of logs together and passes on what they raise.
 * Their events arrive in the handle overloads, which first bring the dependent parts up to date
 * and then forward, so listeners find the new state when they hear of it. Layer changes flow back
 * into the file model as records, and a finished track replaces the stored one before TrackChanged
 * goes out. The channels model, the palette dialog and the track creator are made on first use.
 */
#include "logdata/config/context/LogContextImpl.h"

#include "framework/core/Translator.h"
#include "framework/services/units/Units.h"
#include "logdata/config/Laps.h"
#include "logdata/config/Layers.h"
#include "logdata/config/LogFileTrackSource.h"
#include "logdata/config/RangeVariant.h"
#include "logdata/files/LogCursorData.h"
#include "logdata/files/LogFile.h"
#include "logdata/files/LogValueTypes.h"
#include "logdata/files/TimeValue.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace yev {

namespace {

PaletteDialogMaker& paletteDialogMaker() {
    static PaletteDialogMaker maker;
    return maker;
}

}  // namespace

void LogContextImpl::setPaletteDialogMaker(PaletteDialogMaker maker) { paletteDialogMaker() = std::move(maker); }

// The layers take a pointer to the files and the ranges one to the layers, so the members must
// stay declared in that order.
LogContextImpl::LogContextImpl() : m_layers(&m_files), m_ranges(std::make_unique<Ranges>(&m_layers)) {
    m_snapping.ranges = m_ranges.get();
    m_palette.setLayers(&m_layers);
    // What the files, the layers and the ranges raise comes here first.
    m_files.listeners().addListener(this);
    m_layers.addEventHandler(this);
    m_ranges->addHandler(this);
}

// The dialog and the listeners are told while every part still lives. The handlers come off before
// the ranges are reset, as removeHandler needs them.
LogContextImpl::~LogContextImpl() {
    if (PaletteDialogWindow* dialog = m_paletteDialog.get()) dialog->destroyWindow();
    // Windows over the context close themselves before its parts go.
    forward(events::ContextDestroyed{});
    m_ranges->removeHandler(this);
    m_layers.removeEventHandler(this);
    m_files.listeners().removeListener(this);
    m_channels.reset();
    m_ranges.reset();
    m_palette.setLayers(nullptr);
}

ChannelsModel& LogContextImpl::channelsModel() {
    if (!m_channels) {
        ChannelsModel::Context context;
        context.files = &m_files;
        context.layers = &m_layers;
        context.palette = &m_palette;
        context.units = std::make_shared<vorn::units::UnitsModel>(vorn::units::builtInUnits());
        m_channels = std::make_unique<ChannelsModel>(context);
        // From here on the model hears what is forwarded; earlier events are not replayed to it.
        addListener(m_channels.get());
    }
    return *m_channels;
}

// Answers 0 without a maker or when the maker returns null. Once a dialog is gone the weak pointer
// is empty, so the next call makes a new one.
int LogContextImpl::showPaletteDialog() {
    if (!m_paletteDialog) {
        const PaletteDialogMaker& maker = paletteDialogMaker();
        if (!maker) return 0;
        m_paletteDialog = vorn::GuardedPtr<PaletteDialogWindow>(maker(m_palette));
    }
    PaletteDialogWindow* dialog = m_paletteDialog.get();
    return dialog ? dialog->showInFront() : 0;
}

void LogContextImpl::handle(const events::LogLoaded& e) {
    // The ranges convert through the layers' files, so a log that arrived
    // gets the current view too.
    if (e.success) {
        const RangeVariant view = m_ranges->impl().view().request;
        m_ranges->setView(view);
    }
    const LayerModel* current = m_layers.currentLayerModel();
    LogFile* file = e.logFile.get();
    if (file && (!current || current->count() == 0)) {
        // The first log is shown whole; a failed one too, so the user sees
        // which log it was. Its duration is 1 s when nothing loaded.
        m_layers.addLayer(file, -1);
        const TRange duration = file->duration();
        m_ranges->setView(RangeVariant(TimeRange(TimeValue(0), TimeValue(int64_t(duration.high)))));
    }
    forward(e);
}

void LogContextImpl::handle(const events::LayersChanged& e) {
    // The file model keeps the layers' files active.
    m_files.setLayerFiles(m_layers.files());
    pushLayerRecords();
    forward(e);
}

void LogContextImpl::handle(const events::LayerConfigChanged& e) {
    pushLayerRecords();
    forward(e);
}

void LogContextImpl::pushLayerRecords() {
    std::vector<LogLayerRecord> records;
    // The position is the index among the active layers, and skipped ones leave a gap: with three
    // layers and no file in the second, the records have positions 0 and 2.
    for (uint32_t i = 0; i < m_layers.activeCount(); ++i) {
        const Layer* layer = m_layers.activeLayer(i);
        if (!layer || !layer->file) continue;
        LogLayerRecord record;
        record.position = int32_t(i);
        record.file = layer->file;
        record.start = layer->lapStart;
        record.timeOffset = layer->timeOffset;
        record.alignment = layer->alignment;
        record.distanceOffset = layer->distanceOffset;
        records.push_back(std::move(record));
    }
    const std::vector<LogLayerRecord>& current = m_files.layers();
    const auto same = [](const LogLayerRecord& a, const LogLayerRecord& b) {
        return a.position == b.position && a.file.get() == b.file.get() && a.start == b.start &&
               a.timeOffset == b.timeOffset && a.alignment == b.alignment && a.distanceOffset == b.distanceOffset;
    };
    // The sizes are compared first because std::equal reads as many current records as there are
    // new ones. A change that touches none of the six compared fields ends here.
    if (records.size() == current.size() && std::equal(records.begin(), records.end(), current.begin(), same)) return;
    m_files.setLayers(records);
}

void LogContextImpl::setTrackProgressTasks(TrackProgressTasks tasks) {
    // Kept as well as passed on, so a creator made later by requestTrack gets them too.
    m_trackTasks = tasks;
    if (m_trackCreator) m_trackCreator->setProgressTasks(std::move(tasks));
}

void LogContextImpl::requestTrack(const LogFilePtr& file) {
    if (!m_trackCreator) {
        m_trackCreator = std::make_unique<TrackCreator>();
        m_trackCreator->setProgressTasks(m_trackTasks);
        m_trackConnection = m_trackCreator->trackReady.connect([this] { trackReady(); });
    }
    TrackRequest request;
    // A copy is filled, so names left empty in m_trackParams stay empty and the next file gets its
    // own channels.
    request.params = m_trackParams;
    if (file && file->isOpen()) fillTrackChannels(*file, request.params);
    request.file = file;
    // The old track and status are replaced before the request goes out, so they cannot overwrite
    // its result.
    m_track = TrackPtr();
    m_trackStatus = vorn::tr(kCalculatingTrack);
    m_trackCreator->request(std::move(request));
}

void LogContextImpl::trackReady() {
    m_track = m_trackCreator->track();
    // Only a track that exists and is not good counts as failed; a null one leaves the status
    // empty.
    m_trackStatus = m_track && !m_track->isGood() ? vorn::tr(kTrackFailed) : vorn::String();
    forward(events::TrackChanged{});
}

}  // namespace yev
