#pragma once
// Set-up and data files of the older data loggers: flat records at fixed
// offsets, turned into a store tree of channels, sensors, tables, a channel
// catalogue, the logger's status bits and, for data files, the recorded
// samples and runs.

#include <cstdint>

namespace corvane {

class FileContext;
class SessionImpl;

// Builds the tree of a legacy logger file (type code 1, 2, 12, 13 or 14)
// apart and makes it the session's tree; returns 0. Every number read from
// the file is checked before it is used: a read past the end or an entry
// outside the logger's tables throws FileError, and the session keeps
// its tree.
int importLegacyFile(SessionImpl* session, FileContext& source, uint16_t fileType);

} // namespace corvane
