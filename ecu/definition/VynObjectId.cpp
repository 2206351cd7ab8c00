/*
 * Translates object kinds to display names and back. Both directions use one table of translated
 * names, filled once at start-up, so a name handed out by the first function is found again by the
 * second as long as no two kinds share a translation.
 */
#include "ecu/definition/VynObjectId.h"

#include "framework/core/Translator.h"

namespace vorncom {

namespace {

// The position is the numeric id, so the order must follow the enum; the assertion below checks
// the count only.
const char* const kNames[] = {
    "ECU Register", "Log Buffer", "Title",   "Calibration Name", "Author",         "Serial Number",
    "Security",     "Option",     "Channel", "Table",            "Map",            "String",
    "Data Stream",  "User Scalar", "Enumeration", "Channel Table", "Profile",       "Log Map",
    "Category",     "Log Map Target", "Feature Stat", "Feature Ctrl", "Virtual Object",
};
constexpr uint32_t kNameCount = uint32_t(sizeof kNames / sizeof kNames[0]);
static_assert(kNameCount == kObjUndefined);

// Built once; the two aliases take part in the name lookup only.
struct KindNames {
    vorn::String names[kNameCount];
    vorn::String undefined = vorn::tr("Undefined");
    vorn::String parameter = vorn::tr("Parameter");
    vorn::String parameterTable = vorn::tr("Parameter Table");
    KindNames() {
        for (uint32_t i = 0; i < kNameCount; ++i) names[i] = vorn::tr(kNames[i]);
    }
};

const KindNames& kindNames() {
    // A local static is built at the first call, so other start-up code may call this at any time.
    static const KindNames names;
    return names;
}

// Built with the other start-up statics, before any translation exists.
[[maybe_unused]] const KindNames& g_builtAtStart = kindNames();

}  // namespace

const vorn::String& vynObjectTypeName(uint32_t id) {
    const KindNames& names = kindNames();
    // Any id past the table, kObjUndefined included, reads "Undefined".
    return id < kNameCount ? names.names[id] : names.undefined;
}

VynObjectId vynObjectIdFromName(const vorn::String& name) {
    // Ids 8 and 15 are left out because they are tested below together with their aliases. The
    // order matters only when two translations are equal: the earlier entry wins.
    static const uint32_t kOrder[] = {0, 1, 2, 3, 4, 5, 20, 21, 6, 7, 9, 10, 17, 11, 12, 13, 14, 16, 18, 19, 22};
    const KindNames& names = kindNames();
    for (uint32_t id : kOrder)
        if (name == names.names[id]) return static_cast<VynObjectId>(id);
    if (name == names.names[kObjChannel] || name == names.parameter) return kObjChannel;
    if (name == names.names[kObjChannelTable]) return kObjChannelTable;
    if (name == names.parameterTable) return kObjChannelTable;
    return kObjUndefined;
}

// Translated at each call, unlike the table, whose texts stay as they were at start-up.
vorn::String vynObjectUndefinedText() { return vorn::tr("(Undefined)"); }
vorn::String vynObjectNotUsedText() { return vorn::tr("(Not Used)"); }

}  // namespace vorncom
