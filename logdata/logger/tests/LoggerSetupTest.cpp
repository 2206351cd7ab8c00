/*
 * Drives LoggerSetupStu through its life: creating the default inputs and outputs for a logger
 * type, filing inputs into lists, changing options, and saving, reopening and cloning. The
 * stf::File behind a set-up holds the sources, sensors and outputs, and the channel lists are
 * views of it that share the same channel objects, so several tests compare pointers and not just
 * names. createForType and createFromFile fill the lists, while a clone needs rebuildLists first.
 * Saved documents go to a temporary folder, and some tests edit them through Corvane5::Session
 * before opening them again.
 */
#include "logdata/logger/LoggerSetup.h"
#include "logdata/logger/Kt63Setup.h"
#include "logdata/logger/LoggerSetupXcp.h"
#include "ecu/session/base/Corvane5.h"
#include "ecu/session/base/StfIds.h"

#include "framework/core/Exception.h"
#include "framework/core/Settings.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/MemorySettings.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/LogSensorInformation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace yev {
namespace {

using vorn::String;

// Keeps the list order, so comparing two results checks the order of the channels as well as their
// names.
std::vector<std::string> namesOf(const LogChannelInfoListModel& list) {
    std::vector<std::string> names;
    for (const LogChannelInfoPtr& c : list.items) names.push_back(vorn::toUtf8(c->name));
    return names;
}

// Returns the first match, or a null pointer if there is none. Some callers dereference the result
// at once, so a name they use must exist. Inputs and outputs can share a name, such as "ECU String
// 2", so the list passed in matters.
LogChannelInfoPtr named(const LogChannelInfoListModel& list, const char* name) {
    for (const LogChannelInfoPtr& c : list.items)
        if (c->name == String(name)) return c;
    return LogChannelInfoPtr();
}

// A set-up type 3 or 12 set-up in a temporary XDG folder (no KT63 fragments
// of the user's reach the tests).
class LoggerSetupTest : public ::testing::Test {
protected:
    void SetUp() override { environment.set("XDG_DATA_HOME", data.str()); }

    // Declared before environment, so the folder is created first and destroyed last.
    vorn::testing_support::TempFolder data{"calvix-setup"};
    vorn::testing_support::ScopedEnvironment environment;
};

TEST_F(LoggerSetupTest, EachTypeBuildsItsDefaultInputs) {
    const struct {
        uint16_t type;
        uint16_t stored;
        size_t inputs, sensors, outputs;
        size_t serial, internal, can, analogue, speed;
        bool rx36;
    } cases[] = {
        {1, 25, 0, 0, 0, 0, 0, 0, 0, 0, false},  // no builder: the new document's type stays
        {21, 25, 0, 0, 0, 0, 0, 0, 0, 0, false},
        {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, false},
        {12, 12, 109, 2, 4, 0, 5, 104, 0, 0, false},
        {3, 3, 154, 2, 4, 20, 15, 80, 32, 7, false},
        {22, 22, 154, 2, 4, 20, 15, 80, 32, 7, false},
        {25, 25, 28, 0, 0, 28, 0, 0, 0, 0, false},
        {28, 28, 38, 0, 0, 28, 10, 0, 0, 0, false},
        {29, 29, 127, 0, 0, 0, 127, 0, 0, 0, false},
        {30, 30, 39, 3, 2, 28, 11, 0, 0, 0, false},
        {31, 31, 39, 3, 2, 28, 11, 0, 0, 0, false},
    };
    // In each row the five list counts add up to the inputs, for example 20 + 15 + 80 + 32 + 7 =
    // 154 for type 3. An input that is filed twice or left out would break a row, so keep the sum
    // when changing one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        LoggerSetupStu setup;
        setup.createForType(c.type);
        // The stored type can differ from the one asked for: 1 and 21 leave the new document at
        // 25, with no inputs.
        EXPECT_EQ(setup.loggerType(), c.stored);
        EXPECT_EQ(setup.file()->sourceCount(), c.inputs);
        EXPECT_EQ(setup.file()->sensorCount(), c.sensors);
        EXPECT_EQ(setup.file()->outputCount(), c.outputs);
        // The lists must agree with the document's own counts, since a channel could be added to
        // one and not to the other.
        EXPECT_EQ(size_t(setup.allChannels.count()), c.inputs);
        EXPECT_EQ(size_t(setup.allSensors.count()), c.sensors);
        EXPECT_EQ(size_t(setup.outputChannels.count()), c.outputs);
        EXPECT_EQ(size_t(setup.serialChannels.count()), c.serial);
        EXPECT_EQ(size_t(setup.internalChannels.count()), c.internal);
        EXPECT_EQ(size_t(setup.canChannels.count()), c.can);
        EXPECT_EQ(size_t(setup.analogueChannels.count()), c.analogue);
        EXPECT_EQ(size_t(setup.speedChannels.count()), c.speed);
        EXPECT_EQ(dynamic_cast<LogRateModelRX36*>(setup.rateModel()) != nullptr, c.rx36);
        EXPECT_NE(setup.rateModel(), nullptr);
        EXPECT_EQ(setup.reservedBytes(), c.type == 30 || c.type == 31 ? 4096u : 0u);
        EXPECT_EQ(setup.kt63Setup(), nullptr);
    }
}

