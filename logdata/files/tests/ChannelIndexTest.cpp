/*
 * Drives a sorted key-to-channel index and a std::map through the same operations and compares the
 * two after each one, so the map serves as the reference. Two further checks compare key heads
 * with whole-key order, and the first-of-each listing with a hash set. The second half opens logs
 * held in memory, renames, adds and removes channels, and compares the indexes of each published
 * channel set with an index rebuilt from that set's channel list. Channels are compared by
 * address, so two channels with one name still count as different. Random choices come from fixed
 * seeds, so a failure repeats.
 */
#include "logdata/files/ChannelIndex.h"
#include "logdata/files/LogDataSource.h"
#include "logdata/files/tests/MemoryLogSource.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace yev {
namespace {

using logtest::MemoryChannel;
using logtest::MemoryChannelFactory;
using logtest::MemoryHost;
using logtest::MemoryLapBuilder;
using logtest::MemoryLimitsQueue;
using logtest::MemoryLogSource;
using logtest::MemoryRecord;

// ---- the index on its own, against a tree map doing the same ----

using NameMap = std::map<vorn::String, LogChannelPtr>;

// Going through UTF-8 explicitly turns the two bytes "\xc3\xa9" into one character, whatever the
// platform's narrow encoding is.
vorn::String text(const std::string& utf8) { return vorn::String(wxString::FromUTF8(utf8.c_str())); }

// The channel has a name but no samples. The tests tell channels apart by address, so many of them
// may share one name.
LogChannelPtr channelNamed(const char* name) {
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = vorn::String(name);
    return LogChannelPtr(new MemoryChannel(info, {}, {}));
}

// Walks both containers in step, which checks the index's order as well as its content. The sizes
// are asserted first because the walk is bounded by the map alone: with a shorter index, entry
// would run past its end. A failed assert leaves this function but not the calling test.
void expectSame(const ChannelIndex<vorn::String>& index, const NameMap& map, const char* when) {
    ASSERT_EQ(index.size(), map.size()) << when;
    auto entry = index.begin();
    for (const auto& [key, channel] : map) {
        EXPECT_EQ(entry->first, key) << when;
        EXPECT_EQ(entry->second.get(), channel.get()) << when << ": " << vorn::toUtf8(key);
        ++entry;
    }
}

TEST(ChannelIndexTest, AnswersAsATreeMapThroughAppendsInsertsAndCopies) {
    const std::vector<LogChannelPtr> channels{channelNamed("a"), channelNamed("b"), channelNamed("c")};
    // The keys differ by case, by a trailing space or by being a prefix of another, and one is
    // empty. With twelve of them over 400 steps, many operations hit a key that is already held.
    const char* keys[] = {"", "a", "A", "ab", "b", "B", "rpm", "Rpm", "RPM", "rpm ", "z", "\xc3\xa9"};
    // The standard fixes what mt19937 gives for a seed. Each draw below stands in a statement of
    // its own, so the sequence of steps doesn't depend on the order in which a compiler evaluates
    // arguments.
    std::mt19937 random(11);
    ChannelIndex<vorn::String> index;
    NameMap map;
    // Copies taken along the way must keep what they held whatever the
    // index does after them.
    std::vector<std::pair<ChannelIndex<vorn::String>, NameMap>> copies;
    for (int step = 0; step < 400; ++step) {
        const vorn::String key = text(keys[random() % std::size(keys)]);
        const LogChannelPtr& channel = channels[random() % channels.size()];
        switch (random() % 4) {
        case 0:  // append: a held key keeps its channel, as emplace does
            EXPECT_EQ(index.append(key, channel), map.emplace(key, channel).second);
            break;
        case 1:
            // Assignment replaces the channel of a held key, where append leaves it. Both calls
            // insert a key that is not held.
            index[key] = channel;
            map[key] = channel;
            break;
        case 2:
            // The index and its map are copied at the same moment, so each pair stays a matching
            // reference while later steps assign to, append to or clear the originals.
            copies.emplace_back(index, map);
            break;
        default:
            index.clear();
            map.clear();
            break;
        }
        expectSame(index, map, "the index");
        // Probes all the keys, not just the held ones, so misses are compared too. The assert on
        // found has to stop the test, since the line after it would otherwise read through the
        // index's end.
        for (const char* probe : keys) {
            const vorn::String key = text(probe);
            const auto found = index.find(key);
            const auto expected = map.find(key);
            ASSERT_EQ(found == index.end(), expected == map.end()) << probe;
            if (expected != map.end()) {
                EXPECT_EQ(found->second.get(), expected->second.get()) << probe;
            }
            EXPECT_EQ(index.count(key), map.count(key)) << probe;
        }
    }
    // Keeps the loop below from passing for want of copies. One step in four takes a copy, so 400
    // steps give about 100.
    ASSERT_GT(copies.size(), 50u);
    for (const auto& [copy, held] : copies)
        expectSame(copy, held, "a copy");
}

TEST(ChannelIndexTest, AnEmptyIndexFindsNothing) {
    ChannelIndex<vorn::Uuid> index;
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.begin(), index.end());
    EXPECT_EQ(index.find(vorn::Uuid()), index.end());
    EXPECT_EQ(index.count(vorn::Uuid()), 0u);
    // Reserving may change the room the index has but not what it holds, so it must still count as
    // empty afterwards.
    index.reserve(10);
    EXPECT_TRUE(index.empty()) << "reserving holds no key";
}

