#include "store/Ids.h"

#include <array>
#include <initializer_list>

namespace corvane {
namespace {

struct Range {
    uint16_t first;
    uint16_t last;
};

constexpr uint16_t kNamedFirst = 1000;
constexpr uint16_t kNamedLast = 1168;

// Stored sizes of the named ids 1000..1168; 0xFF marks a short text id,
// 0xFE the long text id, 0xFD the data block.
constexpr uint8_t kShort = 0xFF;
constexpr uint8_t kLong = 0xFE;
constexpr uint8_t kData = 0xFD;

struct NamedTable {
    std::array<uint8_t, kNamedLast - kNamedFirst + 1> size{};
    std::array<uint8_t, kNamedLast - kNamedFirst + 1> type{};
};

void put(NamedTable& t, std::initializer_list<Range> ranges, uint8_t size) {
    for (Range r : ranges)
        for (unsigned id = r.first; id <= r.last; ++id)
            t.size[id - kNamedFirst] = size;
}

NamedTable makeTable() {
    NamedTable t;
    put(t, {{1002, 1002}, {1004, 1004}, {1007, 1007}, {1016, 1016}, {1027, 1027}, {1037, 1037},
            {1039, 1039}, {1064, 1064}, {1151, 1155}, {1165, 1165}},
        kShort);
    put(t, {{1135, 1135}}, kLong);
    put(t, {{1063, 1063}}, kData);
    put(t, {{1003, 1003}}, 5);
    put(t, {{1028, 1028}}, 3);
    put(t, {{1008, 1010}, {1014, 1014}, {1017, 1017}, {1050, 1050}, {1057, 1058}, {1062, 1062},
            {1068, 1072}, {1074, 1074}, {1082, 1083}, {1085, 1086}, {1090, 1097}, {1104, 1107},
            {1110, 1113}, {1116, 1117}, {1120, 1120}, {1123, 1123}, {1125, 1125}, {1130, 1130},
            {1132, 1132}, {1136, 1136}, {1138, 1139}, {1141, 1142}, {1164, 1164}},
        1);
    put(t, {{1013, 1013}, {1015, 1015}, {1019, 1025}, {1029, 1030}, {1032, 1034}, {1036, 1036},
            {1038, 1038}, {1040, 1044}, {1048, 1049}, {1051, 1055}, {1059, 1061}, {1067, 1067},
            {1073, 1073}, {1076, 1077}, {1084, 1084}, {1089, 1089}, {1124, 1124}, {1137, 1137}},
        2);
    put(t, {{1018, 1018}, {1065, 1066}, {1075, 1075}, {1108, 1109}, {1131, 1131}, {1133, 1134},
            {1143, 1145}, {1147, 1147}, {1156, 1157}, {1162, 1163}, {1166, 1168}},
        4);
    put(t, {{1000, 1001}, {1005, 1006}, {1011, 1012}, {1026, 1026}, {1031, 1031}, {1035, 1035},
            {1045, 1047}, {1056, 1056}, {1078, 1081}, {1087, 1088}, {1098, 1103}, {1114, 1115},
            {1118, 1119}, {1121, 1122}, {1126, 1129}, {1140, 1140}, {1146, 1146}, {1148, 1150},
            {1158, 1161}},
        8);

    // Type codes follow the sizes, with a few ids singled out.
    for (unsigned id = kNamedFirst; id <= kNamedLast; ++id) {
        uint8_t& type = t.type[id - kNamedFirst];
        switch (t.size[id - kNamedFirst]) {
        case 1: type = 2; break;
        case 2: type = 3; break;
        case 4: type = 4; break;
        case 8: type = 5; break;
        case 3: type = 10; break;
        case 5: type = 11; break;
        case kShort: type = 7; break;
        case kLong: type = 8; break;
        case kData: type = 9; break;
        default: type = 0; break;
        }
    }
    for (uint16_t id : {1113, 1120, 1123, 1130, 1132, 1136, 1164})
        t.type[id - kNamedFirst] = 1;
    for (uint16_t id : {1151, 1152, 1153, 1154})
        t.type[id - kNamedFirst] = 4;
    for (uint16_t id : {1000, 1001})
        t.type[id - kNamedFirst] = 6;
    return t;
}

const NamedTable& table() {
    static const NamedTable t = makeTable();
    return t;
}

} // namespace

VidKind vidKind(uint16_t vid) {
    if (vid >= kNamedFirst && vid <= kNamedLast) {
        switch (table().size[vid - kNamedFirst]) {
        case kShort: return VidKind::ShortText;
        case kLong: return VidKind::LongText;
        case kData: return VidKind::Data;
        default: return VidKind::Fixed;
        }
    }
    if (vid >= 2000 && vid <= 3999)
        return VidKind::ShortText;
    if (vid >= 4000 && vid <= 5999)
        return VidKind::LongText;
    return VidKind::Fixed;
}

uint32_t fixedSize(uint16_t vid) {
    if (vid >= kNamedFirst && vid <= kNamedLast) {
        uint8_t s = table().size[vid - kNamedFirst];
        return s > 8 ? 0 : s;
    }
    if (vid >= 1500 && vid <= 1999)
        return 8;
    if (vid >= 6000 && vid <= 7999)
        return 1;
    if (vid >= 8000 && vid <= 9999)
        return 2;
    if (vid >= 10000 && vid <= 11999)
        return 4;
    if (vid >= 12000 && vid <= 13999)
        return 8;
    return 0;
}

uint32_t vidSize(uint16_t vid, uint32_t n) {
    switch (vidKind(vid)) {
    case VidKind::ShortText: return n + 1;
    case VidKind::LongText: return n + 2;
    case VidKind::Data: return n;
    case VidKind::Fixed: break;
    }
    return fixedSize(vid);
}

uint16_t vidType(uint16_t vid) {
    if (vid >= kNamedFirst && vid <= kNamedLast)
        return table().type[vid - kNamedFirst];
    if (vid >= 1500 && vid <= 1999)
        return 6;
    if (vid >= 2000 && vid <= 3999)
        return 7;
    if (vid >= 4000 && vid <= 5999)
        return 8;
    if (vid >= 6000 && vid <= 7999)
        return 2;
    if (vid >= 8000 && vid <= 9999)
        return 3;
    if (vid >= 10000 && vid <= 11999)
        return 4;
    if (vid == 13512)
        return 5;
    if (vid >= 13500 && vid <= 13999)
        return 12;
    if (vid >= 12000 && vid <= 13499)
        return 5;
    return 0;
}

bool isQuickFind(uint16_t tid) {
    return (tid >= 100 && tid <= 105) || tid == 107 || (tid >= 114 && tid <= 127) || tid == 130 ||
           tid == 131 || tid == 145 || tid == 146 || tid == 161 || tid == 188 || tid == 189;
}

} // namespace corvane