TEST_F(LoggerSetupTest, CanLoggerInputsCarryTheirIdentifiersAndComcodes) {
    LoggerSetupStu setup;
    setup.createForType(12);
    const struct {
        const char* name;
        uint32_t identifier;
        int32_t kind;
        uint16_t comcode;
    } inputs[] = {
        {"CAN1", 0x580, 0, 0xFC00},  {"CAN4", 0x580, 0, 0xFC06},  {"CAN5", 0x581, 0, 0xFC08},
        {"CAN52", 0x701, 0, 0xFC66}, {"CAN53", 0x4C4, 1, 0xFC68}, {"CAN56", 0x4C4, 1, 0xFC6E},
        {"CAN104", 0x500, 1, 0xFCCE}, {"Logger Status Raw", 3, 3, 0xD99C}, {"Logger CheckSum", 3, 3, 0xDBC0},
    };
    // Comcodes rise by 2 per CAN input from 0xFC00: CAN52 is 0xFC00 + 51 x 2 = 0xFC66 and CAN104
    // is 0xFC00 + 103 x 2 = 0xFCCE. Identifiers are shared by neighbours, as CAN1 and CAN4 show,
    // and change at CAN5. The kind is 0 up to CAN52 and 1 from CAN53, where the second bus starts.
    for (const auto& c : inputs) {
        SCOPED_TRACE(c.name);
        const LogChannelInfoPtr input = named(setup.allChannels, c.name);
        ASSERT_TRUE(input);
        EXPECT_EQ(setupfield::sourceIdentifier(*input), c.identifier);
        EXPECT_EQ(setupfield::sourceKind(*input), c.kind);
        EXPECT_EQ(input->comcode, c.comcode);
    }
    // Each bus record holds its own inputs.
    EXPECT_EQ(setup.canBuses[0]->channels.count(), 52);
    EXPECT_EQ(setup.canBuses[1]->channels.count(), 52);
    // The status block: the outputs decode the internal inputs.
    EXPECT_EQ(namesOf(setup.outputChannels),
              (std::vector<std::string>{"Logger Status", "ECU String 1", "ECU String 2", "ECU String 3"}));
    const LogChannelInfoPtr status = named(setup.outputChannels, "Logger Status");
    // Compares the objects themselves: the output must point to the input in the list, and an
    // equal copy would not do.
    EXPECT_EQ(status->currentSource().get(), named(setup.allChannels, "Logger Status Raw").get());
    EXPECT_EQ(status->sensorInfoRef()->sensorName(), String("Logger Status"));
    EXPECT_EQ(named(setup.outputChannels, "ECU String 2")->currentSource().get(),
              named(setup.allChannels, "ECU String 2").get());
    EXPECT_EQ(setup.loggerOptions().serialParameter, 0);
    EXPECT_EQ(setup.loggerOptions().entries.size(), 8u);
}

TEST_F(LoggerSetupTest, InputsOf154InputLoggersByBankAndBus) {
    LoggerSetupStu setup;
    setup.createForType(10);
    // The samples sit at the edges of banks of eight: input 8 lacks flag 0x1000, input 9 has it,
    // and input 17 has 0x2000.
    EXPECT_TRUE(named(setup.allChannels, "Analogue 9")->flag(0x1000));
    EXPECT_FALSE(named(setup.allChannels, "Analogue 8")->flag(0x1000));
    EXPECT_TRUE(named(setup.allChannels, "Analogue 17")->flag(0x2000));
    // Inputs 41 and 44 share one identifier and have kind 1; input 40, checked below, has a
    // different identifier.
    for (const char* name : {"CAN 41", "CAN 44"}) {
        const LogChannelInfoPtr input = named(setup.allChannels, name);
        EXPECT_EQ(setupfield::sourceIdentifier(*input), 0x4BCu) << name;
        EXPECT_EQ(setupfield::sourceKind(*input), 1) << name;
    }
    EXPECT_EQ(setupfield::sourceIdentifier(*named(setup.allChannels, "CAN 40")), 0x67Fu);
    // The name does not decide the list: these two speeds are filed as internal, while "Distance
    // Raw" is a speed input and "Temperature 8" an analogue one.
    for (const char* name : {"Speed 7", "Speed 10"}) EXPECT_TRUE(named(setup.internalChannels, name)) << name;
    EXPECT_TRUE(named(setup.speedChannels, "Distance Raw"));
    EXPECT_TRUE(named(setup.analogueChannels, "Temperature 8"));
    EXPECT_EQ(named(setup.allChannels, "ECU String 3")->comcode, 0xDCD7);
}

