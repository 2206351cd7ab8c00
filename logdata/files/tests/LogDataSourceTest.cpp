/*
 * Exercises LogDataSource through an in-memory log source and checks which channels an opened log
 * yields, in what order, how they are looked up, and what the host and the limits queue are told.
 * A test fills the source's lists (records, fileMaths, fileMarkers) and then opens it, because
 * open builds the channel set from what is there at that moment. Channels, markers and laps are
 * read as published snapshots, so many tests keep an older pointer across a change and compare it
 * with the new one. The host, queue, factory and lap builder doubles count their calls, so an
 * expected count is a total since the fixture was built unless a test records a start value or
 * clears the list.
 */
#include "logdata/files/LogDataSource.h"
#include "logdata/files/tests/MemoryLogSource.h"

#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <unistd.h>

namespace yev {
namespace {

using logtest::MemoryChannelFactory;
using logtest::MemoryHost;
using logtest::MemoryLapBuilder;
using logtest::MemoryLimitsQueue;
using logtest::MemoryLogSource;
using logtest::MemoryRecord;

// A proxy number of 0 or more makes the source add a "proxy ..." channel beside the channel
// itself, while the default of -1 adds none. Enabled is set here because the search for the
// fastest channel passes over descriptions without that flag.
LogChannelInfoPtr description(const char* name, SampleRate rate, uint64_t count, int16_t proxy = -1) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = vorn::String(name);
    info->rate = rate;
    info->sampleCount = count;
    info->logger.proxyNumber = proxy;
    info->setFlag(LogChannelInfo::Enabled, true);
    return info;
}

// Takes nanoseconds. The value is cast to unsigned, so a negative argument would become a huge
// period.
SampleRate every(int64_t ns) { return SampleRate::fromNanoseconds(uint64_t(ns)); }

// Each sample's value equals its index, so a test can work out ranges and means by hand. A period
// of 0 writes a time stamp per sample, 1000 ns apart. With any other period the stamps stay empty,
// and callers pass the same period that the description's rate holds.
MemoryRecord record(LogChannelInfoPtr info, int64_t period = 0) {
    MemoryRecord r;
    // After this move the parameter is null, so the loop has to read the sample count through
    // r.info.
    r.info = std::move(info);
    r.period = period;
    for (uint64_t i = 0; i < r.info->sampleCount; ++i) {
        r.values.push_back(double(i));
        if (period == 0) r.times.push_back(int64_t(i) * 1000);
    }
    return r;
}

// Sets no rate and no sample count, as a maths channel is made from its definition. The comment
// text steers the test: "bad" makes the compile fail, and "other: [run2].rpm" marks a definition
// that belongs to another file.
LogChannelInfoPtr mathsDefinition(const char* name, const char* comment = "", bool enabled = true) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = vorn::String(name);
    info->comment = vorn::String(comment);
    info->setFlag(LogChannelInfo::Enabled, enabled);
    return info;
}

// Keeps the order of the list and repeats equal names, so one comparison checks order and number
// together.
std::vector<vorn::String> namesOf(const std::vector<LogChannelPtr>& channels) {
    std::vector<vorn::String> names;
    for (const LogChannelPtr& c : channels)
        names.push_back(c->name());
    return names;
}

std::vector<vorn::String> texts(std::initializer_list<const char*> list) {
    std::vector<vorn::String> out;
    for (const char* t : list)
        out.emplace_back(t);
    return out;
}

// The source is handed plain pointers to the doubles, and on its destruction it withdraws its
// channels from the limits queue. Members are destroyed in reverse order, so source must stay
// declared last; placed earlier, it would call into a queue that is already gone.
struct LogDataSourceTest : ::testing::Test {
    MemoryHost host;
    MemoryLimitsQueue limits;
    MemoryLapBuilder laps;
    MemoryChannelFactory factory;
    vorn::RCPtr<MemoryLogSource> source{new MemoryLogSource(&host, {&factory, &limits, &laps})};

    // ASSERT_TRUE can be used only in a function that returns void, and its failure leaves this
    // helper, not the calling test.
    void openSource() {
        vorn::String error;
        ASSERT_TRUE(source->open(vorn::String("memory.log"), &error)) << vorn::toUtf8(error);
    }
};

// The set's order has fixed groups: proxies, then the three internal channels Time, Lap Time and
// Lap, then the file's own channels, then the file maths, then derived channels. Of the six
// records "empty" and "off" give no channel, although both ask for a proxy.
TEST_F(LogDataSourceTest, BuildsOneChannelPerUsableDescriptionInTheSetsOrder) {
    auto ownData = description("own", every(1000), 3);
    ownData->setFlag(LogChannelInfo::OwnData, true);
    auto derived = description("derived one", every(1000), 3);
    // This record stands before the file maths in the input but has to come out after it, at the
    // very end of the set.
    derived->comment = vorn::String("derived");
    source->records = {
        record(description("empty", every(1000), 0, 0)),        // no samples: no channel, no proxy
        record(description("plain", every(1000), 3), 1000),     // no proxy
        record(description("logged", SampleRate(SampleRate::Variable), 3, 0)),
        record(description("off", SampleRate(SampleRate::Off), 3, 0)),  // rate without samples to read
        record(ownData),
        record(derived),
    };
    source->fileMaths = {mathsDefinition("file maths")};
    openSource();

    const auto set = source->channels();
    // Four usable records, one proxy, three internal channels and one file maths channel make the
    // nine names.
    EXPECT_EQ(namesOf(set->all), texts({"proxy logged", "Time", "Lap Time", "Lap", "plain", "logged", "own",
                                         "file maths", "derived one"}));
    EXPECT_FALSE(source->channelByName(vorn::String("empty")));
    EXPECT_FALSE(source->channelByName(vorn::String("off")));
    EXPECT_TRUE(source->channelByName(vorn::String("plain")));
    EXPECT_TRUE(source->isOpen());
    EXPECT_FALSE(source->isActive()) << "a managed source starts inactive once loaded";

    // Samples are read through the source by the format's channel index.
    TimeValue time;
    // Records built without a period have stamps of index * 1000, so sample 2 lies at 2000.
    source->timeAtIndex(time, 2, 2);
    EXPECT_EQ(time, TimeValue(2000));
}

