#include "ecu/testsupport/SessionFixture.h"

#include "ecu/session/DefinitionIdentity.h"

namespace vorncom::test {

const RegionSpec Definition::kRegions[4] = {
    {L"Main", 0x1000, 64, 0, 0, 0},
    {L"Words", 0x2000, 32, 0, 1, 1},
    {L"Flash", 0x3000, 16, 1, 2, 3},
    {L"Ram", 0x8000, 16, 0, 5, 3},
};

Definition::Definition(const char* name, const char* version) : m_vyn(new Vyn()) {
    m_vyn->setName(vorn::String(name));
    for (const RegionSpec& spec : kRegions) {
        auto* region = new Region(m_vyn.get(), spec.length, EcuDataRef{spec.start, 1, spec.extension},
                                  EcuDataRef{kNoEcuAddress, 1, 0}, vorn::String(spec.name), spec.kind);
        region->setLayout(spec.layout);
        if (spec.layout == 1) region->setChecksumRef(EcuDataRef{spec.start + spec.length - 2, 2, spec.extension});
        m_vyn->regions().append(region);
    }
    m_vyn->maps().append(new GridMap(m_vyn.get(), &m_x, &m_y));
    auto* map = new LogMap(m_vyn.get(), vorn::String(L"Lambda"));
    m_vyn->logMaps().append(map);
    identity = EcuIdentity::fromNameAndVersion(vorn::String(name), vorn::String(version));
    setDefinitionIdentity(m_vyn.get(), identity);
}

Definition::~Definition() = default;

LogMap* Definition::logMap() const { return m_vyn->logMap(0); }

}  // namespace vorncom::test
