#pragma once
// One STF document opened in the store, with the part of its model that
// does not depend on its channels: the logger type and flags, the run time
// and time base, the run records, the ECU identity, the notes and the
// processing text, the file kind and the access list. It writes itself back
// in the form it was opened in (plain or enciphered), extracts its set-up
// and changes its logger type.

#include "ecu/session/base/Corvane5.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Rational64.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "logdata/files/LogNotes.h"
#include "logdata/files/LogSensorInformation.h"
#include "logdata/files/LogValueTypes.h"
#include "logdata/files/MathInfo.h"
#include "logdata/formats/StfChannels.h"
#include "logdata/formats/CanTxSet.h"
#include "logdata/formats/MathLibrary.h"
#include "logdata/formats/SetupAcl.h"
#include "logdata/formats/StfLayout.h"
#include "logdata/formats/StfLoggerSettings.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace yev::stf {

// The setting that holds the key text of the enciphered form; its default
// is built from two fixed identifiers of this program.
inline constexpr const wchar_t* kStfCipherKeySetting = L"Logs/StfCipherKey";
// The key text of the enciphered form: the setting's value, else its default.
std::string cipherKeyText();
// The default: the upper-case hexadecimal SHA-1 of the two identifiers.
std::string defaultCipherKeyText();

// Loads a calibration file image for a definition: 0 with the calibration,
// 8 when the image is of another ECU, any other code when it cannot be
// read. The ECU session installs it, as calibrations sit above the formats.
using EmbeddedCalibrationLoader = std::function<int(vorncom::Vyn& definition, const std::vector<uint8_t>& image,
                                                    vorn::RefCountedGuardedPtr<vorncom::ICalibration>& out)>;
void setEmbeddedCalibrationLoader(EmbeddedCalibrationLoader loader);

// The codes of reading the calibration copy.
enum EmbeddedCalibrationCode : int {
    kCalibrationLoaded = 0,
    kCalibrationWrongEcu = 8,
    kCalibrationUnreadable = 10,
    kCalibrationNoKey = 11,
    kCalibrationAbsent = 12,
};

class File : public MathInfoProvider, public SetupAclInterface {
public:
    File();
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens the document (streamed: values stay in the file until read) and
    // loads it. False with the error text on failure; a document locked
    // against this version leaves no session.
    bool open(const vorn::String& path, bool streamed = false);
    void close();
    // A new empty document with a logger item of the current type, when
    // there is no session.
    Corvane5::LegacySession* ensureSession();
    Corvane5::LegacySession* session() const { return m_session.get(); }

    // Writes the model into the document and saves it to the path, in the
    // form it was opened in.
    bool save(const vorn::String& path);
    // Writes only the notes and processing text, then saves. Without a
    // session: "Log file is not open." (only when error is given).
    bool saveChanges(const vorn::String& path, vorn::String* error = nullptr);

    // Needs "extract_setup". The target gets this document without its data
    // and run time.
    bool extractSetup(File& target);

    // What a trim keeps: the channels named, the time range (nanoseconds),
    // and what the trimmed copy is written to and carries.
    struct TrimRequest {
        std::vector<vorn::String> channels;
        int64_t start = 0;
        int64_t end = 0;
        vorn::String targetPath;
        vorn::String processingText;
        vorn::String notesXml;
    };
    // Writes a copy with the channels named and the samples of the range,
    // aligned to the longest fixed period. Progress gets fractions; clearing
    // *keepRunning (when given) stops it with false.
    bool trim(const TrimRequest& request, const std::function<void(double)>& progress, const uint8_t* keepRunning);
    // A log or set-up file as the start of a new log: its data and run
    // records dropped, held in memory.
    bool openTemplate(const vorn::String& path);

    // The ECU calibration the log carries, read with the log's definition:
    // true once it is loaded, else false with the reason in error (when
    // given).
    bool loadCalibration(uint32_t reserved, vorn::String* error);
    // The calibration copy read at the last load; null when none.
    vorncom::ICalibration* embeddedCalibration() const { return m_calibration.get(); }
    // Writes the calibration copy to a calibration file; false without one.
    bool saveEmbeddedCalibration(const vorn::String& path, int option);
    // The run records become the markers: records matched by identifier are
    // rewritten, new ones appended, the rest deleted.
    void setMarkers(const std::deque<LogDataMarker>& markers, uint8_t lapMarkerKind);
    // Changes the logger type; on an open document the logger item's kind.
    void setLoggerType(uint16_t type);