// A name belongs to the first channel that claims it, an identifier to the last. The two rules
// pull apart here, because both records share the name "twin" and the same identifier.
TEST_F(LogDataSourceTest, NamesKeepTheFirstChannelAndIdentifiersTheLast) {
    auto first = description("twin", every(1000), 2, 0);  // its proxy comes first in the set
    auto second = description("twin", every(500), 2);
    second->channelId = first->channelId;
    source->records = {record(first, 1000), record(second, 500)};
    openSource();

    const auto set = source->channels();
    // One proxy, three internal channels and the two twins make six. The proxy group leads, so
    // all[0] is the proxy.
    ASSERT_EQ(set->all.size(), 6u);
    const LogChannelPtr proxy = set->all[0];
    const LogChannelPtr byName = source->channelByName(vorn::String("twin"));
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->info().get(), first.get()) << "the earlier of two equal names";
    EXPECT_EQ(source->channelById(first->channelId)->info().get(), second.get()) << "the later of two equal ids";
    // The identifier's text names the latest channel too.
    EXPECT_EQ(source->channelByName(byName->identifierText())->info().get(), second.get());
    // The proxy has an identifier of its own, so the twins' shared one does not displace it.
    EXPECT_EQ(source->channelByName(proxy->identifierText()).get(), proxy.get());

    std::vector<vorn::String> names;
    source->channelNames(names);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // The name index holds identifier texts next to names, and channelNames lists both kinds.
    EXPECT_EQ(names.size(), set->nameIndex.size());

    // The proxy is in the name index as well, so it ends up in the list twice; existing entries
    // are not looked at for duplicates.
    std::vector<LogChannelPtr> listed{proxy};
    source->channelsByName(listed);
    EXPECT_EQ(listed.size(), 1 + set->nameIndex.size()) << "appends after what was there";
}

// Names repeat, identifiers are shared, some names are another channel's
// identifier text, and proxies add channels of their own: the indexes are
// those that claiming every name and identifier text in turn builds. A wide
// set sorts its names on a thread of its own.
class LogDataSourceIndexTest : public LogDataSourceTest, public ::testing::WithParamInterface<int> {};

// Rebuilds both indexes with std::map in the plainest way and compares entry by entry. Any faster
// way of building them inside the source has to give the same keys, the same order and the same
// winner for each key.
TEST_P(LogDataSourceIndexTest, IndexesMatchNamesClaimedOneByOneInTheSetsOrder) {
    const int total = GetParam();
    std::vector<LogChannelInfoPtr> infos;
    for (int i = 0; i < total; ++i) {
        // Two prefixes with 41 numbers each give at most 82 different names, so even the 300
        // record run repeats them. Record 4 and record 250, for instance, are both "Wide4".
        const std::string name = (i % 3 == 0 ? "n" : "Wide") + std::to_string(i % 41);
        infos.push_back(description(name.c_str(), every(1000 + (i % 7) * 10), 2, i % 11 == 0 ? int16_t(0) : int16_t(-1)));
        // Records 5, 18, 31 and so on take the identifier of the record five places before. That
        // record's index is a multiple of 13, so it never borrows one itself.
        if (i % 13 == 5) infos.back()->channelId = infos[size_t(i - 5)]->channelId;
        // Records 9, 26, 43 and so on are named after the identifier of the record nine places
        // before, whose identifier is final by then. Record 9 bears the text of record 0's
        // identifier, which record 5 shares: record 0 claims that text, record 5 takes it over as
        // the later channel, and record 9 cannot claim it as a mere name.
        if (i % 17 == 9) infos.back()->name = vorn::String(infos[size_t(i - 9)]->channelId.toPacked().c_str());
        if (i % 19 == 4) infos.back()->setFlag(LogChannelInfo::Enabled, false);
    }
    // All other enabled records have periods from 1000 to 1060 ns, so 990 wins. The name "Wide4"
    // already belongs to record 4, which leaves record 250 to be found through its identifier
    // text.
    infos[250]->rate = every(990);  // the shortest: a disabled one is shorter still
    infos[254]->rate = every(990);  // as short, earlier in name order than any identifier text
    // The leading space sorts before letters and digits, which puts this channel first among those
    // with a period of 990.
    infos[254]->name = vorn::String(" first");
    infos[270]->rate = every(900);
    infos[270]->setFlag(LogChannelInfo::Enabled, false);
    // Passing the rate's own period makes the samples regular, so no time stamps are stored for
    // these records.
    for (const LogChannelInfoPtr& info : infos) source->records.push_back(record(info, info->rate.period().count));
    openSource();

    // The index as claiming every name and identifier text in turn builds it.
    const auto set = source->channels();
    std::map<vorn::String, LogChannelPtr> names;
    std::map<vorn::Uuid, LogChannelPtr> ids;
    for (const LogChannelPtr& channel : set->all) {
        // emplace leaves an existing entry alone, which gives a name to its first claimant. The
        // assignment in the next step overwrites, which gives an identifier text to its last
        // claimant, even where an earlier channel used that text as its name.
        names.emplace(channel->name(), channel);
        if (!channel->identifierText().empty()) names[channel->identifierText()] = channel;
        ids[channel->identifier()] = channel;
    }
    // The sizes must be equal before the walk below, since entry is advanced once per expected
    // name and would otherwise run past the end of the index.
    ASSERT_EQ(set->nameIndex.size(), names.size());
    auto entry = set->nameIndex.begin();
    // std::map iterates in ascending key order, so walking both in step also proves that the index
    // is sorted.
    for (const auto& [name, channel] : names) {
        EXPECT_EQ(entry->first, name);
        EXPECT_EQ(entry->second.get(), channel.get()) << vorn::toUtf8(name);
        ++entry;
    }
    ASSERT_EQ(set->idIndex.size(), ids.size());
    auto id = set->idIndex.begin();
    for (const auto& [uuid, channel] : ids) {
        EXPECT_TRUE(id->first == uuid);
        EXPECT_EQ(id->second.get(), channel.get());
        ++id;
    }
    std::vector<vorn::String> listed;
    source->channelNames(listed);
    // The three-iterator form of std::equal takes the length from the first range, so equal
    // lengths have to be established first.
    ASSERT_EQ(listed.size(), names.size());
    EXPECT_TRUE(std::equal(listed.begin(), listed.end(), names.begin(), [](const vorn::String& a, const auto& b) {
        return a == b.first;
    }));
    EXPECT_GT(set->all.size(), names.size() / 2) << "the table has channels to index";

    // The fastest: the first in name order of the shortest enabled fixed period.
    LogChannelPtr fastest;
    int64_t best = 0;
    // Going through the names in sorted order with a strict comparison means that the first of
    // several equal periods is kept. A channel listed under two keys is simply looked at twice.
    for (const auto& [name, channel] : names) {
        if (channel->isCancelled() || !channel->info()->flag(LogChannelInfo::Enabled)) continue;
        const SampleRate rate = channel->sampleRate();
        // Rates that are not fixed have no period to compare, and a period of 0 would beat all
        // real ones.
        if (rate.kind() != SampleRate::Fixed || rate.period().count == 0) continue;
        if (!fastest || rate.period().count < best) {
            fastest = channel;
            best = rate.period().count;
        }
    }
    ASSERT_TRUE(fastest);
    EXPECT_EQ(source->fastestChannel().get(), fastest.get());
    EXPECT_EQ(fastest->name(), vorn::String(" first"));
    // best is 990 here. Record 270 has 900 but is disabled, so it must not set the base period.
    EXPECT_EQ(source->basePeriod(), TimeValue(best));
}

