#include "ecu/operations/internal_log/LogProcessor.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/FileStream.h"
#include "framework/core/Files.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vorncom {

namespace {

uint16_t be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint64_t le64(const uint8_t* p) { return uint64_t(le32(p)) | (uint64_t(le32(p + 4)) << 32); }

[[noreturn]] void badFile(const char* text) { throw BadLogFile(vorn::tr(text)); }

// Reads count bytes at the stream's position, failing the run with a clear
// text when the file ends first.
void readExact(vorn::TStream& stream, void* buffer, uint64_t count) {
    if (stream.position() > stream.size() || stream.size() - stream.position() < count)
        badFile("Error in file - the header exceeds the end of the file.");
    stream.read(buffer, uint32_t(count));
}

constexpr double kStandardPeriods[10] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};

uint8_t rateCodeFor(double period) {
    const double limits[9] = {2, 5, 10, 21, 52, 105, 210, 525, 1010};
    for (uint8_t code = 0; code < 9; ++code)
        if (period < limits[code]) return code;
    return 9;
}

constexpr uint32_t kMaxContainerEntries = 8192;

}  // namespace

EcuDataRef commCodeDataRef(uint16_t code) {
    if (code >= 0x7F00 && code <= 0x7FFF) return EcuDataRef{kNoEcuAddress, 1, 0};
    if (code == 0) return EcuDataRef{0, 0, 0};
    return EcuDataRef{uint32_t(code & 0x1FFF), (code & 0x2000) ? 2u : 1u, 0};
}

uint64_t LogChannelFileData::sampleCount() const {
    if (sampleSize == 0) return 0;
    if (!raw.empty()) return bytesWritten / sampleSize;
    return disk.sampleCount();
}

uint32_t LogChannelFileData::durationMs() const {
    const uint64_t p = periodOverride ? periodOverride : period;
    return uint32_t(p * sampleCount() / 1000);
}

LogProcessor::LogProcessor(int32_t type, uint64_t size, ICalibration* cal, IProcessLogDelegate* del)
    : fileType(type), fileSize(size), calibration(cal), delegate(del) {
    vyn = calibration ? calibration->vyn() : nullptr;
    if (vyn) {
        if (Option* option = vyn->findOption(L"log rate")) {
            const double value = option->getRaw(SiteIndex::empty(), nullptr, calibration).toDouble();
            if (std::isfinite(value) && value >= 0 && value < 4294967296.0) logRateOption = uint32_t(value);
        }
    }
}

LogProcessor::~LogProcessor() = default;

void LogProcessor::message(const vorn::String& text) {
    if (delegate) delegate->logMessage(text);
}

void LogProcessor::checkAbort() {
    if (delegate && delegate->isAborted()) throw ProcessLogAborted(vorn::tr("Aborted"));
}

void LogProcessor::progress(double fraction) {
    if (delegate) delegate->setProgress(fraction);
    checkAbort();
}

void LogProcessor::validate(vorn::TStream& stream) {
    message(vorn::tr("Validating File..."));
    validateOnly = true;
    decode(stream);
    progress(0.1);
    message(vorn::tr("Validated OK."));
}

void LogProcessor::process(vorn::TStream& stream, const vorn::String& log, const vorn::String& output) {
    logPath = log;
    outputPath = output;
    readCorruptBlocks();
    message(vorn::tr("Reading File..."));
    validateOnly = false;
    decode(stream);
    if (!decodedElsewhere) writeDocument();
}

