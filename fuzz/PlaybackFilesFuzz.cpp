// Reads arbitrary bytes as a log channel mappings file (".vxcs"), then
// writes what was read and reads it again: a damaged file must load what is
// sound or be refused with an error naming it, never crash, hang or
// allocate past what the file can hold; a written file must read back the
// same.

#include "app/base/pclog/LogChannelMappings.h"
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

vorn::String pathOf(const char* name) {
    return vorn::fromNativePath(vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii(name)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorn::fuzz::ScratchFolder::instance().put(vorn::fuzz::beyondAscii("input.vxcs"), data, size)) return 0;
    vorn::String error;
    const vorn::LogChannelMappings read = vorn::loadMappings(pathOf("input.vxcs"), nullptr, &error);
    // Every mapping is an element of the file.
    check(read.size() <= size / 8 + 1);
    for (const vorn::LogChannelMapping& m : read) check(m.linked == nullptr);
    if (read.empty()) return 0;
    try {
        vorn::saveMappings(pathOf("again.vxcs"), read);
    } catch (const std::exception&) {
        return 0;
    }
    const vorn::LogChannelMappings again = vorn::loadMappings(pathOf("again.vxcs"), nullptr, &error);
    check(again.size() == read.size());
    for (size_t i = 0; i < read.size() && i < again.size(); ++i) check(again[i] == read[i]);
    return 0;
}