// The test writes to records 250, 254 and 270 directly, so a size has to be greater than 270.
INSTANTIATE_TEST_SUITE_P(Sizes, LogDataSourceIndexTest, ::testing::Values(300, 9000));

// The order of the names asked for decides, not the order in the log: "rpm" is recorded first, yet
// "speed" is returned because it is asked for first. No match, or an empty list, gives a null
// channel.
TEST_F(LogDataSourceTest, ChannelByAnyNameTakesTheFirstNameThatExists) {
    source->records = {record(description("rpm", every(1000), 2), 1000), record(description("speed", every(1000), 2), 1000)};
    openSource();
    EXPECT_EQ(source->channelByAnyName(texts({"engine", "n", "speed", "rpm"}))->name(), vorn::String("speed"));
    EXPECT_FALSE(source->channelByAnyName(texts({"engine", "n"})));
    EXPECT_FALSE(source->channelByAnyName({}));
}

// The candidates are 5000, 300 and 250 ns, so 250 wins. The disabled channel at 100 ns and the one
// with variable rate do not take part.
TEST_F(LogDataSourceTest, FastestChannelIsTheShortestEnabledFixedPeriod) {
    auto disabled = description("disabled", every(100), 2);
    disabled->setFlag(LogChannelInfo::Enabled, false);
    source->records = {record(description("slow", every(5000), 2), 5000), record(disabled, 100),
                       record(description("b fast", every(300), 2), 300), record(description("a fast", every(250), 2), 250),
                       record(description("stamped", SampleRate(SampleRate::Variable), 2))};
    // The base period can be asked for before open and then has its default value.
    EXPECT_EQ(source->basePeriod(), TimeValue(LogDataSource::kDefaultBasePeriod));
    openSource();
    ASSERT_TRUE(source->fastestChannel());
    EXPECT_EQ(source->fastestChannel()->name(), vorn::String("a fast"));
    EXPECT_EQ(source->basePeriod(), TimeValue(250));
}

TEST_F(LogDataSourceTest, WithoutFixedChannelsTheBasePeriodIsOneMillisecond) {
    source->records = {record(description("stamped", SampleRate(SampleRate::Variable), 2))};
    openSource();
    EXPECT_FALSE(source->fastestChannel());
    // Times count nanoseconds, so 1000000 is the one millisecond.
    EXPECT_EQ(source->basePeriod(), TimeValue(1000000));
}

// Runs the outcomes of open in a fixed order: a load that fails, one that throws, one that
// succeeds, and a second open after that. The first two must leave the source as it was, or the
// third could not succeed.
TEST_F(LogDataSourceTest, OpensOnceAndAFailedLoadKeepsTheOldSet) {
    source->records = {record(description("rpm", every(1000), 2), 1000)};
    source->failLoad = true;
    // Holding the first set allows a comparison by pointer, which shows that a failed load
    // publishes nothing at all, not even an equal set.
    const auto before = source->channels();
    vorn::String error;
    EXPECT_FALSE(source->open(vorn::String("a.log"), &error));
    EXPECT_EQ(error, vorn::String("unreadable memory log"));
    EXPECT_FALSE(source->isOpen());
    EXPECT_EQ(source->channels().get(), before.get());
    EXPECT_TRUE(source->sourceFilePath().empty());

    // A reader that throws passes its exception on and may be asked again.
    source->failLoad = false;
    source->throwOnLoad = true;
    // No error text is checked here, as the failure is reported by the exception itself.
    EXPECT_THROW(source->open(vorn::String("a.log"), &error), std::runtime_error);
    EXPECT_FALSE(source->isOpen());
    EXPECT_EQ(source->channels().get(), before.get());

    source->throwOnLoad = false;
    openSource();
    EXPECT_EQ(source->sourceFilePath(), vorn::String("memory.log"));
    const auto opened = source->channels();
    EXPECT_FALSE(source->open(vorn::String("b.log"), &error));
    EXPECT_EQ(error, vorn::String("File is already open."));
    // The error pointer may be null in a refused open too.
    EXPECT_FALSE(source->open(vorn::String("b.log"), nullptr));
    EXPECT_EQ(source->channels().get(), opened.get());
    EXPECT_EQ(source->sourceFilePath(), vorn::String("memory.log"));
}

