/*
 * Lists the objects under a comm code's bytes and works out which bytes of each the code covers.
 * resolve collects the overlapping objects from the definition, moves a channel found exactly at
 * the code to the front, then calls makeBytePack for each candidate. moveToFront lets a caller
 * reorder the finished result.
 */
#include "ecu/definition/EcuComCodeResolver.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Exception.h"

#include <algorithm>

namespace vorncom {

void EcuComCodeResolver::Result::moveToFront(const MetaObject* object) {
    if (!object) return;
    const auto it = std::find_if(matches.begin(), matches.end(), [object](const Match& m) { return m.object == object; });
    // Rotating just the range up to the match keeps the rest in order: A, B, C with C chosen
    // becomes C, A, B.
    if (it != matches.end()) std::rotate(matches.begin(), it, it + 1);
}

EcuComCodeResolver::Result EcuComCodeResolver::resolve(const EcuComCode& commCode, const Vyn* vyn) {
    EcuComCodeResolver resolver(commCode, vyn);
    const EcuDataRef ref = commCode.toDataRef();
    if (vyn && commCode.sizeCode() != 0 && ref.address != kNoEcuAddress) {
        vyn->objectsOverlapping(ref, resolver.m_candidates);
        Parameter* exact = vyn->channelAtComCode(commCode);
        auto& candidates = resolver.m_candidates;
        if (exact && !candidates.empty() && candidates.front() != exact) {
            // The channel is erased before it is inserted at the front, so it does not appear
            // twice.
            candidates.erase(std::remove(candidates.begin(), candidates.end(), static_cast<EcuObject*>(exact)),
                             candidates.end());
            candidates.insert(candidates.begin(), exact);
        }
        for (EcuObject* candidate : candidates)
            resolver.m_matches.push_back({candidate, resolver.makeBytePack(candidate->dataRef())});
    }
    return Result{commCode, std::move(resolver.m_matches)};
}

vorn::BytePack EcuComCodeResolver::makeBytePack(const EcuDataRef& objectRef) const {
    // BytePack holds at most 8 bytes; larger elements show their low 8.
    vorn::BytePack pack(0, uint8_t(std::min<uint32_t>(objectRef.size & 0xFF, 8)));
    uint32_t mask = 0;
    const uint32_t a = objectRef.address;
    const uint32_t s = objectRef.size;
    const uint64_t end = uint64_t(m_commCode.address()) + uint64_t(m_commCode.size());
    // The counter has 64 bits so that a code ending at the top of the 32-bit address range does
    // not wrap and loop on.
    for (uint64_t i = m_commCode.address(); i < end; ++i) {
        if (!EcuDataRef{uint32_t(i), 1, 0}.overlaps(objectRef)) continue;
        uint64_t d = 0;
        // Places count from the least significant byte. For a four-byte object at 0x1000 and a
        // one-byte code at 0x1001, mode 1 gives place 1 (mask 0x02) and mode 2 gives 0x1000 + 4 -
        // 0x1001 - 1 = 2 (mask 0x04).
        switch (m_vyn->endianMode()) {
        case 1: d = i - a; break;
        case 2: d = uint64_t(a) + s - i - 1; break;
        default:
            throw vorn::Exception(vorn::String(L"EcuComCodeResolver::makeBytePack: Unsupported Endian Mode"));
        }
        if (d < 8) mask |= 1u << d;
    }
    pack.setMask(uint8_t(mask));
    return pack;
}

}  // namespace vorncom