void LogProcessor::readCorruptBlocks() {
    const vorn::String path = logPath + L".corrupt";
    if (!vorn::fileExists(path)) return;
    message(vorn::tr("Reading corrupt blocks file..."));
    vorn::TFileStream file(path.ToStdWstring(), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
    const uint64_t size = file.size();
    if (size < 4) badFile("Error in corrupt blocks file - it is too small.");
    uint8_t word[4];
    file.read(word, 4);
    corruptBlockSize = le32(word);
    std::vector<uint8_t> rest(std::size_t((size - 4) / 4 * 4));
    if (!rest.empty()) file.read(rest.data(), uint32_t(rest.size()));
    for (std::size_t i = 0; i < rest.size(); i += 4) corruptBlocks.push_back(le32(&rest[i]));
    message(vorn::tr("%0 corrupted blocks.").arg(uint64_t(corruptBlocks.size())));
}

void LogProcessor::checkCorrupt(uint64_t position) {
    const uint32_t before = nextCorrupt;
    while (nextCorrupt < corruptBlocks.size()) {
        const uint64_t start = uint64_t(corruptBlocks[nextCorrupt]) * corruptBlockSize;
        if (position < (uint64_t(1) << 32) && position < start) break;
        ++nextCorrupt;
    }
    if (nextCorrupt != before) {
        LogEvent event;
        event.type = 5;
        event.time = channels.empty() ? 0 : channels.front().durationMs();
        events.push_back(event);
    }
}

void LogProcessor::decode(vorn::TStream& stream) {
    progress(0.0);
    if (fileType == 7)
        decodeLinear(stream);
    else if (fileType == 8)
        decodeContainer(stream);
    else if (fileType >= 1 && fileType <= 6)
        decodeFrameFile(stream);
    else
        badFile("Unrecognised file type");
}

uint32_t LogProcessor::groupOf(std::size_t channel) const {
    if (channel < fastCount) return 0;
    if (channel < uint64_t(fastCount) + slowCount) return 1;
    return 2;
}

uint32_t LogProcessor::segmentTime(uint32_t frames) const {
    if (fileType == 6) return (baseTick * frames * 32) / 1000 * rateDivider;
    if (fileType == 7) return baseTick * frames / 1000;
    return (baseTick * frames / 1000) * rateDivider * 8;
}

void LogProcessor::decodeFrameFile(vorn::TStream& stream) {
    segments.assign(1, LogSegment{});
    segmentCount = 1;
    hasMarkers = fileType == 2 || fileType == 4 || fileType == 5 || fileType == 6;
    uint8_t head[5];
    const bool hasOffset = fileType >= 4;
    readExact(stream, head, hasOffset ? 5 : 3);
    channelCount = head[0];
    baseTick = le16(head + 1);
    dataOffset = hasOffset ? le16(head + 3) : 256;
    std::vector<uint8_t> descriptors(std::size_t(channelCount) * 4);
    if (!descriptors.empty()) readExact(stream, descriptors.data(), descriptors.size());

    if (fileType == 6 && channelCount != 45) badFile("Error in file - a type 6 log must have 45 channels.");
    if (fileType == 3 && channelCount < 28) badFile("Error in file - too few channels for this log type.");
    if (channelCount < 8) badFile("Error in file - too few channels for this log type.");

    channels.clear();
    channels.resize(channelCount + (fileType == 6 ? 1 : 0));
    for (std::size_t i = 0; i < channelCount; ++i) {
        channels[i].commCode = be16(&descriptors[i * 4]);
        channels[i].unused = descriptors[i * 4 + 2];
        channels[i].rateDivider = descriptors[i * 4 + 3];
    }
    if (fileType == 6) channels.back().rateDivider = 1;
    rateDivider = channels.front().rateDivider;
    if (rateDivider == 0) badFile("Error in file - log rate set to zero");
    if (fileType == 6 && logRateOption != 0) rateDivider = logRateOption;
    channels.front().period = uint64_t(rateDivider) * baseTick;
    for (auto& channel : channels) {
        channel.dataRef = commCodeDataRef(channel.commCode);
        channel.sampleSize = channel.dataRef.size;
    }
    progress(0.1);

    if (fileType == 3) {
        fastCount = 14, slowCount = 14, thirdCount = channelCount - 28u;
    } else if (fileType == 6) {
        fastCount = 6, slowCount = 8, thirdCount = 31;
    } else {
        fastCount = channelCount - 8u, slowCount = 8, thirdCount = 0;
    }
    buildLayout();
    if (frameSize == 0) badFile("Error in file - the frame size is zero.");
    if (fileSize < dataOffset) badFile("Error in file - log start position exceeds the end of the file.");
    frameCount = uint32_t(std::min<uint64_t>((fileSize - dataOffset) / frameSize, UINT32_MAX));
    if (validateOnly) return;

    sizeRawBuffers();
    progress(0.2);
    stream.seek(dataOffset, vorn::TStream::FromStart);
    readFrames(stream);
}

void LogProcessor::buildLayout() {
    layout.clear();
    type3Groups.clear();
    uint32_t offset = 0;
    auto add = [&](std::vector<Slot>& into, std::size_t channel) {
        const uint32_t size = channels[channel].sampleSize;
        into.push_back(Slot{uint32_t(channel), offset, size});
        offset += size;
    };
    auto addFast = [&](std::vector<Slot>& into) {
        for (std::size_t a = 0; a < fastCount; ++a) add(into, a);
    };
    if (fileType == 6) {
        for (uint32_t k = 0, slot = 0; k < 32; ++k) {
            auto put = [&](std::size_t channel) {
                layout.push_back(Slot{uint32_t(channel), slot * 2, std::min<uint32_t>(channels[channel].sampleSize, 2)});
                ++slot;
            };
            for (std::size_t a = 0; a < 6; ++a) put(a);
            put(6 + k % 8);
            if (k < 31) put(14 + k);
        }
        frameSize = 512;
        return;
    }
    if (fileType == 7) {
        for (std::size_t i = 0; i < channels.size(); ++i)
            layout.push_back(Slot{uint32_t(i), uint32_t(i * 2), std::min<uint32_t>(channels[i].sampleSize, 2)});
        frameSize = uint32_t(channels.size() * 2 + 2);
        return;
    }
    if (fileType == 3) {
        const std::size_t bStart = fastCount, cStart = fastCount + slowCount, cEnd = cStart + thirdCount;
        uint32_t f1 = 0;
        for (std::size_t b = bStart; b < cStart; b += 2) {
            f1 += 0;
            for (std::size_t a = 0; a < fastCount; ++a) f1 += channels[a].sampleSize;
            f1 += channels[b].sampleSize + (b + 1 < cStart ? channels[b + 1].sampleSize : 0);
        }
        for (std::size_t c = cStart; c < cEnd; c += 2) {
            std::vector<Slot> group;
            for (std::size_t b = bStart; b < cStart; b += 2) {
                addFast(group);
                add(group, b);
                if (b + 1 < cStart) add(group, b + 1);
            }
            addFast(group);
            add(group, c);
            if (c + 1 < cEnd) add(group, c + 1);
            layout.insert(layout.end(), group.begin(), group.end());
            type3Groups.push_back(std::move(group));
        }
        frameSize = thirdCount ? offset : f1;
        return;
    }
    for (std::size_t j = 0; j < slowCount; ++j) {
        addFast(layout);
        add(layout, fastCount + j);
    }
    frameSize = offset + (hasMarkers ? 2u : 0u);
}

// The frames bound every buffer: each slot of a channel fills once per
// frame, and at most one frame more follows the counted ones (type 3).
void LogProcessor::sizeRawBuffers() {
    std::vector<uint64_t> perFrame(channels.size(), 0);
    for (const Slot& slot : layout) perFrame[slot.channel] += slot.size;
    for (std::size_t i = 0; i < channels.size(); ++i) {
        channels[i].raw.resize(std::size_t(perFrame[i] * (uint64_t(frameCount) + 1)));
        channels[i].bytesWritten = 0;
    }
}

void LogProcessor::copySlots(const std::vector<Slot>& slots, const uint8_t* bytes, uint32_t base) {
    for (const Slot& slot : slots) {
        LogChannelFileData& channel = channels[slot.channel];
        if (channel.raw.size() - channel.bytesWritten < slot.size) channel.raw.resize(channel.raw.size() + 4096);
        uint8_t* out = channel.raw.data() + channel.bytesWritten;
        const uint8_t* in = bytes + (slot.offset - base);
        if (slot.size == 2) {
            out[0] = in[0];
            out[1] = in[1];
        } else if (slot.size == 1) {
            out[0] = in[0];
        }
        channel.bytesWritten += slot.size;
    }
}

namespace {

// Serves the frames of a stream from reads of many frames at a time, so
// that a frame costs no call into the file; position is where the stream
// would stand had each frame been read alone. A read stays small enough
// (64 KiB) to be still in the cache when its frames are decoded.
class FrameChunks {
public:
    FrameChunks(vorn::TStream& stream, uint32_t frameSize, uint32_t frames, std::vector<uint8_t>& buffer)
        : position(stream.position()), m_stream(stream), m_frameSize(frameSize), m_end(stream.size()),
          m_framesLeft(frames), m_buffer(buffer) {
        m_chunkFrames = std::max<uint64_t>(1, (uint64_t(1) << 16) / frameSize);
        m_buffer.resize(std::size_t(std::min<uint64_t>(m_chunkFrames, std::max<uint32_t>(frames, 1)) * frameSize));
    }

    bool haveFrame() const { return position <= m_end && m_end - position >= m_frameSize; }

    const uint8_t* next() {
        if (m_at == m_count) refill();
        const uint8_t* frame = m_buffer.data() + std::size_t(m_at) * m_frameSize;
        ++m_at;
        position += m_frameSize;
        return frame;
    }

    // Leaves the stream after the frames served.
    void settle() { m_stream.seek(int64_t(position), vorn::TStream::FromStart); }

    uint64_t position;

private:
    void refill() {
        const uint64_t whole = haveFrame() ? (m_end - position) / m_frameSize : 0;
        uint64_t n = std::min<uint64_t>({m_framesLeft, m_chunkFrames, whole});
        // Past the last whole frame the stream's own read of one frame
        // fails the run as reading frame by frame does.
        if (n == 0) n = 1;
        m_stream.read(m_buffer.data(), uint32_t(n * m_frameSize));
        m_count = uint32_t(n);
        m_at = 0;
        m_framesLeft -= std::min<uint64_t>(m_framesLeft, n);
    }

    vorn::TStream& m_stream;
    uint32_t m_frameSize;
    uint64_t m_end;
    uint64_t m_framesLeft;
    uint64_t m_chunkFrames = 1;
    std::vector<uint8_t>& m_buffer;
    uint32_t m_at = 0, m_count = 0;
};

}  // namespace

// A frame adds each channel's slots, in layout order, at the end of its
// buffer: the decoder walks the slots channel by channel, so that each
// channel's share of a frame is written in one run.
void LogProcessor::compileLayout() {
    std::vector<std::vector<Piece>> byChannel(channels.size());
    for (const Slot& slot : layout)
        if (slot.size) byChannel[slot.channel].push_back(Piece{slot.offset, slot.size});
    pieces.clear();
    runs.clear();
    for (std::size_t c = 0; c < channels.size(); ++c) {
        if (byChannel[c].empty()) continue;
        Run run{channels[c].raw.data() + channels[c].bytesWritten, uint32_t(c), 0, uint32_t(pieces.size()),
                uint32_t(byChannel[c].size())};
        for (const Piece& piece : byChannel[c]) run.bytes += piece.size;
        const std::vector<Piece>& own = byChannel[c];
        run.evenPairs = true;
        run.start = own.front().offset;
        run.stride = own.size() > 1 && own[1].offset > own[0].offset ? own[1].offset - own[0].offset : 0;
        for (std::size_t k = 0; k < own.size(); ++k)
            if (own[k].size != 2 || own[k].offset != run.start + uint32_t(k) * run.stride) run.evenPairs = false;
        if (own.size() > 1 && run.stride == 0) run.evenPairs = false;
        pieces.insert(pieces.end(), byChannel[c].begin(), byChannel[c].end());
        runs.push_back(run);
    }
}

// The buffers hold a share for every counted frame (sizeRawBuffers), and at
// most the counted frames are decoded.
void LogProcessor::decodeFrame(const uint8_t* frame) {
    const Piece* all = pieces.data();
    for (Run& run : runs) {
        uint8_t* __restrict out = run.out;
        if (run.evenPairs) {
            const uint8_t* __restrict in = frame + run.start;
            for (uint32_t k = 0; k < run.count; ++k, in += run.stride, out += 2) std::memcpy(out, in, 2);
            run.out += run.bytes;
            channels[run.channel].bytesWritten += run.bytes;
            continue;
        }
        for (const Piece *piece = all + run.first, *end = piece + run.count; piece != end; ++piece) {
            const uint8_t* __restrict in = frame + piece->offset;
            if (piece->size == 2) {
                uint16_t sample;
                std::memcpy(&sample, in, 2);
                std::memcpy(out, &sample, 2);
                out += 2;
            } else if (piece->size == 1) {
                *out++ = in[0];
            } else {
                std::memcpy(out, in, piece->size);
                out += piece->size;
            }
        }
        run.out += run.bytes;
        channels[run.channel].bytesWritten += run.bytes;
    }
}

void LogProcessor::readFrames(vorn::TStream& stream) {
    compileLayout();
    auto frameProgress = [&](uint32_t index) { progress(0.2 + 0.8 * double(index) / double(frameCount)); };
    // Progress calls cost a cross-thread post; keep them to a few hundred.
    const uint32_t step = std::max<uint32_t>(1, frameCount / 500);

    if (!hasMarkers && fileType != 7) {
        FrameChunks frames(stream, frameSize, frameCount, frameBuffer);
        for (uint32_t i = 0; i < frameCount; ++i) {
            if (i % step == 0)
                frameProgress(i);
            else
                checkAbort();
            decodeFrame(frames.next());
            ++framesDecoded;
            checkCorrupt(frames.position);
        }
        frames.settle();
        if (fileType == 3) {
            for (const auto& group : type3Groups) {
                uint32_t size = 0;
                for (const Slot& slot : group) size += slot.size;
                if (stream.size() - stream.position() < size) break;
                std::vector<uint8_t> bytes(size);
                stream.read(bytes.data(), size);
                copySlots(group, bytes.data(), group.front().offset);
            }
        }
        finishSegments(false, 0, 0, 0, {});
        return;
    }

    segments.clear();
    uint8_t word[2];
    if (stream.size() - stream.position() < 2) badFile("Error in file - log start position exceeds the end of the file.");
    stream.read(word, 2);
    const uint16_t m0 = be16(word);
    const bool twoOrFour = fileType == 2 || fileType == 4;
    auto session = [&](uint16_t m) -> uint32_t { return fileType == 2 ? m : uint32_t(m & 0xFF); };
    uint32_t previous = twoOrFour ? session(m0) : m0;
    bool wrapKnown = false, erasedRun = false, resync = false;
    const bool wrapped = (m0 & 0x8000) != 0;
    uint32_t wrapIndex = 0;
    std::vector<std::size_t> wrapOffsets;
    auto markWrap = [&]() {
        wrapKnown = true;
        wrapIndex = framesDecoded;
        wrapOffsets.clear();
        for (const auto& channel : channels) wrapOffsets.push_back(channel.bytesWritten);
    };
    FrameChunks frames(stream, frameSize, frameCount, frameBuffer);
    for (uint32_t i = 0; i < frameCount; ++i) {
        if (i % step == 0)
            frameProgress(i);
        else
            checkAbort();
        if (!frames.haveFrame()) break;
        const uint8_t* frame = frames.next();
        const uint16_t m = be16(frame + frameSize - 2);
        if (twoOrFour) {
            if (m == 0xFFFF) {
                if (!erasedRun) {
                    segments.push_back(LogSegment{segmentTime(framesDecoded), 0xFFFF, framesDecoded, 0});
                    ++segmentCount;
                    erasedRun = true;
                }
            } else {
                erasedRun = false;
                const bool wrapHere = fileType == 4 && (m >> 8) != (m0 >> 8) && !wrapKnown;
                const uint32_t s = session(m);
                if (s == previous || wrapHere) {
                    if (wrapHere) markWrap();
                    decodeFrame(frame);
                    ++framesDecoded;
                } else if (s > previous) {
                    segments.push_back(LogSegment{segmentTime(framesDecoded), m, framesDecoded, 0});
                    ++segmentCount;
                }
                previous = s;
            }
        } else {
            const bool erased = m == 0xFFFF || (fileType == 7 && ((m >> 8) == 0xFF || (m & 0xFF) == 0xFF));
            if (erased) {
                if (fileType != 7 && !(wrapped && !wrapKnown)) break;
                if (wrapped && !wrapKnown) resync = true;
            } else {
                const bool passDiffers = ((m >> 8) & 0x7F) != ((previous >> 8) & 0x7F);
                if (resync || passDiffers) {
                    if (fileType != 7 || (wrapped && passDiffers)) markWrap();
                    resync = false;
                    previous = m;
                } else if ((m & 0xFF) == (previous & 0xFF)) {
                    decodeFrame(frame);
                    ++framesDecoded;
                } else {
                    segments.push_back(LogSegment{segmentTime(framesDecoded), m, framesDecoded, 0});
                    ++segmentCount;
                    previous = m;
                }
            }
        }
        if (fileType != 7) checkCorrupt(frames.position);
    }
    frames.settle();
    const uint32_t lastSession = twoOrFour ? previous : (previous & 0xFF);
    finishSegments(wrapKnown, wrapIndex, m0, lastSession, wrapOffsets);
}

void LogProcessor::finishSegments(bool wrapKnown, uint32_t wrapIndex, uint16_t m0, uint32_t lastSession,
                                  const std::vector<std::size_t>& wrapOffsets) {
    if (hasMarkers || fileType == 7) {
        const uint32_t s0 = fileType == 2 ? m0 : uint32_t(m0 & 0xFF);
        std::vector<LogSegment> front;
        if (wrapKnown) {
            if (lastSession != s0) front.push_back(LogSegment{0, m0, 0, 0});
            front.push_back(LogSegment{0, m0, 0, 1});
        } else {
            front.push_back(LogSegment{0, m0, 0, 0});
        }
        segments.insert(segments.begin(), front.begin(), front.end());
    }
    for (auto& channel : channels) channel.raw.resize(channel.bytesWritten);
    if (wrapKnown) {
        for (std::size_t i = 0; i < channels.size(); ++i) {
            auto& raw = channels[i].raw;
            const std::size_t at = std::min(wrapOffsets[i], raw.size());
            std::rotate(raw.begin(), raw.begin() + std::ptrdiff_t(at), raw.end());
        }
        std::size_t firstAfter = segments.size();
        for (std::size_t i = 0; i < segments.size(); ++i) {
            auto& segment = segments[i];
            if (firstAfter == segments.size() && segment.frameIndex >= wrapIndex) firstAfter = i;
            segment.frameIndex = segment.frameIndex < wrapIndex ? segment.frameIndex + (framesDecoded - wrapIndex)
                                                                : segment.frameIndex - wrapIndex;
            segment.time = segmentTime(segment.frameIndex);
        }
        std::rotate(segments.begin(), segments.begin() + std::ptrdiff_t(firstAfter), segments.end());
    }
    progress(1.0);
}

void LogProcessor::decodeLinear(vorn::TStream& stream) {
    segments.assign(1, LogSegment{});
    segmentCount = 1;
    uint8_t head[10];
    readExact(stream, head, 10);
    channelCount = be16(head);
    baseTick = uint32_t(be16(head + 2)) * 1000;
    dataOffset = be16(head + 4);
    if (channelCount == 0) badFile("Error in file - too few channels for this log type.");
    std::vector<uint8_t> codes(std::size_t(channelCount) * 2);
    readExact(stream, codes.data(), codes.size());
    channels.clear();
    channels.resize(channelCount);
    for (std::size_t i = 0; i < channelCount; ++i) {
        channels[i].commCode = be16(&codes[i * 2]);
        channels[i].rateDivider = 1;
        channels[i].dataRef = commCodeDataRef(channels[i].commCode);
        channels[i].sampleSize = channels[i].dataRef.size;
    }
    rateDivider = 1;
    channels.front().period = baseTick;
    fastCount = channelCount, slowCount = 0, thirdCount = 0;
    progress(0.1);
    buildLayout();
    if (fileSize < dataOffset) badFile("Error in file - log start position exceeds the end of the file.");
    frameCount = uint32_t(std::min<uint64_t>((fileSize - dataOffset) / frameSize, UINT32_MAX));
    if (validateOnly) return;
    sizeRawBuffers();
    progress(0.2);
    stream.seek(dataOffset, vorn::TStream::FromStart);
    readFrames(stream);
}

void LogProcessor::decodeContainer(vorn::TStream& stream) {
    uint8_t head[12];
    readExact(stream, head, 12);
    const uint64_t sectionPosition = le64(head);
    const uint32_t entryCount = std::min(le32(head + 8), kMaxContainerEntries);
    if ((fileSize - std::min<uint64_t>(fileSize, 36)) / 8 < entryCount)
        badFile("Error in file - the entry table exceeds the end of the file.");
    std::vector<uint8_t> table(std::size_t(entryCount) * 8);
    if (!table.empty()) readExact(stream, table.data(), table.size());
    std::vector<uint64_t> entries;
    for (uint32_t i = 0; i < entryCount; ++i) entries.push_back(le64(&table[i * 8]));
    if (sectionPosition > fileSize || fileSize - sectionPosition < 16)
        badFile("Error in file - the section position exceeds the end of the file.");
    stream.seek(int64_t(sectionPosition), vorn::TStream::FromStart);
    char signature[16];
    stream.read(signature, 16);
    if (entries.empty()) return;
    if (std::string_view(signature, 16) == "RX36 SETUP 00v01") {
        decodeRx36Setup(stream, entries.front());
    } else if (std::string_view(signature, 10) == "RX36M LOG " && !validateOnly) {
        // The record decoder of the log formats reads the file itself.
        stream.close();
        if (!decodeRecordLog(delegate, vyn, logPath, outputPath))
            throw vorn::Exception(vorn::tr("Failed to process RX36M log file"));
        decodedElsewhere = true;
    }
}

void LogProcessor::decodeRx36Setup(vorn::TStream& stream, uint64_t dataStart) {
    uint8_t head[9];
    readExact(stream, head, 9);
    const uint16_t blockLength = be16(head);
    const uint16_t secondParameter = be16(head + 2);
    const uint32_t fastPeriod = uint32_t(be16(head + 4)) * head[6];
    const uint32_t fast = head[7], slow = head[8];
    std::vector<uint8_t> codes(std::size_t(fast + slow) * 2);
    if (!codes.empty()) readExact(stream, codes.data(), codes.size());
    if (fast + slow == 0) badFile("Error in file - too few channels for this log type.");
    if (blockLength < 4) badFile("Error in file - the block length is too small.");
    resample = false;
    channels.clear();
    channels.resize(fast + slow);
    for (std::size_t i = 0; i < channels.size(); ++i) {
        auto& channel = channels[i];
        channel.commCode = be16(&codes[i * 2]);
        channel.dataRef = commCodeDataRef(channel.commCode);
        channel.sampleSize = std::min<uint32_t>(channel.dataRef.size, 2);
        channel.disk.setSampleSize(uint8_t(channel.sampleSize));
        channel.periodOverride = i < fast ? fastPeriod : uint64_t(fastPeriod) * 16;
        channel.rateDivider = 1;
    }
    fastCount = fast, slowCount = slow, thirdCount = 0;
    std::vector<uint32_t> schedule;
    for (int pass = 0; pass < 16; ++pass)
        for (uint32_t i = 0; i < fast; ++i) schedule.push_back(i);
    for (uint32_t i = 0; i < slow; ++i) schedule.push_back(fast + i);
    uint64_t trimmed = 0;
    for (uint32_t c : schedule) trimmed += channels[c].sampleSize;
    message(vorn::tr("Info: fast: %0, slow: %2").arg(fast).arg(slow));
    message(vorn::tr("Info: frame size: %0, trimmed size: %1").arg(uint64_t(schedule.size() * 2)).arg(trimmed));
    message(vorn::tr("Processing log..."));
    if (validateOnly) return;
    if (dataStart > fileSize) badFile("Error in file - log start position exceeds the end of the file.");

    stream.seek(int64_t(dataStart), vorn::TStream::FromStart);
    std::unique_ptr<vorn::ECCStream> pages;
    try {
        pages = std::make_unique<vorn::ECCStream>(stream, vorn::ECCStream::Layout{blockLength, secondParameter, fileSize - dataStart}, this);
    } catch (const std::invalid_argument&) {
        badFile("Error in file - the page layout of the log is invalid.");
    }
    std::vector<uint8_t> block(blockLength);
    std::size_t slot = 0;
    uint64_t passes = 0, timeBase = 0, done = 0;
    bool first = true;
    uint16_t blockId = 0;
    int lastThousandths = -1;
    auto dropUnfinished = [&]() {
        while (slot > 0) channels[schedule[--slot]].disk.removeLast();
    };
    const uint64_t total = std::max<uint64_t>(1, pages->dataSize());
    while (done + blockLength <= pages->dataSize() && pages->read(block.data(), blockLength)) {
        done += blockLength;
        checkAbort();
        const uint16_t id = le16(block.data());
        if (!first && id != blockId) {
            dropUnfinished();
            timeBase = passes * 16 * fastPeriod;
        }
        first = false;
        blockId = id;
        std::size_t at = 2;
        bool samples = false;
        while (at + 2 <= blockLength) {
            const uint8_t lo = block[at], hi = block[at + 1];
            if (lo == 0xFF && hi == 0xFF) {
                samples = true;
                break;
            }
            if (std::popcount(lo) >= 7 && std::popcount(hi) >= 7) {
                message(vorn::tr("Corrupted end of beacon table marker detected, continuing."));
                samples = true;
                break;
            }
            if (at + 12 > blockLength) break;
            const uint8_t* e = &block[at];
            events.push_back(LogEvent{e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], uint32_t(le32(e + 8) + timeBase / 1000)});
            at += 12;
        }
        if (samples) {
            for (std::size_t w = at + 2; w + 2 <= blockLength; w += 2) {
                channels[schedule[slot]].disk.append(&block[w]);
                if (++slot == schedule.size()) {
                    slot = 0;
                    ++passes;
                }
            }
        }
        const int thousandths = int(done * 1000 / total);
        if (thousandths != lastThousandths) {
            lastThousandths = thousandths;
            if (delegate) delegate->setProgress(double(done) / double(total));
        }
    }
    dropUnfinished();
    for (auto& channel : channels) channel.disk.closeFile();
    runTime = uint32_t((passes * 16 * fastPeriod + 999) / 1000);
}

