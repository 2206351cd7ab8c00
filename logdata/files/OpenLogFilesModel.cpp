/*
 * Keeps the ordinary files in m_files and the global layer's file apart in m_global, and holds the
 * state they share: layers, lap beacons, cursor and distance settings. Setters store a value and
 * pass it on to the files. Events come back through the handle overloads, which bring the model's
 * own state up to date before relaying them to m_listeners. Work on layers and distances starts
 * from m_layers, where the record at position 0 names the main file. Raw file pointers are checked
 * with isKnownFile before use, and a file leaves m_files before its removal is announced.
 */
#include "logdata/files/OpenLogFilesModel.h"

#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "logdata/files/LogFormatRegistry.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <set>

namespace yev {

namespace {

// The files compare by pointer, as the recent list is ordered.
using FileSet = std::set<LogFile*>;

}  // namespace

OpenLogFilesModel::OpenLogFilesModel() : m_global(new LogFile()) {
    // The provider is set before the global layer opens, so the file can already ask this model
    // for the maths catalogue while opening.
    m_global->setMathInfoProvider(this);
    m_global->openGlobalLayer();
    m_global->setActive(true);
    listenTo(*m_global);
}

OpenLogFilesModel::~OpenLogFilesModel() {
    // Every file is told to stop before the first join, so they can wind down side by side instead
    // of one after another. The global file is joined after the others, and its raw pointer back
    // to this model is cleared last.
    stopAll();
    for (const LogFilePtr& file : m_files)
        file->join();
    m_global->join();
    m_global->setMathInfoProvider(nullptr);
}

void OpenLogFilesModel::listenTo(LogFile& file) {
    // The model's own guard, of the two guarded bases it has.
    file.addEventHandler(static_cast<vorn::Model*>(this));
}

LogFilePtr OpenLogFilesModel::createLogFile(const vorn::String& path) {
    LogFilePtr file(new LogFile(vorn::RefCountedGuardedPtr<LogFile>(m_global.get())));
    file->setFileName(path);
    file->setDistanceSettings(m_distanceSettings);
    listenTo(*file);
    m_files.push_back(file);
    // Taken after the push_back, so it is the index of the new file: with two files open before,
    // the third is announced as row 2.
    const int row = int(m_files.size()) - 1;
    rowsInserted(vorn::rootIndex(), row, row);
    notifyAllChanged();
    return file;
}

void OpenLogFilesModel::setDistanceSettings(const DistanceSettings& settings) {
    // Kept as well as passed on, because createLogFile gives the stored settings to files made
    // later.
    m_distanceSettings = settings;
    m_global->setDistanceSettings(settings);
    for (const LogFilePtr& file : m_files)
        file->setDistanceSettings(settings);
}

LogFilePtr OpenLogFilesModel::openLogFile(const vorn::String& path) {
    LogFilePtr file = createLogFile(path);
    file->open();
    return file;
}

void OpenLogFilesModel::closeAll() {
    if (m_files.empty()) return;
    std::vector<LogFilePtr> closing;
    // Empties m_files before anything is announced, so rowCount is already 0 and isKnownFile
    // already denies these files when rowsRemoved goes out. The local vector keeps them alive
    // until the end of the method. With three files the removed rows are 0 to 2; the early return
    // above keeps an empty list from announcing 0 to -1.
    closing.swap(m_files);
    for (const LogFilePtr& file : closing)
        file->stop();
    rowsRemoved(vorn::rootIndex(), 0, int(closing.size()) - 1);
    notifyAllChanged();
    for (const LogFilePtr& file : closing)
        closeRemoved(file);
    afterClosing();
}

// A file already out of the list: closed, forgotten by the pending cursor
// work, and announced.
void OpenLogFilesModel::closeRemoved(const LogFilePtr& file) {
    file->close();
    markChanged();
    m_pendingCursor.erase(std::remove_if(m_pendingCursor.begin(), m_pendingCursor.end(),
                                         [&](const vorn::GuardedPtr<LogFile>& f) { return f.get() == file.get(); }),
                          m_pendingCursor.end());
    m_listeners.send(events::LogClosed{vorn::GuardedPtr<LogFile>(file.get())});
}

// Runs once the closed files are out of m_files, since each step depends on that: isKnownFile
// drops them from the recent list, and pushLayerSources and refreshDistance pass over layer
// records that still name them. The signal comes last, and closeRemoved has already marked the
// catalogue stale, so a listener calling getMathInfo gets a rebuilt one.
void OpenLogFilesModel::afterClosing() {
    m_recent.erase(std::remove_if(m_recent.begin(), m_recent.end(),
                                  [this](const vorn::GuardedPtr<LogFile>& f) { return !isKnownFile(f.get()); }),
                   m_recent.end());
    pushLayerSources();
    refreshDistance();
    mathInfoChanged();
}

void OpenLogFilesModel::closeFile(LogFile* file) {
    const auto at = std::find_if(m_files.begin(), m_files.end(), [file](const LogFilePtr& f) { return f.get() == file; });
    if (at == m_files.end()) return;
    // The reference and the row are both taken before the erase, which invalidates the iterator
    // and might otherwise drop the last reference to a file that still has to be stopped and
    // closed.
    const LogFilePtr closing = *at;
    const int row = int(at - m_files.begin());
    m_files.erase(at);
    closing->stop();
    rowsRemoved(vorn::rootIndex(), row, row);
    notifyAllChanged();
    closeRemoved(closing);
    updateActiveFiles();
    afterClosing();
}

void OpenLogFilesModel::stopAll() {
    m_global->stop();
    for (const LogFilePtr& file : m_files)
        file->stop();
}

// The first match wins, so a channel in an ordinary file hides one of the same name in the global
// layer. Layer files are searched again in the second loop, which changes nothing because they
// have already failed to match.
LogChannelPtr OpenLogFilesModel::findChannel(const vorn::String& name) const {
    for (LogFile* file : m_layerFiles)
        if (isKnownFile(file))
            if (LogChannelPtr channel = file->findChannel(name)) return channel;
    for (const LogFilePtr& file : m_files)
        if (LogChannelPtr channel = file->findChannel(name)) return channel;
    return m_global->findChannel(name);
}

// Compares addresses without looking into the file, so a pointer left in m_layerFiles can be
// tested after its file has been closed. Null, as from an emptied guarded pointer, is unknown. The
// global file counts as known, so callers that want ordinary files exclude it themselves.
bool OpenLogFilesModel::isKnownFile(const LogFile* file) const {
    if (!file) return false;
    if (file == m_global.get()) return true;
    return std::any_of(m_files.begin(), m_files.end(), [file](const LogFilePtr& f) { return f.get() == file; });
}

void OpenLogFilesModel::setLayerFiles(const std::vector<LogFile*>& files) {
    m_layerFiles = files;
    updateActiveFiles();
}

// Layer files come first, and earlier recent files then fill the list up to three. If the recent
// list was A, B, C and the layers now show only D, the new list is D, A, B and C is switched off.
// Four layer files would all be active, with nothing carried over.
void OpenLogFilesModel::updateActiveFiles() {
    FileSet active;
    for (LogFile* file : m_layerFiles)
        if (isKnownFile(file) && file != m_global.get()) active.insert(file);
    std::vector<vorn::GuardedPtr<LogFile>> recent;
    for (LogFile* file : active)
        recent.emplace_back(file);
    for (const vorn::GuardedPtr<LogFile>& old : m_recent) {
        if (recent.size() >= 3) break;
        LogFile* file = old.get();
        if (file && !active.count(file) && isKnownFile(file) && file != m_global.get()) {
            active.insert(file);
            recent.emplace_back(file);
        }
    }
    m_recent = std::move(recent);
    // Files leaving the active set are switched off in a pass of their own before any is switched
    // on, so the old and new sets are not active together.
    for (const LogFilePtr& file : m_files)
        if (!active.count(file.get())) file->setActive(false);
    for (const LogFilePtr& file : m_files)
        if (active.count(file.get())) file->setActive(true);
    m_global->setActive(true);
}

// Reads and clears in one step: a second call gives false until markChanged runs again. The flag
// starts true, so the first call reports a change.
bool OpenLogFilesModel::takeChanged() { return std::exchange(m_changed, false); }

MathInfoPtr OpenLogFilesModel::getMathInfo() {
    if (m_mathInfo && !m_mathStale) return m_mathInfo;
    // Cleared before building, so a change marked during the build leaves the flag set and the
    // next call builds again. Each build makes a new object, so a catalogue handed out earlier is
    // not refilled under its holder.
    m_mathStale = false;
    MathInfoPtr info(new MathInfo());
    info->addBuiltinConstants();
    info->units = m_global->unitsModel();
    info->functions = ConstMathFunctionModelPtr(new ConstMathFunctionModel(*baseMathFunctionModel()));
    // Duplicates are judged by channel object, not by name. One channel indexed under two names is
    // listed once, while channels of the same name in two files are both listed.
    std::unordered_set<const LogChannel*> seen;
    auto append = [&](const LogFile& file) {
        LogDataSource* source = file.isOpen() ? file.dataSource() : nullptr;
        const LogDataSource::ChannelsState set = source ? source->channels() : LogDataSource::ChannelsState();
        if (!set) return;
        for (const auto& entry : set->nameIndex)
            if (entry.second && seen.insert(entry.second.get()).second) info->channels.push_back(entry.second->info());
    };
    for (const LogFilePtr& file : m_files) append(*file);
    append(*m_global);
    m_mathInfo = info;
    return m_mathInfo;
}

void OpenLogFilesModel::collectFiles(std::vector<LogFile*>& files) {
    for (const LogFilePtr& file : m_files) files.push_back(file.get());
    files.push_back(m_global.get());
}

bool OpenLogFilesModel::sameFile(const vorn::String& a, const vorn::String& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code error;
    // Asks the file system whether both paths lead to the same file, so different spellings and
    // links match. The error code overload does not throw for a missing file; that counts as no
    // match.
    const bool same = std::filesystem::equivalent(vorn::toFsPath(a), vorn::toFsPath(b), error);
    return !error && same;
}

LogFile* OpenLogFilesModel::lookupLogFile(const vorn::String& name) {
    // An absolute name, or any name while no folder is set, is used as it stands; other names are
    // taken below m_folder.
    const vorn::String path = vorn::isAbsolutePath(name) || m_folder.empty() ? name : vorn::joinPath(m_folder, name);
    for (const LogFilePtr& file : m_files)
        if (sameFile(file->fileName(), path)) return file.get();
    // A separate pass, so a match on any file's own name wins over a match on the name another
    // file was opened from.
    for (const LogFilePtr& file : m_files)
        if (sameFile(file->openedFileName(), path)) return file.get();
    if (name == vorn::String(kGlobalLayerName)) return m_global.get();
    return nullptr;
}

vorn::String OpenLogFilesModel::displayPath(const vorn::String& path) {
    // The cut is purely textual: with the folder "/logs/", six characters long, "/logs/a.log"
    // becomes "a.log".
    if (!m_folder.empty() && path.StartsWith(m_folder)) return path.Mid(m_folder.length());
    return path;
}

int OpenLogFilesModel::rowCount(const vorn::ModelIndex& parent) const {
    return parent.isInvalid() ? int(m_files.size()) : 0;
}

vorn::String OpenLogFilesModel::text(const vorn::ModelIndex& index, int role) const {
    if (index.row() < 0 || index.row() >= int(m_files.size()) || index.column() != 0) return vorn::String();
    const LogFilePtr& file = m_files[size_t(index.row())];
    if (role == 5) return file->displayName();
    if (role == 6) return file->fileName();
    return vorn::String();
}

void OpenLogFilesModel::handle(const events::LogLoaded& e) {
    LogFile* file = e.logFile.get();
    // The global layer's load is the model's own business.
    if (!file || file == m_global.get()) return;
    markChanged();
    // createLogFile hands over neither cursor nor beacons, so a new file gets the current ones
    // here. Its source also becomes usable only now, as pushLayerSources skips files that are not
    // open. The event is relayed last, so listeners find the model up to date.
    file->setCursor(m_cursor, false);
    file->setGpsLapBeacons(m_beacons);
    updateActiveFiles();
    pushLayerSources();
    refreshDistance();
    m_listeners.send(e);
}

void OpenLogFilesModel::handle(const events::LapDataChanged& e) {
    // Marked before the signal, or a listener calling getMathInfo from it would be given the old
    // catalogue.
    markChanged();
    mathInfoChanged();
    m_listeners.send(e);
}

void OpenLogFilesModel::handle(const events::ChannelChanged& e) {
    markChanged();
    m_listeners.send(e);
}

void OpenLogFilesModel::handle(const events::ChannelsChanged& e) {
    markChanged();
    mathInfoChanged();
    m_listeners.send(e);
}

void OpenLogFilesModel::handle(const events::BaseUnitsChanged& e) {
    markChanged();
    mathInfoChanged();
    m_listeners.send(e);
}

void OpenLogFilesModel::handle(const events::OffsetsChanged& e) {
    pushLayers();
    pushLayerSources();
    markChanged();
    mathInfoChanged();
    m_listeners.send(e);
}

void OpenLogFilesModel::setLayers(const std::vector<LogLayerRecord>& layers) {
    m_layers = layers;
    pushLayers();
    pushLayerSources();
    refreshDistance();
}

// Builds the whole list anew in layer order. Of three layers whose second file is not open yet,
// two sources are sent; two layers showing the same file give two entries, each with its own start
// and offsets.
void OpenLogFilesModel::pushLayerSources() {
    std::vector<LogLayerSource> sources;
    for (const LogLayerRecord& layer : m_layers) {
        LogFile* file = layer.file.get();
        if (!file || !isKnownFile(file) || !file->isOpen()) continue;
        LogLayerSource s;
        s.source = LogDataSourcePtr(file->dataSource());
        s.start = layer.start;
        s.timeOffset = layer.timeOffset;
        s.distanceOffset = layer.distanceOffset;
        sources.push_back(std::move(s));
    }
    m_global->setLayerSources(sources, m_layerSourcesMode);
}

void OpenLogFilesModel::setLayerSourcesMode(int32_t mode) {
    if (mode == m_layerSourcesMode) return;
    m_layerSourcesMode = mode;
    pushLayerSources();
}

void OpenLogFilesModel::pushLayers() {
    m_global->setLayers(m_layers);
    for (const LogFilePtr& file : m_files)
        file->setLayers(m_layers);
}

void OpenLogFilesModel::setGpsLapBeacons(const std::vector<LogLapBeacon>& beacons) {
    m_beacons = beacons;
    m_global->setGpsLapBeacons(beacons);
    for (const LogFilePtr& file : m_files)
        file->setGpsLapBeacons(beacons);
}

bool OpenLogFilesModel::setCursor(const LogCursorRequest& given) {
    // The stored cursor is of the axis's kind and carries both values.
    LogCursorRequest next;
    // The axis decides the kind stored, and the request's kind only decides which value is
    // converted. In mode 0, a request for distance 500 is stored as a time cursor with distance
    // 500 and the time looked up for it.
    next.byDistance = m_layerSourcesMode != 0;
    if (given.byDistance) {
        next.distance = given.distance;
        next.time = timeAtDistance(given.distance);
    } else {
        next.time = given.time;
        next.distance = distanceAtTime(given.time);
    }
    if (!(next == m_cursor)) {
        m_cursor = next;
        for (const LogFilePtr& file : m_files) {
            file->setCursor(m_cursor, true);
            // Only an open, active file's thread computes cursor data.
            if (!file->isOpen() || !file->isActive()) continue;
            // A cursor moved again before a file has answered must not list that file twice.
            const bool listed = std::any_of(m_pendingCursor.begin(), m_pendingCursor.end(),
                                            [&](const vorn::GuardedPtr<LogFile>& f) { return f.get() == file.get(); });
            if (!listed) m_pendingCursor.emplace_back(file.get());
        }
        m_global->setCursor(m_cursor, true);
        events::CursorChanged changed;
        changed.position = m_cursor;
        m_listeners.send(changed);
    }
    // Also reached when the cursor did not change, so it can report files still owing data from an
    // earlier call.
    return !m_pendingCursor.empty();
}

void OpenLogFilesModel::handle(const events::CursorData& e) {
    LogFile* file = e.logFile.get();
    // Stored before the relay, so a listener reading mainCursorData during the event sees the new
    // values.
    if (file && file == mainFile()) file->cursorData(m_mainCursorData);
    m_listeners.send(e);
    if (!file || !file->isCursorDataReady()) return;
    const auto before = m_pendingCursor.size();
    m_pendingCursor.erase(std::remove_if(m_pendingCursor.begin(), m_pendingCursor.end(),
                                         [&](const vorn::GuardedPtr<LogFile>& f) { return !f || f.get() == file; }),
                          m_pendingCursor.end());
    // Sent once, when the last waiting file leaves the list. With A and B pending, A's data leaves
    // one and sends nothing, B's empties the list and sends it; further data from B finds before
    // at 0 and sends nothing. Emptied guarded pointers are dropped too, so a file that is gone
    // does not hold this back.
    if (before != 0 && m_pendingCursor.empty()) m_listeners.send(events::CursorDataAll{});
}

void OpenLogFilesModel::handle(const events::DistanceScaleChanged& e) {
    refreshDistance();
    m_listeners.send(e);
}

LogFile* OpenLogFilesModel::mainFile() const {
    for (const LogLayerRecord& layer : m_layers)
        if (layer.position == 0) return isKnownFile(layer.file.get()) ? layer.file.get() : nullptr;
    return nullptr;
}

LayerReference OpenLogFilesModel::mainPlacement() const {
    for (const LogLayerRecord& layer : m_layers)
        if (layer.position == 0) return LayerReference{layer.start, layer.timeOffset, layer.distanceOffset};
    return LayerReference{};
}

double OpenLogFilesModel::distanceAtTime(TimeValue time) {
    return m_distance.distanceFromReference(time, mainPlacement());
}

TimeValue OpenLogFilesModel::timeAtDistance(double distance) {
    return m_distance.timeAtReferenceDistance(mainPlacement(), distance);
}

TimeValue OpenLogFilesModel::mainEndTime() const {
    LogFile* file = mainFile();
    return file ? TimeValue(int64_t(file->lapRange(-1).high)) : TimeValue(0);
}

void OpenLogFilesModel::refreshDistance() {
    LogFile* file = mainFile();
    const LogChannelPtr channel = file && file->isOpen() ? file->distanceChannel() : LogChannelPtr();
    // An unchanged channel is not set again; a null one is always passed on, so the lookup lets go
    // of a former channel. This must precede the two distance queries below, which go through the
    // same lookup.
    if (channel.get() != m_distance.channel().get() || !channel) m_distance.setChannel(channel);
    const double first = distanceAtTime(TimeValue(0));
    const double last = distanceAtTime(mainEndTime());
    // The distance at the end may be the smaller one, so the ends are sorted: 120 at the start and
    // -30 at the end give -30 to 120.
    m_distanceExtent = TRange(std::min(first, last), std::max(first, last));
    refreshDistanceUnits();
}

void OpenLogFilesModel::refreshDistanceUnits() {
    LogFile* file = mainFile();
    const LogChannelPtr channel = file && file->isOpen() ? file->distanceChannel() : LogChannelPtr();
    if (!channel) return;
    const vorn::units::UnitID shown = channel->info()->displayUnits();
    m_distanceUnits = shown.unit.empty() ? vorn::String("m") : shown.unit;
    if (const auto units = channel->unitsModel()) {
        vorn::LinearTransform conversion;
        if (units->convert(vorn::units::UnitID(vorn::String("m"), vorn::String("distance")),
                           vorn::units::UnitID(m_distanceUnits, vorn::String("distance")), conversion)) {
            // For a channel shown in km the factor is 0.001 and the offset 0, so 2500 m reads as
            // 2.5.
            m_distanceScale = conversion.factor;
            m_distanceOffset = conversion.offset;
        }
    }
}

}  // namespace yev