// The proxy number 3 gives "rpm" a proxy, while "speed" has none. Notifications go to all channels
// of the set first-hand, and the host gets one call for each notification.
TEST_F(LogDataSourceTest, ProxiesAnnounceThemselvesAndNotificationsReachEveryChannelThenTheHost) {
    source->records = {record(description("rpm", every(1000), 2, 3), 1000), record(description("speed", every(1000), 2), 1000)};
    openSource();
    ASSERT_EQ(host.changed.size(), 1u) << "the proxy's data changed once at open";
    EXPECT_EQ(host.changed[0]->name(), vorn::String("proxy rpm"));

    const auto set = source->channels();
    LogChannel& speed = *source->channelByName(vorn::String("speed"));
    source->notifyDataChanged(speed);
    ASSERT_EQ(host.changed.size(), 2u);
    EXPECT_EQ(host.changed[1], &speed);
    // A change of properties reaches the host as a base unit change, not as another entry in
    // host.changed.
    source->notifyPropertiesChanged(speed);
    EXPECT_EQ(host.baseUnits, 1);
    // Three changes each: the proxy's announcement during open, then the data change, then the
    // property change. The cast holds because the memory factory makes the channels of this set.
    for (const LogChannelPtr& channel : set->all)
        EXPECT_EQ(static_cast<logtest::MemoryChannel&>(*channel).changesSeen, 3) << vorn::toUtf8(channel->name());
    source->notifyLimitsChanged(speed);
    source->notifyPeakDataChanged(speed);
    EXPECT_EQ(host.limits, 1);
    EXPECT_EQ(host.peaks, 1);

    // Without a host the same calls do nothing.
    vorn::RCPtr<MemoryLogSource> alone(new MemoryLogSource());
    alone->notifyDataChanged(speed);
    alone->notifyLimitsChanged(speed);
    EXPECT_TRUE(alone->filePath().empty());
    EXPECT_FALSE(alone->hostMathInfo());
    // The path is asked from the host at each call, so a name given long after open shows up at
    // once. It is separate from sourceFilePath, which keeps what open was given.
    host.name = vorn::String("/logs/run.log");
    EXPECT_EQ(source->filePath(), host.name);
    host.maths = vorn::RCPtr<MathInfo>(new MathInfo());
    EXPECT_EQ(source->hostMathInfo().get(), host.maths.get());
}

// Activation puts all channels of the set in the queue and deactivation withdraws them all.
// Opening alone queues nothing, although needsLimits already answers true.
TEST_F(LogDataSourceTest, LimitsAreQueuedOnlyForAnOpenActiveSource) {
    source->records = {record(description("rpm", every(1000), 2), 1000)};
    openSource();
    EXPECT_TRUE(limits.queued.empty()) << "loaded inactive: nothing queued";
    EXPECT_TRUE(source->needsLimits());

    source->setActivation(true);
    EXPECT_TRUE(source->isActive());
    EXPECT_EQ(source->activeCalls, std::vector<bool>{true});
    EXPECT_EQ(limits.queued.size(), source->channels()->all.size());

    source->setActivation(true);
    EXPECT_EQ(source->activeCalls.size(), 1u) << "no change, no call";

    source->setActivation(false);
    EXPECT_FALSE(source->isActive());
    EXPECT_EQ(limits.withdrawn.size(), source->channels()->all.size());
    // This request has to be dropped, so the queue keeps the length it had after the one
    // activation.
    source->requestLimits(*source->channelByName(vorn::String("rpm")));
    EXPECT_EQ(limits.queued.size(), source->channels()->all.size()) << "inactive: not queued";

    // The last managed state was inactive, so a true answer can only come from activation no
    // longer being managed.
    source->setActivationManaged(false);
    EXPECT_TRUE(source->isActive()) << "unmanaged counts as active";
}

// Dropping the fixture's pointer releases the last reference to the source, and its destructor has
// to take each channel out of the queue, or the queue would keep pointers to channels of a dead
// source.
TEST_F(LogDataSourceTest, ASourceThatGoesWithdrawsItsChannelsFromTheLimitsQueue) {
    source->records = {record(description("rpm", every(1000), 2), 1000)};
    openSource();
    source->setActivation(true);
    // Only the number is kept, since the source can no longer be asked after reset and a held set
    // would prolong the life of the channels.
    const size_t channels = source->channels()->all.size();
    ASSERT_EQ(limits.queued.size(), channels);
    const size_t before = limits.withdrawn.size();
    source.reset();
    EXPECT_EQ(limits.withdrawn.size(), before + channels);
}

// detachChannels cancels the channels and ends activation for good. A later setActivation(true)
// changes nothing and does not reach the format's own hook, so activeCalls stays empty.
TEST_F(LogDataSourceTest, AClosedSourceStaysInactive) {
    source->records = {record(description("rpm", every(1000), 2), 1000)};
    openSource();
    const LogChannelPtr rpm = source->channelByName(vorn::String("rpm"));
    source->detachChannels();
    EXPECT_TRUE(rpm->isCancelled());
    source->setActivation(true);
    EXPECT_FALSE(source->isActive());
    EXPECT_TRUE(source->activeCalls.empty());
}

TEST_F(LogDataSourceTest, CloseAbortsTheChannelsUnloadsAndDeactivates) {
    source->records = {record(description("rpm", every(1000), 2), 1000)};
    openSource();
    source->setActivation(true);
    // The pointer is taken before close, so the channel can still be examined afterwards.
    const LogChannelPtr rpm = source->channelByName(vorn::String("rpm"));
    source->close();
    EXPECT_TRUE(rpm->isCancelled());
    EXPECT_EQ(source->unloads, 1);
    EXPECT_FALSE(source->isActive());
}

