/*
 * Builds, sorts, edits and saves the set-up of a data logger. The stf::File in m_file holds the
 * inputs, sensors and outputs, and the list models are views that rebuildLists derives from it. A
 * builder sets the logger type before it adds inputs, because the sorting into lists reads the
 * same source kind differently for different types. Options live in m_options and reach the file
 * through writeOptions. Changes mark the maths data stale, and getMathInfo rebuilds it on demand.
 * For type 23 a Kt63Setup takes over the path and the saving.
 */
#include "logdata/logger/LoggerSetup.h"

#include "ecu/session/base/Corvane5.h"
#include "ecu/session/base/StfIds.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "logdata/files/LogNotes.h"
#include "logdata/files/LogSensorInformation.h"
#include "logdata/logger/EcuLogPlan.h"
#include "logdata/logger/Kt63Setup.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace yev {

using vorn::String;
namespace ids = vorncom::stf;

namespace {

// Flag bits that build154Inputs puts on analogue inputs 9 to 16 and 17 to 24 respectively; inputs
// 1 to 8 carry neither. buildQf9 puts the first one on its analogue, temperature and battery
// inputs.
constexpr uint32_t kAnalogueBank2 = 0x1000;
constexpr uint32_t kAnalogueBank3 = 0x2000;

// Logger option values of the logger item.
constexpr int kVidBaudRate = 10011;
constexpr int kVidSerialParameter = 6026;
constexpr int kVidFirstPairA = 6008, kVidFirstPairB = 6009;
constexpr int kVidSecondPairA = 6063, kVidSecondPairB = 6064;
constexpr int kVid8033 = 8033;

// Each identifier serves four consecutive inputs, so 13 entries cover the 52 inputs of one half in
// buildCanLogger. Changing the length of a table means changing the loop there as well.
const uint32_t kCanTableA[13] = {0x580, 0x581, 0x582, 0x583, 0x584, 0x585, 0x586,
                                 0x587, 0x588, 0x589, 0x58A, 0x700, 0x701};
const uint32_t kCanTableB[13] = {0x4C4, 0x4CD, 0x4D5, 0x4DE, 0x6E8, 0x4B2, 0x4BB,
                                 0x4E7, 0x4EF, 0x4F7, 0x4F9, 0x4FA, 0x500};
// Ten identifiers with four inputs each cover one block of 40 CAN inputs. build154Inputs uses the
// table for two such blocks, which differ in source kind.
const uint32_t kCanTableC[10] = {0x4BC, 0x4B4, 0x4AC, 0x4A4, 0x655, 0x65D, 0x666, 0x66E, 0x677, 0x67F};

String numbered(const char* pattern, unsigned n) { return String(pattern).arg(n); }

// The option entries as the document keeps them; a damaged list is an
// error rather than a shorter list.
std::vector<uint32_t> parseOptionEntries(const String& text) {
    std::vector<uint32_t> entries;
    const std::string narrow = vorn::toUtf8(text);
    // Empty text is a valid list without entries, whereas an empty field between commas is an
    // error.
    if (narrow.empty()) return entries;
    std::size_t at = 0;
    while (true) {
        // Without a further comma, find returns npos, and min turns that into the end of the text,
        // so the last field is handled like the others.
        const std::size_t end = std::min(narrow.find(',', at), narrow.size());
        uint64_t value = 0;
        // Ten digits are enough for 4294967295, and the limit keeps the 64-bit sum below from
        // overflowing. An empty field fails because end equals at, so "1,,2" and "1," are both
        // rejected.
        bool ok = end > at && end - at <= 10;
        for (std::size_t i = at; ok && i < end; ++i) {
            ok = narrow[i] >= '0' && narrow[i] <= '9';
            value = value * 10 + uint64_t(narrow[i] - '0');
        }
        // The digit limit still admits numbers such as 4294967296, which has ten digits but does
        // not fit 32 bits.
        if (!ok || value > UINT32_MAX)
            throw vorn::Exception(String("The logger options of the set-up hold an invalid entry list."));
        entries.push_back(uint32_t(value));
        if (end == narrow.size()) break;
        at = end + 1;
    }
    return entries;
}

void setSourceIdentifier(LogChannelInfo& c, uint32_t identifier) { c.logger.attribute4 = int32_t(identifier); }

// The two groups share most of the sorting rules below, and dataRate treats them alike too.
bool isBeaconGroupOne(uint16_t t) { return t == 25 || t == 28; }
bool isBeaconGroupTwo(uint16_t t) { return t == 30 || t == 31; }

}  // namespace

LoggerSetupStu::LoggerSetupStu() {
    // A braced list in a range-for needs a single element type, so the different list classes are
    // cast to their common base. These lists live as long as the object and are connected just
    // once, here.
    for (vorn::Model* model :
         {static_cast<vorn::Model*>(&allChannels), static_cast<vorn::Model*>(&canChannels),
          static_cast<vorn::Model*>(&xcpIdChannels), static_cast<vorn::Model*>(&xcpDtoChannels),
          static_cast<vorn::Model*>(&serialChannels), static_cast<vorn::Model*>(&analogueChannels),
          static_cast<vorn::Model*>(&speedChannels), static_cast<vorn::Model*>(&internalChannels),
          static_cast<vorn::Model*>(&ecuLogChannels), static_cast<vorn::Model*>(&kind253Channels),
          static_cast<vorn::Model*>(&outputChannels), static_cast<vorn::Model*>(&beaconChannels),
          static_cast<vorn::Model*>(&mathsChannels), static_cast<vorn::Model*>(&allSensors)})
        connectList(*model);
    for (LogSensorInfoListModel& list : sensorLists) connectList(list);
    // postChange hands this signal to callAfter, and the reaction to a change runs in
    // onMathsChanged rather than inside the edit.
    m_connections.emplace_back(notifySignal.connect([this] { onMathsChanged(); }));
    // Needed even for a new object, because it creates the two CAN bus records that fileSource
    // looks up.
    clearLists();
}

