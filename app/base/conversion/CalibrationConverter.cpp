#include "app/base/conversion/CalibrationConverter.h"

#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/Translator.h"

namespace vorncom {

CalibrationConverter::~CalibrationConverter() = default;

void CalibrationConverter::convert(ICalibration* dest, ICalibration* source) {
    if (!dest || !source) return;
    Vyn* destDefinition = dest->vyn();
    Vyn* sourceDefinition = source->vyn();
    const VynNameMatcher byName;
    dest->setNotes(source->notes());
    for (int i = 0; i < source->textPropertyCount(); ++i)
        dest->setTextProperty(source->textPropertyKey(i), source->textPropertyValue(i));
    if (destDefinition && sourceDefinition && destDefinition->isSecurable() && !sourceDefinition->isSecurable()) {
        messages(vorn::tr("Set security to 0xFF"));
        for (int i = 5; i >= 0; --i)
            if (const SecurityChar* character = destDefinition->securityChar(i)) {
                EcuDataRef ref = character->dataRef();
                ref.size = 1;
                dest->write(ref, EcuRaw(0xFF, 1), 0x1f, 1);
            }
        // The security options are set by the bytes above, never by hand.
        EcuItemCollection& options = destDefinition->options();
        for (int i = options.count(); i-- > 0;) {
            MetaObject* option = options.at(i);
            if (option && option->name().Left(6).CmpNoCase(vorn::String(L"VORNEC")) == 0) {
                add(convertedDest, option);
                remove(unassignedDest, option);
            }
        }
    }
    convertWith(dest, source, byName);
}

}  // namespace vorncom