TEST_F(LogDataSourceTest, LayerSourcesArePublishedInANewSetAndHandedToEveryChannel) {
    source->records = {record(description("rpm", every(1000), 2), 1000)};
    openSource();
    const auto power = mathsDefinition("power");
    ASSERT_TRUE(source->setMathsChannelsA({power}, nullptr));
    const auto before = source->channels();
    LogLayerSource layer;
    // The source is made a layer of itself, so its published set refers back to it. That cycle
    // keeps it alive until the list is emptied at the end of the test.
    layer.source = source;
    layer.timeOffset = TimeValue(5);
    source->setLayerSources({layer}, 3);
    const auto after = source->channels();
    EXPECT_NE(after.get(), before.get());
    EXPECT_TRUE(before->layerSources.empty()) << "a published set never changes";
    ASSERT_EQ(after->layerSources.size(), 1u);
    EXPECT_EQ(after->layerSources[0].timeOffset, TimeValue(5));
    EXPECT_EQ(after->layerSourcesMode, 3);
    const LogChannelPtr powerChannel = source->channelById(power->channelId);
    ASSERT_TRUE(powerChannel);
    // The maths channel resolves its dependencies once when list A is set and again when the
    // layers change, as a formula may refer to them.
    EXPECT_EQ(static_cast<logtest::MemoryMathChannel&>(*powerChannel).dependencyRuns, 2);
    // The source's own reference must not outlive it.
    source->setLayerSources({}, 0);
}

// Follows one maths list through its first setting, an identical repeat, a changed definition and
// a dropped one. The identifier, not the name, decides whether a definition belongs to an existing
// channel.
TEST_F(LogDataSourceTest, MathsListsAreReplacedOnlyOnARealChange) {
    source->records = {record(description("rpm", every(1000), 2), 1000)};
    openSource();
    const auto power = mathsDefinition("power");
    const auto torque = mathsDefinition("torque", "bad");
    const auto remote = mathsDefinition("remote", "other: [run2].rpm");
    const auto hidden = mathsDefinition("hidden", "", false);

    vorn::String error;
    // A compile error does not stop the change: the call returns true, and "torque" gets its
    // channel although its formula failed.
    EXPECT_TRUE(source->setMathsChannelsA({power, torque, remote, hidden}, &error));
    EXPECT_EQ(error, vorn::String("cannot compile torque")) << "compile errors go to the error text";
    const auto set = source->channels();
    EXPECT_EQ(namesOf(set->mathsA), texts({"power", "torque"})) << "only this file's enabled definitions";
    EXPECT_EQ(set->all.back()->name(), vorn::String("torque")) << "list A comes after the file's channels";
    const LogChannelPtr powerChannel = source->channelById(power->channelId);
    ASSERT_TRUE(powerChannel);
    // With its own copy the channel is not affected when the caller edits the definition
    // afterwards.
    EXPECT_NE(powerChannel->info().get(), power.get()) << "the channel holds a private copy";
    EXPECT_EQ(static_cast<logtest::MemoryMathChannel&>(*powerChannel).dependencyRuns, 1);

    EXPECT_FALSE(source->setMathsChannelsA({power, torque, remote, hidden}, nullptr));
    EXPECT_EQ(source->channels().get(), set.get()) << "nothing changed, nothing published";
    // One channel each for "power" and "torque". The remote and the disabled definitions never
    // reach the factory, and the repeated list makes nothing new.
    EXPECT_EQ(factory.mathsMade, 2);

    // A changed definition is taken by the channel that has its identifier.
    auto renamed = mathsDefinition("power kW");
    // Sharing the identifier turns this into a redefinition, so the channel object stays the same
    // and holders of the pointer see the new name.
    renamed->channelId = power->channelId;
    EXPECT_TRUE(source->setMathsChannelsA({renamed, torque}, nullptr));
    EXPECT_EQ(source->channelById(power->channelId).get(), powerChannel.get());
    EXPECT_EQ(powerChannel->name(), vorn::String("power kW"));
    EXPECT_TRUE(source->channelByName(vorn::String("power kW")));
    EXPECT_FALSE(source->channelByName(vorn::String("power")));

    // A dropped definition aborts its channel.
    const LogChannelPtr torqueChannel = source->channelById(torque->channelId);
    // Channels of dropped definitions are cancelled, not just removed, because others may still
    // hold them, as torqueChannel does here.
    EXPECT_TRUE(source->setMathsChannelsA({renamed}, nullptr));
    EXPECT_TRUE(torqueChannel->isCancelled());
    EXPECT_FALSE(source->channelById(torque->channelId));
    EXPECT_FALSE(powerChannel->isCancelled());

    // The other lists stand apart and precede the file's channels.
    EXPECT_TRUE(source->setMathsChannelsC({mathsDefinition("c one")}, nullptr));
    // List C comes before even the proxies and internal channels, and setting it leaves list A as
    // it was.
    EXPECT_EQ(source->channels()->all.front()->name(), vorn::String("c one"));
    EXPECT_EQ(namesOf(source->channels()->mathsA), texts({"power kW"}));
}