TEST_F(LoggerSetupTest, KtTypesAndTheEcuLogger) {
    LoggerSetupStu setup;
    setup.createForType(26);
    // Type 26 is stored as 23, so code that reads loggerType() afterwards does not see the number
    // that was asked for.
    EXPECT_EQ(setup.loggerType(), 23);
    ASSERT_NE(setup.kt63Setup(), nullptr);

    // Without an ECU link the type is set and the RX36 rates installed.
    try {
        setup.createForType(32);
        FAIL() << "no exception";
    } catch (const vorn::InternalException& e) {
        EXPECT_STREQ(e.what(), "ECU calibration object required");
    }
    // The exception comes after part of the work: the type and rate table are already the new ones
    // and the earlier KT63 set-up is gone. A caller that catches it does not get the old set-up
    // back.
    EXPECT_EQ(setup.loggerType(), 32);
    EXPECT_NE(dynamic_cast<LogRateModelRX36*>(setup.rateModel()), nullptr);
    EXPECT_EQ(setup.kt63Setup(), nullptr);

    // A link that is present but returns no definition is a separate case with its own message, so
    // both checks are needed.
    struct NoDefinition : LoggerSetupEcuLink {
        vorncom::Vyn* ecuDefinition() override { return nullptr; }
    } link;
    setup.setEcuLink(&link);
    try {
        setup.createForType(32);
        FAIL() << "no exception";
    } catch (const vorn::InternalException& e) {
        EXPECT_STREQ(e.what(), "ECU definition object required");
    }
}

TEST_F(LoggerSetupTest, AnotherSerialModeReplacesTheSerialInputs) {
    LoggerSetupStu setup;
    setup.createForType(25);
    ASSERT_EQ(setup.serialChannels.count(), 28);
    // This is a copy; changing it has no effect on the set-up until setLoggerOptions is called.
    LoggerOptions options = setup.loggerOptions();
    EXPECT_EQ(options.firstPair[0], 0x45);
    EXPECT_EQ(options.firstPair[1], 0x43);
    options.serialMode = 10;
    setup.setLoggerOptions(options);
    EXPECT_EQ(setup.serialChannels.count(), 100);
    EXPECT_EQ(setup.file()->sourceCount(), 100u);
    EXPECT_EQ(setup.serialChannels.items.front()->name, String("Serial 1"));
    EXPECT_EQ(setup.serialChannels.items.back()->name, String("Serial 100"));
    // Held to show that setting the same mode again keeps the channel objects. Building new ones
    // would give the same names, so the count and names alone could not tell the difference.
    const LogChannelInfoPtr first = setup.serialChannels.items.front();
    setup.setLoggerOptions(options);
    EXPECT_EQ(setup.serialChannels.count(), 100);
    EXPECT_EQ(setup.serialChannels.items.front().get(), first.get());
    options.serialMode = 2;
    setup.setLoggerOptions(options);
    EXPECT_EQ(setup.serialChannels.count(), 28);
    // The whole list also returns to 28, so the 100 earlier inputs were removed from it and not
    // just from the serial list.
    EXPECT_EQ(setup.allChannels.count(), 28);
}

