/*
 * Builds the one-line text for a failed transfer; the overload taking a record extends the plain
 * line with object names when the definition finds some in the range.
 */
#include "app/base/session/CommsFailureText.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Translator.h"

using vorn::String;
using vorn::tr;

String commsFailureOperationWord(uint16_t kind) {
    if (kind == vorncom::CommsMessage::kWrite) return tr("write");
    if (kind == vorncom::CommsMessage::kRead) return tr("read");
    return tr("command");
}

String commsFailureAddressText(uint32_t address) {
    // Zero-padded to a whole width, so 0x1F0 gives "01F0"; the 0x prefix comes from the line's own
    // format.
    const int digits = address <= 0xFF ? 2 : address <= 0xFFFF ? 4 : 8;
    return String(String::Format("%0*X", digits, unsigned(address)));
}

String commsFailureLine(uint32_t address, uint32_t size, uint16_t kind) {
    return String(tr("Failed %0 at address 0x%1, size %2"))
        .arg(commsFailureOperationWord(kind))
        .arg(commsFailureAddressText(address))
        .arg(String(String::Format("%u", unsigned(size))));
}

String commsFailureLine(const vorncom::CommsMessage& record, const vorncom::Vyn* definition) {
    String line = commsFailureLine(record.dataRef.address, record.dataRef.size, record.type);
    // Without a definition or an overlapping object the line ends after the size, with no trailing
    // colon.
    if (!definition) return line;
    const std::vector<vorncom::EcuObject*> objects = definition->objectsOverlapping(record.dataRef);
    if (objects.empty()) return line;
    line += tr(": ");
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i) line += ", ";
        line += objects[i]->name(nullptr);
    }
    return line;
}