    const vorn::String& errorText() const { return m_error; }
    const vorn::String& filePath() const { return m_path; }
    uint32_t runTimeMs() const { return m_runTime; }
    void setRunTimeMs(uint32_t ms) { m_runTime = ms; }
    uint16_t loggerType() const { return m_loggerType; }
    bool isEcuLog() const { return m_ecuLog; }
    bool isImported() const { return m_imported; }
    // The file an imported document's data came from; empty when unknown.
    const vorn::String& importedSourcePath() const { return m_importedSource; }
    bool isDisplayLogger() const { return m_displayLogger; }
    bool hasData() const { return m_hasData; }
    bool isEnciphered() const { return m_enciphered; }
    void setEnciphered(bool on) { m_enciphered = on; }
    const vorn::Rational& timeBase() const { return m_timeBase; }
    const vorncom::EcuIdentity& identity() const { return m_identity; }
    const vorn::String& loggerText() const { return m_loggerText; }
    const std::string& fileKind() const { return m_fileKind; }
    const std::vector<RunRecord>& runRecords() const { return m_runRecords; }
    uint8_t lapMarkerKind() const { return m_lapMarkerKind; }
    // The name of the beacon channel of the QF-family loggers; empty for
    // other types.
    const vorn::String& beaconChannelName() const { return m_beaconName; }
    Corvane5::Item loggerItem() const { return m_logger; }

    // The logger's general settings and triggers (QF family and older
    // loggers; other types keep the defaults and write none).
    LoggerSettings& loggerSettings() { return m_settings; }
    const LoggerSettings& loggerSettings() const { return m_settings; }

    // The CAN frames the logger transmits.
    CanTxSet& canTxSet() { return m_canTx; }
    const CanTxSet& canTxSet() const { return m_canTx; }

    // How the ECU definition of the log's identity is found; without one the
    // log has no definition. Set before opening.
    using DefinitionFinder = std::function<vorn::RefCountedGuardedPtr<vorncom::Vyn>(const vorncom::EcuIdentity&)>;
    void setDefinitionFinder(DefinitionFinder finder) { m_definitionFinder = std::move(finder); }
    // The definition found at the last load; null when none.
    vorncom::Vyn* definition() const { return m_definition.get(); }
    // The generated scalars of a "Param_0x" output: one output per object of
    // the definition that the comm code in addressText (4, 6 or 8
    // hexadecimal digits) overlaps. Whether any was made.
    bool expandParameterChannel(vorncom::Vyn& definition, Output& output, const vorn::String& addressText);

    // ---- channels ----
    const std::vector<vorn::RCPtr<Source>>& sources() const { return m_sources; }
    const std::vector<vorn::RCPtr<TimeSource>>& timeSources() const { return m_timeSources; }
    const std::vector<vorn::RCPtr<LogSensorInformation>>& sensors() const { return m_sensors; }
    const std::vector<vorn::RCPtr<Output>>& outputs() const { return m_outputs; }
    size_t sourceCount() const { return m_sources.size(); }
    size_t outputCount() const { return m_outputs.size(); }
    size_t sensorCount() const { return m_sensors.size(); }
    LogChannelInfoPtr sourceInfo(size_t index) const;
    LogChannelInfoPtr outputInfo(size_t index) const;
    // The output whose description it is; null when none.
    Output* outputOf(const LogChannelInfo* info) const;

    // Model edits; each appends its item under the logger item.
    Output* addOutput(const LogChannelInfoPtr& info);
    Source* addSource(const LogChannelInfoPtr& info);
    void addSensor(const vorn::RCPtr<LogSensorInformation>& sensor);
    void removeOutput(const LogChannelInfo* info);
    void removeSource(const LogChannelInfo* info);

    // Streamed documents read values on demand through the session or a
    // stream of a reader thread.
    bool isStreamed() const { return m_session && m_session->isStreamed(); }
    QX5_Stream* createStream() const { return m_session ? m_session->createStream() : nullptr; }
    void destroyStream(QX5_Stream* stream) const;
    // The whole document into memory, every source pointing at its block.
    bool moveToMemory();

    const vorn::String& processingText() const { return m_processingText; }
    void setProcessingText(const vorn::String& text) { m_processingText = text; }
    LogNotes& notes() { return *m_notes; }
    const LogNotes& notes() const { return *m_notes; }
    void notesXml(vorn::String& out) const { m_notes->writeXml(out); }
    // Takes the text when it loads as notes.
    bool setNotesXml(const vorn::String& text);

    // ---- the maths channels stored with the log ----
    size_t mathsChannelCount() const { return m_maths.channels.size(); }
    LogChannelInfoPtr mathsChannelInfo(size_t index) const;
    const MathLibrary& mathLibrary() const { return m_maths; }
    // Appends an item for a definition the library does not hold yet.
    void storeMathsChannel(const LogChannelInfoPtr& info);
    void removeMathsChannel(const LogChannelInfo* info);
    // What the catalogue takes from the log's host (functions, constants,
    // units); null: the built-in ones.
    void setHostMathInfo(MathInfoPtr info);

    // The catalogue: one channel per output, the library's functions after
    // the host's.
    MathInfoPtr getMathInfo() override;
    void collectFiles(std::vector<LogFile*>&) override {}
    vorn::Signal<>& mathsChangedSignal() override { return m_mathsChanged; }

