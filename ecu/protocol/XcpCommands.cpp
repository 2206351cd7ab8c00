#include "ecu/protocol/XcpCommands.h"

#include <algorithm>
#include <iterator>

namespace vorncom {

namespace {

// Sorted by code.
constexpr XcpCommand kCommands[] = {
    {0xC5, "DTO_CTR_PROPERTIES"},
    {0xC6, "TIME_CORRELATION_PROPERTIES"},
    {0xC7, "WRITE_DAQ_MULTIPLE"},
    {0xC8, "PROGRAM_VERIFY"},
    {0xC9, "PROGRAM_MAX"},
    {0xCA, "PROGRAM_NEXT"},
    {0xCB, "PROGRAM_FORMAT"},
    {0xCC, "PROGRAM_PREPARE"},
    {0xCD, "GET_SECTOR_INFO"},
    {0xCE, "GET_PGM_PROCESSOR_INFO"},
    {0xCF, "PROGRAM_RESET"},
    {0xD0, "PROGRAM"},
    {0xD1, "PROGRAM_CLEAR"},
    {0xD2, "PROGRAM_START"},
    {0xD3, "ALLOC_ODT_ENTRY"},
    {0xD4, "ALLOC_ODT"},
    {0xD5, "ALLOC_DAQ"},
    {0xD6, "FREE_DAQ"},
    {0xD7, "GET_DAQ_EVENT_INFO"},
    {0xD8, "GET_DAQ_LIST_INFO"},
    {0xD9, "GET_DAQ_RESOLUTION_INFO"},
    {0xDA, "GET_DAQ_PROCESSOR_INFO"},
    {0xDB, "READ_DAQ"},
    {0xDC, "GET_DAQ_CLOCK"},
    {0xDD, "START_STOP_SYNCH"},
    {0xDE, "START_STOP_DAQ_LIST"},
    {0xDF, "GET_DAQ_LIST_MODE"},
    {0xE0, "SET_DAQ_LIST_MODE"},
    {0xE1, "WRITE_DAQ"},
    {0xE2, "SET_DAQ_PTR"},
    {0xE3, "CLEAR_DAQ_LIST"},
    {0xE4, "COPY_CAL_PAGE"},
    {0xE5, "GET_SEGMENT_MODE"},
    {0xE6, "SET_SEGMENT_MODE"},
    {0xE7, "GET_PAGE_INFO"},
    {0xE8, "GET_SEGMENT_INFO"},
    {0xE9, "GET_PAG_PROCESSOR_INFO"},
    {0xEA, "GET_CAL_PAGE"},
    {0xEB, "SET_CAL_PAGE"},
    {0xEC, "MODIFY_BITS"},
    {0xED, "SHORT_DOWNLOAD"},
    {0xEE, "DOWNLOAD_MAX"},
    {0xEF, "DOWNLOAD_NEXT"},
    {0xF0, "DOWNLOAD"},
    {0xF1, "USER_CMD"},
    {0xF2, "TRANSPORT_LAYER_CMD"},
    {0xF3, "BUILD_CHECKSUM"},
    {0xF4, "SHORT_UPLOAD"},
    {0xF5, "UPLOAD"},
    {0xF6, "SET_MTA"},
    {0xF7, "UNLOCK"},
    {0xF8, "GET_SEED"},
    {0xF9, "SET_REQUEST"},
    {0xFA, "GET_ID"},
    {0xFB, "GET_COMM_MODE_INFO"},
    {0xFC, "SYNCH"},
    {0xFD, "GET_STATUS"},
    {0xFE, "DISCONNECT"},
    {0xFF, "CONNECT"},
    {0xC000, "GET_VERSION"},
    {0xC001, "SET_DAQ_PACKED_MODE"},
    {0xC002, "GET_DAQ_PACKED_MODE"},
};

static_assert(std::is_sorted(std::begin(kCommands), std::end(kCommands),
                             [](const XcpCommand& a, const XcpCommand& b) { return a.code < b.code; }));

}  // namespace

const XcpCommand* findXcpCommand(uint16_t code) {
    const auto at = std::lower_bound(std::begin(kCommands), std::end(kCommands), code,
                                     [](const XcpCommand& c, uint16_t value) { return c.code < value; });
    return at != std::end(kCommands) && at->code == code ? &*at : nullptr;
}

}  // namespace vorncom
