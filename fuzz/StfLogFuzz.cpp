// Reads arbitrary bytes as an STF log: the document is opened plain or
// enciphered, its access list asked, its set-up extracted and its notes,
// run records (sorted, each a marker with a date only of a calendar month)
// and identity read; then it is opened as a data source, its first
// channels' walks are compared with single reads, and every channel is read
// with its times. Nothing may crash, allocate past
// what the input holds, or write to the file that is read.

#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"
#include "logdata/files/ChannelSampleReader.h"
#include "logdata/formats/LogDataSourceStf.h"
#include "logdata/formats/StfFile.h"
#include "logdata/formats/StfLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <algorithm>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

class NullHost : public yev::LogDataSourceHost {
public:
    void notifyChannelChanged(yev::LogChannel&) override {}
    void notifyBaseUnitsChanged() override {}
    void notifyLimitsChanged() override {}
    void notifyPeakDataChanged(yev::LogChannel&) override {}
    void notifyChannelsChanged() override {}
    vorn::String fileName() const override { return vorn::String(); }
};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The first channels walked to their end in ranges (the long blocks of a
// walk) give the values a second reader reads one by one.
void compareWalks(yev::LogDataSourceStf& source) {
    std::vector<vorn::String> names;
    source.channelNames(names);
    std::vector<double> range(999);
    for (std::size_t c = 0; c < std::min<std::size_t>(names.size(), 4); ++c) {
        const yev::LogChannelPtr channel = source.channelByName(names[c]);
        if (!channel) continue;
        yev::ChannelSampleReader walk(channel, 4096);
        yev::ChannelSampleReader single(channel, 4096);
        for (uint64_t at = 0; at < 20000;) {
            const std::size_t got = walk.readValues(at, range.size(), range.data());
            if (got == 0) break;
            for (std::size_t k = 0; k < got; ++k) {
                // A read of the file that fails delivers nothing; what both
                // readers read must agree.
                double one = 0;
                if (single.readValues(at + k, 1, &one) == 1) check(sameBits(one, range[k]));
            }
            at += got;
        }
    }
}

// Every channel from its start, a block at a time, with its times; and the
// blocks of every source and time source directly.
void readChannels(const vorn::String& path, bool streamed) {
    NullHost host;
    vorn::RCPtr<yev::LogDataSourceStf> source(new yev::LogDataSourceStf(&host, {}));
    source->setStreaming(streamed);
    vorn::String error;
    if (!source->open(path, &error)) {
        check(!error.empty());
        return;
    }
    yev::stf::File& file = source->file();
    for (const auto& s : file.sources()) {
        std::vector<uint8_t> bytes;
        (void)s->readElements(*file.session(), 0, std::min<uint64_t>(s->elementCount(), 4096), bytes);
    }
    for (const auto& t : file.timeSources()) {
        yev::TimeValue times[64];
        const uint64_t n = std::min<uint64_t>(t->elementCount(), 64);
        (void)t->readTimes(0, times, uint32_t(n), nullptr);
        uint64_t index = 0;
        (void)t->indexAtTime(index, yev::TimeValue(1'000'000), nullptr);
    }
    compareWalks(*source);
    source->setActivation(true);
    for (uint32_t channel = 0; channel < file.outputCount(); ++channel) {
        const yev::stf::Source* data = file.outputs()[channel]->dataSource();
        const int32_t size = data ? data->info()->layout.rawSize : 0;
        yev::SampleBlock block;
        block.elementSize = uint32_t(size > 0 && size <= 8 ? size : 1);
        uint64_t next = 0;
        for (uint64_t start = 0, blocks = 0; blocks < 64; ++blocks) {
            block.start = start;
            block.size(256, true);
            const uint32_t got = source->readSamples(channel, block, next);
            if (got == 0 || next <= start) break;
            start = next;
        }
        uint64_t index = 0;
        (void)source->indexAtTime(channel, yev::TimeValue(5'000'000), index);
        yev::TimeValue t;
        source->timeAtIndex(t, channel, 3);
    }
    source->setActivation(false);
    source->close();
}

// The run records come sorted by time, and each makes a marker at its time
// whose date holds a day only for a month of the calendar.
void checkRunRecords(const std::vector<yev::stf::RunRecord>& records) {
    for (std::size_t i = 1; i < records.size(); ++i) check(records[i - 1].timeMs <= records[i].timeMs);
    for (const yev::stf::RunRecord& record : records) {
        const yev::LogDataMarker marker = yev::markerOfRunRecord(record);
        check(marker.time.count == int64_t(record.timeMs) * 1'000'000);
        check(marker.date.timeOfDayNs() >= 0);
        if (record.month < 1 || record.month > 12) check(marker.date.dayNumber() == 0);
        check(record.overridden || record.kind == yev::stf::normaliseMarkerKind(record.kind));
    }
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vorn::fuzz::ScratchFolder& scratch = vorn::fuzz::ScratchFolder::instance();
    static const std::string name = vorn::fuzz::beyondAscii("input.stf");
    if (!scratch.put(name, data, size)) return 0;
    const std::string path = scratch.file(name);
    try {
        yev::stf::File file;
        const bool opened = file.open(vorn::fromNativePath(path), size % 2 == 1);
        check(opened || !file.errorText().empty());
        if (file.session()) {
            (void)file.isProtected();
            (void)file.hasRight(yev::kRightViewLog);
            (void)file.unlock("password");
            vorn::String notes;
            file.notesXml(notes);
            checkRunRecords(file.runRecords());
            (void)file.identity().displayName();
            yev::stf::File setup;
            if (file.extractSetup(setup)) check(setup.runTimeMs() == 0 && !setup.hasData());
        }
        readChannels(vorn::fromNativePath(path), size % 3 == 1);
    } catch (const std::exception&) {
        // A reader's exception is its message to the user.
    }
    check(contents(path) == std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
