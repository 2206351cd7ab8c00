// The PC-log export: sample and hold onto the output ticks, the in-memory
// buffer and its spill file, the rate proposed from a channel's spacing,
// the STF document as the log reader sees it, and the export thread's
// result and error.
#include "app/base/pclog/PcLogExportChannels.h"
#include "app/base/pclog/PcLogStfExport.h"

#include "ecu/session/base/Corvane5.h"
#include "ecu/session/base/StfIds.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/TemporaryFileNamer.h"
#include "logdata/formats/StfFile.h"
#include "logdata/formats/VloSampleStreams.h"
#include "logdata/formats/vlo/VloReader.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing_support::runLoopUntil;
namespace ids = vorncom::stf;

// Checks the fixed order of the choices, which is not the order of their numeric values, and that
// the offered list follows it whatever order the programs are found in.
TEST(OpenLogIn, TheChoicesKeepTheirOrderAndOnlyFoundProgramsAreOffered) {
    std::vector<std::string> listed;
    for (const auto& [text, value] : openLogInNames())
        listed.push_back(text.ToStdString() + "=" + std::to_string(int(value)));
    EXPECT_EQ(listed, (std::vector<std::string>{"-=0", "MARV99=4", "YEV=3", "Yev Pro=2", "Wuxdata=1", "Log Playback=5"}));
    EXPECT_EQ(openLogInFromName(String("Log Playback")), OpenLogIn::LogPlayback);
    EXPECT_EQ(openLogInName(OpenLogIn::YevPro), String("Yev Pro"));

    struct Case {
        std::vector<OpenLogIn> installed;
        std::vector<OpenLogIn> offered;
    };
    // Log playback is offered even with nothing installed. Nowhere is left out even when the
    // finder reports a program for it, as the last case shows.
    const Case cases[] = {
        {{}, {OpenLogIn::LogPlayback}},
        {{OpenLogIn::YevPro, OpenLogIn::Marv99}, {OpenLogIn::Marv99, OpenLogIn::YevPro, OpenLogIn::LogPlayback}},
        {{OpenLogIn::Yev, OpenLogIn::YevPro, OpenLogIn::Marv99},
         {OpenLogIn::Marv99, OpenLogIn::Yev, OpenLogIn::YevPro, OpenLogIn::LogPlayback}},
        {{OpenLogIn::Wuxdata}, {OpenLogIn::Wuxdata, OpenLogIn::LogPlayback}},
        {{OpenLogIn::Wuxdata, OpenLogIn::Marv99, OpenLogIn::Nowhere, OpenLogIn::LogPlayback},
         {OpenLogIn::Marv99, OpenLogIn::Wuxdata, OpenLogIn::LogPlayback}},
    };
    for (const Case& c : cases) {
        // The finder answers with a program and its arguments; an empty list means not installed.
        // It refers to the current case, so it is replaced on each pass.
        setPcLogProgramFinder([&c](OpenLogIn where) -> std::vector<String> {
            for (OpenLogIn v : c.installed)
                if (v == where) return {String("/opt/analyser"), String("--open")};
            return {};
        });
        EXPECT_EQ(usableOpenLogIn(), c.offered);
    }
    // The finder outlives the loop that set it and still refers to a case of this test, so it has
    // to be taken out before the test returns.
    setPcLogProgramFinder(nullptr);
}

// Spill files go to the test's own folder while it lives: exports of other
// processes (tests run side by side) then neither meet nor count them.
class OwnSpillFolder {
public:
    explicit OwnSpillFolder(const testing_support::TempFolder& folder) : m_folder(folder.path()) {
        // The namer captures this object, which is why copying is deleted and the destructor has
        // to remove the namer again. Two of these at once would replace each other's namer, and
        // the first to go would remove it for both.
        yev::setTemporaryFileNamer([this](const String& prefix) {
            const std::filesystem::path path =
                m_folder / (prefix.ToStdString() + "-" + std::to_string(++m_made) + ".tmp");
            // Creates the file empty and closes it at once, so the name handed out already exists
            // on disk. The counter keeps names apart within one object.
            std::ofstream(path, std::ios::binary);
            return String::FromUTF8(path.string().c_str());
        });
    }
    ~OwnSpillFolder() { yev::setTemporaryFileNamer(nullptr); }
    OwnSpillFolder(const OwnSpillFolder&) = delete;
    OwnSpillFolder& operator=(const OwnSpillFolder&) = delete;

    const std::filesystem::path& path() const { return m_folder; }

private:
    std::filesystem::path m_folder;
    int m_made = 0;
};

// One logged value at a time in milliseconds. The value is kept as 64 bits, and a narrower channel
// uses its low bytes.
struct Sample {
    uint64_t ms;
    uint64_t value;
};

// Everything writeLog needs for one channel. The type code and the size in the source description
// are set separately, so a test can make them disagree; the default code 2 goes with two-byte
// values.
struct ChannelPlan {
    uint32_t typeCode = 2;
    VloSourceChannel source;
    std::vector<Sample> samples;
};

VloSourceChannel described(const char* name, int32_t size, std::vector<const char*> outputs) {
    VloSourceChannel c;
    c.srcName = name;
    c.size = size;
    c.comcode = 0x1234;
    c.comcode32 = 0x89ABCDEF;
    for (const char* o : outputs) {
        VloOutputChannel out;
        out.name = o;
        out.size = size;
        // The lower limit is an integer and the upper one a floating-point number on purpose: the
        // export writes a raw form for the first and none for the second.
        out.min = vorncom::Var(int32_t(-5));
        out.max = vorncom::Var(250.0);
        c.outputs.push_back(out);
    }
    return c;
}

