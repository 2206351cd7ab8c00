#pragma once
// Pairing the items of two definitions when a calibration is carried from
// one to the other: the matcher that also asks for the same binary layout
// (value type, axis count, sites per axis), the map that carries a site of
// a source item to a site of its destination item, and the list text of a
// conversion template.

#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/VynItemMatcher.h"
#include "framework/core/String.h"

#include <cstdint>
#include <vector>

namespace vorncom {

// Another matcher's pairs whose values lie alike in memory.
class BinaryCompatibleVynItemMatcher : public VynItemMatcher {
public:
    // The inner matcher is not owned and is asked first.
    explicit BinaryCompatibleVynItemMatcher(const VynItemMatcher& inner) : m_inner(inner) {}
    bool matches(const MetaObject* a, const MetaObject* b) const override;
    const VynItemMatcher& inner() const { return m_inner; }

private:
    const VynItemMatcher& m_inner;
};

}  // namespace vorncom

class AxisMap {
public:
    // Source axis i goes to destination axis i while the destination has
    // one; the source's further axes go nowhere (-1).
    void init(const vorncom::MetaObject& destination, int sourceAxisCount);
    // The destination site of a source site: the default site with the
    // mapped coordinates written in.
    vorncom::SiteIndex mapSite(const vorncom::SiteIndex& source) const;
    // The other way: each source axis reads the index of the destination
    // axis it goes to, 0 when none goes to it.
    void sourceIndices(const std::vector<uint32_t>& destination, std::vector<uint32_t>& out) const;
    // The source axis that goes to the destination axis, or -1.
    int sourceOf(int destinationAxis) const;
    // Makes the source axis go to the destination axis; the destination
    // axis it went to before takes the source axis that went to this one.
    void pair(int destinationAxis, int sourceAxis);

    // Destination axis position per source axis, or -1; the converter
    // exchanges entries to pair axes scaled alike.
    std::vector<int> map;
    std::vector<uint32_t> defaultSite;
};

// "name (file.ext)": the list and tool tip text of a conversion template.
vorn::String conversionTemplateLabel(const vorn::String& name, const vorn::String& path);
template <class Entry>
vorn::String conversionTemplateLabel(const Entry& entry) {
    return conversionTemplateLabel(entry.name, entry.path);
}
