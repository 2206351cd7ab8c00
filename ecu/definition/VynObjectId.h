#pragma once
// The kinds of definition objects, 0 (ECU register) to 22 (virtual object),
// with their display names.

#include "framework/core/String.h"

#include <cstdint>

namespace vorncom {

enum VynObjectId : int {
    kObjEcuRegister = 0,
    kObjLogBuffer = 1,
    kObjTitle = 2,
    kObjCalibrationName = 3,
    kObjAuthor = 4,
    kObjSerialNumber = 5,
    kObjSecurity = 6,
    kObjOption = 7,
    kObjChannel = 8,
    kObjTable = 9,
    kObjMap = 10,
    kObjString = 11,
    kObjDataStream = 12,
    kObjUserScalar = 13,
    kObjEnumeration = 14,
    kObjChannelTable = 15,
    kObjProfile = 16,
    kObjLogMap = 17,
    kObjCategory = 18,
    kObjLogMapTarget = 19,
    kObjFeatureStat = 20,
    kObjFeatureCtrl = 21,
    kObjVirtualObject = 22,
    kObjUndefined = 23,
};

// The display name, "Undefined" for any id above 22 (a negative id read as
// unsigned included). The names pass through the translation hook once,
// during static initialisation, and never change afterwards: a translation
// installed later reaches neither lookup. The reference lives until exit.
const vorn::String& vynObjectTypeName(uint32_t id);
// The id whose display name equals the text exactly (case-sensitive);
// "Parameter" and "Parameter Table" are accepted for 8 and 15; 23 for
// anything else, "Undefined" included.
VynObjectId vynObjectIdFromName(const vorn::String& name);
// "(Undefined)" and "(Not Used)", the picker entries beside the names.
vorn::String vynObjectUndefinedText();
vorn::String vynObjectNotUsedText();

}  // namespace vorncom
