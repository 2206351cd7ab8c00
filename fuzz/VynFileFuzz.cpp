// Reads arbitrary bytes as a VYN definition file. Inputs whose header names
// a signed version are signed first with the reader's own key, so the body
// reader sees them instead of stopping at the signature check. A file that
// reads must write again and read back to the same bytes.

#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "framework/core/Exception.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 64 && vorncom::detectVynVersion(data, 64) >= 32) {
        vorncom::VynArchive signer(vorncom::kVynVersionNewest);
        signer.raw(bytes.data(), bytes.size());
        signer.sign();
        bytes.assign(signer.bytes().begin(), signer.bytes().end());
    }
    try {
        vorncom::Vyn vyn;
        vorncom::VynFileData file;
        vorncom::readVyn(bytes, vyn, file);
        const int version = vorncom::detectVynVersion(bytes.data(), 64);
        const std::vector<uint8_t> written = vorncom::writeVyn(vyn, file, version);
        vorncom::Vyn again;
        vorncom::VynFileData file2;
        vorncom::readVyn(written, again, file2);
        check(vorncom::writeVyn(again, file2, version) == written);
    } catch (const vorn::Exception&) {
    }
    return 0;
}