LoggerSetupStu::~LoggerSetupStu() {
    // The connected functions capture this, so they are dropped before the members they would
    // reach are torn down.
    m_connections.clear();
    m_rateModel.reset();
    m_kt63.reset();
    m_file.reset();
}

void LoggerSetupStu::connectList(vorn::Model& model) {
    m_connections.emplace_back(
        model.dataChanged->connect([this](const vorn::ModelSelection&, const vorn::Model*) { listsChanged(); }));
}

// ---- reset and lists ----

void LoggerSetupStu::reset() {
    // The new file starts without inputs, and options and lists are brought back to match it.
    // m_ecuLink is left alone, which buildEcuLogger relies on, since createForType resets first.
    postChange();
    m_file = std::make_unique<stf::File>();
    m_kt63.reset();
    m_options = LoggerOptions();
    clearLists();
}

// Empties the views only; the contents of m_file stay as they are. Callers that want the lists
// filled again go through rebuildLists.
void LoggerSetupStu::clearLists() {
    canBuses.clear();
    for (int bus = 0; bus < 2; ++bus) {
        auto record = std::make_unique<LoggerSetupCanBus>(bus);
        // The bus records are new objects after each clearing, so their lists have to be connected
        // here and not in the constructor.
        connectList(record->channels);
        connectList(record->identifierGroups.groups);
        connectList(record->dtoGroups.groups);
        canBuses.push_back(std::move(record));
    }
    for (LogChannelInfoListModel* list :
         {&allChannels, &canChannels, &xcpIdChannels, &xcpDtoChannels, &serialChannels, &analogueChannels,
          &speedChannels, &internalChannels, &ecuLogChannels, &kind253Channels, &outputChannels, &beaconChannels,
          &mathsChannels})
        list->clear();
    allSensors.clear();
    for (LogSensorInfoListModel& list : sensorLists) list.clear();
}

// Creates an empty document and fills it with the standard inputs of the type. A type without a
// case gets a file on which setType is not called and no inputs.
void LoggerSetupStu::createForType(uint16_t type) {
    reset();
    // Type 26 is created as type 23, including its rate model and its Kt63Setup.
    const uint16_t t = type == 26 ? 23 : type;
    m_rateModel = createLogRateModel(t);
    switch (t) {
    case 2:
    case 14:
    case 15: setType(t); break;
    case 3:
    case 10:
    case 22:
        setType(t);
        // Must follow setType, because addSource sorts each input by the type of the file.
        build154Inputs();
        break;
    case 12: buildCanLogger(); break;
    case 23:
        setType(t);
        m_kt63 = std::make_unique<Kt63Setup>();
        m_kt63->create();
        break;
    case 25:
        setType(t);
        buildSerialInputs(28);
        m_options.firstPair[0] = 0x45;
        m_options.firstPair[1] = 0x43;
        // The assignments above change m_options only; this call carries them into the file.
        writeOptions();
        break;
    case 28:
        setType(t);
        buildSerialInputs(28);
        for (unsigned i = 1; i <= 10; ++i) addInput(numbered("Internal %0", i), 3);
        m_options.firstPair[0] = m_options.secondPair[0] = 0x45;
        m_options.firstPair[1] = m_options.secondPair[1] = 0x43;
        writeOptions();
        break;
    case 29:
        setType(t);
        // The index counts from zero while the names count from one: "Internal 1" gets 0 and
        // "Internal 127" gets 126.
        for (unsigned i = 1; i <= 127; ++i) addInput(numbered("Internal %0", i), 3)->logger.loggerIndex = int32_t(i - 1);
        m_options.serialParameter = 0;
        writeOptions();
        break;
    case 30:
    // buildQf9 sets type 30 while it works, so the real type is set after it; otherwise type 31
    // would stay 30. Both types follow the same sorting rules, so inputs filed in between are in
    // the right lists.
    case 31: buildQf9(); setType(t); break;
    case 32: buildEcuLogger(); break;
    default: break;
    }
    postChange();
    // The builders already filed their inputs one by one. This pass derives the lists from the
    // finished file and adds what they do not file, such as the beacon channel.
    rebuildLists();
}

// Makes a default set-up of the same type first and then lets extractSetup fill it from the
// source.
bool LoggerSetupStu::createFromFile(stf::File& source) {
    const uint16_t type = source.loggerType();
    createForType(type);
    if (!m_file) throw vorn::Exception(String("Could not create new setup of type %0").arg(unsigned(type)));
    const bool copied = source.extractSetup(*m_file);
    // extractSetup writes to the file directly, so m_options and the lists still show the defaults
    // until these two calls. They run even when it reports failure. A damaged option entry list
    // throws here, before the lists are rebuilt.
    readOptions();
    rebuildLists();
    return copied;
}

void LoggerSetupStu::rebuildLists() {
    clearLists();
    if (!m_file) return;
    for (const vorn::RCPtr<stf::Source>& source : m_file->sources()) fileSource(source->info());
    for (const vorn::RCPtr<stf::Output>& output : m_file->outputs()) outputChannels.append(output->info());
    if (const LogChannelInfoPtr beacon = beaconChannel()) beaconChannels.append(beacon);
    for (const vorn::RCPtr<LogSensorInformation>& sensor : m_file->sensors())
        fileSensor(vorn::RCPtr<LogSensorInfo>(sensor.get()));
    // Types 30 and 31 need an input of kind 6. If the file has none, it is added to the file as
    // well as to the lists, so rebuilding the views can change the document.
    if (isBeaconGroupTwo(m_file->loggerType())) {
        bool hasStatus = false;
        for (const LogChannelInfoPtr& c : internalChannels.items)
            if (setupfield::sourceKind(*c) == 6) hasStatus = true;
        if (!hasStatus) addStatusInput();
    }
}

