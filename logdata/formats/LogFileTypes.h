#pragma once
// Which log format a file holds: the type code from the log kinds' file
// extensions or, when they say nothing, from the file's first bytes, and the
// file-dialog filters built from the kinds. registerLogFormats hands the
// detection to the log files' loader.

#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <vector>

namespace yev {

// The type codes the detection gives.
namespace LogTypeCode {
inline constexpr int32_t Unknown = 0;
inline constexpr int32_t StoreLog = 2;
inline constexpr int32_t StoreLogPartner = 3;
inline constexpr int32_t PcLog = 4;
inline constexpr int32_t ItLog = 5;
inline constexpr int32_t PcLogPartner = 9;
inline constexpr int32_t StoreLogKind = 10;
inline constexpr int32_t PcLogKind = 11;
inline constexpr int32_t CommaSeparated = 12;
inline constexpr int32_t StoreDocument = 15;
inline constexpr int32_t StoreDocumentPartner = 16;
}  // namespace LogTypeCode

struct LogKind {
    int32_t code = 0;
    // Without the dot.
    vorn::String extension;
    vorn::String description;
};

// The log kinds: 10 "ZolLog" ("ZOL Log") and 11 "ZolPcLog" ("ZOL PC Log").
const std::vector<LogKind>& logKinds();
// The first kind of code 10; a kind of code 0 with empty texts when none.
LogKind stfLogKind();

// The code of the kind whose extension the path has (case ignored), else
// the content's.
int32_t detectLogFileType(const vorn::String& path);
// The code from the first 64 bytes (and up to 1 MiB for comma-separated
// text). A file shorter than 64 bytes is unknown; throws vorn::Exception
// with the stream's error when the file cannot be opened.
int32_t detectLogFileContents(const vorn::String& path);
// Whether the first 1 MiB of the stream holds more than 128 whole lines,
// more than half of them with a comma. Reads from the start.
bool looksLikeCommaSeparated(std::istream& stream);

// The codes of tree-store documents (2, 3, 15, 16, or 0) come from the
// store's classification, which sits above the formats and is handed in.
using StoreLogClassifier = std::function<int32_t(const vorn::String& path)>;
void setStoreLogClassifier(StoreLogClassifier classifier);

// "%0 Files (*.%1)|*.%1" of the kind.
vorn::String logKindFilter(const LogKind& kind);
// Bit 0 of flags adds the "All Files" entry.
inline constexpr unsigned kLogFilterAllFiles = 1;
vorn::String logFilesFilter(const std::vector<LogKind>& kinds, unsigned flags);
vorn::String logFilesFilter(unsigned flags);
// Empty when there is no kind of code 10.
vorn::String stfLogFilter();

// Hands the detection to the log files' loader; the formats' sources
// register their codes with it as they come.
void registerLogFormats();

}  // namespace yev
