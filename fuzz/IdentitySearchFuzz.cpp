// The search for an ECU identity in untrusted bytes, as the program makes
// it: the embedded identity object of a firmware image or identity file,
// the identity scan of a definition file after its markers, and the ranking
// of the identity texts of a ".fin" file. The one-pass search must find,
// from every place, the object that the search key by key finds (checked on
// inputs short enough for that slow search), and stay within the bytes; the
// one-pass choice among the texts must be the one their stable sorts give.

#include "ecu/definition/FirmwarePackage.h"
#include "ecu/definition/tests/KeyByKeyIdentitySearch.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/FirmwareIdentity.h"
#include "ecu/definition/files/ProgramFileCandidates.h"
#include "ecu/definition/files/tests/SortedCandidateChoice.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "fuzz/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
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
    const vorn::String path(L"/tmp/RX36 3.10.fin");
    const auto installed = [](const std::string& text) { return !text.empty() && text[0] == 'R'; };
    const auto chosen = vorncom::chooseCandidate(candidates, path,
                                                 [&](const vorncom::Candidate& c) { return installed(c.text); });
    check(chosen.has_value() == !candidates.empty());
    // The one-pass choice is the step-by-step one (on few enough texts for
    // its whole tables).
    const bool fewTexts = candidates.size() <= 2000;
    std::optional<vorncom::Candidate> expected;
    if (fewTexts) {
        expected = vorncom::testing_support::sortedChoice(candidates, path, installed);
        check(chosen.has_value() == expected.has_value());
        if (chosen) check(chosen->text == expected->text && chosen->offset == expected->offset);
    }
    const vorn::fuzz::ScratchFolder& folder = vorn::fuzz::ScratchFolder::instance();
    static const std::string name = vorn::fuzz::beyondAscii("RX36 3.10.fin");
    if (folder.put(name, data, size)) {
        try {
            vorncom::EcuIdentity found;
            const bool foundInstalled = vorncom::readFirmwareIdentity(
                vorn::fromNativePath(folder.file(name)), &found,
                [](const vorncom::EcuIdentity& id) { return !id.name().empty() && id.name()[0] == 'R'; });
            // Without an embedded object, a header or an installed text at
            // a standard offset, the file's identity is the scan's choice.
            bool atOffset = false;
            for (const int32_t offset : vorncom::standardOffsets)
                atOffset = atOffset || (size >= static_cast<std::size_t>(offset) + 13 && begin[offset] == 'R');
            const bool header = text.starts_with("VORN INI File") || text.starts_with("CORVANE");
            if (fewTexts && !atOffset && !header && !vorncom::findIdentityObject(begin, end, identity)) {
                check(foundInstalled == (expected && installed(expected->text)));
                if (expected) {
                    const auto identityOfExpected = vorncom::EcuIdentity::fromIdentityText(vorn::fromAnsi(expected->text));
                    check(found.name() == identityOfExpected.name() && found.version() == identityOfExpected.version());
                }
            }
        } catch (const vorn::Exception&) {
        }
    }
    return 0;
}
