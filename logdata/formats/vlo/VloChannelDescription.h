#pragma once
// What the raw bytes of one PC-log channel mean: the ECU object they were
// read from and the named, scaled channels of the definition that decode
// from them. Stored as an XML text in the channel's format stream.

#include "ecu/definition/FunctionString.h"
#include "ecu/definition/FunctionTable.h"
#include "ecu/definition/RationalFunction.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorncom {
class EcuObject;
}

namespace vorn {

class Archive;

struct VloOutputChannel {
    String name;
    int32_t size = 0;      // element size in bytes
    uint32_t rawType = 0;  // type code of the raw value; 0: none
    uint64_t bitmask = 0;  // 0: no mask
    bool isSigned = false;
    String units;
    vorncom::Var min;
    vorncom::Var max;
    bool endianSwap = false;  // the object's byte order differs from the definition's
    bool hasScalar = false;
    vorncom::RationalFunction scaling;
    vorncom::RationalFunction scalarScaling;    // identity without a scalar
    vorncom::RationalFunction adjustedScaling;  // scalarScaling after scaling: decodes
    RCPtr<vorncom::FunctionTable> functionTable;
    RCPtr<vorncom::FunctionString> functionString;

    // Both directions, by the archive's mode, inside the "output" element.
    void serialize(Archive& archive);

    // A raw value as a real: masked, sign-extended for signed outputs, then
    // through the adjusted scaling.
    double rawToReal(const vorncom::Var& raw) const;
};

struct VloSourceChannel {
    String srcName;
    uint32_t address = 0;
    int32_t size = 0;
    bool isSigned = false;
    uint16_t comcode = 0;
    uint32_t comcode32 = 0;
    std::vector<VloOutputChannel> outputs;

    // Both directions inside the "channel" element.
    void serialize(Archive& archive);

    // The description of a logged object: its own fields and one output per
    // channel of its definition at its address, in definition order.
    // vorn::Exception "%0 Endian mode not supported" (the output's name) for
    // a channel whose byte order is neither 1 nor 2; std::domain_error for
    // a size no comm code can hold.
    static VloSourceChannel fromEcuObject(const vorncom::EcuObject& object);

    // The description document; an empty text for an empty channel is not
    // special: every channel writes its "channel" element.
    String toXml() const;
    // Parses a description; an empty or unparsable text, or one without a
    // "channel" element, gives an empty channel (false for unparsable text).
    static bool fromXml(const String& xml, VloSourceChannel& out);
    // The two ways fromXml reads, for the tests that hold them to each
    // other. The writer's own form (toXml's: the declaration or none,
    // elements without attributes, white space between them, entities,
    // comments or CDATA, and no scalar, function table or string), read
    // straight from its characters: false, out then unspecified, for any
    // other text. And the archive's reading, which reads every form.
    static bool fromWriterXml(const String& xml, VloSourceChannel& out);
    static bool fromArchiveXml(const String& xml, VloSourceChannel& out);
};

}  // namespace vorn