void LoggerSetupStu::postChange() {
    // The flag merges a burst of edits: adding 28 inputs in a row sends one signal. No further
    // signal is queued until getMathInfo has cleared the flag.
    if (m_mathsDirty) return;
    m_mathsDirty = true;
    vorn::callAfter(notifySignal);
}

void LoggerSetupStu::onMathsChanged() {
    // Set again because getMathInfo may have run between the edit and this callback; the next
    // request after the signal then builds fresh data.
    m_mathsDirty = true;
    mathsChanged();
}

// ---- inputs, sensors and outputs ----

void LoggerSetupStu::addSourceToFile(const LogChannelInfoPtr& channel) {
    if (!m_file) return;
    m_file->addSource(channel);
}

// The logger type must be set and the channel's kind and flags filled in before this call, since
// fileSource sorts by them once and does not look again.
void LoggerSetupStu::addSource(const LogChannelInfoPtr& channel) {
    addSourceToFile(channel);
    postChange();
    fileSource(channel);
}

void LoggerSetupStu::removeSource(const LogChannelInfoPtr& channel) {
    if (m_file) m_file->removeSource(channel.get());
    // The channel is taken out of each input list without working out which one holds it, so the
    // removal also works if its kind or flags have changed since it was filed.
    allChannels.removeRecord(channel);
    for (const std::unique_ptr<LoggerSetupCanBus>& bus : canBuses) bus->removeChannel(channel);
    for (LogChannelInfoListModel* list : {&canChannels, &xcpIdChannels, &xcpDtoChannels, &serialChannels,
                                          &analogueChannels, &speedChannels, &internalChannels, &ecuLogChannels,
                                          &kind253Channels})
        list->removeRecord(channel);
    postChange();
}

// Puts a channel in allChannels and in at most one of the special lists. The order of the tests
// decides when several match: on type 28 an input of kind 3 meets both isInternal and isSerial,
// and the earlier isInternal wins. A channel that matches nothing stays in allChannels alone.
void LoggerSetupStu::fileSource(const LogChannelInfoPtr& channel) {
    if (!channel) return;
    const LogChannelInfo& c = *channel;
    allChannels.append(channel);
    if (isEcuLogChannel(c)) {
        ecuLogChannels.append(channel);
        return;
    }
    if (isKind253Channel(c)) {
        kind253Channels.append(channel);
        return;
    }
    const int bus = setupfield::canBusNumber(c);
    // A bus number beyond the two records gives null; the channel then appears in the overall CAN
    // or XCP list but under no bus.
    LoggerSetupCanBus* record = bus < int(canBuses.size()) ? canBuses[size_t(bus)].get() : nullptr;
    if (isXcpIdentifier(c)) {
        xcpIdChannels.append(channel);
        if (record) record->identifierGroups.addChannel(channel);
        return;
    }
    if (isXcpDto(c)) {
        xcpDtoChannels.append(channel);
        if (record) record->dtoGroups.addChannel(channel);
        return;
    }
    if (isCan(c)) {
        canChannels.append(channel);
        if (record) record->channels.append(channel);
    } else if (isAnalogue(c)) {
        analogueChannels.append(channel);
    } else if (isSpeed(c)) {
        speedChannels.append(channel);
    } else if (isInternal(c)) {
        internalChannels.append(channel);
    } else if (isSerial(c)) {
        serialChannels.append(channel);
    }
}

// The kCanInput flag decides before the type is looked at. Without it the meaning of a kind
// depends on the type: kind 1 is CAN by default, analogue on type 23 and serial on types 30 and
// 31.
bool LoggerSetupStu::isCan(const LogChannelInfo& c) const {
    const int32_t k = setupfield::sourceKind(c);
    const uint16_t t = loggerType();
    if (c.flag(setupfield::kCanInput)) return true;
    if (t == 21) return k == 0 || k == 1;
    if (isBeaconGroupOne(t) || isBeaconGroupTwo(t)) return k == 0;
    if (t == 23) return k == 3;
    if (t == 29) return false;
    if (m_file && m_file->isImported()) return false;
    return k == 0 || k == 1;
}

bool LoggerSetupStu::isAnalogue(const LogChannelInfo& c) const {
    const int32_t k = setupfield::sourceKind(c);
    const uint16_t t = loggerType();
    if (t == 21) return k == 2;
    // The "Analogue" inputs that buildQf9 makes have kind 3, so they are listed as internal and
    // not here.
    if (isBeaconGroupOne(t) || isBeaconGroupTwo(t)) return false;
    if (t == 23) return k == 1;
    if (t == 29) return false;
    if (m_file && m_file->isImported()) return false;
    return k == 2;
}

bool LoggerSetupStu::isSpeed(const LogChannelInfo& c) const {
    const int32_t k = setupfield::sourceKind(c);
    const uint16_t t = loggerType();
    if (t == 21 || isBeaconGroupOne(t) || isBeaconGroupTwo(t)) return false;
    if (t == 23) return k == 2;
    if (t == 29) return false;
    if (m_file && m_file->isImported()) return false;
    // Kinds 6 to 9 mean speed only for the types that get this far; on types 30 and 31 kind 6 is
    // the status input.
    return k >= 6 && k <= 9;
}

bool LoggerSetupStu::isInternal(const LogChannelInfo& c) const {
    const int32_t k = setupfield::sourceKind(c);
    const uint16_t t = loggerType();
    if (t == 21) return k == 3;
    if (t == 25) return false;
    if (t == 28) return k == 3;
    if (isBeaconGroupTwo(t)) return k == 3 || k == 6;
    if (t == 23) return false;
    if (t == 29) return k == 3;
    // The CAN, analogue, speed and serial tests refuse imported documents at this same point, so
    // what is left of an imported set-up collects in the internal list. A channel with the CAN
    // flag is still taken by isCan.
    if (m_file && m_file->isImported()) return true;
    return k == 3;
}

