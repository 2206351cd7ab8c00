/*
 * Copies the fields that an ECU string and the typed-value record have in common, one method for
 * each direction.
 */
#include "ecu/definition/LegacyComString.h"

#include "ecu/definition/EcuString.h"

namespace vorncom::legacy {

void ComString::takeFrom(const EcuString& string) {
    setName(string.plainName());
    setDataRef(string.baseDataRef());
    setReadOnly(string.isReadOnly());
    setSigned(string.isSigned());
    // Keeps the low 16 bits, so lengths up to 65535 come back unchanged from giveTo.
    m_length = static_cast<uint16_t>(string.length());
    resetCachedType();
}

void ComString::giveTo(EcuString& string) const {
    string.setName(plainName());
    string.setDataRef(baseDataRef());
    string.setReadOnly(isReadOnly());
    string.setSigned(isSigned());
    string.setLength(m_length);
}

}  // namespace vorncom::legacy