// A key's head never orders two keys against the whole comparison: over
// keys made of ends, characters of 0, negative ones, the edges of the
// head's range and characters past it, in every position of the head and
// beyond, a smaller head means a smaller key and equal keys equal heads.
TEST(ChannelIndexTest, KeyHeadsOrderAsTheWholeKeys) {
    // Where wchar_t is signed and 32 bits wide, as on Linux, -7 is a negative character and the
    // last two lie past 16 bits. The zero is an ordinary character of a std::wstring, not its end.
    const std::vector<wchar_t> characters = {wchar_t(-7), 0, 1, 2, L'A', L'a', wchar_t(0xFFFC), wchar_t(0xFFFD),
                                             wchar_t(0xFFFE), wchar_t(0xFFFF), wchar_t(0x10000), wchar_t(0x1F600)};
    std::mt19937 random(11);
    std::vector<std::wstring> keys = {L""};
    for (wchar_t c : characters) {
        keys.push_back(std::wstring(1, c));
        // The braces make a string of the two characters c and d. In parentheses, c would be taken
        // as a length.
        for (wchar_t d : characters) keys.push_back(std::wstring{c, d});
    }
    for (int k = 0; k < 2000; ++k) {
        // Lengths run from 0 to 6; the fill character is only a placeholder that the next line
        // overwrites.
        std::wstring key(std::size_t(random() % 7), L'A');
        for (wchar_t& c : key) c = characters[random() % characters.size()];
        keys.push_back(key);
    }
    int smaller = 0;
    // There are 1 + 12 * 13 + 2000 = 2157 keys, so about 4.65 million ordered pairs. Each pair
    // comes up in both orders, which is why testing ha < hb alone is enough.
    for (const std::wstring& a : keys) {
        for (const std::wstring& b : keys) {
            const uint64_t ha = keyHead(a), hb = keyHead(b);
            // Equal heads of different keys are allowed: the head then decides nothing and the
            // whole comparison has to. What is ruled out is a smaller head on an equal or larger
            // key.
            const int order = compareKeyText(a, b);
            if (ha < hb) {
                ASSERT_LT(order, 0) << vorn::toUtf8(vorn::String(a)) << " / " << vorn::toUtf8(vorn::String(b));
                ++smaller;
            }
            if (order == 0) {
                ASSERT_EQ(ha, hb);
            }
        }
    }
    // A head that was the same for all keys would pass the checks above without being of use. This
    // asks that heads really separate pairs.
    EXPECT_GT(smaller, 1000000) << "most pairs are told apart by their heads";
}

// Each channel of a listing where it is first listed, through a hash set as
// the log file found them before.
std::vector<LogChannelPtr> firstOfEachBySet(const std::vector<const LogChannelPtr*>& listed) {
    // A null entry is inserted like any other address, so a listing with several nulls keeps one
    // null, at the place of the first.
    std::unordered_set<const LogChannel*> seen;
    std::vector<LogChannelPtr> out;
    for (const LogChannelPtr* entry : listed)
        if (seen.insert(entry->get()).second) out.push_back(*entry);
    return out;
}