bool LoggerSetupStu::isSerial(const LogChannelInfo& c) const {
    const int32_t k = setupfield::sourceKind(c);
    const uint16_t t = loggerType();
    if (t == 21) return false;
    // The second half takes in inputs of other kinds as long as they lack the CAN flag, so on type
    // 25 an unflagged input of kind 3 is listed as serial.
    if (isBeaconGroupOne(t)) return k == 1 || !c.flag(setupfield::kCanInput);
    if (isBeaconGroupTwo(t)) return k == 1;
    if (t == 23) return k == 5;
    if (t == 29) return false;
    if (m_file && m_file->isImported()) return false;
    return k == 4 || k == 5;
}

void LoggerSetupStu::addSensorToFile(const vorn::RCPtr<LogSensorInformation>& sensor) {
    if (m_file) m_file->addSensor(sensor);
}

void LoggerSetupStu::addSensor(const vorn::RCPtr<LogSensorInformation>& sensor) {
    addSensorToFile(sensor);
    fileSensor(vorn::RCPtr<LogSensorInfo>(sensor.get()));
    postChange();
}

LogSensorInfoListModel* LoggerSetupStu::sensorListFor(const LogSensorInfo& sensor) {
    const auto* info = dynamic_cast<const LogSensorInformation*>(&sensor);
    if (!info) return nullptr;
    // The position of a bit here is the index into sensorLists, so the two must keep the same
    // order. The first match wins: a sensor with both 0x10 and 0x08 goes to list 1, not list 4.
    static constexpr uint32_t kKinds[7] = {0x02, 0x10, 0x20, 0x40, 0x08, 0x100, 0x200};
    for (int i = 0; i < 7; ++i)
        if (info->flags & kKinds[i]) return &sensorLists[i];
    // A sensor with none of these bits is listed in allSensors only.
    return nullptr;
}

void LoggerSetupStu::fileSensor(const vorn::RCPtr<LogSensorInfo>& sensor) {
    if (!sensor) return;
    allSensors.append(sensor);
    if (LogSensorInfoListModel* list = sensorListFor(*sensor)) list->append(sensor);
}

void LoggerSetupStu::addOutputToFile(const LogChannelInfoPtr& channel) {
    if (m_file) m_file->addOutput(channel);
}

void LoggerSetupStu::addOutput(const LogChannelInfoPtr& channel) {
    addOutputToFile(channel);
    outputChannels.append(channel);
    postChange();
}

bool LoggerSetupStu::hasOutputNamed(const String& name) const {
    return outputChannels.find(name, vorn::DisplayRole, false).row() >= 0;
}

String LoggerSetupStu::uniqueOutputName(const String& base) const {
    if (!hasOutputNamed(base)) return base;
    // Takes the first free number, so gaps are filled: with "Speed" and "Speed.2" present, the
    // result for "Speed" is "Speed.1".
    for (unsigned n = 1;; ++n) {
        const String candidate = base + String(".") + String(std::to_wstring(n));
        if (!hasOutputNamed(candidate)) return candidate;
    }
}

LogChannelInfoPtr LoggerSetupStu::beaconChannel() const {
    if (!m_file || m_file->beaconChannelName().empty()) return LogChannelInfoPtr();
    // Outputs are searched before inputs, so an output wins when an input has the same name. The
    // result is null when no name is set or nothing carries it.
    for (const vorn::RCPtr<stf::Output>& output : m_file->outputs())
        if (output->info()->name == m_file->beaconChannelName()) return output->info();
    return findInput(m_file->beaconChannelName());
}

LogChannelInfoPtr LoggerSetupStu::findInput(const String& name) const {
    if (!m_file) return LogChannelInfoPtr();
    // Returns the first input with exactly this name in file order, or null. Outputs are not
    // searched, which matters because buildStatusBlock gives outputs the names of their inputs.
    for (const vorn::RCPtr<stf::Source>& source : m_file->sources())
        if (source->info()->name == name) return source->info();
    return LogChannelInfoPtr();
}

vorn::RCPtr<LogSensorInformation> LoggerSetupStu::findSensor(const String& name) const {
    if (!m_file) return vorn::RCPtr<LogSensorInformation>();
    for (const vorn::RCPtr<LogSensorInformation>& sensor : m_file->sensors())
        if (sensor->name == name) return sensor;
    return vorn::RCPtr<LogSensorInformation>();
}

// ---- builders ----

LogChannelInfoPtr LoggerSetupStu::addInput(const String& name, int32_t sourceKind, uint32_t flags) {
    LogChannelInfoPtr channel(new LogChannelInfo);
    channel->name = name;
    // Kind and flags go in before addSource because the sorting depends on them. Fields that
    // callers set through the returned pointer, such as loggerIndex, come after the channel has
    // been filed.
    channel->logger.loggerSourceKind = sourceKind;
    if (flags) channel->setFlag(flags, true);
    addSource(channel);
    return channel;
}

void LoggerSetupStu::buildSerialInputs(int count) {
    // Kind 1 counts as serial on types 25, 28, 30 and 31; the default rule would treat it as CAN.
    for (int i = 1; i <= count; ++i) addInput(numbered("Serial %0", unsigned(i)), 1);
}