TEST_F(LogDataSourceTest, MarkersAndLapsAreReplacedWhole) {
    auto marker = [](int64_t t, uint8_t kind) {
        LogDataMarker m = newMarker(0, TimeValue(t));
        m.kind = kind;
        return m;
    };
    // The three markers of kind 32 at 0, 100 and 200 bound two laps. The marker of kind 1 at 50
    // lies inside the first and becomes its split.
    source->fileMarkers = {marker(0, 32), marker(50, 1), marker(100, 32), marker(200, 32)};
    source->logDuration = TimeValue(300);
    openSource();
    const auto firstLaps = source->lapInfo();
    ASSERT_TRUE(firstLaps);
    EXPECT_EQ(firstLaps->version, 1u);
    EXPECT_EQ(firstLaps->duration, TimeValue(300));
    ASSERT_EQ(firstLaps->laps.size(), 2u);
    EXPECT_EQ(firstLaps->laps[0].splits, std::vector<TimeValue>{TimeValue(50)});
    EXPECT_EQ(source->markerInfo()->markers.size(), 4u);
    using Span = std::pair<TimeValue, TimeValue>;
    EXPECT_EQ(source->lap(1), (Span{firstLaps->laps[1].start, firstLaps->laps[1].end}));
    // An index of -1 means the whole run, from 0 to the end of the last lap. Any other index
    // outside the list, such as 5 or -2, gives an empty span.
    EXPECT_EQ(source->lap(-1), (Span{TimeValue(0), firstLaps->laps[1].end}));
    EXPECT_EQ(source->lap(5), Span());
    EXPECT_EQ(source->lap(-2), Span());

    const auto oldMarkers = source->markerInfo();
    // Two markers of kind 32 leave a single lap. The laps are rebuilt along with the markers, and
    // the lap info's version rises from 1 to 2.
    source->setMarkers({marker(0, 32), marker(400, 32)});
    EXPECT_EQ(oldMarkers->markers.size(), 4u) << "a published list is never edited";
    EXPECT_EQ(source->markerInfo()->markers.size(), 2u);
    EXPECT_EQ(laps.spanRuns, 1);
    const auto secondLaps = source->lapInfo();
    EXPECT_EQ(secondLaps->version, 2u);
    EXPECT_EQ(secondLaps->laps.size(), 1u);
    EXPECT_EQ(firstLaps->laps.size(), 2u);

    source->setLaps(secondLaps->laps);
    EXPECT_EQ(source->lapInfo().get(), secondLaps.get()) << "an equal list keeps the lap info";

    // The list is copied out, so it stays valid after the temporary pointer to the set is gone.
    const auto all = source->channels()->all;
    std::vector<LogDataLap> edited = secondLaps->laps;
    edited[0].end = TimeValue(350);
    source->setLaps(edited);
    EXPECT_EQ(source->lapInfo()->version, 3u);
    // Editing laps keeps the duration read at open, even though the lap now ends at 350, beyond
    // those 300.
    EXPECT_EQ(source->lapInfo()->duration, TimeValue(300));
    EXPECT_EQ(source->lapInfo()->laps, edited);
    // One refresh per channel is the total for the whole test, so the marker change, the equal lap
    // list and the edited one do not each cause their own.
    for (const LogChannelPtr& channel : all)
        EXPECT_EQ(static_cast<logtest::MemoryChannel&>(*channel).refreshes, 1);
}

TEST_F(LogDataSourceTest, LogDateFallsBackFromLoggedToCreatedToTheFilesTime) {
    const vorn::DateTime logged = vorn::parseIsoDateTime(vorn::String("20240105T090700"));
    const vorn::DateTime created = vorn::parseIsoDateTime(vorn::String("20231231T235959"));
    // The cases run from the preferred date down to none: a readable logged date wins, an
    // unreadable one yields to created, and spaces around a date are ignored. Dates outside
    // notes/main, notes that are cut short and empty notes count as no date. The source is not
    // opened, so there is no file whose time could step in.
    struct Case {
        const char* notes;
        vorn::DateTime expected;
    } cases[] = {
        {"<notes><main><dates><logged>20240105T090700</logged><created>20231231T235959</created></dates></main></notes>", logged},
        {"<notes><main><dates><logged>not a date</logged><created>20231231T235959</created></dates></main></notes>", created},
        {"<notes><main><dates><created> 20231231T235959 </created></dates></main></notes>", created},
        {"<notes><other><dates><logged>20240105T090700</logged></dates></other></notes>", vorn::DateTime()},
        {"<notes><main>", vorn::DateTime()},
        {"", vorn::DateTime()},
    };
    for (const Case& c : cases) {
        source->notes = vorn::String(c.notes);
        EXPECT_EQ(source->logDate(), c.expected) << c.notes;
    }
    source->notes = vorn::String(cases[0].notes);
    EXPECT_EQ(source->loggedDate(), logged);
    // loggedDate has no fallback: the third case holds a created date alone and gives null, where
    // logDate gives that date.
    source->notes = vorn::String(cases[2].notes);
    EXPECT_TRUE(source->loggedDate().isNull());
}

TEST_F(LogDataSourceTest, LogDateWithoutNotesDatesIsTheFilesModificationTime) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that share the temp directory from using the same file.
    const fs::path file = fs::temp_directory_path() / ("log_source_date_" + std::to_string(::getpid()) + ".log");
    { std::ofstream(file) << "x"; }
    // 2024-01-05 09:07:00 UTC.
    const auto when = std::chrono::sys_seconds(std::chrono::seconds(1704445620));
    // Set after the stream is closed, because writing the file would replace the modification time
    // again.
    fs::last_write_time(file, std::chrono::file_clock::from_sys(when));
    source->failLoad = false;
    // The memory source takes its content from its own lists, so the real file matters for its
    // path and time alone.
    ASSERT_TRUE(source->open(vorn::fromFsPath(file), nullptr));
    const vorn::DateTime expected = vorn::parseIsoDateTime(vorn::String("20240105T090700"));
    EXPECT_EQ(source->logDate(), expected);
    fs::remove(file);
    // The time is read from the file at each call and not remembered from open, so deleting the
    // file changes the answer.
    EXPECT_TRUE(source->logDate().isNull()) << "a file that went away gives no date";

    vorn::RCPtr<MemoryLogSource> pathless(new MemoryLogSource());
    EXPECT_TRUE(pathless->logDate().isNull());
}

TEST_F(LogDataSourceTest, AddedChannelsComeLastAndTheHostHearsOfThem) {
    source->records = {record(description("rpm", every(1000), 2), 1000)};
    openSource();
    const auto before = source->channels();
    // The description has no samples, and a record like that would get no channel. addChannel
    // takes a finished channel and does not apply that test.
    LogChannelPtr extra(new logtest::MemoryChannel(description("extra", every(1000), 0), {}, {}, 0, source.get()));
    source->addChannel(extra);
    // Adding the same channel again leaves one entry in the added list.
    source->addChannel(extra);
    EXPECT_EQ(host.channelsChanged, 2);
    EXPECT_EQ(source->channels()->all.back().get(), extra.get());
    EXPECT_EQ(source->channels()->added.size(), 1u);
    EXPECT_EQ(source->channelByName(vorn::String("extra")).get(), extra.get());
    EXPECT_FALSE(before->nameIndex.count(vorn::String("extra"))) << "a reader's set never changes";

    source->removeChannel(extra);
    EXPECT_TRUE(extra->isCancelled());
    EXPECT_FALSE(source->channelByName(vorn::String("extra")));
    EXPECT_EQ(host.channelsChanged, 3);
}

