#include "ecu/definition/VynObjectId.h"

#include "framework/core/Translator.h"

namespace vorncom {

namespace {

const char* const kNames[] = {
    "ECU Register", "Log Buffer", "Title",   "Calibration Name", "Author",         "Serial Number",
    "Security",     "Option",     "Channel", "Table",            "Map",            "String",
    "Data Stream",  "User Scalar", "Enumeration", "Channel Table", "Profile",       "Log Map",
    "Category",     "Log Map Target", "Feature Stat", "Feature Ctrl", "Virtual Object",
};
constexpr int kNameCount = int(sizeof kNames / sizeof kNames[0]);

}  // namespace

vorn::String vynObjectTypeName(int id) {
    if (id < 0 || id >= kNameCount) return vorn::tr("Undefined");
    return vorn::tr(kNames[id]);
}

VynObjectId vynObjectIdFromName(const vorn::String& name) {
    static const int kOrder[] = {0, 1, 2, 3, 4, 5, 20, 21, 6, 7, 9, 10, 17, 11, 12, 13, 14, 15, 16, 18, 19, 22};
    for (int id : kOrder)
        if (name == vynObjectTypeName(id)) return static_cast<VynObjectId>(id);
    if (name == vorn::tr("Channel") || name == vorn::tr("Parameter")) return kObjChannel;
    if (name == vorn::tr("Channel Table") || name == vorn::tr("Parameter Table")) return kObjChannelTable;
    return kObjUndefined;
}

vorn::String vynObjectUndefinedText() { return vorn::tr("(Undefined)"); }
vorn::String vynObjectNotUsedText() { return vorn::tr("(Not Used)"); }

}  // namespace vorncom