// Makes 52 CAN inputs of kind 0, 52 of kind 1 and five internal ones. The channel at i = 52
// becomes "CAN53" with comcode 0xFC68, kind 1 and identifier 0x4C4, the first entry of the second
// table.
void LoggerSetupStu::buildCanLogger() {
    setType(12);
    for (unsigned i = 0; i < 104; ++i) {
        const bool second = i >= 52;
        LogChannelInfoPtr channel(new LogChannelInfo);
        channel->name = numbered("CAN%0", i + 1);
        channel->setFlag(setupfield::kCanInput, true);
        channel->comcode = uint16_t(0xFC00 + 2 * i);
        channel->logger.loggerSourceKind = second ? 1 : 0;
        setSourceIdentifier(*channel, second ? kCanTableB[(i - 52) / 4] : kCanTableA[i / 4]);
        addSource(channel);
    }
    // The order matters: the first entry is passed on as the status input and the next three as
    // the string inputs.
    const struct {
        const char* name;
        uint16_t comcode;
    } internals[] = {{"Logger Status Raw", 0xD99C},
                     {"ECU String 1", 0xDBD7},
                     {"ECU String 2", 0xDBD1},
                     {"ECU String 3", 0xDCD7},
                     {"Logger CheckSum", 0xDBC0}};
    LogChannelInfoPtr made[5];
    for (int i = 0; i < 5; ++i) {
        LogChannelInfoPtr channel(new LogChannelInfo);
        channel->name = String(internals[i].name);
        channel->comcode = internals[i].comcode;
        channel->logger.loggerSourceKind = 3;
        setSourceIdentifier(*channel, 3);
        addSource(channel);
        made[i] = channel;
    }
    const LogChannelInfoPtr strings[3] = {made[1], made[2], made[3]};
    buildStatusBlock(made[0], strings);
    m_options.serialParameter = 0;
    // Eight entries make writeOptions store a list; with an empty vector it would delete the value
    // instead.
    m_options.entries.resize(8);
    writeOptions();
}

// The position i fixes name, kind, identifier and comcode together, so inserting an input shifts
// those after it. For example, i = 39 is "CAN 1" with comcode 0xFC4E, kind 0 and identifier 0x4BC.
void LoggerSetupStu::build154Inputs() {
    LogChannelInfoPtr inputs[154];
    for (unsigned i = 0; i < 154; ++i) {
        LogChannelInfoPtr channel(new LogChannelInfo);
        channel->comcode = uint16_t(0xFC00 + 2 * i);
        // Kind 3 and identifier 3 hold for the branches that set neither, which are those from i =
        // 139 on.
        int32_t kind = 3;
        uint32_t identifier = 3;
        if (i < 24) {
            channel->name = numbered("Analogue %0", i + 1);
            kind = 2, identifier = 1;
            if (i >= 8 && i <= 15) channel->setFlag(kAnalogueBank2, true);
            if (i >= 16) channel->setFlag(kAnalogueBank3, true);
        } else if (i < 32) {
            channel->name = numbered("Temperature %0", i - 23);
            kind = 2, identifier = 1;
        } else if (i < 38) {
            channel->name = numbered("Speed %0", i - 31);
            kind = 6, identifier = 9;
        } else if (i == 38) {
            channel->name = String("Distance Raw");
            kind = 6, identifier = 9;
        } else if (i < 79) {
            channel->name = numbered("CAN %0", i - 38);
            kind = 0, identifier = kCanTableC[(i - 39) / 4];
            channel->setFlag(setupfield::kCanInput, true);
        } else if (i < 99) {
            channel->name = numbered("Serial %0", i - 78);
            kind = 4, identifier = 5;
        } else if (i < 139) {
            // CAN numbering continues across the serial block: i = 78 was "CAN 40" and i = 99 is
            // "CAN 41". The identifiers repeat from the start of the table, and kind 1 tells this
            // block from the first.
            channel->name = numbered("CAN %0", i - 58);
            kind = 1, identifier = kCanTableC[(i - 99) / 4];
            channel->setFlag(setupfield::kCanInput, true);
        } else if (i < 143) {
            // Speeds 7 to 10 keep kind 3, so they are filed as internal inputs, unlike speeds 1 to
            // 6 with kind 6.
            channel->name = numbered("Speed %0", i - 132);
        } else if (i < 149) {
            channel->name = numbered("Internal %0", i - 138);
        } else if (i == 149) {
            channel->name = String("Logger Status Raw");
            // Replaces the comcode derived from the position, as the branches below do too.
            channel->comcode = 0xD99C;
        } else if (i < 153) {
            static const uint16_t kStringCodes[3] = {0xDBD7, 0xDBD1, 0xDCD7};
            channel->name = numbered("ECU String %0", i - 149);
            channel->comcode = kStringCodes[i - 150];
        } else {
            channel->name = String("Logger CheckSum");
            channel->comcode = 0xDBC0;
        }
        channel->logger.loggerSourceKind = kind;
        setSourceIdentifier(*channel, identifier);
        addSource(channel);
        inputs[i] = channel;
    }
    // These indexes follow from the ranges in the loop: 149 is the status input and 150 to 152 are
    // the strings.
    const LogChannelInfoPtr strings[3] = {inputs[150], inputs[151], inputs[152]};
    buildStatusBlock(inputs[149], strings);
    m_options.serialParameter = 0;
    m_options.entries.resize(8);
    writeOptions();
}

