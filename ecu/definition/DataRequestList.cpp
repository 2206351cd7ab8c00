#include "ecu/definition/DataRequestList.h"

#include "framework/core/Exception.h"

namespace vorncom {

bool operator<(const DataRequest& a, const DataRequest& b) {
    const auto la = uint32_t(a.level), lb = uint32_t(b.level);
    if (la != lb) return la < lb;
    if (a.size != b.size) return a.size < b.size;
    return a.address < b.address;
}

uint32_t roundUpToPowerOfTwo(uint32_t x) {
    x -= 1;
    x |= x >> 16;
    x |= x >> 8;
    x |= x >> 4;
    x |= x >> 2;
    x |= x >> 1;
    return x + 1;
}

DataRequestListBuilder::DataRequestListBuilder(std::vector<DataRequest>& list, const DataRequestLimits& limits)
    : m_list(list),
      m_alignMask(~((uint32_t(1) << (limits.alignShift & 31)) - 1)),
      m_sizeLimit(limits.sizeLimit),
      m_powerOfTwo(limits.sizeMode == 1),
      m_merge(limits.merge) {
    if (m_powerOfTwo) {
        const uint32_t rounded = roundUpToPowerOfTwo(m_sizeLimit);
        m_sizeLimit = rounded > m_sizeLimit ? rounded / 2 : rounded;
    }
    if (m_sizeLimit == 0 || (m_sizeLimit & ~m_alignMask) != 0)
        throw vorn::InternalException(vorn::String(L"DataRequestListBuilder: Invalid size limit for given alignment constraint"));
}

void DataRequestListBuilder::add(uint32_t address, uint16_t extension, uint32_t size, int32_t level) {
    uint32_t start = address & m_alignMask;
    size += address - start;
    if (m_powerOfTwo) size = roundUpToPowerOfTwo(size);
    while (size != 0) {
        const uint32_t chunk = size < m_sizeLimit ? size : m_sizeLimit;
        m_list.push_back({start, chunk, extension, level});
        if (m_merge)
            while (m_list.size() >= 2 && mergeLastTwo()) {
            }
        size -= chunk;
        start += chunk;
    }
}

bool DataRequestListBuilder::mergeLastTwo() {
    DataRequest& first = m_list[m_list.size() - 2];
    const DataRequest& second = m_list.back();
    if (first.extension != second.extension || uint64_t(first.address) + first.size != second.address ||
        first.level != second.level)
        return false;
    const uint64_t combined = uint64_t(second.address) + second.size - first.address;
    if (combined > m_sizeLimit) return false;
    if (m_powerOfTwo && roundUpToPowerOfTwo(uint32_t(combined)) != combined) return false;
    first.size = uint32_t(combined);
    m_list.pop_back();
    return true;
}

}  // namespace vorncom
