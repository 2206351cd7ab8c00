#pragma once
// A text kept in ECU memory: a fixed number of 8-bit (UTF-8) or 16-bit
// (UTF-16, byte-swapped on big-endian ECUs) characters at a data reference.
// The text lives in the calibration; the object knows where and how.

#include "ecu/definition/EcuObject.h"

namespace vorncom {

class EcuString : public EcuObject {
public:
    explicit EcuString(Vyn* definition = nullptr) : EcuObject(definition) {}
    EcuString(Vyn* definition, const vorn::String& name, const EcuDataRef& ref, int length)
        : EcuObject(definition, name, ref), m_length(static_cast<uint16_t>(length)) {}
    EcuString(const EcuString& other) = default;
    // The old files' form: the name up to its first zero or 20 characters.
    static EcuString* create(Vyn* definition, const char* name, const EcuDataRef& ref, bool readOnly, int length);

    using MetaObject::getRaw;
    using MetaObject::setRaw;
    using MetaObject::getText;
    using MetaObject::setText;

    int accept(vorn::Visitor& visitor) override;
    MetaObject* clone() const override { return new EcuString(*this); }
    EcuString* asEcuString() override { return this; }
    int objectId() const override { return 11; }
    int dependencyCount(ICalibration* cal = nullptr) const override { return 1; }
    // Cut or padded with spaces to the length and written (flags 31,
    // origin 0); false without a calibration, for an invalid string or an
    // element size other than 1 and 2.
    bool setText(const vorn::String& text, const SiteIndex& site, int mode, ICalibration* cal) const override;
    void getText(vorn::String& out, const SiteIndex& site, uint8_t* status, ICalibration* cal) const override {
        readText(out, status, cal);
    }

    // The stored text; false (out untouched) without a calibration, for an
    // invalid string or another element size.
    bool readText(vorn::String& out, uint8_t* status = nullptr, ICalibration* cal = nullptr) const;
    bool setTextUtf8(const std::string& utf8);
    // The bytes as stored; empty without a calibration or for an invalid
    // string.
    std::vector<uint8_t> rawBytes(ICalibration* cal = nullptr) const;
    // length bytes of the value's low bytes, most significant first.
    std::vector<uint8_t> bytesOfNumber(uint64_t value) const;

    int length() const { return m_length; }
    void setLength(int length) { m_length = static_cast<uint16_t>(length); }
    bool isValid() const { return baseDataRef().address != kNoEcuAddress && m_length != 0; }

private:
    ICalibration* useCalibration(ICalibration* cal) const { return cal ? cal : calibration(); }

    uint16_t m_length = 0;
};

}  // namespace vorncom