// The log file lists its channels from what the host hears: a maths list
// that changes the set must be announced, one that changes nothing not.
TEST_F(LogDataSourceTest, TheHostHearsOfEveryMathsListThatChangesTheSet) {
    source->records = {record(description("rpm", every(1000), 2), 1000)};
    openSource();
    // Taken after open, so that the numbers below count maths list changes alone.
    const int start = host.channelsChanged;
    const auto power = mathsDefinition("power");
    ASSERT_TRUE(source->setMathsChannelsC({power}, nullptr));
    EXPECT_EQ(host.channelsChanged, start + 1) << "a new channel";
    EXPECT_FALSE(source->setMathsChannelsC({power}, nullptr));
    EXPECT_EQ(host.channelsChanged, start + 1) << "the same list";
    auto renamed = mathsDefinition("power kW");
    renamed->channelId = power->channelId;
    // The channel object stays the same here, but its name changes, so the set's name index does
    // too and the host must be told.
    ASSERT_TRUE(source->setMathsChannelsC({renamed}, nullptr));
    EXPECT_EQ(host.channelsChanged, start + 2) << "a redefinition";
    ASSERT_TRUE(source->setMathsChannelsA({mathsDefinition("other list")}, nullptr));
    EXPECT_EQ(host.channelsChanged, start + 3) << "another list";
    ASSERT_TRUE(source->setMathsChannelsC({}, nullptr));
    EXPECT_EQ(host.channelsChanged, start + 4) << "a dropped channel";
    EXPECT_FALSE(source->channelByName(vorn::String("power kW")));
}

// Four threads read while this one adds and removes channels. Each pass holds one set and checks
// its list against its index, which would disagree if a set were edited in place after being
// published.
TEST_F(LogDataSourceTest, ReadersSeeWholeSetsWhileAWriterReplacesThem) {
    source->records = {record(description("rpm", every(1000), 2), 1000)};
    openSource();
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const auto set = source->channels();
                // Every channel of a whole set is in its id index.
                for (const LogChannelPtr& channel : set->all)
                    if (!set->idIndex.count(channel->identifier())) ++torn;
                // This lookup fetches the current set by itself. "rpm" is in each set the writer
                // publishes, so a miss means that a half-built one was seen.
                if (!source->channelByName(vorn::String("rpm"))) ++torn;
            }
        });
    std::vector<LogChannelPtr> extras;
    for (int i = 0; i < 200; ++i) {
        LogChannelPtr extra(new logtest::MemoryChannel(description("extra", every(1000), 0), {}, {}, 0, source.get()));
        source->addChannel(extra);
        // Channels added at odd steps are removed at once and those at even steps stay, which
        // leaves 100 of the 200. They share the name "extra" but are told apart by their
        // identifiers.
        if (i % 2) source->removeChannel(extra);
    }
    stop = true;
    // Joining comes before reading torn, so no reader can still add to it.
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(source->channels()->added.size(), 100u);
}

TEST(LogDataSourceHooksTest, AChannelsNotificationsReachTheHostThroughItsSource) {
    MemoryHost host;
    MemoryChannelFactory factory;
    // The limits queue and the lap builder are null, so open and the notifications have to work
    // without them.
    vorn::RCPtr<MemoryLogSource> source(new MemoryLogSource(&host, {&factory, nullptr, nullptr}));
    source->records = {record(description("rpm", every(1000), 2), 1000)};
    ASSERT_TRUE(source->open(vorn::String("x.log"), nullptr));
    const LogChannelPtr rpm = source->channelByName(vorn::String("rpm"));
    EXPECT_TRUE(rpm->setInterpolation(3, LogChannel::Notify{}));
    // "rpm" has no proxy, so nothing was announced at open and the single entry comes from
    // setInterpolation.
    ASSERT_EQ(host.changed.size(), 1u);
    EXPECT_EQ(host.changed[0], rpm.get());
    EXPECT_EQ(rpm->dataSource(), static_cast<LogChannelSourceHooks*>(source.get()));
}

// Features that this kind of log lacks answer with false, null or an empty list, and never leave
// old content in an output argument.
TEST_F(LogDataSourceTest, WhatAKindCannotDoAnswersNothingAndRangesEndTheNeedForLimits) {
    auto rpm = description("rpm", every(1000), 2);
    source->records = {record(rpm, 1000)};
    TimeValue time(5);
    // time starts at 5, so the 0 afterwards shows that the call writes its output even when there
    // is nothing to read.
    source->timeAtIndex(time, 0, 1);
    EXPECT_EQ(time, TimeValue(0)) << "a source that is not open reads nothing";
    openSource();
    EXPECT_FALSE(source->isEcuLog());
    EXPECT_FALSE(source->hasEcuDefinition());
    EXPECT_FALSE(source->canLoadCalibration());
    EXPECT_FALSE(source->loadCalibration(0, nullptr));
    EXPECT_EQ(source->setupAcl(), nullptr);
    std::vector<vorn::String> identity{vorn::String("stale")};
    source->ecuIdentity(identity);
    EXPECT_TRUE(identity.empty());
    EXPECT_FALSE(source->rawBlock(*source->channelByName(vorn::String("rpm")), 0, 0));

    EXPECT_TRUE(source->needsLimits());
    // Every named channel, the internal ones too, needs a data range.
    for (const auto& entry : source->channels()->nameIndex) {
        LogChannel& channel = *entry.second;
        channel.setStatistics(0, 10, 1, true, 5, 1);
    }
    EXPECT_FALSE(source->needsLimits());
}