TEST(ChannelIndexTest, EachChannelIsKeptWhereItIsFirstListed) {
    // All 3000 channels have the same name, so a check that went by name instead of by address
    // would keep just one of them.
    std::vector<LogChannelPtr> pool;
    for (int i = 0; i < 3000; ++i)
        pool.push_back(channelNamed("c"));
    const LogChannelPtr none;
    struct Listing {
        const char* what;
        std::size_t length;
        std::size_t distinct;  // how many of the pool it draws from
        // With 9, the entries 0, 9, 18 and so on are null; with 1, all of them are.
        int nullEvery;         // 0: no null entries
    };
    const Listing listings[] = {
        {"empty", 0, 1, 0},
        {"one channel", 1, 1, 0},
        {"nulls only", 5, 1, 1},
        {"all distinct", 3000, 3000, 0},
        {"each twice", 6000, 3000, 0},
        {"few, many times", 5000, 7, 0},
        {"with nulls", 4000, 2500, 9},
    };
    std::mt19937 random(5);
    for (const Listing& l : listings) {
        // Holds the addresses of the pool's entries and of none, so the pool must not grow from
        // here on: a reallocation would leave the listing pointing at freed memory.
        std::vector<const LogChannelPtr*> listed;
        for (std::size_t i = 0; i < l.length; ++i) {
            if (l.nullEvery && i % std::size_t(l.nullEvery) == 0)
                listed.push_back(&none);
            else
                listed.push_back(&pool[l.distinct == l.length ? i : random() % l.distinct]);
        }
        // Repeats are dropped within the listing, not against what the output already holds. In
        // the case "one channel" the listing is pool[0] again, so kept must end with pool[0]
        // twice, a size of 1 + 1.
        std::vector<LogChannelPtr> kept{pool[0]};  // appended after what is there
        appendFirstOfEachChannel(listed, kept);
        const std::vector<LogChannelPtr> expected = firstOfEachBySet(listed);
        ASSERT_EQ(kept.size(), expected.size() + 1) << l.what;
        EXPECT_EQ(kept[0].get(), pool[0].get()) << l.what;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(kept[i + 1].get(), expected[i].get()) << l.what << " at " << i;
    }
}

// ---- a source's lookups against the old one-key-at-a-time index ----

LogChannelInfoPtr description(const std::string& name, int16_t proxy = -1) {
    // The rate of 1000 ns and the count of 2 agree with the period and the two values that
    // record() puts beside this description.
    LogChannelInfoPtr info(new LogChannelInfo());
    info->name = text(name);
    info->rate = SampleRate::fromNanoseconds(1000);
    info->sampleCount = 2;
    info->logger.proxyNumber = proxy;
    info->setFlag(LogChannelInfo::Enabled, true);
    return info;
}

MemoryRecord record(LogChannelInfoPtr info) {
    MemoryRecord r;
    r.info = std::move(info);
    r.period = 1000;
    r.values = {0.0, 1.0};
    return r;
}

// The index as the sets built it before: every channel of the set in turn
// claims its name if free and its identifier's text and identifier always.
struct OldIndex {
    std::map<vorn::String, LogChannelPtr> names;
    std::map<vorn::Uuid, LogChannelPtr> ids;

    // The order of the list decides who wins. A name goes to the first channel that claims it,
    // while an identifier text takes its key from whoever holds it. If the second channel's name
    // is the first one's identifier text, emplace finds the key held and the text still leads to
    // the first channel.
    explicit OldIndex(const std::vector<LogChannelPtr>& all) {
        for (const LogChannelPtr& channel : all) {
            names.emplace(channel->name(), channel);
            if (!channel->identifierText().empty()) names[channel->identifierText()] = channel;
            ids[channel->identifier()] = channel;
        }
    }
};

// Changes one character at a time, so the length stays the same. Beyond ASCII the result depends
// on the C locale, which does no harm here: both indexes are asked for the same text, found or
// not.
vorn::String changeCase(const vorn::String& text, bool upper) {
    std::wstring wide = text.ToStdWstring();
    for (wchar_t& c : wide)
        c = wchar_t(upper ? std::towupper(wint_t(c)) : std::towlower(wint_t(c)));
    return vorn::String(wide);
}

// One step of a case: a channel (by its record's name) renamed, a channel
// added under a name, or the added channel of that name removed.
struct Step {
    enum Kind { Rename, Add, Remove } kind;
    std::string name;
    // Read by Rename alone; Add and Remove go by name.
    std::string to;
};

