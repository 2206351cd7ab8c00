#pragma once
// A data logger's set-up: its inputs grouped by where they come from, the
// sensors that decode them, the outputs derived through a sensor, the maths
// channels and the logger's options. The STF document holds the lists; the
// set-up mirrors them into list models for the editors and is the maths
// catalogue of its channels. A set-up is made for a logger type with that
// type's default inputs, or from an STF document. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/LogChannelInfoModel.h"
#include "logdata/files/MathInfo.h"
#include "logdata/files/SampleRate.h"
#include "logdata/formats/SetupAcl.h"
#include "logdata/formats/StfFile.h"
#include "logdata/logger/LogRateModel.h"
#include "logdata/logger/LoggerSetupXcp.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorncom {
class Vyn;
}

namespace yev {

class Kt63Setup;

// The abstract set-up the editors and the logger writers work with.
class LoggerSetup : public vorn::GuardedObject {
public:
    ~LoggerSetup() override = default;
    // None without a document.
    virtual SetupAclInterface* accessControl() = 0;
    virtual vorn::String filePath() const = 0;
    virtual uint16_t loggerType() const = 0;
    virtual vorn::String description() const = 0;
    virtual bool save(const vorn::String& path) = 0;
    // As save, but the set-up keeps its path.
    virtual bool saveCopy(const vorn::String& path) = 0;
    virtual vorn::String userText() const = 0;
    virtual void setUserText(const vorn::String& text) = 0;
    virtual bool exportNotes(const vorn::String& path) = 0;
    virtual void importNotes(const vorn::String& path) = 0;
    // Whether the document is written enciphered from now on: only with an
    // access list.
    virtual bool updateProtection() = 0;
    virtual std::unique_ptr<LoggerSetup> clone() const = 0;
    // Bytes per second the logger records.
    virtual double dataRate() = 0;
    virtual uint32_t reservedBytes() const = 0;
    // Slots of the interface kept for set-ups of other kinds; a document
    // set-up has no use for them.
    virtual void reserved1() = 0;
    virtual void reserved2() = 0;
    virtual uint64_t reserved3() = 0;
    virtual void reserved4() = 0;
    virtual void reserved5() = 0;
    // The store variant the document was read as (21: enciphered); 0
    // without a document or for a new one.
    virtual uint32_t documentVariant() const = 0;
    virtual bool reservedCheck(uint32_t value) = 0;
};

// What supplies the ECU definition an ECU logger's set-up is built from.
class LoggerSetupEcuLink : public vorn::GuardedObject {
public:
    ~LoggerSetupEcuLink() override = default;
    // Null when the link has none.
    virtual vorncom::Vyn* ecuDefinition() = 0;
};

// The options record of a logger.
struct LoggerOptions {
    uint8_t serialMode = 0;
    uint32_t serialBaudRate = 9600;
    uint8_t serialParameter = 11;
    uint8_t serialParameter2 = 11;
    std::vector<uint32_t> entries;
    uint8_t firstPair[2] = {0, 0};
    uint8_t secondPair[2] = {0, 0};
    uint16_t value8033 = 5000;

    friend bool operator==(const LoggerOptions&, const LoggerOptions&) = default;
};

// The set-up kept in an STF document.
class LoggerSetupStu : public LoggerSetup, public MathInfoProvider {
public:
    LoggerSetupStu();
    ~LoggerSetupStu() override;
    LoggerSetupStu(const LoggerSetupStu&) = delete;
    LoggerSetupStu& operator=(const LoggerSetupStu&) = delete;

    // ---- LoggerSetup ----
    SetupAclInterface* accessControl() override { return m_file.get(); }
    vorn::String filePath() const override;
    uint16_t loggerType() const override;
    vorn::String description() const override;
    bool save(const vorn::String& path) override;
    bool saveCopy(const vorn::String& path) override;
    vorn::String userText() const override;
    void setUserText(const vorn::String& text) override;
    bool exportNotes(const vorn::String& path) override;
    void importNotes(const vorn::String& path) override;
    bool updateProtection() override;
    std::unique_ptr<LoggerSetup> clone() const override;
    double dataRate() override;
    uint32_t reservedBytes() const override;
    void reserved1() override {}
    void reserved2() override {}
    uint64_t reserved3() override { return 0; }
    void reserved4() override {}
    void reserved5() override {}
    uint32_t documentVariant() const override;
    bool reservedCheck(uint32_t) override { return false; }

    // ---- MathInfoProvider ----
    MathInfoPtr getMathInfo() override;
    void collectFiles(std::vector<LogFile*>&) override {}
    vorn::Signal<>& mathsChangedSignal() override { return mathsChanged; }

    // A reset, then the default lists of the type (26 builds a 23). A type
    // 32 set-up without a live ECU link throws vorn::InternalException
    // "ECU calibration object required".
    void createForType(uint16_t type);
    // A set-up of the source's type holding a copy of its set-up; false when
    // the source refuses the copy ("extract_setup").
    bool createFromFile(stf::File& source);
    void rebuildLists();
    // One queued notification per run of changes: the next after the
    // catalogue was read again.
    void postChange();

