// Feeds arbitrary bytes to the log list's clipboard reader. Beyond the
// sanitizers' checks it traps when a refused or unrecognised text still
// offers slots to paste, when a refusal gives no reason, or when a slot's
// kind leaves the comm code's seven bits.

#include "app/base/intlog/InternalLoggingList.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const intlog::LoggedPaste paste = intlog::readLoggedPaste(text);
    if (!paste.recognised) check(paste.slots.empty() && paste.error.empty());
    if (!paste.error.empty()) check(paste.slots.empty() && paste.error.EndsWith(" failed"));
    for (const intlog::PastedSlot& slot : paste.slots) {
        check(slot.code.kind() < 0x80);
        if (slot.kind != intlog::PastedSlot::Code) check(slot.code.kind() == 0 && slot.name.empty() && !slot.rate);
        if (slot.code.isLiteral()) check(slot.name.empty());
    }
    return 0;
}
