#pragma once
// What kind of log or logger file a file is, decided before it is opened:
// a log type by its name, comma-separated text, the type code of a file of
// the tree store, and the variant of a logger file. The log type tables,
// the content detection and the logger's setup-item lookup belong to the
// log-file layer; they are handed in here (LogTypeSources).
//
// Any thread; no state of its own beyond the installed sources.

#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace Corvane5 {
class Item;
class Session;
}  // namespace Corvane5

namespace qvcore {

// The log-file layer's tables and lookups this detection uses.
struct LogTypeSources {
    using Table = std::vector<std::pair<vorn::String, int32_t>>;
    // The three log type tables, searched in order; names in lower case.
    Table tables[3];
    // The type content detection finds for a file (0: unknown).
    std::function<int32_t(const vorn::String& path)> detectContent;
    // The logger's setup item for a type code under a store root; a null
    // item when there is none. Unset: the root's first child of that type.
    std::function<Corvane5::Item(const Corvane5::Item& root, uint16_t typeCode)> setupItem;
};
void setLogTypeSources(LogTypeSources sources);

// The id of the first table entry named like the lower-cased name, else
// the type content detection finds for the file of that name; 0 unknown.
int32_t logTypeByName(const vorn::String& name);

// Whether the first 1 MiB of the stream holds more than 128 lines, more
// than half of them with a comma. Reads from the start.
bool looksLikeCsv(std::istream& stream);

// 33 as soon as the root's child types name it, else the last of them
// between 1 and 32 (9 skipped), else 0.
uint16_t storeTypeCode(const Corvane5::Item& root);

// The partner's kind identifier and brand.
inline constexpr const char kPartnerKindIdentifier[] = "21C9DD287038401590AD853002161777";
inline constexpr const char kPartnerBrand[] = "wux";

struct LoggerVariant {
    int32_t variant = 0;
    uint16_t typeCode = 0;
    bool hasSetupItems = false;
    uint32_t number = 0;
    bool numberMissingOrZero = true;
    std::string brand;
    std::string text1;
    std::string text2;

    // 0 or 33 when that is the store's type code; else 2, plus 1 for the
    // partner's files, plus 13 without setup items (2, 3, 15 or 16).
    int32_t detect(const Corvane5::Session& session);
};

}  // namespace qvcore