TEST_F(LoggerSetupTest, BeaconLoggersStatusInputOutputNamesAndDataRate) {
    LoggerSetupStu setup;
    setup.createForType(30);
    const LogChannelInfoPtr status = named(setup.internalChannels, "Status");
    ASSERT_TRUE(status);
    // A document read without its Status input gets one, once.
    setup.removeSource(status);
    EXPECT_FALSE(named(setup.allChannels, "Status"));
    setup.rebuildLists();
    EXPECT_TRUE(named(setup.internalChannels, "Status"));
    // rebuildLists can add to the document as well as refill the lists. The count is taken after
    // Status came back, so a second call that added another would show.
    const size_t inputs = setup.file()->sourceCount();
    setup.rebuildLists();
    EXPECT_EQ(setup.file()->sourceCount(), inputs);

    // Names are compared without regard to case, but the result keeps the spelling it was given:
    // "battery" clashes with "Battery" and becomes "battery.1". A name that is free comes back
    // unchanged.
    EXPECT_EQ(setup.uniqueOutputName(String("Battery")), String("Battery.1"));
    EXPECT_EQ(setup.uniqueOutputName(String("battery")), String("battery.1"));
    EXPECT_EQ(setup.uniqueOutputName(String("Oil")), String("Oil"));
    EXPECT_TRUE(setup.hasOutputNamed(String("cjt")));

    // Every output is off: nothing is recorded.
    EXPECT_EQ(setup.dataRate(), 0.0);
    named(setup.outputChannels, "Battery")->rate = SampleRate::fromMilliseconds(10);
    // 10 ms is 100 samples a second, and the total of 200 means that each Battery sample counts as
    // two. The other outputs are still off and add nothing.
    EXPECT_DOUBLE_EQ(setup.dataRate(), 200.0);
    // Looks from an input to the outputs that derive from it: "Internal Vbatt" takes the rate just
    // given to Battery. With no rate to report the answer is Undefined, which is distinct from
    // Off.
    EXPECT_EQ(setup.fastestDerivedRate(*named(setup.allChannels, "Internal Vbatt")), SampleRate::fromMilliseconds(10));
    EXPECT_EQ(setup.fastestDerivedRate(*named(setup.allChannels, "Serial 1")).kind(), SampleRate::Undefined);

    EXPECT_EQ(named(setup.allChannels, "Analogue 5")->logger.attribute2, 4);
    EXPECT_EQ(named(setup.allChannels, "Internal Vbatt")->logger.attribute2, 12);
}

TEST_F(LoggerSetupTest, ClassificationByTypeAndSourceKind) {
    // Where an input of source kind k (flag 0x200 or not) is filed on a
    // set-up of type t: s serial, i internal, c CAN, a analogue, p speed,
    // - only the whole list.
    const struct {
        uint16_t type;
        int32_t kind;
        bool canFlag;
        // Two letters go beyond those above: e stands for ecuLogChannels and k for
        // kind253Channels.
        char list;
    } cases[] = {
        {3, 0, false, 'c'},  {3, 1, false, 'c'}, {3, 2, false, 'a'},  {3, 3, false, 'i'}, {3, 4, false, 's'},
        {3, 5, false, 's'},  {3, 7, false, 'p'}, {3, 11, false, '-'}, {3, 11, true, 'c'}, {25, 0, false, 'c'},
        {25, 1, false, 's'}, {25, 3, false, 's'}, {25, 3, true, 'c'}, {28, 3, false, 'i'}, {30, 6, false, 'i'},
        {30, 1, false, 's'}, {30, 2, false, '-'}, {29, 3, false, 'i'}, {29, 0, false, '-'}, {23, 3, false, 'c'},
        {23, 1, false, 'a'}, {23, 2, false, 'p'}, {23, 5, false, 's'}, {12, 252, true, 'e'}, {12, 253, false, 'k'},
    };
    // The same kind means different things by type: kind 3 is internal on type 3, serial on 25 and
    // CAN on 23. The flag turns kind 3 on type 25 into CAN, and kind 11 on type 3 from unlisted
    // into CAN. Kind 252 still goes to the ECU log list with the flag set, so that kind has to be
    // decided before the flag.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " kind " << c.kind << " flag " << c.canFlag);
        LoggerSetupStu setup;
        // Type 2 builds no inputs. setType then changes the number without running a builder, so
        // the default inputs of the tested type do not get in the way, and type 23 can be tried
        // like the rest.
        setup.createForType(2);
        setup.setType(c.type);
        setup.rebuildLists();
        LogChannelInfoPtr input(new LogChannelInfo);
        input->name = String("probe");
        input->logger.loggerSourceKind = c.kind;
        input->setFlag(setupfield::kCanInput, c.canFlag);
        setup.fileSource(input);
        const auto in = [&](const LogChannelInfoListModel& list) { return bool(named(list, "probe")); };
        // Each list is checked for each case, so a probe filed in two lists fails just as one
        // filed in the wrong list does.
        EXPECT_TRUE(in(setup.allChannels));
        EXPECT_EQ(in(setup.serialChannels), c.list == 's');
        EXPECT_EQ(in(setup.internalChannels), c.list == 'i');
        EXPECT_EQ(in(setup.canChannels), c.list == 'c');
        EXPECT_EQ(in(setup.analogueChannels), c.list == 'a');
        EXPECT_EQ(in(setup.speedChannels), c.list == 'p');
        EXPECT_EQ(in(setup.ecuLogChannels), c.list == 'e');
        EXPECT_EQ(in(setup.kind253Channels), c.list == 'k');
    }
}