struct Case {
    const char* what;
    // A record's name; "#n" names it after record n's identifier text, and
    // "=n" after it gives it record n's identifier.
    std::vector<std::string> records;
    std::vector<Step> steps;
    // Proxy numbers in record order. Records past the end of the list get -1.
    std::vector<int16_t> proxies = {};
};

// Every name, identifier text and identifier of the set, in both cases
// and as missing keys, looked up in the set and in the old index.
void expectLookupsAsBefore(const MemoryLogSource& source, const LogDataSource::ChannelsState& set, const OldIndex& old,
                           const std::string& when) {
    // These probes start with texts that the old index may well not hold, so that a miss is
    // compared with a miss; null stands for "not found" on both sides below.
    std::vector<vorn::String> probes{vorn::String(), vorn::String("missing")};
    std::vector<vorn::Uuid> ids{vorn::Uuid(), vorn::Uuid(vorn::Uuid::Create)};
    for (const LogChannelPtr& channel : set->all) {
        for (const vorn::String& key : {channel->name(), channel->identifierText()}) {
            probes.push_back(key);
            probes.push_back(changeCase(key, true));
            probes.push_back(changeCase(key, false));
            probes.push_back(key + vorn::String(" "));
        }
        ids.push_back(channel->identifier());
    }
    // After a rename, channel->name() above already gives the new name, while an index built
    // earlier still holds the old one. Taking the old index's own keys makes sure that the old
    // name is probed as well.
    for (const auto& entry : old.names)
        probes.push_back(entry.first);
    // The source's own lookups answer from its present set. When an earlier set is checked, only
    // that set's own indexes can be compared.
    const bool current = source.channels().get() == set.get();
    for (const vorn::String& probe : probes) {
        const auto expected = old.names.find(probe);
        const LogChannel* want = expected == old.names.end() ? nullptr : expected->second.get();
        const auto found = set->nameIndex.find(probe);
        const LogChannel* got = found == set->nameIndex.end() ? nullptr : found->second.get();
        EXPECT_EQ(got, want) << when << ": " << vorn::toUtf8(probe);
        if (current) {
            EXPECT_EQ(source.channelByName(probe).get(), want) << when << ": " << vorn::toUtf8(probe);
        }
    }
    for (const vorn::Uuid& id : ids) {
        const auto expected = old.ids.find(id);
        const LogChannel* want = expected == old.ids.end() ? nullptr : expected->second.get();
        const auto found = set->idIndex.find(id);
        EXPECT_EQ(found == set->idIndex.end() ? nullptr : found->second.get(), want) << when << ": " << id.toPacked();
        if (current) {
            EXPECT_EQ(source.channelById(id).get(), want) << when << ": " << id.toPacked();
        }
    }
    // The names list and the channels by name follow the index's order.
    if (!current) return;
    std::vector<vorn::String> names;
    source.channelNames(names);
    std::vector<LogChannelPtr> byName;
    source.channelsByName(byName);
    // The sizes are asserted before the loop below, which indexes both lists by the position in
    // the old map.
    ASSERT_EQ(names.size(), old.names.size()) << when;
    ASSERT_EQ(byName.size(), old.names.size()) << when;
    std::size_t k = 0;
    for (const auto& [name, channel] : old.names) {
        EXPECT_EQ(names[k], name) << when;
        EXPECT_EQ(byName[k].get(), channel.get()) << when << ": " << vorn::toUtf8(name);
        ++k;
    }
}

