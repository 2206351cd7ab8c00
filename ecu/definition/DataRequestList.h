#pragma once
// Turns the memory ranges that data listeners want into read requests the
// comms layer can send: aligned starts, sizes rounded to powers of two when
// asked, chunks no larger than the size limit, and adjacent chunks merged
// while the result is still a valid request.

#include <cstdint>
#include <vector>

namespace vorncom {

struct DataRequestLimits {
    uint16_t sizeLimit = 1;  // the largest request, in bytes
    uint8_t alignShift = 0;  // requests start on multiples of 2^alignShift
    int32_t sizeMode = 0;    // 1: request sizes are powers of two
    bool merge = true;       // adjacent chunks are merged
};

struct DataRequest {
    uint32_t address = 0;
    uint32_t size = 0;
    uint16_t extension = 0;
    int32_t level = 0;  // the smallest level of the listeners at the start

    bool operator==(const DataRequest& other) const = default;
};

// The order of a finished list: by level, then size, then address (all
// unsigned); the extension takes no part.
bool operator<(const DataRequest& a, const DataRequest& b);

// 0 gives 0, 1 gives 1, 5 gives 8, 8 gives 8 (32 bits).
uint32_t roundUpToPowerOfTwo(uint32_t x);

class DataRequestListBuilder {
public:
    // Throws vorn::InternalException "DataRequestListBuilder: Invalid size
    // limit for given alignment constraint" when the effective size limit is
    // not a multiple of the alignment, and for a size limit of 0 (chunks of
    // no bytes would never end a range).
    DataRequestListBuilder(std::vector<DataRequest>& list, const DataRequestLimits& limits);

    // Appends the requests of one range.
    void add(uint32_t address, uint16_t extension, uint32_t size, int32_t level);

    uint32_t sizeLimit() const { return m_sizeLimit; }

private:
    bool mergeLastTwo();

    std::vector<DataRequest>& m_list;
    uint32_t m_alignMask;
    uint32_t m_sizeLimit;
    bool m_powerOfTwo;
    bool m_merge;
};

}  // namespace vorncom