TEST_F(LoggerSetupTest, ChangesQueueOneNotificationUntilTheCatalogueIsRead) {
    LoggerSetupStu setup;
    setup.createForType(25);
    int notified = 0;
    vorn::SignalConnection counting = setup.mathsChanged.connect([&] { ++notified; });
    // A later queued call marks where the loop has got to.
    vorn::Signal<> marker;
    int marks = 0;
    vorn::SignalConnection marking = marker.connect([&] { ++marks; });

    // Reading the catalogue is what allows the next notification, so this call is part of the
    // sequence under test. A second read without a change returns the same object.
    const MathInfoPtr first = setup.getMathInfo();
    ASSERT_FALSE(first->channels.empty());
    EXPECT_EQ(first->channels.back()->name, String("Calculated Distance"));
    EXPECT_EQ(setup.getMathInfo().get(), first.get());

    setup.postChange();
    setup.postChange();
    // Queued after the changes, so once the marker has run a notification queued before it has run
    // too. This makes it possible to show that none came, without waiting for a fixed time.
    vorn::callAfter(marker);
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return marks == 1; }));
    EXPECT_EQ(notified, 1);
    // Still unread: a further change queues nothing.
    setup.postChange();
    vorn::callAfter(marker);
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return marks == 2; }));
    EXPECT_EQ(notified, 1);

    // The change makes the next read build a new catalogue object, yet its last channel is the
    // same object as before, so a pointer to it held elsewhere still matches. The read also lets
    // the next change notify again, which brings the count to 2.
    const MathInfoPtr second = setup.getMathInfo();
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->channels.back().get(), first->channels.back().get());
    setup.postChange();
    vorn::callAfter(marker);
    ASSERT_TRUE(vorn::testing_support::runLoopUntil([&] { return marks == 3; }));
    EXPECT_EQ(notified, 2);
}

TEST_F(LoggerSetupTest, SavedSetUpReopensWithEqualLists) {
    for (const uint16_t type : {uint16_t(3), uint16_t(12), uint16_t(30)}) {
        SCOPED_TRACE(type);
        LoggerSetupStu setup;
        setup.createForType(type);
        setup.setUserText(String("track day"));
        // The three types reuse this path, so each save also replaces the document of the previous
        // round.
        const String path = vorn::fromNativePath(data.file("setup.stf"));
        ASSERT_TRUE(setup.save(path)) << vorn::toUtf8(setup.file()->errorText());
        EXPECT_EQ(setup.filePath(), path);
        const String copyPath = vorn::fromNativePath(data.file("copy.stf"));
        ASSERT_TRUE(setup.saveCopy(copyPath));
        // save moves the set-up to the new path, whereas saveCopy leaves it where it was.
        EXPECT_EQ(setup.filePath(), path);

        stf::File reopened;
        ASSERT_TRUE(reopened.openSetup(path)) << vorn::toUtf8(reopened.errorText());
        LoggerSetupStu copy;
        // The set-up fills a document of its own from the opened one, so copy.file() and reopened
        // are separate objects with separate error texts.
        ASSERT_TRUE(copy.createFromFile(reopened)) << vorn::toUtf8(copy.file()->errorText());
        EXPECT_EQ(copy.loggerType(), type);
        EXPECT_EQ(namesOf(copy.allChannels), namesOf(setup.allChannels));
        EXPECT_EQ(namesOf(copy.canChannels), namesOf(setup.canChannels));
        EXPECT_EQ(namesOf(copy.serialChannels), namesOf(setup.serialChannels));
        EXPECT_EQ(namesOf(copy.internalChannels), namesOf(setup.internalChannels));
        EXPECT_EQ(namesOf(copy.outputChannels), namesOf(setup.outputChannels));
        EXPECT_EQ(copy.allSensors.count(), setup.allSensors.count());
        EXPECT_EQ(copy.userText(), String("track day"));
        // The stored fields of the options come back.
        EXPECT_EQ(copy.loggerOptions().serialBaudRate, setup.loggerOptions().serialBaudRate);
        EXPECT_EQ(copy.loggerOptions().serialParameter, setup.loggerOptions().serialParameter);
        EXPECT_EQ(copy.loggerOptions().firstPair[0], setup.loggerOptions().firstPair[0]);
        EXPECT_EQ(copy.loggerOptions().secondPair[1], setup.loggerOptions().secondPair[1]);
        EXPECT_EQ(copy.loggerOptions().value8033, 5000);
        for (int bus = 0; bus < 2; ++bus)
            EXPECT_EQ(namesOf(copy.canBuses[size_t(bus)]->channels), namesOf(setup.canBuses[size_t(bus)]->channels));
        // The lists were already filled by createFromFile; rebuilding them must neither add
        // channels nor change their order.
        copy.rebuildLists();
        EXPECT_EQ(namesOf(copy.allChannels), namesOf(setup.allChannels));
    }
}

