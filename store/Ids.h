#pragma once
// Value ids (vids) and type ids (tids): one 16-bit space, and what each vid
// stores.

#include <cstdint>

namespace corvane {

constexpr uint16_t VID_VERSION = 1003;
constexpr uint16_t VID_REFERENCE_TID = 1024;
constexpr uint16_t VID_REFERENCE_ID = 1052;
constexpr uint16_t VID_DATA = 1063;
constexpr uint16_t VID_DATA_SIZE = 1066;
constexpr uint16_t TID_REFERENCE = 112;

// How a value of a vid is stored.
enum class VidKind : uint8_t {
    Fixed,     // a size fixed by the vid (possibly 0)
    ShortText, // 1-byte length prefix, up to 255 content bytes
    LongText,  // 2-byte little-endian length prefix, up to 65535 content bytes
    Data,      // VID_DATA: any size
};

constexpr bool isVid(uint16_t id) { return id >= 1000 && id <= 13999; }
// Ids that may name a child group.
constexpr bool isTid(uint16_t id) { return id != 0 && !isVid(id); }

VidKind vidKind(uint16_t vid);
// Stored size of a Fixed vid (0 for other kinds and for ids that store nothing).
uint32_t fixedSize(uint16_t vid);
// Stored size for a content of n bytes.
uint32_t vidSize(uint16_t vid, uint32_t n);
uint16_t vidType(uint16_t vid);
bool isQuickFind(uint16_t tid);

inline bool isTextKind(VidKind k) { return k == VidKind::ShortText || k == VidKind::LongText; }
inline uint32_t prefixSize(VidKind k) { return k == VidKind::ShortText ? 1 : k == VidKind::LongText ? 2 : 0; }
inline uint32_t maxContent(VidKind k) { return k == VidKind::ShortText ? 255 : 65535; }

} // namespace corvane