    // The access interface of the document.
    bool isProtected() const override;
    bool everyoneHasRight(const std::string& right) const override;
    SetupAclGrant unlock(const std::string& password) const override;
    bool grantHasRight(const std::string& right, const SetupAclGrant& grant) const override;
    bool grantIsAdministrator(const SetupAclGrant& grant) const override;
    bool isAdministrator() const override;
    bool hasRight(const std::string& right) const override;
    void removeAcl() override;
    void copyAclFrom(const Corvane5::Session& other) override;
    void copyAclTo(Corvane5::Session& other) const override;
    bool sameAcl(const Corvane5::Session& other) const override;
    // Makes an access list on the document (ensuring a session).
    SetupAcl& protect();

    // ---- logger set-ups ----
    // Opens a set-up document: as open, but a document without recorded
    // data (no run time) is what a set-up is.
    bool openSetup(const vorn::String& path);
    // As save, but the document keeps the path it had.
    bool saveCopy(const vorn::String& path);

private:
    bool accessCheck();
    void clearChannels();
    void loadChannels();
    void buildSource(const Corvane5::Item& item, const ItemPath& path, uint16_t tid, uint32_t index, bool nested);
    void loadSensors();
    void loadOutputs();
    void readOutput(const Corvane5::Item& item, uint32_t index);
    void linkOutputs();
    void buildMathsFunctionOutput(const Corvane5::Item& outputItem, Output& output, const Corvane5::Item& sensorItem,
                                  const vorn::String& formula);
    void attachTimeSource(Source& source);
    void writeSensors();
    void writeSources();
    void writeSource(Source& source);
    void writeOutputs();
    // Opens the document's session and checks its version and access;
    // false with the error text set.
    bool openSession(const vorn::String& path, uint32_t flags);
    void loadMathsChannels();
    void writeMathsChannels();
    void markMathsDirty() { m_mathsDirty = true; }
    void loadLoggerSettings();
    int readEmbeddedCalibration();
    void writeLoggerSettings();
    TriggerTerm readTriggerTerm(const Corvane5::Item& item) const;
    void writeTriggerTerm(Corvane5::Item& item, const TriggerTerm& term);
    Trigger readTrigger(const Corvane5::Item& item) const;
    void writeTrigger(Corvane5::Item& item, const Trigger& trigger);
    Corvane5::Item bookmarked(int32_t bookmark) const;
    bool loadStructure();
    bool copyRootInto(File& target, bool dropSetupData);
    bool loadData();
    void updateNotes();
    void writeModel();
    void writeNotes();
    void newSession();
    Corvane5::FileOptions fileOptions(bool forSave) const;

    uint32_t m_runTime = 0;
    uint16_t m_loggerType = 25;
    bool m_ecuLog = false;
    bool m_imported = false;
    bool m_displayLogger = false;
    bool m_hasData = false;
    vorncom::EcuIdentity m_identity;
    vorn::String m_loggerText;
    vorn::String m_importedSource;
    vorn::Rational m_timeBase{1, 1000};
    std::vector<RunRecord> m_runRecords;
    uint8_t m_lapMarkerKind = 255;
    vorn::String m_beaconName;
    vorn::String m_processingText;
    vorn::String m_path;
    vorn::RCPtr<LogNotes> m_notes;
    vorn::String m_notesText;
    std::unique_ptr<Corvane5::LegacySession> m_session;
    std::unique_ptr<SessionSetupAcl> m_acl;
    Corvane5::Item m_logger;
    vorn::String m_error;
    std::string m_fileKind;
    bool m_enciphered = false;
    std::vector<vorn::RCPtr<Source>> m_sources;
    std::vector<vorn::RCPtr<TimeSource>> m_timeSources;
    std::vector<vorn::RCPtr<LogSensorInformation>> m_sensors;
    std::vector<vorn::RCPtr<Output>> m_outputs;
    CanTxSet m_canTx;
    DefinitionFinder m_definitionFinder;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition;
    vorn::RefCountedGuardedPtr<vorncom::ICalibration> m_calibration;
    int m_calibrationCode = kCalibrationAbsent;
    MathLibrary m_maths;
    LoggerSettings m_settings;
    std::map<vorn::String, Corvane5::Item> m_rateGroupIndex;
    bool m_mathsDirty = true;
    MathInfoPtr m_mathInfo;
    MathInfoPtr m_hostMathInfo;
    vorn::Signal<> m_mathsChanged;
};

// A sensor item into the record: false for an item that is not a sensor
// (or a maths channel of the file), which the caller skips.
bool readSensorItem(Corvane5::Session& session, const Corvane5::Item& item, LogSensorInformation& sensor);
void writeSensorItem(Corvane5::Item& item, const LogSensorInformation& sensor);

// The item kind a sensor is stored under, from its scaling flags; 0xFFFF
// for a sensor without one.
uint16_t sensorItemKind(const LogSensorInformation& sensor);

}  // namespace yev::stf