TEST_F(LoggerSetupTest, ProtectionFollowsTheAccessList) {
    const String path = vorn::fromNativePath(data.file("protected.stf"));
    // Returns nothing because ASSERT_TRUE needs a void function. A failed assertion leaves just
    // this lambda, and the test goes on after the call.
    const auto write = [&](bool everyoneExtracts) {
        LoggerSetupStu setup;
        setup.createForType(25);
        // The return value matches the state that the call leaves: false and plain without an
        // access list, true and enciphered once there is one.
        EXPECT_FALSE(setup.updateProtection());
        EXPECT_FALSE(setup.file()->isEnciphered());
        // Creates the access list; the call to updateProtection below is what brings the
        // enciphered state in line with it, so it has to come after the rights are set and before
        // saving.
        SetupAcl& acl = setup.file()->protect();
        if (everyoneExtracts) acl.findGroup(String("Everyone"))->setRight("extract_setup", true);
        EXPECT_TRUE(setup.updateProtection());
        EXPECT_TRUE(setup.file()->isEnciphered());
        ASSERT_TRUE(setup.save(path));
    };

    // Without the right the copy is refused and the set-up keeps only the
    // type's defaults.
    write(false);
    stf::File refusing;
    // Opening succeeds even though the right is missing. The refusal comes later, from
    // createFromFile, as a false result and not as an exception.
    ASSERT_TRUE(refusing.openSetup(path));
    EXPECT_TRUE(refusing.isEnciphered());
    LoggerSetupStu refused;
    EXPECT_FALSE(refused.createFromFile(refusing));

    write(true);
    stf::File reopened;
    ASSERT_TRUE(reopened.openSetup(path));
    EXPECT_TRUE(reopened.isEnciphered());
    EXPECT_TRUE(reopened.isProtected());
    // The copy takes the protection; without the list it is written plain.
    LoggerSetupStu copy;
    ASSERT_TRUE(copy.createFromFile(reopened));
    EXPECT_EQ(copy.serialChannels.count(), 28);
    EXPECT_TRUE(copy.file()->isEnciphered());
    // Removing the list is not the last step: updateProtection must run again before the save for
    // the new document to be plain.
    copy.file()->removeAcl();
    EXPECT_FALSE(copy.updateProtection());
    EXPECT_FALSE(copy.file()->isEnciphered());
    const String plain = vorn::fromNativePath(data.file("plain.stf"));
    ASSERT_TRUE(copy.save(plain));
    stf::File plainAgain;
    ASSERT_TRUE(plainAgain.openSetup(plain));
    EXPECT_FALSE(plainAgain.isEnciphered());
}

TEST_F(LoggerSetupTest, NotesTravelAsXmlAndClonesCopyTheSetUp) {
    LoggerSetupStu setup;
    setup.createForType(28);
    setup.file()->notes().setLabel(String("notes/main/driver"), String("Driver"));
    ASSERT_TRUE(setup.file()->notes().setValue(String("notes/main/driver"), String("Ann")));
    const String notesPath = vorn::fromNativePath(data.file("notes.xml"));
    ASSERT_TRUE(setup.exportNotes(notesPath));

    LoggerSetupStu other;
    other.createForType(25);
    // A file that is no notes document changes nothing.
    std::ofstream(data.file("broken.xml")) << "<notes";
    // The stream that wrote the broken file was a temporary, destroyed at the end of its
    // statement, so the text is on disk before it is read here.
    other.importNotes(vorn::fromNativePath(data.file("broken.xml")));
    EXPECT_NE(other.file()->notes().value(String("notes/main/driver")), String("Ann"));
    other.importNotes(notesPath);
    EXPECT_EQ(other.file()->notes().value(String("notes/main/driver")), String("Ann"));
    // A missing folder is not created; the export reports failure by its return value.
    EXPECT_FALSE(setup.exportNotes(vorn::fromNativePath(data.file("missing/folder/notes.xml"))));

    const std::unique_ptr<LoggerSetup> clone = setup.clone();
    // clone() returns the base type, and the cast checks that the copy has the same concrete class
    // as its source.
    auto* copy = dynamic_cast<LoggerSetupStu*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->loggerType(), 28);
    // The document is copied with its sources although the lists start out empty, so a clone must
    // call rebuildLists before its lists are used.
    EXPECT_EQ(copy->file()->sourceCount(), setup.file()->sourceCount());
    // The lists are the caller's to fill.
    EXPECT_EQ(copy->allChannels.count(), 0);
    copy->rebuildLists();
    EXPECT_EQ(namesOf(copy->allChannels), namesOf(setup.allChannels));
}

