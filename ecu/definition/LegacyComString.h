#pragma once
// Definition files before version 3.26 stored ECU strings in the record of a
// typed value plus a length. This temporary carries a string's fields into
// and out of that record.

#include "ecu/definition/ComType.h"

#include <cstdint>

namespace vorncom {

class EcuString;

namespace legacy {

class ComString : public ComType {
public:
    explicit ComString(Vyn* definition = nullptr) : ComType(definition) {}
    ComString(const ComString& other) = default;

    MetaObject* clone() const override { return new ComString(*this); }
    int objectId() const override { return 11; }

    // Takes the string's name, data reference, read-only flag, signedness
    // and length; the cached data type is worked out again.
    void takeFrom(const EcuString& string);
    // Gives the string the same fields.
    void giveTo(EcuString& string) const;

    uint16_t length() const { return m_length; }
    void setLength(uint16_t length) { m_length = length; }

private:
    uint16_t m_length = 0;
};

}  // namespace legacy
}  // namespace vorncom
