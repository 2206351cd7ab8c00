// Opens arbitrary bytes as an ITLog file: the header, the time index, every
// column read through the views as floats and as raw words, and as plain
// doubles both as a single read and as the blocks of a walk take them (from
// the stretches read ahead as columns, copied or lent), all alike; time searches
// from wherever the last one left the view with the block that answers each,
// and a trim of the whole time range read back. Nothing may read past the
// file or size anything by a count the file cannot hold; a failed open says
// why.

#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"
#include "logdata/formats/FormatChannels.h"
#include "logdata/formats/ITLogFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

vorn::String path(const std::string& name) {
    return vorn::fromNativePath(vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii(name)));
}

void readEverything(yev::LogDataSourceITLog& source, size_t size) {
    const yev::ITLogReader& reader = source.reader();
    const uint64_t records = reader.recordCount();
    check(records * reader.recordSize() <= size);
    check(reader.timeIndex().size() <= 8192);
    const uint32_t columns = uint32_t(reader.infos().size());
    for (uint32_t column = 0; column < columns; ++column) {
        const yev::LogChannelInfo& info = *reader.infos()[column];
        yev::SampleBlock::Descriptor descriptor;
        info.fillDescriptor(descriptor);
        yev::SampleBlock block;
        block.applyDescriptor(descriptor);
        uint64_t first = 0;
        while (first < records) {
            block.start = first;
            block.size(64, true);
            uint64_t next = 0;
            const uint32_t n = source.readSamples(column, block, next);
            check(n <= 64);
            if (n == 0) break;
            check(next == first + n);
            block.setDelivered(n);
            yev::convertRawBlock(block);
            first = next;
        }
        check(first == records);
    }
    // Plain doubles: a block read on its own and the block a walk loads
    // give the same count and the same bits; a walk whose blocks take lent
    // floats (each at least one, at most as many) gives the same bits too.
    for (uint32_t column = 0; column < columns; ++column) {
        const yev::LogChannelInfo& info = *reader.infos()[column];
        yev::SampleBlock::Descriptor descriptor;
        info.fillDescriptor(descriptor);
        yev::SampleBlock single, walked;
        single.applyDescriptor(descriptor);
        walked.applyDescriptor(descriptor);
        std::vector<double> singleValues;
        bool allValues = true;
        uint64_t first = 0;
        while (first < records) {
            uint32_t got[2] = {0, 0};
            yev::SampleBlock* blocks[2] = {&single, &walked};
            for (int k = 0; k < 2; ++k) {
                yev::SampleBlock& block = *blocks[k];
                block.start = first;
                block.size(700, true);
                block.values.assign(700, 0.0);
                block.valuesHeld = false;
                block.timesPending = false;
                block.acceptsValues = true;
                block.defersTimes = true;
                block.followsWalk = k == 1 && first != 0;
                uint64_t next = 0;
                got[k] = source.readSamples(column, block, next);
                check(got[k] <= 700);
                check(next == first + got[k]);
            }
            check(got[0] == got[1]);
            check(single.valuesHeld == walked.valuesHeld);
            if (single.valuesHeld)
                check(std::memcmp(single.values.data(), walked.values.data(), got[0] * sizeof(double)) == 0);
            allValues = allValues && single.valuesHeld;
            if (single.valuesHeld) singleValues.insert(singleValues.end(), single.values.begin(), single.values.begin() + got[0]);
            if (got[0] == 0) break;
            first += got[0];
        }
        check(first == records);
        if (!allValues) continue;
        yev::SampleBlock lent;
        lent.applyDescriptor(descriptor);
        std::vector<double> lentValues;
        for (first = 0; first < records;) {
            lent.start = first;
            lent.size(700, true);
            lent.values.assign(700, 0.0);
            lent.valuesHeld = false;
            lent.lent.reset();
            lent.timesPending = false;
            lent.acceptsValues = true;
            lent.acceptsLentFloats = true;
            lent.defersTimes = true;
            lent.followsWalk = first != 0;
            uint64_t next = 0;
            const uint32_t got = source.readSamples(column, lent, next);
            check(got >= 1 && got <= 700);
            check(next == first + got);
            check(lent.valuesHeld != bool(lent.lent));
            const std::size_t at = lentValues.size();
            lentValues.resize(at + got);
            if (lent.lent)
                yev::floatWordsToDoubles(lent.lent.words(), got, lentValues.data() + at);
            else
                std::memcpy(lentValues.data() + at, lent.values.data(), got * sizeof(double));
            first += got;
        }
        check(lentValues.size() == singleValues.size());
        check(std::memcmp(lentValues.data(), singleValues.data(), lentValues.size() * sizeof(double)) == 0);
    }
    const int64_t last = reader.lastRecordTime();
    for (const int64_t t : {int64_t(-1), int64_t(0), last / 3, last / 2, last, last + 1, int64_t(1) << 62}) {
        uint64_t index = 0;
        check(source.indexAtTime(0, yev::TimeValue(t), index));
        check(index < records);
        yev::TimeValue at;
        source.timeAtIndex(at, 0, index);
        // The block that answers a seek: at least its first record, never
        // past the end.
        if (columns == 0) continue;
        yev::SampleBlock block;
        block.start = index;
        block.size(64, true);
        block.answersSeek = true;
        uint64_t next = 0;
        const uint32_t n = source.readSamples(0, block, next);
        check(n >= 1 && n <= 64 && n <= records - index);
        check(next == index + n);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vorn::fuzz::ScratchFolder& scratch = vorn::fuzz::ScratchFolder::instance();
    if (!scratch.put(vorn::fuzz::beyondAscii("input.itlog"), data, size)) return 0;
    vorn::RCPtr<yev::LogDataSourceITLog> source(new yev::LogDataSourceITLog(nullptr, yev::formatSourceServices()));
    vorn::String error;
    if (!source->open(path("input.itlog"), &error)) {
        check(!error.empty());
        return 0;
    }
    std::vector<vorn::String> names;
    source->channelNames(names);
    readEverything(*source, size);

    yev::ITLogTrimOptions options;
    options.channelNames = names;
    options.start = yev::TimeValue(INT64_MIN);
    options.end = yev::TimeValue(INT64_MAX);
    options.outputPath = path("trimmed.itlog");
    if (source->trim(options, {}, nullptr)) {
        vorn::RCPtr<yev::LogDataSourceITLog> trimmed(new yev::LogDataSourceITLog(nullptr, yev::formatSourceServices()));
        if (trimmed->open(options.outputPath, &error)) readEverything(*trimmed, size);
    }
    source->close();
    return 0;
}