TEST_F(LoggerSetupTest, DamagedDocumentsGiveTheirErrors) {
    LoggerSetupStu good;
    good.createForType(12);
    const String goodPath = vorn::fromNativePath(data.file("good.stf"));
    ASSERT_TRUE(good.save(goodPath));
    std::string bytes;
    {
        // The inner scope closes the file before its bytes are used to make the damaged variants.
        std::ifstream in(data.file("good.stf"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure that the 32-byte and half-length cases really are shortened documents and not the
    // whole file.
    ASSERT_GT(bytes.size(), 64u);
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", std::string()},
        {"text", std::string("not a set-up document at all")},
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"header only", bytes.substr(0, 32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = data.file("damaged.stf");
        // Truncates, so a shorter case does not keep the tail of the one before it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.content;
        stf::File document;
        EXPECT_FALSE(document.openSetup(vorn::fromNativePath(path)));
        EXPECT_FALSE(document.errorText().empty());
        // A failed open leaves an error text and no session, so code that goes on to use the
        // session must check the result first.
        EXPECT_EQ(document.session(), nullptr);
    }

    // An ECU logger's document needs the ECU link to become a set-up.
    LoggerSetupStu ecu;
    ecu.createForType(2);
    // createForType(32) would throw here without a link, so the type is set on an empty document
    // to get one that can be saved.
    ecu.setType(32);
    const String ecuPath = vorn::fromNativePath(data.file("ecu.stf"));
    ASSERT_TRUE(ecu.save(ecuPath));
    stf::File ecuDocument;
    ASSERT_TRUE(ecuDocument.openSetup(ecuPath));
    LoggerSetupStu fromEcu;
    EXPECT_THROW(fromEcu.createFromFile(ecuDocument), vorn::InternalException);
    // The type is taken over before the exception, as it is when createForType fails for the same
    // reason.
    EXPECT_EQ(fromEcu.loggerType(), 32);
}

TEST_F(LoggerSetupTest, DescriptionNamesTheLoggerType) {
    LoggerSetupStu setup;
    setup.createForType(25);
    // A set-up that is not marked as imported is described by the name of its type; the tests
    // below cover the imported ones.
    EXPECT_EQ(setup.description(), loggerTypeName(25));
    EXPECT_FALSE(setup.description().empty());
}

// A saved set-up marked as imported data, reopened as a set-up.
String importedDescription(const std::string& folder, const char* source) {
    // Uses EXPECT throughout, since the ASSERT macros cannot be used in a function that returns a
    // value. After a failure the remaining steps still run.
    LoggerSetupStu setup;
    setup.createForType(25);
    const String path = vorn::fromNativePath(folder + "/imported.stf");
    EXPECT_TRUE(setup.save(path));
    {
        // Edits the saved document directly, below the level of LoggerSetup. The logger item is
        // found by the type number, 25, and the scope ends the session before the document is
        // opened again.
        Corvane5::Session session;
        EXPECT_EQ(session.open(path), 0);
        Corvane5::Item logger = session.root().firstChild(25);
        EXPECT_TRUE(logger);
        logger.setValue<uint8_t>(vorncom::stf::VID_IMPORTED, uint8_t(1));
        // A null source writes no item at all, while an empty one writes an item without text, so
        // the two cases reach description() by different ways.
        if (source) logger.setUtf16(vorncom::stf::VID_IMPORTED_SOURCE, String(String::FromUTF8(source)));
        EXPECT_EQ(session.save(path), 0);
    }
    stf::File document;
    EXPECT_TRUE(document.openSetup(path)) << vorn::toUtf8(document.errorText());
    LoggerSetupStu copy;
    EXPECT_TRUE(copy.createFromFile(document));
    return copy.description();
}

TEST_F(LoggerSetupTest, ImportedSetUpsNameTheFileTheirDataCameFrom) {
    const struct {
        const char* source;
        const char* description;
    } cases[] = {
        {nullptr, "Imported Data"},
        {"", "Imported Data"},
        {"/data/runs/day 2.vlo", "Imported Data\nday 2.vlo"},
        {"C:\\Logs\\Run3.vlo", "Imported Data\nRun3.vlo"},
        {"plain.vlo", "Imported Data\nplain.vlo"},
    };
    // The name starts after the last slash or backslash, whatever system the test runs on:
    // "C:\Logs\Run3.vlo" gives "Run3.vlo". Without a separator the whole text is the name, and a
    // missing or empty source leaves just the first line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source ? c.source : "(none)");
        EXPECT_EQ(vorn::toUtf8(importedDescription(data.str(), c.source)), c.description);
    }
}

TEST_F(LoggerSetupTest, SerialModeAndOptionEntriesSurviveASaveAndReopen) {
    LoggerSetupStu setup;
    setup.createForType(25);
    LoggerOptions options = setup.loggerOptions();
    options.serialMode = 10;
    // Covers zeros in the middle, which must keep their places, and 4294967295, the largest 32-bit
    // value, which must not be cut or turn negative on the way through text.
    options.entries = {7, 0, 4294967295u, 12, 0, 0, 0, 3};
    setup.setLoggerOptions(options);
    ASSERT_EQ(setup.serialChannels.count(), 100);
    const String path = vorn::fromNativePath(data.file("serial.stf"));
    ASSERT_TRUE(setup.save(path)) << vorn::toUtf8(setup.file()->errorText());

    stf::File reopened;
    ASSERT_TRUE(reopened.openSetup(path)) << vorn::toUtf8(reopened.errorText());
    LoggerSetupStu copy;
    ASSERT_TRUE(copy.createFromFile(reopened));
    EXPECT_EQ(copy.loggerOptions().serialMode, 10);
    EXPECT_EQ(copy.loggerOptions().entries, options.entries);
    // Compares the options as a whole, in addition to the two fields checked above.
    EXPECT_EQ(copy.loggerOptions(), setup.loggerOptions());
    EXPECT_EQ(copy.serialChannels.count(), 100);
    // The reopened set-up knows its mode: the same mode again keeps the
    // serial inputs it has.
    const LogChannelInfoPtr first = copy.serialChannels.items.front();
    copy.setLoggerOptions(options);
    EXPECT_EQ(copy.serialChannels.items.front().get(), first.get());

    // A damaged entry list in the document is an error, not a shorter list.
    for (const char* damaged : {"1,,2", "1,x", "99999999999", "1,2,"}) {
        // The four texts are an empty element, a character that is no digit, a number above the
        // 32-bit limit of 4294967295, and a trailing comma.
        SCOPED_TRACE(damaged);
        {
            Corvane5::Session session;
            ASSERT_EQ(session.open(path), 0);
            session.root().firstChild(25).setUtf16(vorncom::stf::VID_OPTION_ENTRIES, String(damaged));
            ASSERT_EQ(session.save(path), 0);
        }
        stf::File document;
        // The document itself still opens; the entry list is checked when createFromFile reads the
        // options, which is where the exception comes from.
        ASSERT_TRUE(document.openSetup(path));
        LoggerSetupStu broken;
        try {
            broken.createFromFile(document);
            // Records the failure without leaving the test, so the remaining damaged texts are
            // still tried.
            ADD_FAILURE() << "accepted";
        } catch (const vorn::Exception& e) {
            EXPECT_EQ(vorn::toUtf8(e.message()), "The logger options of the set-up hold an invalid entry list.");
        }
    }
}

TEST_F(LoggerSetupTest, DocumentVariantAndTheUnusedSlots) {
    LoggerSetupStu setup;
    // Before createForType there is no document to ask, and the answer is 0, the same as for a new
    // document.
    EXPECT_EQ(setup.documentVariant(), 0u) << "no document";
    setup.createForType(25);
    EXPECT_EQ(setup.documentVariant(), 0u) << "a new document";
    // The slots are called through the base class, as code that holds just a LoggerSetup would
    // call them.
    LoggerSetup& face = setup;
    face.reserved1();
    face.reserved2();
    face.reserved4();
    face.reserved5();
    EXPECT_EQ(face.reserved3(), 0u);
    EXPECT_FALSE(face.reservedCheck(1));
    EXPECT_EQ(setup.serialChannels.count(), 28) << "the slots leave the set-up alone";
}

}  // namespace
}  // namespace yev