// Adds the sensors and outputs that make the raw status and string inputs readable. One text
// sensor is shared by the three string outputs.
void LoggerSetupStu::buildStatusBlock(const LogChannelInfoPtr& status, const LogChannelInfoPtr strings[3]) {
    vorn::RCPtr<LogSensorInformation> text(new LogSensorInformation);
    text->name = String("8 byte string");
    text->flags |= LogSensorInfoMixin::HasKind125Value;
    text->kind125Value = 8;
    addSensor(text);
    vorn::RCPtr<LogSensorInformation> bits(new LogSensorInformation);
    bits->name = String("Logger Status");
    bits->flags |= LogSensorInfoMixin::HasBitStrings;
    // Each mask is a single bit, so a raw status of 5 (1 + 4) contains both "Card In" and
    // "Recording".
    const struct {
        uint16_t priority;
        uint64_t mask;
        const char* text;
    } items[] = {{5, 1, "Card In"}, {4, 2, "Card Full"}, {3, 4, "Recording"}, {2, 8, "Write Protected"},
                 {1, 16, "Setup Failure"}};
    for (const auto& item : items) {
        vorn::BitStringItem entry;
        entry.priority = item.priority;
        entry.mask = item.mask;
        entry.string = String(item.text);
        bits->bitStrings.addItem(entry);
    }
    bits->bitStrings.finalise();
    addSensor(bits);

    const auto derived = [&](const String& name, const vorn::RCPtr<LogSensorInformation>& sensor,
                             const LogChannelInfoPtr& source) {
        LogChannelInfoPtr output(new LogChannelInfo);
        output->name = name;
        output->setSensorInfo(vorn::RCPtr<LogSensorInfo>(sensor.get()));
        output->setSource(source);
        addOutput(output);
    };
    derived(String("Logger Status"), bits, status);
    for (unsigned i = 0; i < 3; ++i) derived(numbered("ECU String %0", i + 1), text, strings[i]);
}

void LoggerSetupStu::buildQf9() {
    // Set before the first input, since addInput files it by type. createForType puts the final
    // type in afterwards.
    setType(30);
    buildSerialInputs(28);
    for (unsigned i = 1; i <= 8; ++i) {
        LogChannelInfoPtr channel = addInput(numbered("Analogue %0", i), 3, kAnalogueBank2);
        // Inputs 1 to 4 get 0 and inputs 5 to 8 get 4; the temperature and battery inputs below
        // continue with 8 and 12.
        channel->logger.attribute2 = uint8_t(i <= 4 ? 0 : 4);
    }
    addInput(String("Internal Temp"), 3, kAnalogueBank2)->logger.attribute2 = 8;
    const LogChannelInfoPtr battery = addInput(String("Internal Vbatt"), 3, kAnalogueBank2);
    battery->logger.attribute2 = 12;
    // Supplies the input of kind 6 that rebuildLists looks for, so that it does not add one
    // itself.
    addStatusInput();
    m_options.firstPair[0] = m_options.secondPair[0] = 0x45;
    m_options.firstPair[1] = m_options.secondPair[1] = 0x43;
    writeOptions();

    const auto sensor = [&](const char* name, double a, double b, uint32_t kind) {
        vorn::RCPtr<LogSensorInformation> s(new LogSensorInformation);
        s->name = String(name);
        s->narrowing = 0;
        s->flags |= LogSensorInfoMixin::LinearScaling | kind;
        s->scaling = vorncom::RationalFunction(a, b);
        addSensor(s);
        return s;
    };
    const auto temperature = sensor("Internal Temp", 0.0413262, -20.5128205, 0);
    const auto battery12 = sensor("Battery 12v", 0.00491575, 0, 0);
    // No output is made for this sensor. Its 0x02 bit is the first in sensorListFor, so it appears
    // in sensor list 0.
    sensor("Analogue 5v", 0.001221, 0, 0x02);

    const auto output = [&](const char* name, const char* quantity, const char* unit,
                            const vorn::RCPtr<LogSensorInformation>& s, const LogChannelInfoPtr& source) {
        LogChannelInfoPtr channel(new LogChannelInfo);
        channel->name = String(name);
        channel->setFileUnits(vorn::units::UnitID(String(quantity), String(unit)));
        channel->setSensorInfo(vorn::RCPtr<LogSensorInfo>(s.get()));
        channel->setSource(source);
        // The outputs start switched off, and dataRate, which counts fixed rates only, leaves them
        // out until a rate is chosen.
        channel->rate = SampleRate(SampleRate::Off);
        addOutput(channel);
    };
    output("Battery", "voltage", "V", battery12, battery);
    // The input and the sensor are both called "Internal Temp"; findInput searches inputs only, so
    // the name is unambiguous here.
    output("CJT", "temperature", "C", temperature, findInput(String("Internal Temp")));
}

void LoggerSetupStu::addStatusInput() {
    LogChannelInfoPtr channel(new LogChannelInfo);
    channel->name = String("Status");
    channel->logger.loggerSourceKind = 6;
    addSource(channel);
}

void LoggerSetupStu::buildEcuLogger() {
    setType(32);
    // The link and its ECU definition have to be in place before createForType(32) is called. When
    // either is missing this throws after reset has already emptied the previous document.
    LoggerSetupEcuLink* link = m_ecuLink.get();
    if (!link) throw vorn::InternalException(String("ECU calibration object required"));
    if (!link->ecuDefinition()) throw vorn::InternalException(String("ECU definition object required"));
    EcuLogPlan plan(*link->ecuDefinition());
    plan.apply(*this);
}

// ---- options ----

void LoggerSetupStu::setLoggerOptions(const LoggerOptions& options) {
    // Read before m_options is overwritten, because only a change of the serial mode replaces the
    // serial inputs.
    const uint8_t before = m_options.serialMode;
    m_options = options;
    writeOptions();
    if (options.serialMode == before || !m_file) return;
    for (size_t i = 0; i < m_file->sources().size();) {
        // The local pointer keeps the channel alive while removeSource takes it out of the file
        // and the lists.
        const LogChannelInfoPtr channel = m_file->sources()[i]->info();
        if (isSerial(*channel))
            removeSource(channel);
        else
            ++i;
    }
    // The new inputs are numbered from 1 again and start with default settings; nothing is carried
    // over from the removed ones.
    buildSerialInputs(options.serialMode == 10 ? 100 : 28);
}