// Writes a complete log and closes it, replacing what an earlier call left at the path. It returns
// nothing because the ASSERTs inside need that; a failed one ends this helper but not the test
// that called it.
void writeLog(const String& path, const std::vector<ChannelPlan>& plans, const std::vector<VloMarker>& markers = {},
              const String& notes = String()) {
    VloWriter writer;
    ASSERT_TRUE(writer.open(path));
    for (const ChannelPlan& plan : plans) {
        VloChannelSpec spec;
        spec.typeCode = plan.typeCode;
        spec.description = plan.source.toXml();
        spec.source = plan.source;
        const std::size_t c = writer.addChannel(spec);
        for (const Sample& s : plan.samples) {
            uint8_t bytes[8];
            // Lays the value out low byte first, so that a two-byte channel finds its value in the
            // first two bytes: 0x0708 becomes 08 07.
            for (int i = 0; i < 8; ++i) bytes[i] = uint8_t(s.value >> (8 * i));
            ASSERT_TRUE(writer.channel(c).writeSample(s.ms, bytes));
        }
    }
    for (const VloMarker& m : markers) writer.writeMarker(m);
    if (!notes.empty()) writer.writeNotes(notes);
    CompoundFile::Writer* info = writer.createEcuInfoStream();
    // The name comes before the version; the export later reads them back as the ECU type and its
    // version.
    ASSERT_TRUE(info && writeUtf16String(*info, "SimEcu") && writeUtf16String(*info, "2.1.7b"));
    writer.close();
}

// Returns the reader even when opening failed, with the failure already reported along with the
// reader's own error text.
std::unique_ptr<VloChannelReader> openLog(const String& path) {
    auto reader = std::make_unique<VloChannelReader>(&yev::makeVloReaderStreamFor);
    EXPECT_TRUE(reader->open(path)) << reader->errorText();
    return reader;
}

// Runs the filler over the log's first channel, from 0 up to but not including endUs, and returns
// the values from memory. It suits short runs only, because a channel that spilled has emptied its
// buffer; the check on tempPath guards that.
template <class T>
std::vector<T> fill(const String& path, uint64_t endUs, uint32_t periodMs, bool swap = false) {
    std::unique_ptr<VloChannelReader> reader = openLog(path);
    DataChannel<T> channel;
    ExportProgress progress;
    ExportChannelFiller<T>(channel, reader->stream(0), 0, endUs, periodMs, swap, progress).run();
    EXPECT_TRUE(channel.tempPath().empty());
    return channel.buffer();
}

TEST(PcLogExportFill, EachTickTakesTheLastSampleStrictlyBeforeIt) {
    testing_support::TempFolder folder("pclog-export");
    const String path = fromNativePath(folder.file("hold.ZolPcLog"));
    // The first case has ticks at 0, 5 and 10 ms. Nothing lies before tick 0, so it gives 0; tick
    // 5 gives 7, as the sample at 5 ms is not before it; tick 10 gives 8. The sample at 12 ms
    // would need a tick at 15, which is the excluded end.
    const struct {
        const char* what;
        std::vector<Sample> samples;
        uint64_t endMs;
        uint32_t periodMs;
        std::vector<uint16_t> expected;
    } cases[] = {
        {"0, 5 and 12 ms every 5 ms", {{0, 7}, {5, 8}, {12, 9}}, 15, 5, {0, 7, 8}},
        {"one late sample held to the end", {{3, 40}}, 20, 5, {0, 40, 40, 40}},
        {"several samples between two ticks: the last wins", {{1, 1}, {2, 2}, {3, 3}, {10, 4}}, 12, 5, {0, 3, 3}},
    };
    for (const auto& c : cases) {
        ChannelPlan plan;
        plan.source = described("Obj", 2, {"Out"});
        plan.samples = c.samples;
        writeLog(path, {plan});
        EXPECT_EQ(fill<uint16_t>(path, c.endMs * 1000, c.periodMs), c.expected) << c.what;
    }
}

TEST(PcLogExportFill, TheSwapFlagReversesEveryValueOfItsWidth) {
    testing_support::TempFolder folder("pclog-export");
    const String path = fromNativePath(folder.file("swap.ZolPcLog"));
    ChannelPlan plan;
    // All eight bytes differ, so each width shows which bytes it took and in which order they came
    // out.
    plan.samples = {{0, 0x0102030405060708ull}};

    plan.typeCode = 3;
    plan.source = described("Obj", 3, {});
    writeLog(path, {plan});
    // An end of 2000 us with a 1 ms period gives ticks 0 and 1. Tick 0 holds 0 because the sample
    // at 0 ms is not before it, so the swapped value is looked for in the last tick.
    std::vector<types::uint24> three = fill<types::uint24>(path, 2000, 1, true);
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[1].value(), 0x080706u);  // stored 06 07 08 (0x060708), bytes 0 and 2 exchanged

    plan.typeCode = 4;
    writeLog(path, {plan});
    EXPECT_EQ(fill<uint32_t>(path, 2000, 1, true).back(), 0x08070605u);
    plan.typeCode = 2;
    writeLog(path, {plan});
    EXPECT_EQ(fill<uint16_t>(path, 2000, 1, true).back(), 0x0807u);
    // The same log read without the flag, showing that the exchange comes from the flag and not
    // from the way the log was written.
    EXPECT_EQ(fill<uint16_t>(path, 2000, 1, false).back(), 0x0708u);
    plan.typeCode = 8;
    writeLog(path, {plan});
    EXPECT_EQ(fill<uint64_t>(path, 2000, 1, true).back(), 0x0807060504030201ull);
}