    void addSource(const LogChannelInfoPtr& channel);
    void addSourceToFile(const LogChannelInfoPtr& channel);
    void removeSource(const LogChannelInfoPtr& channel);
    // Files the input into the lists its type and source kind select.
    void fileSource(const LogChannelInfoPtr& channel);
    void addSensor(const vorn::RCPtr<LogSensorInformation>& sensor);
    void addSensorToFile(const vorn::RCPtr<LogSensorInformation>& sensor);
    void fileSensor(const vorn::RCPtr<LogSensorInfo>& sensor);
    // The kind list of the sensor's first kind flag; null when it has none.
    LogSensorInfoListModel* sensorListFor(const LogSensorInfo& sensor);
    void addOutput(const LogChannelInfoPtr& channel);
    void addOutputToFile(const LogChannelInfoPtr& channel);
    bool hasOutputNamed(const vorn::String& name) const;
    // The base, or the base and ".1", ".2", ... for the first free name.
    vorn::String uniqueOutputName(const vorn::String& base) const;
    const LoggerOptions& loggerOptions() const { return m_options; }
    // A changed serial mode replaces the serial inputs: 100 for mode 10,
    // else 28.
    void setLoggerOptions(const LoggerOptions& options);
    void setType(uint16_t type);
    // The fastest rate of the outputs derived from the input; undefined
    // when none.
    SampleRate fastestDerivedRate(const LogChannelInfo& input) const;

    void setEcuLink(LoggerSetupEcuLink* link) { m_ecuLink = link; }
    stf::File* file() const { return m_file.get(); }
    Kt63Setup* kt63Setup() const { return m_kt63.get(); }
    LogRateModel* rateModel() const { return m_rateModel.get(); }

    // Input predicates.
    static bool isEcuLogChannel(const LogChannelInfo& c) { return setupfield::sourceKind(c) == 252; }
    static bool isKind253Channel(const LogChannelInfo& c) { return setupfield::sourceKind(c) == 253; }
    static bool isXcpDto(const LogChannelInfo& c) { return c.flag(setupfield::kXcpByDto); }
    static bool isXcpIdentifier(const LogChannelInfo& c) { return c.flag(setupfield::kXcpByIdentifier); }
    // The classification by the set-up's type and the input's source kind.
    bool isCan(const LogChannelInfo& c) const;
    bool isAnalogue(const LogChannelInfo& c) const;
    bool isSpeed(const LogChannelInfo& c) const;
    bool isInternal(const LogChannelInfo& c) const;
    bool isSerial(const LogChannelInfo& c) const;

    LogChannelInfoListModel allChannels;
    LogChannelInfoListModel canChannels;
    LogChannelInfoListModel xcpIdChannels;
    LogChannelInfoListModel xcpDtoChannels;
    std::vector<std::unique_ptr<LoggerSetupCanBus>> canBuses;
    LogChannelInfoListModel serialChannels;
    LogChannelInfoListModel analogueChannels;
    LogChannelInfoListModel speedChannels;
    LogChannelInfoListModel internalChannels;
    LogChannelInfoListModel ecuLogChannels;
    LogChannelInfoListModel kind253Channels;
    LogChannelInfoListModel outputChannels;
    LogChannelInfoListModel beaconChannels;
    LogChannelInfoListModel mathsChannels;
    LogSensorInfoListModel allSensors;
    // By kind flag 0x02, 0x10, 0x20, 0x40, 0x08, 0x100, 0x200.
    LogSensorInfoListModel sensorLists[7];

    vorn::Signal<> listsChanged;
    vorn::Signal<> notifySignal;
    vorn::Signal<> mathsChanged;

private:
    void reset();
    void clearLists();
    void connectList(vorn::Model& model);
    void onMathsChanged();
    LogChannelInfoPtr addInput(const vorn::String& name, int32_t sourceKind, uint32_t flags = 0);
    void buildCanLogger();
    void build154Inputs();
    void buildStatusBlock(const LogChannelInfoPtr& status, const LogChannelInfoPtr strings[3]);
    void buildSerialInputs(int count);
    void buildQf9();
    void buildEcuLogger();
    void addStatusInput();
    LogChannelInfoPtr findInput(const vorn::String& name) const;
    LogChannelInfoPtr beaconChannel() const;
    vorn::RCPtr<LogSensorInformation> findSensor(const vorn::String& name) const;
    void writeOptions();
    void readOptions();
    LogChannelInfoPtr distanceChannel();

    std::unique_ptr<stf::File> m_file;
    std::unique_ptr<Kt63Setup> m_kt63;
    std::unique_ptr<LogRateModel> m_rateModel;
    LoggerOptions m_options;
    LogChannelInfoPtr m_distance;
    bool m_mathsDirty = true;
    MathInfoPtr m_mathsCache;
    vorn::GuardedPtr<LoggerSetupEcuLink> m_ecuLink;
    std::vector<vorn::SignalConnection> m_connections;
    vorn::String m_notesPath;
};

}  // namespace yev
