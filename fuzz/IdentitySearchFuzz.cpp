// The search for an ECU identity in untrusted bytes, as the program makes
// it: the embedded identity object of a firmware image or identity file,
// the identity scan of a definition file after its markers, and the ranking
// of the identity texts of a ".fin" file. The one-pass search must find,
// from every place, the object that the search key by key finds (checked on
// inputs short enough for that slow search), and stay within the bytes.

#include "ecu/definition/FirmwarePackage.h"
#include "ecu/definition/tests/KeyByKeyIdentitySearch.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/FirmwareIdentity.h"
#include "ecu/definition/files/ProgramFileCandidates.h"
#include "framework/core/Exception.h"
#include "fuzz/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

using vorncom::testing_support::searchOneKeyAtATime;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Definition files of megabytes are what the scans meet.
    if (size > (16u << 20)) return 0;
    // An exact-size heap copy, so that a read past the end is caught.
    const std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* const begin = bytes.data();
    const uint8_t* const end = begin + bytes.size();
    const std::string_view text(reinterpret_cast<const char*>(begin), bytes.size());

    const vorncom::IdentityObjectSearch search(begin, end);
    const std::size_t step = size <= 64 ? 1 : size / 16 + 1;
    for (std::size_t from = 0; from < size; from += step) {
        std::size_t cursor = 0;
        const uint8_t *start = nullptr, *stop = nullptr;
        const bool found = search.find(begin + from, cursor, start, stop);
        if (found) check(start >= begin + from && start < stop && stop <= end && *start == '{' &&
                         std::size_t(stop - start) <= vorncom::kMaxIdentityObjectBytes);
        if (size <= 1024) {
            std::size_t at = 0, past = 0;
            check(searchOneKeyAtATime(text, from, at, past) == found);
            if (found) check(begin + at == start && begin + past == stop);
        }
    }
    vorncom::EcuIdentity identity;
    vorncom::findIdentityObject(begin, end, identity);

    // The definition reader's scan after its markers.
    vorncom::Vyn definition;
    definition.setName(vorn::String(L"RX36"));
    definition.setVersion(vorn::String(L"3.10"));
    definition.scanIdentity(std::span<const uint8_t>(begin, bytes.size()));

    // The ranking of identity texts, as for an identity file on disk.
    const auto candidates = vorncom::scanIdentityTexts(begin, end);
    check(candidates.size() <= bytes.size());
    const auto chosen = vorncom::chooseCandidate(candidates, vorn::String(L"/tmp/RX36 3.10.fin"),
                                                 [](const vorncom::Candidate& c) { return c.text[0] == 'R'; });
    check(chosen.has_value() == !candidates.empty());
    const vorn::fuzz::ScratchFolder& folder = vorn::fuzz::ScratchFolder::instance();
    if (folder.put("image.fin", data, size)) {
        try {
            vorncom::EcuIdentity found;
            vorncom::readFirmwareIdentity(vorn::String(folder.file("image.fin").c_str()), &found,
                                          [](const vorncom::EcuIdentity& id) { return id.name() == "RX36"; });
        } catch (const vorn::Exception&) {
        }
    }
    return 0;
}
