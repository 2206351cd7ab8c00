#include "logdata/formats/StfFile.h"

#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/services/crypto/Sha1.h"
#include "framework/services/system/DateTime.h"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

namespace yev::stf {

namespace ids = vorncom::stf;
using vorn::String;

namespace {

// The two identifiers the enciphered form's key is made from. They are this
// program's own, made once; changing them makes every enciphered log of
// earlier versions unreadable.
constexpr const char* kCipherKeyPartA = "{3ADF710C-0271-4B4A-9B31-E4CC28CFE288}";
constexpr const char* kCipherKeyPartB = "{FDFEE250-3A5D-4D03-897B-06D687C86C88}";

constexpr uint16_t kEncipheredFileType = 21;

const String kCreatedPath("notes/main/dates/created");

String stfFromUtf8(const std::string& text) { return String(wxString::FromUTF8(text.data(), text.size())); }

std::string stfToUtf8(const String& text) {
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

const char* beaconNameOf(uint16_t type) {
    switch (type) {
    case 25: return "QF7 BEACON";
    case 28: return "QF8 BEACON";
    case 30: return "QF9 BEACON";
    case 31: return "TRIQF9 BEACON";
    default: return nullptr;
    }
}

// Why a log did not open, as its user can act on it. The store's own text
// names the library and, for a file cut short, the wrong cause.
String openFailureText(const String& path, int code) {
    if (code == QX5_FILE_NOT_FOUND) return String(vorn::tr("The file \"%1\" does not exist")).arg(path);
    if (code == QX5_FILE_IN_USE)
        return String(vorn::tr("The file \"%1\" is in use by another program")).arg(path);
    if (code == QX5_BAD_PASSWORD)
        return String(vorn::tr("The file could not be deciphered: it was written with another key, or it is damaged."));
    return String(vorn::tr("The file is incomplete or damaged: its content could not be read."));
}

}  // namespace

std::string defaultCipherKeyText() {
    vorn::Sha1 digest;
    digest.update(kCipherKeyPartA, std::strlen(kCipherKeyPartA));
    digest.update(kCipherKeyPartB, std::strlen(kCipherKeyPartB));
    uint8_t bytes[vorn::Sha1::kDigestSize];
    digest.final(bytes);
    std::string text;
    char hex[3];
    for (const uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", b);
        text += hex;
    }
    return text;
}

std::string cipherKeyText() {
    if (vorn::ISettings* settings = vorn::appSettings()) {
        const String key = settings->value(String(kStfCipherKeySetting), vorn::Variant(String())).toString();
        if (!key.empty()) return stfToUtf8(key);
    }
    return defaultCipherKeyText();
}

File::File() : m_notes(new LogNotes) {
    m_notes->create();
    m_notes->setValue(kCreatedPath, vorn::localNowText());
}

File::~File() {
    clearChannels();
    m_acl.reset();
    m_session.reset();
}

void File::newSession() {
    clearChannels();
    m_acl.reset();
    m_logger = Corvane5::Item();
    m_session = std::make_unique<Corvane5::LegacySession>();
}

Corvane5::FileOptions File::fileOptions(bool forSave) const {
    Corvane5::FileOptions options;
    options.setPassword(cipherKeyText());
    options.setEncipher(forSave && m_enciphered);
    return options;
}

Corvane5::LegacySession* File::ensureSession() {
    if (!m_session) {
        newSession();
        m_logger = m_session->root().appendChild(m_loggerType);
        m_acl = std::make_unique<SessionSetupAcl>(*m_session);
    }
    return m_session.get();
}

void File::clearChannels() {
    m_canTx.clear();
    m_maths.clearChannels();
    markMathsDirty();
    m_outputs.clear();
    m_sources.clear();
    m_timeSources.clear();
    m_sensors.clear();
}

void File::close() {
    clearChannels();
    m_calibration.reset();
    m_definition.reset();
    m_acl.reset();
    m_logger = Corvane5::Item();
    m_session.reset();
    m_notes->setValue(kCreatedPath, String());
    m_runTime = 0;
    m_path.clear();
}

bool File::openSession(const String& path, uint32_t flags) {
    newSession();
    const Corvane5::FileOptions options = fileOptions(false);
    if (const int code = m_session->open(path, flags, &options); code != 0) {
        m_error = openFailureText(path, code);
        m_session.reset();
        return false;
    }
    m_enciphered = m_session->fileType() == kEncipheredFileType;
    if (!accessCheck()) {
        m_error = String("This file can only be opened with a more recent version of %0").arg(String("Calvix"));
        return false;
    }
    m_path = path;
    return true;
}

bool File::open(const String& path, bool streamed) {
    if (!openSession(path, streamed ? QX5_FILE_KEEP_IN_SOURCE : 0u)) return false;
    try {
        if (!loadStructure()) return false;
        const bool loaded = loadData();
        updateNotes();
        return loaded;
    } catch (const std::exception& e) {
        // A value the model cannot hold: nothing of the document is kept.
        m_error = String(wxString::FromUTF8(e.what()));
        clearChannels();
        m_acl.reset();
        m_logger = Corvane5::Item();
        m_session.reset();
        return false;
    }
}

bool File::accessCheck() {
    if (m_acl && m_acl->isProtected()) return true;
    m_acl = std::make_unique<SessionSetupAcl>(*m_session);
    if (!m_acl->isProtected() || m_acl->acl()->lookupsEnabled()) return true;
    // A list this version cannot honour: nothing of the document is kept.
    m_acl.reset();
    m_logger = Corvane5::Item();
    m_session.reset();
    return false;
}

bool File::loadStructure() {
    m_fileKind.clear();
    const Corvane5::Item root = m_session->root();
    m_logger = findLoggerItem(root);
    if (!m_logger) {
        m_error = String("Invalid log file format.");
        return false;
    }
    setLoggerType(m_logger.tid());
    if (const Corvane5::Item kind = root.firstChild(ids::TID_FILE_KIND)) m_fileKind = kind.getUtf8(ids::VID_UUID);
    m_ecuLog = m_logger.getValue<uint8_t>(ids::VID_ECU_LOG, uint8_t(0)) != 0;
    m_imported = m_logger.getValue<uint8_t>(ids::VID_IMPORTED, uint8_t(0)) != 0;
    m_loggerText = m_logger.getUtf16(ids::VID_LOGGER_TEXT);
    m_importedSource = m_imported ? m_logger.getUtf16(ids::VID_IMPORTED_SOURCE) : String();

    m_displayLogger = false;
    m_identity = vorncom::EcuIdentity();
    // The identity item belongs to the logger item; earlier documents of
    // ours kept it under the root.
    Corvane5::Item identity = m_logger.firstChild(ids::TID_IDENTITY);
    if (!identity || identity.isDetached()) identity = root.firstChild(ids::TID_IDENTITY);
    if (identity && !identity.isDetached()) {
        bool found = false;
        const std::string text = identity.getUtf8(ids::VID_TEXT, &found);
        if (found && !m_identity.parseJson(text)) m_identity = vorncom::EcuIdentity::fromIdentityText(stfFromUtf8(text));
        if (m_identity.empty())
            m_identity = vorncom::EcuIdentity::fromNameAndVersion(identity.getUtf16(ids::VID_NAME),
                                                                  identity.getVersion());
        m_displayLogger = m_loggerType == 23;
    }

    m_runTime = 0;
    const int64_t num = m_logger.getValue<int64_t>(ids::VID_TICKS, int64_t(1));
    const int64_t den = m_logger.getValue<int64_t>(ids::VID_TICK_DENOMINATOR, int64_t(1000));
    if (num <= 0 || den <= 0) {
        // Every time of the log would be wrong or divide by zero.
        m_error = String("Invalid time base %0/%1").arg(std::to_string(num)).arg(std::to_string(den));
        return false;
    }
    m_timeBase = vorn::Rational(num, den);
    m_runRecords.clear();
    for (const Corvane5::Item& child : m_logger.children(ids::TID_RUN_RECORD)) {
        RunRecord record = readRunRecord(child);
        record.bookmark = m_session->createBookmark(child);
        m_runRecords.push_back(std::move(record));
    }
    std::stable_sort(m_runRecords.begin(), m_runRecords.end(),
                     [](const RunRecord& a, const RunRecord& b) { return a.timeMs < b.timeMs; });
    m_lapMarkerKind = stf::lapMarkerKind(m_logger, m_runRecords);
    loadMathsChannels();
    m_canTx.load(*m_session, m_logger);
    loadChannels();
    loadLoggerSettings();

    m_processingText.clear();
    m_notesText.clear();
    if (const Corvane5::Item processing = root.firstChild(ids::TID_NOTES)) {
        m_processingText = processing.getUtf16(ids::VID_TEXT);
        if (const Corvane5::Item notes = processing.firstChild(ids::TID_NOTES)) m_notesText = notes.getUtf16(ids::VID_TEXT);
    }
    vorn::RCPtr<LogNotes> notes(new LogNotes);
    if (m_notesText.empty() || !notes->load(m_notesText)) notes->create();
    m_notes = notes;
    updateNotes();
    return true;
}

bool File::loadData() {
    m_runTime = m_logger.getValue<uint32_t>(ids::VID_TIME_MS, 0u);
    if (m_runTime == 0) {
        m_error = String("Zero run time");
        return false;
    }
    m_hasData = m_logger.childCount(ids::TID_DATA) > 0;
    // Data items go to the sources of their name in document order, one
    // each.
    std::map<String, std::vector<Source*>> byName;
    for (const vorn::RCPtr<Source>& source : m_sources) byName[source->info()->name].push_back(source.get());
    const int64_t runTimeNs = int64_t(m_runTime) * 1'000'000;
    for (const Corvane5::Item& data : m_logger.children(ids::TID_DATA)) {
        bool named = false;
        const String name = data.getUtf16(ids::VID_NAME, &named);
        if (!named) continue;
        const auto found = byName.find(name);
        if (found == byName.end()) continue;
        for (Source* source : found->second) {
            if (source->hasData()) continue;
            const int32_t size = source->info()->layout.rawSize;
            if (size < 1 || size > 8) {
                // Elements of no size or wider than a sample cannot be read;
                // the channel stays, without data.
                source->info()->errorText = String("Invalid sample size");
                break;
            }
            if (source->loadData(*m_session, data, m_timeBase)) {
                source->capToRunTime(runTimeNs);
                attachTimeSource(*source);
            }
            break;
        }
    }
    for (const vorn::RCPtr<Output>& output : m_outputs) output->info()->inheritRawType();
    return true;
}

void File::updateNotes() {
    m_notes->setRunTime(TimeValue(int64_t(m_runTime) * 1'000'000));
    uint64_t samples = 0;
    for (const vorn::RCPtr<Source>& source : m_sources)
        if (source->hasData()) samples += source->elementCount();
    m_notes->setTotalSamples(samples);
    if (m_ecuLog)
        m_notes->setLoggerTypeCode(6);
    else if (m_displayLogger)
        m_notes->setLoggerType(String("Display Logger"));
    else if (m_imported)
        m_notes->setLoggerType(String("Imported Data"));
    else
        m_notes->setLoggerTypeCode(m_loggerType);
    if (m_notes->loggerName().empty()) {
        if (const std::optional<std::string> name = m_identity.text("Name")) m_notes->setLoggerName(stfFromUtf8(*name));
    }
    if (m_notes->loggerVersion().empty()) {
        if (const std::optional<std::string> version = m_identity.text("Version"))
            m_notes->setLoggerVersion(stfFromUtf8(*version));
    }
}

void File::setLoggerType(uint16_t type) {
    if (m_session && type != m_loggerType && m_logger && !m_logger.isDetached() && m_logger.tid() != type) {
        if (m_logger.changeTid(type) == 0) m_loggerType = type;
        return;
    }
    m_loggerType = type;
    const char* beacon = beaconNameOf(type);
    m_beaconName = beacon ? String(beacon) : String();
    updateNotes();
}

bool File::setNotesXml(const String& text) {
    vorn::RCPtr<LogNotes> notes(new LogNotes);
    if (!notes->load(text)) return false;
    m_notes = notes;
    m_notesText = text;
    return true;
}

void File::writeNotes() {
    updateNotes();
    m_notes->markModified();
    Corvane5::Item root = m_session->root();
    Corvane5::Item processing = root.firstChild(ids::TID_NOTES);
    if (!processing) processing = root.appendChild(ids::TID_NOTES);
    if (!processing) throw vorn::Exception(String("Could not store the notes"));
    processing.setUtf16OrDelete(ids::VID_TEXT, m_processingText);
    Corvane5::Item notes = processing.firstChild(ids::TID_NOTES);
    if (!notes) notes = processing.appendChild(ids::TID_NOTES);
    if (!notes) throw vorn::Exception(String("Could not store the notes"));
    String xml;
    m_notes->writeXml(xml);
    notes.setUtf16OrDelete(ids::VID_TEXT, xml);
    m_notesText = xml;
}

void File::writeModel() {
    ensureSession();
    if (!m_logger) m_logger = m_session->root().appendChild(m_loggerType);
    if (!m_logger) throw vorn::Exception(String("Could not find logger root"));
    m_logger.setValue<uint32_t>(ids::VID_TIME_MS, m_runTime);
    m_logger.setValue<int64_t>(ids::VID_TICKS, m_timeBase.numerator);
    m_logger.setValue<int64_t>(ids::VID_TICK_DENOMINATOR, m_timeBase.denominator);
    writeSensors();
    writeSources();
    writeOutputs();
    writeMathsChannels();
    m_canTx.save(*m_session, m_logger);
    writeLoggerSettings();
    writeNotes();
}

bool File::save(const String& path) {
    m_notes->markModified();
    writeModel();
    const Corvane5::FileOptions options = fileOptions(true);
    if (m_session->save(path, &options) != 0) {
        m_error = m_session->lastErrorText();
        return false;
    }
    m_path = path;
    return true;
}

bool File::saveChanges(const String& path, String* error) {
    if (!m_session) {
        if (error) *error = String("Log file is not open.");
        return false;
    }
    m_notes->markModified();
    writeNotes();
    const Corvane5::FileOptions options = fileOptions(true);
    if (m_session->save(path, &options) != 0) {
        if (error) *error = String("Failed to save to file.");
        return false;
    }
    return true;
}

namespace {

// The data items of the set-up items of kind 170 are set-up text, not
// samples: copied without their values.
void dropSetupDataValues(const Corvane5::Item& item) {
    for (const uint16_t tid : item.childTypes())
        for (const Corvane5::Item& child : item.children(tid)) {
            if (item.tid() == 170)
                for (const Corvane5::Item& data : child.children(ids::TID_DATA)) {
                    Corvane5::Item bare = data;
                    bare.deleteValue(ids::VID_DATA);
                    bare.deleteValue(ids::VID_DATA_SIZE);
                }
            dropSetupDataValues(child);
        }
}

}  // namespace

bool File::copyRootInto(File& target, bool dropSetupData) {
    target.newSession();
    const Corvane5::Item from = m_session->root();
    const Corvane5::Item to = target.m_session->root();
    for (const uint16_t tid : from.childTypes())
        for (const Corvane5::Item& child : from.children(tid))
            if (!child.copyInto(to)) {
                target.close();
                target.m_error = String("Could not copy the document");
                return false;
            }
    if (dropSetupData) dropSetupDataValues(to);
    return true;
}

bool File::openTemplate(const String& path) {
    m_notes->setValue(kCreatedPath, String());
    m_runTime = 0;
    newSession();
    const Corvane5::FileOptions options = fileOptions(false);
    if (const int code = m_session->open(path, QX5_FILE_KEEP_IN_SOURCE, &options); code != 0) {
        m_error = openFailureText(path, code);
        m_session.reset();
        return false;
    }
    m_enciphered = m_session->fileType() == kEncipheredFileType;
    try {
        if (!accessCheck()) {
            m_error = String("This file can only be opened with a more recent version of %0").arg(String("Calvix"));
            return false;
        }
        if (!loadStructure()) {
            close();
            m_error = String("Could not find logger root");
            return false;
        }
    } catch (const std::exception& e) {
        m_error = String(wxString::FromUTF8(e.what()));
        close();
        return false;
    }
    for (const vorn::RCPtr<Source>& source : m_sources) source->dropData();
    m_logger.deleteChildren(ids::TID_DATA);
    m_logger.deleteChildren(ids::TID_RUN_RECORD);
    m_runRecords.clear();
    m_session->moveToMemory();
    m_runTime = 0;
    m_hasData = false;
    updateNotes();
    return true;
}

bool File::trim(const TrimRequest& request, const std::function<void(double)>& progress, const uint8_t* keepRunning) {
    const auto stopped = [&] { return keepRunning && *keepRunning == 0; };
    const auto report = [&](double fraction) {
        if (progress) progress(fraction);
    };
    if (!m_session) {
        m_error = String("Log file is not open.");
        return false;
    }
    writeModel();
    File copy;
    if (!copyRootInto(copy, false)) return false;
    copy.m_path = m_path;
    if (!copy.loadStructure()) return false;
    copy.loadData();
    report(0.1);
    if (stopped()) return false;

    std::vector<const LogChannelInfo*> unwanted;
    for (const vorn::RCPtr<Output>& output : copy.m_outputs)
        if (std::find(request.channels.begin(), request.channels.end(), output->info()->name) == request.channels.end())
            unwanted.push_back(output->info().get());
    for (const LogChannelInfo* info : unwanted) copy.removeOutput(info);
    std::vector<const LogChannelInfo*> unwantedMaths;
    for (const LogChannelInfoPtr& info : copy.m_maths.channels)
        if (std::find(request.channels.begin(), request.channels.end(), info->name) == request.channels.end())
            unwantedMaths.push_back(info.get());
    for (const LogChannelInfo* info : unwantedMaths) copy.removeMathsChannel(info);
    report(0.2);
    if (stopped()) return false;

    std::vector<const LogChannelInfo*> unused;
    for (const vorn::RCPtr<Source>& source : copy.m_sources) {
        bool used = false;
        for (const vorn::RCPtr<Output>& output : copy.m_outputs)
            if (output->dataSource() == source.get()) used = true;
        if (!used) unused.push_back(source->info().get());
    }
    for (const LogChannelInfo* info : unused) copy.removeSource(info);
    int64_t period = 0;
    for (const vorn::RCPtr<Source>& source : copy.m_sources)
        if (source->hasData() && source->info()->rate.kind() == SampleRate::Fixed)
            period = std::max(period, source->info()->rate.period().count);
    const int64_t runTimeNs = int64_t(m_runTime) * 1'000'000;
    int64_t start = request.start;
    int64_t end = request.end;
    if (period > 0) {
        if (start % period > 0) start -= start % period;
        // Up to the next period boundary, so that the last period the user
        // asked for is kept whole.
        if (end % period > 0) end += period - end % period;
    }
    if (start < 0) start = 0;
    if (end > runTimeNs) end = runTimeNs;
    if (end < start) end = start;
    report(0.3);
    if (stopped()) return false;

    const size_t m = copy.m_sources.size();
    size_t done = 0;
    for (size_t k = m; k-- > 0;) {
        Source& source = *copy.m_sources[k];
        const SampleRate rate = source.info()->rate;
        const uint64_t n = source.elementCount();
        if (source.hasData() && rate.kind() == SampleRate::Fixed && rate.period().count > 0 && n > 0) {
            const int64_t p = rate.period().count;
            const uint64_t first = start > 0 ? uint64_t(start / p) : 0;
            const uint64_t last = end < runTimeNs ? uint64_t(end / p) : n - 1;
            const uint64_t lo = std::min(first, last);
            const uint64_t hi = std::min(std::max(first, last), n - 1);
            Corvane5::Item data = copy.bookmarked(source.dataBookmark());
            if (lo < n && data) {
                std::vector<uint8_t> bytes;
                if (!source.readElements(*copy.m_session, lo, hi - lo + 1, bytes)) {
                    m_error = String("Could not read the data of %0").arg(source.info()->name);
                    return false;
                }
                data.deleteValue(ids::VID_DATA);
                data.deleteValue(ids::VID_DATA_SIZE);
                if (data.setData(bytes) != 0) {
                    m_error = String("Could not write the data of %0").arg(source.info()->name);
                    return false;
                }
                source.loadData(*copy.m_session, data, copy.m_timeBase);
            } else {
                if (data) {
                    copy.m_session->removeBookmark(source.dataBookmark());
                    data.remove();
                }
                source.dropData();
            }
        }
        ++done;
        report(m > 1 ? 0.4 + 0.4 * double(done - 1) / double(m - 1) : 0.4);
        if (stopped()) return false;
    }

    std::vector<Corvane5::Item> records;
    for (const Corvane5::Item& item : copy.m_logger.children(ids::TID_RUN_RECORD)) records.push_back(item);
    for (size_t k = records.size(); k-- > 0;) {
        Corvane5::Item& item = records[k];
        bool found = false;
        const int64_t at = int64_t(item.getValue<uint32_t>(ids::VID_TIME_MS, 0u, &found)) * 1'000'000;
        if (!found || at < start || at > end)
            item.remove();
        else if (start > 0)
            item.setValue<uint32_t>(ids::VID_TIME_MS, uint32_t((at - start) / 1'000'000));
    }
    copy.m_runRecords.clear();
    report(0.9);
    if (stopped()) return false;

    copy.m_runTime = uint32_t((end - start) / 1'000'000);
    copy.m_processingText = request.processingText;
    if (!request.notesXml.empty()) copy.setNotesXml(request.notesXml);
    copy.m_enciphered = m_session->fileType() == kEncipheredFileType;
    const bool saved = copy.save(request.targetPath);
    if (!saved) m_error = copy.m_error;
    report(1.0);
    return saved;
}

bool File::extractSetup(File& target) {
    if (!hasRight(kRightExtractSetup)) return false;
    writeModel();
    target.m_enciphered = m_enciphered;
    if (!copyRootInto(target, true)) return false;
    if (!target.accessCheck()) {
        target.close();
        return false;
    }
    const bool loaded = target.loadStructure();
    if (target.m_logger) {
        target.m_logger.deleteValue(ids::VID_TIME_MS);
        target.m_logger.deleteChildren(ids::TID_DATA);
    }
    target.m_runTime = 0;
    target.m_hasData = false;
    target.updateNotes();
    target.m_session->moveToMemory();
    return loaded;
}

void File::setMarkers(const std::deque<LogDataMarker>& markers, uint8_t lapMarkerKind) {
    ensureSession();
    m_lapMarkerKind = lapMarkerKind;
    m_logger.setValue<uint8_t>(ids::VID_LAP_MARKER_KIND, lapMarkerKind);
    std::map<vorn::Uuid, RunRecord> old;
    for (RunRecord& record : m_runRecords) old.emplace(record.id, std::move(record));
    std::vector<RunRecord> records;
    for (const LogDataMarker& marker : markers) {
        RunRecord r;
        if (const auto found = old.find(marker.id); found != old.end()) {
            r = std::move(found->second);
            old.erase(found);
        } else {
            r.id = marker.id;
        }
        const int64_t ms = marker.time.count / 1'000'000;
        r.timeMs = uint32_t(std::clamp<int64_t>(ms, 0, std::numeric_limits<uint32_t>::max()));
        r.kind = marker.kind;
        r.overridden = false;
        r.enabled = marker.enabled != 0;
        r.active = marker.active;
        r.split = marker.split != 0;
        r.name = marker.name;
        r.note = marker.note;
        r.year = 0;
        r.month = r.day = 0;
        r.hour = r.minute = r.second = 0;
        r.millisecond = 0;
        if (!marker.date.isNull()) {
            const int64_t tod = marker.date.timeOfDayNs();
            r.hour = uint8_t(tod / 3'600'000'000'000 % 24);
            r.minute = uint8_t(tod / 60'000'000'000 % 60);
            r.second = uint8_t(tod / 1'000'000'000 % 60);
            r.millisecond = uint16_t(tod / 1'000'000 % 1000);
            if (marker.date.dayNumber() != 0) {
                try {
                    const boost::gregorian::date day(marker.date.dayNumber());
                    r.year = uint16_t(day.year());
                    r.month = uint8_t(day.month().as_number());
                    r.day = uint8_t(day.day());
                } catch (const std::exception&) {
                    r.year = 0;  // written as 2000-01-01
                }
            }
        }
        Corvane5::Item item = r.bookmark > 0 ? m_session->bookmarkedItem(r.bookmark) : Corvane5::Item();
        if (!item) {
            item = m_logger.appendChild(ids::TID_RUN_RECORD);
            if (!item) throw vorn::Exception(String("Could not store the markers"));
            r.bookmark = m_session->createBookmark(item);
        }
        writeRunRecord(item, r);
        records.push_back(std::move(r));
    }
    for (auto& [id, record] : old)
        if (Corvane5::Item item = record.bookmark > 0 ? m_session->bookmarkedItem(record.bookmark) : Corvane5::Item()) {
            m_session->removeBookmark(record.bookmark);
            item.remove();
        }
    std::stable_sort(records.begin(), records.end(),
                     [](const RunRecord& a, const RunRecord& b) { return a.timeMs < b.timeMs; });
    m_runRecords = std::move(records);
}

// ---- access ----

SetupAcl& File::protect() {
    ensureSession();
    return m_acl->protect();
}

bool File::isProtected() const { return m_acl && m_acl->isProtected(); }
bool File::everyoneHasRight(const std::string& right) const { return !m_acl || m_acl->everyoneHasRight(right); }
SetupAclGrant File::unlock(const std::string& password) const {
    return m_acl ? m_acl->unlock(password) : SetupAclGrant();
}
bool File::grantHasRight(const std::string& right, const SetupAclGrant& grant) const {
    return !m_acl || m_acl->grantHasRight(right, grant);
}
bool File::grantIsAdministrator(const SetupAclGrant& grant) const {
    return !m_acl || m_acl->grantIsAdministrator(grant);
}
bool File::isAdministrator() const { return !m_acl || m_acl->isAdministrator(); }
bool File::hasRight(const std::string& right) const { return !m_acl || m_acl->hasRight(right); }
void File::removeAcl() {
    if (m_acl) m_acl->removeAcl();
}
void File::copyAclFrom(const Corvane5::Session& other) {
    ensureSession();
    m_acl->copyAclFrom(other);
}
void File::copyAclTo(Corvane5::Session& other) const {
    if (m_acl) m_acl->copyAclTo(other);
}
bool File::sameAcl(const Corvane5::Session& other) const { return m_acl && m_acl->sameAcl(other); }

// ---- logger set-ups ----

bool File::openSetup(const String& path) {
    if (!openSession(path, 0u)) return false;
    try {
        const bool loaded = loadStructure();
        updateNotes();
        return loaded;
    } catch (const std::exception& e) {
        m_error = String(wxString::FromUTF8(e.what()));
        clearChannels();
        m_acl.reset();
        m_logger = Corvane5::Item();
        m_session.reset();
        return false;
    }
}

bool File::saveCopy(const String& path) {
    const String kept = m_path;
    const bool saved = save(path);
    m_path = kept;
    return saved;
}

}  // namespace yev::stf