void LogProcessor::resampleChannels() {
    const uint64_t tick = baseTick, div = rateDivider;
    int64_t run = 0;
    switch (fileType) {
        case 1: run = int64_t(frameCount ? (frameCount - 1) * tick / 1000 * div * 8 : 0); break;
        case 3: run = int64_t(channels.empty() ? 0 : channels.front().sampleCount() * div * tick / 1000); break;
        case 6: run = framesDecoded ? int64_t((32 * uint64_t(framesDecoded) - 32) * tick / 1000 * div) : 0; break;
        case 7: run = framesDecoded ? int64_t((framesDecoded - 1) * tick / 1000) : 0; break;
        default: run = framesDecoded ? int64_t((framesDecoded - 1) * tick / 1000 * div * 8) : 0; break;
    }
    run = std::min<int64_t>(run, UINT32_MAX);
    if (run == 0) badFile("Error in log file: Zero run time");
    runTime = uint32_t(run);

    const double l = double(rateDivider) * double(baseTick) / 1000.0;
    double native[3] = {l, slowCount * l, slowCount * l};
    if (fileType == 3) {
        if (thirdCount) {
            native[1] = (slowCount / 2 + 1) * l;
            native[2] = double(thirdCount / 2) * (slowCount / 2 + 1) * l;
        } else {
            native[1] = (slowCount / 2) * l;
        }
    } else if (fileType == 6) {
        native[1] = 8 * l;
        native[2] = 32 * l;
    }
    uint8_t codes[3];
    for (int g = 0; g < 3; ++g) codes[g] = rateCodeFor(native[g]);

    for (std::size_t i = 0; i < channels.size(); ++i) {
        checkAbort();
        auto& channel = channels[i];
        const uint32_t group = groupOf(i);
        const double period = kStandardPeriods[codes[group]];
        channel.rateCode = codes[group];
        const int64_t outSamples = std::max<int64_t>(0, int64_t(double(runTime) / period) - 1);
        const uint64_t outSize = uint64_t(outSamples) * channel.sampleSize;
        if (outSize > 8 * fileSize)
            throw BadLogFile(vorn::tr("Error in log file: Allocating channel buffer that is significantly larger than "
                                      "the log binary size.  Run-time is probably incorrect.  Requested size: %0, "
                                      "Binary size: %1")
                                 .arg(outSize)
                                 .arg(fileSize));
        if (channel.sampleSize == 0 || native[group] <= 0) continue;
        const uint64_t sourceSamples = channel.raw.size() / channel.sampleSize;
        const uint32_t size = channel.sampleSize;
        if (native[group] == period) {
            // Whole periods: k * period / period is k exactly, and k below
            // outSamples keeps k * period below the run time, so the output
            // is the samples' front.
            const uint64_t written = std::min<uint64_t>(sourceSamples, uint64_t(outSamples));
            channel.resampled.assign(channel.raw.begin(), channel.raw.begin() + std::ptrdiff_t(written * size));
            continue;
        }
        channel.resampled.assign(std::size_t(outSize), 0);
        const uint8_t* in = channel.raw.data();
        uint8_t* out = channel.resampled.data();
        uint64_t written = 0;
        for (uint64_t k = 0; double(k) * period < double(runTime); ++k) {
            const uint64_t source = uint64_t(double(k) * period / native[group]);
            if (source >= sourceSamples || k >= uint64_t(outSamples)) break;
            if (size == 2) {
                out[2 * k] = in[2 * source];
                out[2 * k + 1] = in[2 * source + 1];
            } else if (size == 1) {
                out[k] = in[source];
            } else {
                std::memcpy(out + k * size, in + source * size, size);
            }
            written = k + 1;
        }
        channel.resampled.resize(std::size_t(written * size));
    }
    if (fileType == 2 || fileType == 4 || fileType == 5 || fileType == 6) {
        const uint32_t fast = uint32_t(kStandardPeriods[codes[0]]);
        for (auto& segment : segments) segment.time = (segment.time + fast - 1) / fast * fast;
    }
    const uint32_t slowPeriod = uint32_t(kStandardPeriods[codes[1]]);
    runTime = runTime > slowPeriod ? runTime - slowPeriod : 0;
}

}  // namespace vorncom