void LoggerSetupStu::writeOptions() {
    if (!m_file) return;
    // Comes before the request for the logger item, which belongs to the session. If there is
    // still no item, the options stay in m_options only.
    m_file->ensureSession();
    Corvane5::Item logger = m_file->loggerItem();
    if (!logger) return;
    logger.setValue<uint32_t>(kVidBaudRate, m_options.serialBaudRate);
    logger.setValue<uint8_t>(kVidSerialParameter, m_options.serialParameter);
    logger.setValue<uint8_t>(kVidFirstPairA, m_options.firstPair[0]);
    logger.setValue<uint8_t>(kVidFirstPairB, m_options.firstPair[1]);
    logger.setValue<uint8_t>(kVidSecondPairA, m_options.secondPair[0]);
    logger.setValue<uint8_t>(kVidSecondPairB, m_options.secondPair[1]);
    logger.setValue<uint16_t>(kVid8033, m_options.value8033);
    logger.setValue<uint8_t>(ids::VID_SERIAL_MODE, m_options.serialMode);
    if (m_options.entries.empty()) {
        // An empty list is stored as a missing value, not as empty text.
        logger.deleteValue(ids::VID_OPTION_ENTRIES);
    } else {
        // Written as decimal numbers with commas and no spaces, the only form parseOptionEntries
        // accepts: entries 0 and 12 become "0,12".
        String entries;
        for (size_t i = 0; i < m_options.entries.size(); ++i) {
            if (i > 0) entries += ",";
            entries += String::Format("%u", unsigned(m_options.entries[i]));
        }
        logger.setUtf16(ids::VID_OPTION_ENTRIES, entries);
    }
    // A QF-family document writes its logger settings record over these
    // values when it saves, so the record carries them too (the older
    // loggers keep other values there).
    if (!stf::isQfLoggerType(loggerType())) return;
    // Only these seven values are mirrored; serialMode and the entries are kept in the logger item
    // alone. A new option that is also in the record must be added in both places.
    stf::LoggerSettings& settings = m_file->loggerSettings();
    settings.v10011 = m_options.serialBaudRate;
    settings.v6026 = m_options.serialParameter;
    settings.v6008 = m_options.firstPair[0];
    settings.v6009 = m_options.firstPair[1];
    settings.v6063 = m_options.secondPair[0];
    settings.v6064 = m_options.secondPair[1];
    settings.v8033 = m_options.value8033;
}

void LoggerSetupStu::readOptions() {
    // Starts from the defaults so that nothing of the previous document remains. Baud rate, serial
    // parameter and value8033 keep their default when the item lacks them, while the pair bytes
    // and the serial mode become 0.
    m_options = LoggerOptions();
    if (!m_file) return;
    const Corvane5::Item logger = m_file->loggerItem();
    if (!logger) return;
    m_options.serialBaudRate = logger.getValue<uint32_t>(kVidBaudRate, m_options.serialBaudRate);
    m_options.serialParameter = logger.getValue<uint8_t>(kVidSerialParameter, m_options.serialParameter);
    m_options.firstPair[0] = logger.getValue<uint8_t>(kVidFirstPairA, uint8_t(0));
    m_options.firstPair[1] = logger.getValue<uint8_t>(kVidFirstPairB, uint8_t(0));
    m_options.secondPair[0] = logger.getValue<uint8_t>(kVidSecondPairA, uint8_t(0));
    m_options.secondPair[1] = logger.getValue<uint8_t>(kVidSecondPairB, uint8_t(0));
    m_options.value8033 = logger.getValue<uint16_t>(kVid8033, m_options.value8033);
    m_options.serialMode = logger.getValue<uint8_t>(ids::VID_SERIAL_MODE, uint8_t(0));
    // Throws on a damaged list, by which time the other options have already been replaced.
    m_options.entries = parseOptionEntries(logger.getUtf16(ids::VID_OPTION_ENTRIES));
}

void LoggerSetupStu::setType(uint16_t type) {
    if (m_file) m_file->setLoggerType(type);
}

// ---- rates ----

SampleRate LoggerSetupStu::fastestDerivedRate(const LogChannelInfo& input) const {
    // Stays Undefined when no output derives from the input, which dataRate takes as an input that
    // is not logged.
    SampleRate fastest(SampleRate::Undefined);
    if (!m_file) return fastest;
    for (const vorn::RCPtr<stf::Output>& output : m_file->outputs()) {
        const LogChannelInfoPtr& info = output->info();
        if (!info->derivesFrom(&input)) continue;
        if (info->rate.isFasterThan(fastest)) fastest = info->rate;
    }
    return fastest;
}

// Counts each input once, at the fastest rate among its outputs, not once per output. An input
// with outputs at 10 Hz and 100 Hz adds 100 × 2 = 200 bytes per second.
double LoggerSetupStu::dataRate() {
    if (!m_file) return 0.0;
    const uint16_t t = m_file->loggerType();
    const bool beacon = isBeaconGroupOne(t) || isBeaconGroupTwo(t);
    double total = 0.0;
    for (const vorn::RCPtr<stf::Source>& source : m_file->sources()) {
        const LogChannelInfo& input = *source->info();
        const SampleRate rate = fastestDerivedRate(input);
        if (rate.kind() != SampleRate::Fixed || !rate.hasPeriod()) continue;
        // A nonzero attribute11 means one byte per sample instead of two, so 100 Hz adds 100
        // rather than 200. On types 25, 28, 30 and 31 the attribute is ignored and two bytes are
        // counted.
        const double bytes = !beacon && input.logger.attribute11 != 0 ? 1.0 : 2.0;
        total += rate.frequencyHz() * bytes;
    }
    return total;
}

uint32_t LoggerSetupStu::reservedBytes() const {
    const uint16_t t = loggerType();
    return t == 30 || t == 31 ? 4096u : 0u;
}

// ---- maths ----