TEST(DataChannel, KeepsUpTo128KiBInMemoryThenSpillsToADataChanFile) {
    String spilled;
    {
        // The inner block ends the channel's life before the last check, which expects the spill
        // file to be gone with it.
        DataChannel<uint32_t> channel;
        // 32767 values of four bytes are 131068 bytes, one value short of the 131072 that trigger
        // the spill.
        for (uint32_t i = 0; i < 32767; ++i) channel.append(i + 10);
        EXPECT_TRUE(channel.tempPath().empty());
        channel.append(5);  // the 32768th value fills 128 KiB
        spilled = channel.tempPath();
        ASSERT_FALSE(spilled.empty());
        EXPECT_NE(spilled.find(String("DataChan")), String::npos) << spilled;
        EXPECT_EQ(channel.valuesWritten(), 32768u);
        EXPECT_TRUE(channel.buffer().empty());
        for (uint32_t i = 0; i < 1500; ++i) channel.append(100000 + i);
        // Written on in 4 KiB pieces: 1024 values went out, 476 wait.
        EXPECT_EQ(channel.valuesWritten(), 32768u + 1024u);
        EXPECT_EQ(channel.buffer().size(), 476u);
        // Writes out the 476 values still waiting. The stream is then closed before the file is
        // handed to the store.
        channel.finish();
        channel.closeStream();
        EXPECT_EQ(channel.valuesWritten(), 32768u + 1500u);
        // The division drops the remainder: 34268 values are 137072 bytes, which is 33 whole
        // blocks, and the partly filled last one is not counted.
        EXPECT_EQ(channel.blocksWritten(), (32768u + 1500u) * 4 / 4096);
        // The 5 went out with the first spill and 101499 came after it, so the limits have to
        // cover values in the file as well as those added later.
        EXPECT_EQ(channel.minimum(), 5u);
        EXPECT_EQ(channel.maximum(), 101499u);
        EXPECT_EQ(channel.last(), 101499u);

        Corvane5::Session session;
        Corvane5::Item item = session.root().appendChild(ids::TID_DATA);
        ASSERT_TRUE(channel.store(item));
        // The store takes the file as the data's source and reads it on saving.
        testing_support::TempFolder folder("pclog-export");
        const String saved = fromNativePath(folder.file("data.stf"));
        ASSERT_EQ(session.save(saved), 0);
        Corvane5::Session reopened;
        ASSERT_EQ(reopened.open(saved), 0);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(reopened.root().firstChild(ids::TID_DATA).getData(bytes));
        ASSERT_EQ(bytes.size(), (32768u + 1500u) * 4);
        uint32_t v = 0;
        // Value 32767 is the one that filled the buffer. Finding the 5 there shows that nothing
        // was lost or doubled where the spill happened.
        std::memcpy(&v, bytes.data() + 4 * 32767, 4);
        EXPECT_EQ(v, 5u);
        std::memcpy(&v, bytes.data() + bytes.size() - 4, 4);
        EXPECT_EQ(v, 101499u);
        // Saving has only read the file. It still belongs to the channel, which must therefore
        // live until the session is saved.
        EXPECT_TRUE(fileExists(spilled));
    }
    EXPECT_FALSE(fileExists(spilled)) << "the spill file goes with its channel";
}

TEST(DataChannel, SmallChannelsAreStoredFromMemory) {
    DataChannel<float> channel;
    for (float f : {2.5f, -1.0f, 7.25f}) channel.append(f);
    channel.finish();
    EXPECT_TRUE(channel.tempPath().empty());
    EXPECT_EQ(channel.minimum(), -1.0f);
    EXPECT_EQ(channel.maximum(), 7.25f);
    Corvane5::Session session;
    Corvane5::Item item = session.root().appendChild(ids::TID_DATA);
    ASSERT_TRUE(channel.store(item));
    std::vector<uint8_t> bytes;
    // The data can be read back from the item without saving, as no spill file is involved.
    ASSERT_TRUE(item.getData(bytes));
    ASSERT_EQ(bytes.size(), 12u);
    float last = 0;
    std::memcpy(&last, bytes.data() + 8, 4);
    EXPECT_EQ(last, 7.25f);
}

