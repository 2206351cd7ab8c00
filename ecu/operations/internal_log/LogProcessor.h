#pragma once
// Turns a downloaded internal-log file into per-channel sample buffers,
// recording segments and events, resamples them onto the standard logging
// rates and writes them as a log document of the store.

#include "ecu/comms/ports/ECCStream.h"
#include "ecu/definition/InternalLogFile.h"
#include "ecu/session/base/StfIds.h"
#include "ecu/operations/internal_log/DiskBufferedChannel.h"
#include "framework/core/Stream.h"
#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace vorncom {

class Parameter;
class Vyn;

// The setting that holds the key of the calibration copy in a log document;
// the log reader deciphers with the same setting. There is no built-in key:
// without one the copy is left out.
using stf::kLogCalibrationKeySetting;

struct LogChannelFileData {
    uint16_t commCode = 0;
    uint8_t unused = 0;
    uint32_t rateDivider = 0;
    uint32_t sampleSize = 0;
    std::vector<uint8_t> raw;
    uint32_t bytesWritten = 0;  // of raw, while decoding frames
    std::vector<uint8_t> resampled;
    DiskBufferedChannel disk;
    uint64_t periodOverride = 0;  // microseconds; 0: none
    uint8_t rateCode = 0;
    uint64_t period = 0;  // microseconds
    Parameter* matched = nullptr;
    uint32_t duplicateIndex = 0;
    EcuDataRef dataRef{kNoEcuAddress, 1, 0};

    uint64_t sampleCount() const;
    uint32_t durationMs() const;
};

struct LogSegment {
    uint32_t time = 0;
    uint32_t marker = 0;
    uint32_t frameIndex = 0;
    uint8_t flag = 0;
};

struct LogEvent {
    uint8_t type = 0;
    uint8_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
    uint32_t time = 0;
};

// The data reference of a channel's comm code.
EcuDataRef commCodeDataRef(uint16_t code);

class LogProcessor : public vorn::ECCStreamMessage {
public:
    LogProcessor(int32_t fileType, uint64_t fileSize, ICalibration* calibration, IProcessLogDelegate* delegate);
    ~LogProcessor() override;

    void message(const vorn::String& text) override;

    void validate(vorn::TStream& stream);
    void process(vorn::TStream& stream, const vorn::String& logPath, const vorn::String& outputPath);

    // Throws ProcessLogAborted when the delegate says stop.
    void checkAbort();
    void progress(double fraction);

    vorn::String notes;
    uint32_t describeDownload = 0;
    vorn::String description;

    // Read back by tests and the writer.
    const std::vector<LogChannelFileData>& channelData() const { return channels; }
    const std::vector<LogSegment>& segmentList() const { return segments; }
    const std::vector<LogEvent>& eventList() const { return events; }
    uint32_t runTimeMs() const { return runTime; }
    uint32_t decodedFrames() const { return framesDecoded; }
    // Decodes without writing (validate and process both start here).
    void decode(vorn::TStream& stream);
    // The resampling the writer runs first.
    void resampleChannels();

private:
    friend class LogDocumentWriter;

    struct Slot {
        uint32_t channel;
        uint32_t offset;
        uint32_t size;
    };

    void readCorruptBlocks();
    void checkCorrupt(uint64_t position);
    void decodeFrameFile(vorn::TStream& stream);
    void decodeLinear(vorn::TStream& stream);
    void decodeContainer(vorn::TStream& stream);
    void decodeRx36Setup(vorn::TStream& stream, uint64_t dataStart);
    void buildLayout();
    void readFrames(vorn::TStream& stream);
    void compileLayout();
    void decodeFrame(const uint8_t* frame);
    void copySlots(const std::vector<Slot>& slots, const uint8_t* bytes, uint32_t base);
    void sizeRawBuffers();
    uint32_t segmentTime(uint32_t frames) const;
    void finishSegments(bool wrapKnown, uint32_t wrapIndex, uint16_t startMarker, uint32_t lastSession,
                        const std::vector<std::size_t>& wrapOffsets);
    void writeDocument();
    uint32_t groupOf(std::size_t channel) const;

    Vyn* vyn = nullptr;
    int32_t fileType = 0;
    uint64_t fileSize = 0;
    ICalibration* calibration = nullptr;
    vorn::String logPath, outputPath;
    uint16_t channelCount = 0;
    uint32_t baseTick = 0;
    uint16_t dataOffset = 256;
    std::vector<LogChannelFileData> channels;
    uint32_t fastCount = 0, slowCount = 0, thirdCount = 0;
    uint32_t frameSize = 0, frameCount = 0, framesDecoded = 0;
    uint32_t runTime = 0;
    uint32_t rateDivider = 0;
    uint32_t logRateOption = 0;
    std::vector<uint8_t> frameBuffer;
    bool resample = true;
    uint32_t segmentCount = 1;
    std::vector<LogSegment> segments;
    std::vector<LogEvent> events;
    IProcessLogDelegate* delegate = nullptr;
    uint16_t rootTypeId = 3;
    bool validateOnly = false;
    bool decodedElsewhere = false;
    uint32_t corruptBlockSize = 0;
    std::deque<uint32_t> corruptBlocks;
    uint32_t nextCorrupt = 0;
    bool hasMarkers = false;
    std::vector<Slot> layout;
    // The layout by channel: each channel's slots of a frame, and where
    // the next frame's share of it goes.
    struct Piece {
        uint32_t offset;
        uint32_t size;
    };
    struct Run {
        uint8_t* out;
        uint32_t channel;
        uint32_t bytes;
        uint32_t first, count;  // of pieces
        // Set when every piece is two bytes and the pieces lie stride bytes
        // apart from offset start: the run is copied without its pieces.
        bool evenPairs = false;
        uint32_t start = 0, stride = 0;
    };
    std::vector<Piece> pieces;
    std::vector<Run> runs;
    // Type 3: the layout of one group of C pairs, read again past the
    // counted frames.
    std::vector<std::vector<Slot>> type3Groups;
};

}  // namespace vorncom