LogChannelInfoPtr LoggerSetupStu::distanceChannel() {
    // Made on first use and then reused, also after a reset, so successive MathInfo objects refer
    // to the same channel. It is not part of the file and does not appear in the lists.
    if (!m_distance) {
        m_distance = LogChannelInfoPtr(new LogChannelInfo);
        m_distance->name = String("Calculated Distance");
        m_distance->setFlag(0x02 | 0x20, true);
        m_distance->setSensorInfo(vorn::RCPtr<LogSensorInfo>(new LogSensorInformation));
        m_distance->setFileUnits(vorn::units::UnitID(String("distance"), String("m")));
        m_distance->fileInterpolation = 1;
        m_distance->interpolation = 1;
    }
    return m_distance;
}

MathInfoPtr LoggerSetupStu::getMathInfo() {
    if (m_mathsDirty || !m_mathsCache) {
        // Cleared before the build, so a change posted meanwhile marks the result stale again.
        // Clearing it also lets postChange queue the next signal.
        m_mathsDirty = false;
        // A new object is built instead of changing the cached one, so callers holding an earlier
        // result keep it unchanged.
        MathInfoPtr info(new MathInfo);
        info->functions = baseMathFunctionModel();
        info->addBuiltinConstants();
        if (m_file) {
            for (const vorn::RCPtr<stf::Source>& source : m_file->sources()) info->channels.push_back(source->info());
            for (const vorn::RCPtr<stf::Output>& output : m_file->outputs()) info->channels.push_back(output->info());
        }
        info->channels.push_back(distanceChannel());
        m_mathsCache = info;
    }
    return m_mathsCache;
}

// ---- the document ----

String LoggerSetupStu::filePath() const {
    // Type 23 documents are saved from m_kt63, not from m_file, so their path is kept there.
    if (m_kt63) return m_kt63->documentPath;
    return m_file ? m_file->filePath() : String();
}

uint32_t LoggerSetupStu::documentVariant() const {
    const Corvane5::LegacySession* session = m_file ? m_file->session() : nullptr;
    return session ? session->fileType() : 0u;
}

uint16_t LoggerSetupStu::loggerType() const { return m_file ? m_file->loggerType() : uint16_t(0); }

String LoggerSetupStu::description() const {
    if (!m_file) return String();
    const vorncom::EcuIdentity& identity = m_file->identity();
    // The origin of the data is tested before the logger type, whose name is only the fallback for
    // ordinary set-ups.
    if (m_file->isEcuLog()) return String("ECU: %0").arg(identity.displayNameOrUnknown());
    if (m_file->isDisplayLogger()) {
        if (identity.empty()) return String("Display Logger");
        return String("Display Logger\n%0").arg(identity.displayName());
    }
    if (m_file->isImported()) {
        const String& source = m_file->importedSourcePath();
        if (source.empty()) return String("Imported Data");
        // The path may come from either system's separators.
        const std::string path = vorn::toUtf8(source);
        // Both separators are searched, so "logs\run1.dat" and "logs/run1.dat" give "run1.dat". A
        // path without a separator is shown whole.
        const std::size_t slash = path.find_last_of("/\\");
        return String("Imported Data\n%0").arg(String(String::FromUTF8(path.substr(slash == std::string::npos ? 0 : slash + 1).c_str())));
    }
    return loggerTypeName(m_file->loggerType());
}

bool LoggerSetupStu::save(const String& path) {
    Corvane5::setGlobalTempFolder(vorn::tempPath());
    if (m_kt63) {
        // A type 23 document is built into a new session for each save. The path is recorded only
        // after the save returned 0, so a failure keeps the previous path.
        Corvane5::LegacySession session;
        if (!m_kt63->build(session)) return false;
        if (session.save(path) != 0) return false;
        m_kt63->documentPath = path;
        return true;
    }
    return m_file && m_file->save(path);
}

bool LoggerSetupStu::saveCopy(const String& path) {
    Corvane5::setGlobalTempFolder(vorn::tempPath());
    // Same build as in save, but documentPath is left alone, so the set-up still belongs to its
    // original document.
    if (m_kt63) {
        Corvane5::LegacySession session;
        return m_kt63->build(session) && session.save(path) == 0;
    }
    return m_file && m_file->saveCopy(path);
}

String LoggerSetupStu::userText() const { return m_file ? m_file->processingText() : String(); }

void LoggerSetupStu::setUserText(const String& text) {
    // With type 23 both objects exist and both get the text: m_kt63 is what gets saved, while
    // userText reads from m_file.
    if (m_kt63) m_kt63->userText = text;
    if (m_file) m_file->setProcessingText(text);
}

bool LoggerSetupStu::exportNotes(const String& path) {
    if (!m_file) return false;
    String xml;
    m_file->notesXml(xml);
    const std::string bytes = vorn::toUtf8(xml);
    try {
        vorn::writeFile(path, bytes.data(), bytes.size());
    } catch (const std::exception&) {
        return false;
    }
    return vorn::fileExists(path);
}

void LoggerSetupStu::importNotes(const String& path) {
    if (!m_file) return;
    const String text = vorn::readTextFileUtf8(path);
    // The notes path changes only when the text was not empty and the file accepted it, so a
    // rejected import leaves the old path in place.
    if (!text.empty() && m_file->setNotesXml(text)) m_notesPath = path;
}

bool LoggerSetupStu::updateProtection() {
    const bool on = m_file && m_file->isProtected();
    // Brings the enciphered state into line with the protection flag, in both directions, and
    // returns that flag; without a file the result is false.
    if (m_file) m_file->setEnciphered(on);
    return on;
}

std::unique_ptr<LoggerSetup> LoggerSetupStu::clone() const {
    auto copy = std::make_unique<LoggerSetupStu>();
    copy->m_file = std::make_unique<stf::File>();
    if (m_file) m_file->extractSetup(*copy->m_file);
    // The type is read from the copy after extractSetup has run, so the rate model fits what was
    // actually copied. The lists of the copy are still empty at this point, since only its
    // constructor has touched them.
    copy->m_rateModel = createLogRateModel(copy->m_file->loggerType());
    return copy;
}

}  // namespace yev
