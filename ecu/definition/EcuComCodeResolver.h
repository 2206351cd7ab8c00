#pragma once
// Which definition objects a comm code points at: every object whose memory
// overlaps the code's bytes, with the bytes of each object the code covers.
// A channel exactly at the code comes first; the others follow in
// definition order.

#include "ecu/definition/EcuComCode.h"
#include "framework/core/BytePack.h"

#include <vector>

namespace vorncom {

class EcuObject;
class MetaObject;
class Vyn;

class EcuComCodeResolver {
public:
    struct Match {
        MetaObject* object = nullptr;
        vorn::BytePack bytes;
    };
    struct Result {
        EcuComCode commCode;
        std::vector<Match> matches;
        // Puts the match of the object first, the others keeping their
        // order; nothing happens for null or an object without a match.
        void moveToFront(const MetaObject* object);
    };

    // Nothing matches a code of size 0, a literal code or a null definition.
    // Throws vorn::Exception "EcuComCodeResolver::makeBytePack: Unsupported
    // Endian Mode" when a byte overlaps an object of a definition whose byte
    // order is neither 1 nor 2.
    static Result resolve(const EcuComCode& commCode, const Vyn* vyn);

private:
    EcuComCodeResolver(const EcuComCode& commCode, const Vyn* vyn) : m_commCode(commCode), m_vyn(vyn) {}
    // Bit d of the mask for each byte of the code at place d of the object
    // (d counted from the least significant byte); the size is the object's
    // element size, at most 8.
    vorn::BytePack makeBytePack(const EcuDataRef& objectRef) const;

    EcuComCode m_commCode;
    const Vyn* m_vyn;
    std::vector<Match> m_matches;
    std::vector<EcuObject*> m_candidates;
};

}  // namespace vorncom