TEST(ChannelIndexLookupTest, EveryLookupGivesWhatTheOldIndexGave) {
    const Case cases[] = {
        {"plain names", {"rpm", "speed", "Lateral g"}, {}},
        {"repeated names: the first keeps it", {"twin", "twin", "other", "twin"}, {}},
        {"names differing in case only", {"Rpm", "rpm", "RPM", "rpm "}, {}},
        {"a name spelled as another's identifier", {"a", "#0", "b", "#2"}, {}},
        {"shared identifiers: the latest takes its text", {"first", "second=0", "third=0", "fourth"}, {}},
        {"a name spelled as a shared identifier", {"x", "y=0", "#0"}, {}},
        {"proxies beside their channels", {"logged", "other", "logged"}, {}, {0, -1, 1}},
        {"a renamed channel takes its new name once the set changes",
         {"old", "keep", "twin"},
         {{Step::Rename, "old", "new"},
          {Step::Add, "extra", ""},
          {Step::Rename, "keep", "twin"},
          {Step::Add, "more", ""}}},
        {"added channels come last and give way to a name held",
         {"rpm", "speed"},
         {{Step::Add, "rpm", ""}, {Step::Add, "extra", ""}, {Step::Remove, "extra", ""}}},
        {"a removed channel leaves its name to the next",
         {"a", "b"},
         {{Step::Add, "late", ""}, {Step::Add, "late", ""}, {Step::Remove, "late", ""}, {Step::Remove, "late", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the source, which is given their addresses: locals are destroyed in
        // reverse order, so the test's reference to the source goes first.
        MemoryHost host;
        MemoryLimitsQueue limits;
        MemoryLapBuilder laps;
        MemoryChannelFactory factory;
        vorn::RCPtr<MemoryLogSource> source(new MemoryLogSource(&host, {&factory, &limits, &laps}));
        std::vector<LogChannelInfoPtr> infos;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            std::string name = c.records[i];
            // "second=0" splits into the name "second" and record 0. The number must be that of an
            // earlier record, since infos holds no later ones at this point.
            const auto shared = name.find('=');
            int sharesIdOf = -1;
            if (shared != std::string::npos) {
                sharesIdOf = std::stoi(name.substr(shared + 1));
                name.resize(shared);
            }
            const int16_t proxy = i < c.proxies.size() ? c.proxies[i] : int16_t(-1);
            infos.push_back(description(name, proxy));
            if (sharesIdOf >= 0) infos.back()->channelId = infos[std::size_t(sharesIdOf)]->channelId;
        }
        // Runs after the loop above so that shared identifiers are already in place. In {"x",
        // "y=0", "#0"} the third record is named after the identifier that x and y share.
        for (LogChannelInfoPtr& info : infos)
            if (info->name.StartsWith("#")) {
                const std::size_t of = std::size_t(std::stoi(vorn::toUtf8(vorn::String(info->name.Mid(1)))));
                info->name = vorn::String(infos[of]->channelId.toPacked().c_str());
            }
        for (const LogChannelInfoPtr& info : infos)
            source->records.push_back(record(info));
        vorn::String error;
        ASSERT_TRUE(source->open(vorn::String("memory.log"), &error)) << vorn::toUtf8(error);

        auto set = source->channels();
        // Takes the names as they are now. It isn't rebuilt after a rename, so it keeps the old
        // name just as the published set must until a channel is added or removed.
        OldIndex old(set->all);
        expectLookupsAsBefore(*source, set, old, "opened");
        std::vector<LogChannelPtr> added;
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            const Step& step = c.steps[s];
            const std::string when = "step " + std::to_string(s + 1);
            if (step.kind == Step::Rename) {
                for (const LogChannelPtr& channel : set->all) {
                    if (channel->name() != text(step.name)) continue;
                    // The rename goes into a copy that is then published, so the description
                    // already handed out isn't altered. Only the first channel with the name is
                    // renamed.
                    const LogChannelInfoPtr renamed = LogChannelInfo::cloneWithSensor(*channel->info());
                    renamed->name = text(step.to);
                    channel->publishInfo(renamed);
                    break;
                }
            } else if (step.kind == Step::Add) {
                added.emplace_back(new MemoryChannel(description(step.name), {}, {}, 0, source.get()));
                source->addChannel(added.back());
            } else {
                // Looks among the channels added by earlier steps, never among the log's own. With
                // two channels named "late", the first Remove takes the one added first. The loop
                // must stop after erase, which invalidates the iterator.
                for (auto it = added.begin(); it != added.end(); ++it) {
                    if ((*it)->name() != text(step.name)) continue;
                    source->removeChannel(*it);
                    added.erase(it);
                    break;
                }
            }
            const auto next = source->channels();
            if (next.get() == set.get()) continue;  // a rename waits for the set's next change
            // The set the readers had answers as it did, beside the new one.
            expectLookupsAsBefore(*source, set, old, when + ", the earlier set");
            set = next;
            old = OldIndex(set->all);
            expectLookupsAsBefore(*source, set, old, when);
        }
    }
}

}  // namespace
}  // namespace yev