// A description can name another one as its source. At open it is bound to the channel that
// carries that description, and stays unbound if no channel does.
TEST_F(LogDataSourceTest, OpenBindsEachDescriptionToTheChannelOfItsSource) {
    auto base = description("base", every(1000), 4);
    auto child = description("child", every(1000), 4);
    child->setSource(base);
    auto gone = description("gone", every(1000), 0);  // no samples: no channel
    auto orphan = description("orphan", every(1000), 4);
    orphan->setSource(gone);
    // The orphan needs samples of its own to get a channel, even though its source "gone" gets
    // none.
    orphan->sampleCount = 4;
    source->records = {record(base), record(child), record(gone), record(orphan)};
    openSource();

    const LogChannelPtr baseChannel = source->channelByName(vorn::String("base"));
    const LogChannelPtr childChannel = source->channelByName(vorn::String("child"));
    const LogChannelPtr orphanChannel = source->channelByName(vorn::String("orphan"));
    ASSERT_TRUE(baseChannel && childChannel && orphanChannel);
    EXPECT_EQ(childChannel->info()->boundSourceChannel().get(), baseChannel.get());
    EXPECT_EQ(childChannel->changeCounter(), 1) << "the bound copy is published and counted";
    EXPECT_FALSE(baseChannel->info()->boundSourceChannel());
    EXPECT_FALSE(orphanChannel->info()->boundSourceChannel()) << "no channel carries its source";
    // Without a bound channel the answer is the plain description that setSource was given.
    EXPECT_EQ(orphanChannel->info()->currentSource().get(), gone.get());

    // The bound description follows its source channel's changes.
    ASSERT_TRUE(baseChannel->setInterpolation(3));
    // Setting the interpolation gives the base channel a new state, and the child reaches it
    // through the bound channel instead of keeping the description from open.
    EXPECT_EQ(childChannel->info()->currentSource().get(), baseChannel->info().get());
    EXPECT_EQ(childChannel->info()->currentSource()->interpolation, 3);
    EXPECT_FALSE(childChannel->bindSourceChannel(baseChannel)) << "bound already";
    // The orphan's source is "gone", which the base channel does not carry, so this binding is
    // refused with an exception and not with false.
    EXPECT_THROW(orphanChannel->bindSourceChannel(baseChannel), vorn::Exception);
}

TEST_F(LogDataSourceTest, RefreshGivesTheDistanceChannelItsStatisticsAndValueIndex) {
    source->records = {record(description("distance", every(1000), 600), 1000), record(description("other", every(1000), 4), 1000)};
    openSource();
    // Limits are handled for an active source, and an unmanaged one counts as active without a
    // call to setActivation.
    source->setActivationManaged(false);
    const LogChannelPtr distance = source->channelByName(vorn::String("distance"));
    // The second argument is for a calculated distance channel. It is empty here because the
    // distance was recorded.
    source->installDistanceChannel(distance, LogChannelPtr());
    ASSERT_EQ(source->distanceChannel().get(), distance.get());
    // Clears earlier withdrawals, so that the list compared below holds what refresh itself did.
    limits.withdrawn.clear();
    source->refresh();

    EXPECT_EQ(limits.prioritised, std::vector<LogChannel*>{distance.get()});
    EXPECT_EQ(limits.withdrawn, std::vector<LogChannel*>{distance.get()}) << "no worker computes it at the same time";
    const LogChannelInfoPtr info = distance->info();
    // The 600 values run from 0 to 599, which gives that range and the mean (0 + 599) / 2 = 299.5.
    EXPECT_EQ(info->dataRange, TRange(0, 599));
    EXPECT_DOUBLE_EQ(info->mean, 299.5);
    EXPECT_EQ(info->decimals, 0);
    EXPECT_EQ(host.limits, 1);
    // The value index is coarse and answers with a position at or before the exact one: value 300
    // sits at index 300 but gives 256, while 512 is met exactly.
    EXPECT_EQ(distance->indexAtValue(vorncom::Var(300.0)), 256u);
    EXPECT_EQ(distance->indexAtValue(vorncom::Var(512.0)), 512u);
    EXPECT_EQ(source->channelByName(vorn::String("other"))->info()->dataRange, TRange()) << "only the distance";
}

TEST_F(LogDataSourceTest, ADistanceChannelReplacedIsAbortedWhenCalculatedAndAnnounced) {
    source->records = {record(description("speed", every(1000), 4), 1000)};
    openSource();
    LogChannelInfoPtr calculatedInfo(new LogChannelInfo());
    calculatedInfo->name = vorn::String("Calculated Distance");
    const LogChannelPtr calculated(new logtest::MemoryChannel(calculatedInfo, {}, {}, 0, source.get()));
    // Passing the channel as both arguments marks it as calculated, so the source adds it to the
    // set and may abort it later.
    source->installDistanceChannel(calculated, calculated);
    EXPECT_EQ(source->channelByName(vorn::String("Calculated Distance")).get(), calculated.get());
    // The older set is kept because it still lists the calculated channel, which has to hear of
    // the change although it is being replaced.
    const auto withCalculated = source->channels();

    const LogChannelPtr speed = source->channelByName(vorn::String("speed"));
    source->installDistanceChannel(speed, LogChannelPtr());
    EXPECT_TRUE(calculated->isCancelled());
    EXPECT_FALSE(source->channelByName(vorn::String("Calculated Distance")));
    EXPECT_EQ(source->distanceChannel().get(), speed.get());
    // One change seen is the total over both installs.
    for (const LogChannelPtr& channel : withCalculated->all)
        EXPECT_EQ(static_cast<logtest::MemoryChannel&>(*channel).changesSeen, 1) << vorn::toUtf8(channel->name());
    const auto withSpeed = source->channels();
    source->installDistanceChannel(speed, LogChannelPtr());
    EXPECT_FALSE(speed->isCancelled()) << "a recorded distance channel is never aborted";
    // The same distance again changes nothing: no new lists, no announcement.
    EXPECT_EQ(source->channels().get(), withSpeed.get());
    for (const LogChannelPtr& channel : withSpeed->all)
        EXPECT_EQ(static_cast<logtest::MemoryChannel&>(*channel).changesSeen, 1) << vorn::toUtf8(channel->name());
}

}  // namespace
}  // namespace yev