// The bytes a channel holds: its spill file's, else its buffer's.
template <class T>
std::vector<uint8_t> heldBytes(const DataChannel<T>& channel) {
    // For a spilled channel only the file is read, so values still waiting in the buffer would be
    // missing; call finish first.
    if (channel.tempPath().empty()) {
        const auto* p = reinterpret_cast<const uint8_t*>(channel.buffer().data());
        return std::vector<uint8_t>(p, p + channel.buffer().size() * sizeof(T));
    }
    std::ifstream in(toFsPath(channel.tempPath()), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Appending a run of values at once writes the same spill file, in the same
// pieces, with the same minimum, maximum and last value as appending them
// one by one; a channel that spilled gives its buffer back once closed.
TEST(DataChannel, RunsOfValuesSpillAsSingleAppendsDo) {
    testing_support::TempFolder folder("pclog-export");
    OwnSpillFolder spills(folder);
    // 70001 two-byte values pass the 65536 that fill 128 KiB. The 4465 left over make two pieces
    // of 2048 and a rest of 369, so the spill, the full pieces and the final short one are all
    // met.
    std::vector<uint16_t> values(70001);
    uint32_t x = 12345;
    for (uint16_t& v : values) {
        // A fixed seed and unsigned arithmetic that wraps give the same values on every run, so a
        // failure can be repeated.
        x = x * 1103515245u + 12345u;
        v = uint16_t(x >> 16);
    }
    DataChannel<uint16_t> single;
    for (uint16_t v : values) single.append(v);
    single.finish();
    const std::vector<uint8_t> expected = heldBytes(single);
    ASSERT_EQ(expected.size(), values.size() * 2);

    // The run lengths sit around the limits: 2047 and 2048 around one piece, 4096 for two pieces
    // at once, 65537 for a run that passes the spill limit by one value, and the whole list in one
    // call.
    for (std::size_t run : {std::size_t(1), std::size_t(3), std::size_t(2047), std::size_t(2048),
                            std::size_t(4096), std::size_t(65537), values.size()}) {
        DataChannel<uint16_t> bulk;
        for (std::size_t at = 0; at < values.size(); at += run) {
            const std::size_t n = std::min(run, values.size() - at);
            bulk.append(values.data() + at, n);
            // Every value that went out went in a piece of the single path.
            EXPECT_EQ(bulk.valuesWritten() % 2048, 0u) << run;
            // Before the spill the buffer stays below 128 KiB, afterwards below one piece of 4096
            // bytes, however long the run was.
            EXPECT_LT(bulk.buffer().size() * 2, bulk.tempPath().empty() ? 128 * 1024u : 4096u) << run;
        }
        bulk.finish();
        EXPECT_EQ(bulk.valuesWritten(), single.valuesWritten()) << run;
        EXPECT_EQ(bulk.blocksWritten(), single.blocksWritten()) << run;
        EXPECT_EQ(bulk.minimum(), single.minimum()) << run;
        EXPECT_EQ(bulk.maximum(), single.maximum()) << run;
        EXPECT_EQ(bulk.last(), values.back()) << run;
        EXPECT_EQ(heldBytes(bulk), expected) << run;
        bulk.closeStream();
        EXPECT_EQ(bulk.buffer().capacity(), 0u) << "a spilled channel holds no buffer once closed";
    }

    // Floating-point values keep the comparisons of single appends: a NaN
    // after the first value is never a limit, -0 does not replace +0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::vector<double>> sequences = {
        {0.0, -0.0, nan, -2.5, 7.0}, {nan, 1.0, -1.0}, {-0.0, 0.0, 3.0}, {5.0}};
    for (const std::vector<double>& seq : sequences) {
        DataChannel<double> one, all;
        for (double v : seq) one.append(v);
        all.append(seq.data(), seq.size());
        // Compared as bits because == would take +0 for -0 and would call two equal NaNs
        // different.
        EXPECT_EQ(std::bit_cast<uint64_t>(all.minimum()), std::bit_cast<uint64_t>(one.minimum()));
        EXPECT_EQ(std::bit_cast<uint64_t>(all.maximum()), std::bit_cast<uint64_t>(one.maximum()));
        EXPECT_EQ(heldBytes(all), heldBytes(one));
    }
}

// Sample and hold, written out tick by tick: each tick takes the last
// sample strictly before it, 0 before the first.
template <class T>
std::vector<T> heldAtTicks(const std::vector<Sample>& samples, uint64_t endUs, uint32_t periodMs, bool swap) {
    std::vector<T> out;
    T current{};
    // Moves forward only, so the samples have to be in order of time.
    std::size_t i = 0;
    for (uint64_t t = 0; t < endUs; t += uint64_t(periodMs) * 1000) {
        // The comparison is strict: a sample exactly on a tick waits for the next one. The loop
        // takes in everything before the tick, so the last sample of a burst wins.
        while (i < samples.size() && samples[i].ms * 1000 < t) {
            uint8_t bytes[sizeof(T)];
            for (std::size_t b = 0; b < sizeof(T); ++b) bytes[b] = uint8_t(samples[i].value >> (8 * b));
            // Reverses the bytes while they are still in log order, only within the width of T,
            // before they become a value.
            if (swap) std::reverse(bytes, bytes + sizeof(T));
            std::memcpy(&current, bytes, sizeof(T));
            ++i;
        }
        out.push_back(current);
    }
    return out;
}

template <class T>
void expectFilledAsHeld(const String& path, const ChannelPlan& plan, uint64_t endUs, uint32_t periodMs, bool swap,
                        const char* what) {
    // Reuses one path for many runs, so the reader of the run before must be gone by now; it is,
    // since it lives in this function.
    writeLog(path, {plan});
    std::unique_ptr<VloChannelReader> reader = openLog(path);
    DataChannel<T> channel;
    ExportProgress progress;
    ExportChannelFiller<T>(channel, reader->stream(0), 0, endUs, periodMs, swap, progress).run();
    const std::vector<T> expected = heldAtTicks<T>(plan.samples, endUs, periodMs, swap);
    ASSERT_EQ(channel.count(), expected.size()) << what << " every " << periodMs << " ms";
    const std::vector<uint8_t> bytes = heldBytes(channel);
    ASSERT_EQ(bytes.size(), expected.size() * sizeof(T)) << what;
    // Counts the differing ticks and keeps the first, which gives one message instead of tens of
    // thousands.
    std::size_t wrong = 0, first = expected.size();
    for (std::size_t k = 0; k < expected.size(); ++k)
        if (std::memcmp(bytes.data() + k * sizeof(T), &expected[k], sizeof(T)) != 0 && wrong++ == 0) first = k;
    EXPECT_EQ(wrong, 0u) << what << " every " << periodMs << " ms, first at tick " << first;
    // The percentage follows the last tick and not the end of the range: 70 s at 1000 ms ends on
    // tick 69 s, which is 98 and not 100. At least one tick is needed, otherwise the subtraction
    // would wrap.
    const uint64_t lastTick = (expected.size() - 1) * uint64_t(periodMs) * 1000;
    EXPECT_EQ(progress.percent.load(), int32_t(lastTick * 100 / endUs)) << what;
}

// The filler against the tick-by-tick walk above, every value compared, in
// memory and spilled: dense and sparse channels, bursts on one tick, gaps of
// many ticks, a late first sample and samples right on the ticks.
TEST(PcLogExportFill, EveryTickHoldsTheSampleTheTickByTickWalkGives) {
    testing_support::TempFolder folder("pclog-export");
    OwnSpillFolder spills(folder);
    const String path = fromNativePath(folder.file("held.ZolPcLog"));
    ChannelPlan dense, sparse, late;
    dense.source = described("Dense", 2, {"d"});
    // One sample on every millisecond, so at a 1 ms period each tick must hold the sample before
    // it. The values outgrow 16 bits and only their low two bytes count. At that period 140000
    // bytes come out, enough to spill.
    for (uint64_t t = 0; t < 70000; ++t) dense.samples.push_back({t, t * 7 + 3});
    sparse.source = described("Sparse", 2, {"s"});
    // The counter moves on even when the time does not, which makes the bursts. Samples 0 to 3 lie
    // at 0 ms; then (3 * 7919) % 2400 + 1 = 2158 puts the next four at 2158 ms. A tick in between
    // must hold 1003, the last of the first four.
    for (uint64_t t = 0, k = 0; t < 60000; ++k) {
        sparse.samples.push_back({t, 1000 + k});
        // Bursts of four on one tick, then gaps from 1 ms to 2.4 s.
        if (k % 4 != 3) continue;
        t += (k * 7919) % 2400 + 1;
    }
    late.source = described("Late", 2, {"l"});
    // The first sample comes at 2500 ms, so the ticks up to and including that time must hold 0.
    for (uint64_t t = 2500; t < 9000; t += 20) late.samples.push_back({t, t});
    // Short periods repeat samples over many ticks, and long ones skip many samples between two
    // ticks.
    for (const uint32_t period : {1u, 2u, 5u, 20u, 1000u}) {
        expectFilledAsHeld<uint16_t>(path, dense, 70000 * 1000, period, false, "dense");
        expectFilledAsHeld<uint16_t>(path, sparse, 61234 * 1000, period, true, "sparse, swapped");
        expectFilledAsHeld<uint16_t>(path, late, 9001 * 1000, period, false, "late first sample");
    }
    ChannelPlan three = sparse;
    three.typeCode = 3;
    three.source = described("Three", 3, {"t"});
    // Spreads the value over all three bytes, since 1000 and its neighbours would leave the top
    // byte zero. 1000 becomes EE ED E9 in its low three bytes, so a wrong swap shows.
    for (Sample& s : three.samples) s.value = s.value * 0x10101 + 0x030201;
    expectFilledAsHeld<types::uint24>(path, three, 61234 * 1000, 1, true, "24-bit, swapped");
    expectFilledAsHeld<types::uint24>(path, three, 61234 * 1000, 10, false, "24-bit");
}

// Gives count stamps and so one interval fewer, which matters for the cases that count intervals:
// 41 stamps make 40 of them.
std::vector<uint64_t> every(uint64_t stepUs, int count, uint64_t from = 0) {
    std::vector<uint64_t> t;
    for (int i = 0; i < count; ++i) t.push_back(from + uint64_t(i) * stepUs);
    return t;
}

TEST(PcLogExportRates, TheCommonestSpacingProposesTheRate) {
    // The expected rates fit buckets that double in width: 20 and 25 ms share 16 to 31, 40 ms lies
    // in 32 to 63, and 1000 ms is still below the 1024 that opens the next one. The proposed
    // period is no longer than the spacing, except below 1 ms, where the fastest rate is the
    // limit.
    const struct {
        const char* what;
        std::vector<uint64_t> times;
        int expected;
    } cases[] = {
        {"every 20 ms: bucket 4, 10 ms", every(20000, 50), 3},
        {"every 25 ms", every(25000, 50), 3},
        {"every 40 ms: bucket 5, 20 ms", every(40000, 50), 4},
        {"every 1000 ms: 500 ms", every(1000000, 50), 8},
        {"every 1024 ms: 1 s", every(1024000, 50), 9},
        {"every 1.5 ms: bucket 0", every(1500, 50), 0},
        {"every 0.3 ms", every(300, 50), 0},
        {"equal stamps are not intervals", {5000, 5000, 5000}, -1},
        {"one sample", {1000}, -1},
        {"no samples", {}, -1},
        {"a quarter of the commonest count makes the lower bucket win", [] {
             std::vector<uint64_t> t = every(40000, 41);  // 40 intervals in bucket 5
             for (int i = 1; i <= 10; ++i) t.push_back(t.back() + 2000);  // 10 in bucket 1
             return t;
         }(), 1},
        {"under a quarter it does not", [] {
             std::vector<uint64_t> t = every(40000, 41);
             // Nine intervals are just below a quarter of 40, so the lower bucket loses and 20 ms
             // stays.
             for (int i = 1; i <= 9; ++i) t.push_back(t.back() + 2000);
             return t;
         }(), 4},
        {"only the first 2001 times count", [] {
             std::vector<uint64_t> t = every(1000000, 2001);
             // The 5000 short intervals outnumber the 2000 long ones. They would change the result
             // if they were counted, but they start after the 2001st stamp.
             for (int i = 1; i <= 5000; ++i) t.push_back(t.back() + 2000);
             return t;
         }(), 8},
    };
    for (const auto& c : cases) EXPECT_EQ(proposePcLogExportRate(c.times), c.expected) << c.what;
    EXPECT_EQ(pcLogExportRateText(0), String("1 KHz"));
    EXPECT_EQ(pcLogExportRateText(4), String("50 Hz"));
    EXPECT_EQ(pcLogExportRateText(9), String("1 Hz"));
}

TEST(PcLogExportSettings, ChannelsComeFromTheLogWithTheirProposedRates) {
    testing_support::TempFolder folder("pclog-export");
    const String path = fromNativePath(folder.file("load.ZolPcLog"));
    ChannelPlan a, plain, silent;
    a.source = described("ObjA", 2, {"Speed", "Gear"});
    for (uint64_t t = 0; t < 2000; t += 40) a.samples.push_back({t, t});
    plain.source = described("Bare", 2, {});
    for (uint64_t t = 0; t < 2000; t += 40) plain.samples.push_back({t, t});
    silent.source = described("Quiet", 2, {"Q"});
    silent.samples = {{7, 1}};  // one sample: no interval to go by
    writeLog(path, {a, plain, silent});

    PCLoggingExportSettings settings;
    settings.logPath = path;
    // Entries present before loading show which rates are replaced. Channel 0 has outputs and a
    // spacing of 40 ms, so it gets index 4; the other two hold 6 and 7 to show that they are kept.
    settings.channels.resize(3);
    settings.channels[1].rateIndex = 6;
    settings.channels[2].rateIndex = 7;
    ASSERT_TRUE(settings.loadChannels());
    ASSERT_EQ(settings.channels.size(), 3u);
    EXPECT_EQ(settings.channels[0].name, String("ObjA"));
    EXPECT_EQ(settings.channels[0].description, String("Speed\nGear"));
    EXPECT_EQ(settings.channels[0].rateIndex, 4);
    EXPECT_EQ(settings.channels[1].description, String("Bare"));
    EXPECT_EQ(settings.channels[1].rateIndex, 6) << "channels without outputs keep their rate";
    EXPECT_EQ(settings.channels[2].rateIndex, 7) << "a channel without intervals keeps its rate";

    // With no entries to begin with, loading creates them. The channel without outputs gets index
    // 0, although its 40 ms spacing would propose 4.
    PCLoggingExportSettings fresh;
    fresh.logPath = path;
    ASSERT_TRUE(fresh.loadChannels());
    EXPECT_EQ(fresh.channels[1].rateIndex, 0);

    PCLoggingExportSettings missing;
    missing.logPath = fromNativePath(folder.file("none.ZolPcLog"));
    String error;
    EXPECT_FALSE(missing.loadChannels(&error));
    EXPECT_FALSE(error.empty());
}

class StfExport : public ::testing::Test {
protected:
    // The folder is declared before the namer that points into it. Members go in reverse order, so
    // the namer is removed first and the folder after it.
    testing_support::TempFolder folder{"pclog-export"};
    OwnSpillFolder spills{folder};
    String logPath = fromNativePath(folder.file("run.ZolPcLog"));
    String stfPath = fromNativePath(folder.file("run.stf"));
};

TEST_F(StfExport, TheLogReaderFindsEveryChannelResampledWithMarkersAndNotes) {
    // 40 s of one channel at 1 kHz is more than 128 KiB of output: it goes
    // to the store from its spill file.
    ChannelPlan fast, real;
    fast.typeCode = 4;
    fast.source = described("Rpm", 4, {"EngineSpeed", "EngineSpeedRaw"});
    for (uint64_t t = 0; t <= 40000; t += 10) fast.samples.push_back({t, 1000 + t});
    real.typeCode = vorncom::kTypeFloat;
    real.source = described("Lambda", 4, {"Lambda"});
    // The log takes plain bytes, so the float goes in as its bit pattern and not as a converted
    // number.
    float f = 0.75f;
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    real.samples = {{0, bits}, {39990, bits}};
    VloMarker marker;
    // 3723004 ms is 1 h 2 min 3 s and 4 ms, giving each field of the stored marker a different
    // value. It lies far beyond the 40 s of samples, and the run time must not follow it.
    marker.timeMs = 3723004;
    writeLog(logPath, {fast, real}, {marker}, String("Driver: Ann"));

    PCLoggingExportSettings settings;
    settings.logPath = logPath;
    settings.outputPath = stfPath;
    ASSERT_TRUE(settings.loadChannels());
    // Replaces the proposed rate by index 0, a value every millisecond, which makes 160000 bytes
    // of output.
    settings.channels[0].rateIndex = 0;
    settings.channels.resize(1);  // the second channel takes 20 ms
    PCLoggingExporterImpl impl(settings);
    ASSERT_TRUE(impl.exportLog()) << impl.failureText();
    EXPECT_EQ(impl.progressPercent(), 100);
    // Both channels are exported although the settings now hold an entry for the first one only.
    EXPECT_EQ(impl.channelCount(), 2);

    yev::stf::File file;
    ASSERT_TRUE(file.open(stfPath)) << file.errorText();
    EXPECT_EQ(file.loggerType(), 3);
    EXPECT_TRUE(file.isEcuLog());
    EXPECT_EQ(file.runTimeMs(), 40000u);
    ASSERT_EQ(file.sourceCount(), 2u);
    EXPECT_EQ(file.sources()[0]->info()->name, String("Rpm_SRC"));
    EXPECT_EQ(file.sources()[1]->info()->name, String("Lambda_SRC"));
    ASSERT_EQ(file.outputCount(), 3u);
    EXPECT_EQ(file.outputs()[1]->info()->name, String("EngineSpeedRaw"));
    // The first source has two outputs, so the third output must point at the second source and
    // not follow its own position.
    EXPECT_EQ(file.outputs()[2]->sourceChannel(), file.sources()[1].get());

    yev::stf::Source& rpm = *file.sources()[0];
    ASSERT_TRUE(rpm.hasData());
    // Ticks 0 to 39999 ms, as the end of the run is excluded. The sample at 40000 ms sets the run
    // time and never shows up as a value.
    ASSERT_EQ(rpm.elementCount(), 40000u);
    std::vector<uint8_t> raw;
    ASSERT_TRUE(rpm.readElements(*file.session(), 0, 40000, raw));
    ASSERT_EQ(raw.size(), 160000u);
    auto at = [&](std::size_t i) {
        uint32_t v = 0;
        std::memcpy(&v, raw.data() + 4 * i, 4);
        return v;
    };
    EXPECT_EQ(at(0), 0u);
    EXPECT_EQ(at(1), 1000u);     // the sample at 0 ms, held
    EXPECT_EQ(at(10), 1000u);    // the sample at 10 ms is not before 10 ms
    EXPECT_EQ(at(11), 1010u);
    EXPECT_EQ(at(39999), 40990u);  // the sample at 39990 ms

    yev::stf::Source& lambda = *file.sources()[1];
    // 40000 ms at one value every 20 ms.
    ASSERT_EQ(lambda.elementCount(), 2000u);
    raw.clear();
    ASSERT_TRUE(lambda.readElements(*file.session(), 1999, 1, raw));
    ASSERT_EQ(raw.size(), 4u);
    float got = 0;
    std::memcpy(&got, raw.data(), 4);

    EXPECT_EQ(got, 0.75f);

    const Corvane5::Item log = file.loggerItem();
    EXPECT_EQ(log.firstChild(ids::TID_IDENTITY).getUtf16(ids::VID_NAME), String("SimEcu"));
    // The identity keeps the three numbers and drops the letter; the processing text further down
    // still shows the full "2.1.7b".
    EXPECT_EQ(log.firstChild(ids::TID_IDENTITY).getVersion(), String("2.1.7"));
    // One group for each rate in use. The fallback of 99 keeps a missing index from passing as
    // rate 0.
    const Corvane5::Item rates[] = {log.child(ids::TID_RATE_GROUP, 0), log.child(ids::TID_RATE_GROUP, 1)};
    EXPECT_EQ(rates[0].getValue<uint8_t>(ids::VID_RATE_INDEX, 99), 0);
    EXPECT_EQ(rates[1].getValue<uint8_t>(ids::VID_RATE_INDEX, 99), 4);
    EXPECT_EQ(log.firstChild(ids::TID_SOURCE).getValue<uint16_t>(ids::VID_COMCODE, 0), 0x1234);
    EXPECT_EQ(log.firstChild(ids::TID_SOURCE).getValue<uint32_t>(10030, 0), 0x89ABCDEFu);
    const Corvane5::Item decoder = log.firstChild(ids::TID_SENSOR_SCALAR);
    EXPECT_EQ(decoder.getUtf16(ids::VID_NAME), String("EngineSpeed_SC"));
    EXPECT_EQ(decoder.getValue<double>(ids::VID_MIN, 0), -5.0);
    // The raw form is the integer limit extended with its sign to 64 bits, so -5 is compared as an
    // unsigned pattern.
    EXPECT_EQ(decoder.getValue<uint64_t>(13503, 0), uint64_t(int64_t(-5)));
    EXPECT_FALSE(decoder.hasValue(13505)) << "a floating-point limit has no raw form";

    ASSERT_EQ(log.childCount(ids::TID_RUN_RECORD), 1u);
    const Corvane5::Item m = log.firstChild(ids::TID_RUN_RECORD);
    // Read in the order hours, minutes, seconds, milliseconds, to compare with 1, 2, 3 and 4.
    const int hms[] = {m.getValue<uint8_t>(1070, 0), m.getValue<uint8_t>(1069, 0), m.getValue<uint8_t>(1068, 0),
                       m.getValue<uint16_t>(1067, 0)};
    EXPECT_EQ(std::vector<int>(hms, hms + 4), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(m.getValue<uint32_t>(ids::VID_TIME_MS, 0), 3723004u);

    const String text = file.processingText();
    // The text goes on with the time of conversion, which differs from run to run, so only what
    // stands before it and the notes at the end are compared.
    EXPECT_TRUE(text.StartsWith(String("PC log of ECU type 'SimEcu' version '2.1.7b'\r\nConverted to STF format on ")))
        << text;
    EXPECT_TRUE(text.EndsWith(String("\r\nDriver: Ann"))) << text;

    // No spill file outlives the export.
    for (const auto& entry : std::filesystem::directory_iterator(spills.path()))
        EXPECT_EQ(entry.path().filename().string().find("DataChan"), std::string::npos) << entry.path();
}

// The log, the exported file and the spill files may all lie in folders
// named beyond ASCII.
TEST(StfExportBeyondAscii, ALogExportsThroughSpillFilesInFoldersNamedBeyondAscii) {
    testing_support::TempFolder folder("pclog ø 日本");
    OwnSpillFolder spills(folder);
    // The folders are made first, as the log and the exported file are both written into them.
    std::filesystem::create_directories(folder.path() / "Übung ø");
    const String logPath = fromNativePath(folder.file("Übung ø/kalibrierung-é.ZolPcLog"));
    const String stfPath = fromNativePath(folder.file("Übung ø/zweite-ß日本.stf"));
    // More than 128 KiB of output: it reaches the store through a spill file.
    ChannelPlan fast;
    fast.typeCode = 4;
    fast.source = described("Rpm", 4, {"EngineSpeed"});
    for (uint64_t t = 0; t <= 40000; t += 10) fast.samples.push_back({t, 1000 + t});
    writeLog(logPath, {fast});

    PCLoggingExportSettings settings;
    settings.logPath = logPath;
    settings.outputPath = stfPath;
    ASSERT_TRUE(settings.loadChannels());
    settings.channels[0].rateIndex = 0;
    PCLoggingExporterImpl impl(settings);
    ASSERT_TRUE(impl.exportLog()) << impl.failureText();
    // Looks for the file by its real name through the file system. The project's own reader alone
    // might open a wrongly encoded name that the writer had encoded in the same way.
    ASSERT_TRUE(std::filesystem::is_regular_file(folder.path() / "Übung ø" / "zweite-ß日本.stf"));
    yev::stf::File file;
    ASSERT_TRUE(file.open(stfPath)) << file.errorText();
    ASSERT_EQ(file.sourceCount(), 1u);
    EXPECT_EQ(file.sources()[0]->elementCount(), 40000u);
    for (const auto& entry : std::filesystem::directory_iterator(spills.path()))
        EXPECT_EQ(entry.path().filename().string().find("DataChan"), std::string::npos) << entry.path();
}

TEST_F(StfExport, ALogWithoutMarkersOrNotesWritesNeither) {
    ChannelPlan plan;
    plan.source = described("A", 1, {"a"});
    plan.typeCode = 1;
    plan.samples = {{0, 1}, {100, 2}};
    writeLog(logPath, {plan});
    // loadChannels is not called here: the export finds the channels in the log by itself, and the
    // settings add only the rates.
    PCLoggingExportSettings settings;
    settings.logPath = logPath;
    settings.outputPath = stfPath;
    settings.channels.resize(5);  // more entries than channels: the rest are ignored
    PCLoggingExporterImpl impl(settings);
    ASSERT_TRUE(impl.exportLog());
    yev::stf::File file;
    ASSERT_TRUE(file.open(stfPath)) << file.errorText();
    EXPECT_EQ(file.loggerItem().childCount(ids::TID_RUN_RECORD), 0u);
    // Without notes the text ends at the line break after the conversion line.
    EXPECT_TRUE(file.processingText().EndsWith(String("\r\n"))) << file.processingText();
    EXPECT_EQ(file.loggerItem().firstChild(ids::TID_SENSOR_SCALAR).getValue<uint8_t>(ids::VID_NARROW, 0), 1);
}

TEST_F(StfExport, RefusesARateOutsideTheTableBeforeWritingAnything) {
    ChannelPlan plan;
    plan.source = described("A", 2, {"a"});
    plan.samples = {{0, 1}};
    writeLog(logPath, {plan});
    // The two values next to the table, whose indexes run from 0 to 9. The log itself is readable,
    // so the refusal comes from the rate alone.
    for (int bad : {10, -1}) {
        PCLoggingExportSettings settings;
        settings.logPath = logPath;
        settings.outputPath = stfPath;
        settings.channels.resize(1);
        settings.channels[0].rateIndex = bad;
        PCLoggingExporterImpl impl(settings);
        EXPECT_FALSE(impl.exportLog()) << bad;
        EXPECT_FALSE(fileExists(stfPath));
    }
    PCLoggingExportSettings unreadable;
    unreadable.logPath = fromNativePath(folder.file("missing.ZolPcLog"));
    unreadable.outputPath = stfPath;
    PCLoggingExporterImpl impl(unreadable);
    EXPECT_FALSE(impl.exportLog());
    EXPECT_FALSE(impl.failureText().empty());
}

TEST_F(StfExport, TheExportThreadKeepsTheErrorOfAFailedExport) {
    ChannelPlan odd;
    // Four-byte values described as five: no output type fits.
    odd.typeCode = 4;
    odd.source = described("Wide", 5, {"w"});
    odd.samples = {{0, 1}, {10, 2}};
    writeLog(logPath, {odd});
    PCLoggingExportSettings settings;
    settings.logPath = logPath;
    settings.outputPath = stfPath;

    PCLoggingExporter exporter(settings);
    int finished = 0;
    // Connected before the start, so that the signal cannot come before anyone listens.
    exporter.finished.connect([&] { ++finished; });
    exporter.start();
    // The export runs beside the test, so the event loop has to turn until the signal was counted.
    // The result and the error text are read only after that.
    ASSERT_TRUE(runLoopUntil([&] { return finished == 1; }));
    EXPECT_TRUE(exporter.isFinished());
    EXPECT_FALSE(exporter.succeeded());
    EXPECT_EQ(exporter.errorText(), String("Unhandled element size (5) for channel \"Wide\""));

    ChannelPlan plain;
    plain.source = described("Fine", 2, {"f"});
    plain.samples = {{0, 1}, {10, 2}};
    // Puts a sound log at the same path, so the same settings now succeed and the failure before
    // is shown to come from the log.
    writeLog(logPath, {plain});
    PCLoggingExporter good(settings);
    EXPECT_FALSE(good.isFinished());
    good.finished.connect([&] { ++finished; });
    good.start();
    // The counter is shared by both exporters, hence 2. Exactly 2 also means that the first one
    // has not reported again.
    ASSERT_TRUE(runLoopUntil([&] { return finished == 2; }));
    EXPECT_TRUE(good.succeeded());
    EXPECT_TRUE(good.errorText().empty());
    EXPECT_EQ(good.progress(), 1.0);
    EXPECT_TRUE(fileExists(stfPath));
}

TEST_F(StfExport, ACancelledExportStopsWithinTheChannelAndWritesNothing) {
    ChannelPlan plan;
    plan.source = described("Long", 2, {"l"});
    for (uint64_t t = 0; t <= 20000; t += 100) plan.samples.push_back({t, t});
    writeLog(logPath, {plan});
    PCLoggingExportSettings settings;
    settings.logPath = logPath;
    settings.outputPath = stfPath;
    // An entry made by resizing has rate 0, one value per millisecond, while a channel without an
    // entry would get 20 ms and far fewer values to stop in.
    settings.channels.resize(1);  // rate 0: 20,000 output values

    PCLoggingExporter exporter(settings);
    int finished = 0;
    exporter.finished.connect([&] { ++finished; });
    // The request is made before the thread runs, so starting must not clear it. That makes the
    // outcome independent of how fast the export is.
    exporter.requestStop();  // asked to stop before it gets far: the first look ends it
    exporter.start();
    ASSERT_TRUE(runLoopUntil([&] { return finished == 1; }));
    EXPECT_FALSE(exporter.succeeded());
    EXPECT_EQ(exporter.errorText(), String("Export cancelled."));
    // A full export ends at 1.0, so a low value shows that it stopped early and was not just
    // reported as cancelled after finishing.
    EXPECT_LT(exporter.progress(), 0.5);
    EXPECT_FALSE(fileExists(stfPath));
}

}  // namespace
}  // namespace vorn
