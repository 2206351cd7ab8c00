#pragma once
// Carrying the values of every site of a source item into its destination
// item: one converter per way (raw bytes, scaled values, values resampled
// over changed axes, enumeration texts, comm codes), the choice among them,
// the walk over the destination's sites and the pairing of destination axes
// with source axes by their breakpoint objects. Every value that cannot be
// carried over ends in a stated default and a remark on the processor.

#include "app/base/browser/ItemMatching.h"
#include "app/base/conversion/CalibrationProcessor.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "framework/core/String.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace vorncom {

// A value made to fit a destination item at a site: within what its type
// can hold, then within its limits as the live session keeps them with
// extended limits off. remark is empty when the value written is the one
// asked for (to the item's resolution), else one line naming the item, the
// site, the value asked for and the value written.
struct FittedValue {
    Var raw;
    vorn::String remark;
};
// keepLimits false: the type's range only (a copy within one version keeps
// what the user wrote with extended limits on).
FittedValue fitRaw(const MetaObject& item, const Var& raw, const SiteIndex& site, ICalibration* calibration,
                   bool keepLimits = true);
// scalingSite: the site whose scaling turns the real value to raw.
FittedValue fitReal(const MetaObject& item, const Var& real, const SiteIndex& scalingSite, const SiteIndex& site,
                    ICalibration* calibration);

class BasicSiteConverter {
public:
    explicit BasicSiteConverter(ConversionContext* context);
    virtual ~BasicSiteConverter();
    BasicSiteConverter(const BasicSiteConverter&) = delete;
    BasicSiteConverter& operator=(const BasicSiteConverter&) = delete;

    // source null: a source site that has no index storage.
    virtual void convertSite(const SiteIndex& dest, const SiteIndex* source) = 0;
    virtual void convertAll(AxisMap& map) = 0;

    // The item walk: a scalar destination at once, else the axis map, then
    // convertAll.
    void run();

protected:
    // The source site of destination indices (per destination axis).
    SiteIndex sourceSite(const AxisMap& map, const std::vector<uint32_t>& indices) const;
    // The destination item's site count on an axis.
    int destSites(int axis) const;
    // Writes a raw value into the destination item at the site; a value it
    // cannot hold is fitted and remarked.
    void write(const Var& raw, const SiteIndex& dest) const;
    // Writes a real value, converted with the scaling at scalingSite.
    void writeReal(const Var& real, const SiteIndex& scalingSite, const SiteIndex& dest) const;
    Var readSource(const SiteIndex& source) const;
    // The source's real value at the site (source scaling, empty site).
    Var sourceReal(const SiteIndex& source) const;

    ConversionContext* m_context;
    int m_destAxisCount;
    std::vector<uint32_t> destIndices;
    std::vector<uint32_t> workIndices;
    int m_sourceAxisCount = 0;
    // The last index of each source axis: the model refuses sites past it.
    std::vector<uint32_t> m_sourceLast;
    mutable std::vector<uint32_t> m_scratch;
};

class NonInterpolatedSiteConverter : public BasicSiteConverter {
public:
    using BasicSiteConverter::BasicSiteConverter;
    void convertAll(AxisMap& map) override;

private:
    void walk(AxisMap& map, int axis);
};

class RawSiteConverter : public NonInterpolatedSiteConverter {
public:
    using NonInterpolatedSiteConverter::NonInterpolatedSiteConverter;
    void convertSite(const SiteIndex& dest, const SiteIndex* source) override;
};

// Applies the function of a rule to real values; a function that cannot be
// evaluated says so once per item and gives nothing, so nothing is written.
class RealFunction {
public:
    explicit RealFunction(vorn::String text) : m_text(std::move(text)) {}
    bool apply(Var& value, const ConversionContext& context);

private:
    vorn::String m_text;
    bool m_told = false;
};

class StaticRealSiteConverter : public NonInterpolatedSiteConverter {
public:
    StaticRealSiteConverter(ConversionContext* context, const vorn::String& function)
        : NonInterpolatedSiteConverter(context), m_function(function) {}
    void convertSite(const SiteIndex& dest, const SiteIndex* source) override;

private:
    RealFunction m_function;
};

class EnumerationSiteConverter : public NonInterpolatedSiteConverter {
public:
    using NonInterpolatedSiteConverter::NonInterpolatedSiteConverter;
    void convertSite(const SiteIndex& dest, const SiteIndex* source) override;
};

class CommCodeSiteConverter : public NonInterpolatedSiteConverter {
public:
    using NonInterpolatedSiteConverter::NonInterpolatedSiteConverter;
    void convertSite(const SiteIndex& dest, const SiteIndex* source) override;
};

// Resamples real values by index position where an axis changed its site
// count: each destination site reads the source at the proportional
// position, interpolated between the neighbouring source sites.
class InterpolatedSiteConverter : public BasicSiteConverter {
public:
    InterpolatedSiteConverter(ConversionContext* context, const vorn::String& function)
        : BasicSiteConverter(context), m_function(function) {}
    void convertSite(const SiteIndex& dest, const SiteIndex* source) override;
    void convertAll(AxisMap& map) override;

private:
    void walk(AxisMap& map, int axis);
    Var interpolate(const AxisMap& map, int axis);
    void readSourceValues();
    Var sourceValue(const AxisMap& map);

    std::vector<double> m_positions;
    std::vector<double> m_fractions;
    std::vector<uint32_t> m_lower;
    std::vector<uint32_t> m_upper;
    std::vector<uint32_t> m_sourceExtents;
    std::vector<double> m_steps;
    // The source's real values, read once per site when the item is small
    // enough, by source site (last axis fastest); empty: read each time.
    std::vector<Var> m_sourceValues;
    std::vector<uint32_t> m_sourceStrides;
    RealFunction m_function;
};

// The converter choice for the context's pair, then its walk; true.
bool convertItem(const ConversionRule& rule, ConversionContext& context);
// The pair by raw copies; true.
bool convertItemRaw(ConversionContext& context);
// Remarks on a changed axis count or site count; changes nothing.
void checkDimensions(const ConversionContext& context);
// One site of the pair (the copies of a comparison's chosen sites).
bool convertOneSite(ConversionContext& context, const SiteIndex& dest, const SiteIndex* source, bool rawOnly);

// "[]" or "[i, j]".
vorn::String siteText(const SiteIndex& site);

}  // namespace vorncom
