// A round gauge's bands as a layout holds them, from untrusted bytes: the
// view's band-list property reads its element; what it read is written in
// the layout's form, typed and untyped, and once written must read back to
// the same text at every further save. With CALVIX_THRESHOLD_SEEDS naming a
// folder, band lists of the property's own writer are written there first,
// as a seed corpus.

#include "app/gui/instruments/GaugeThresholds.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Property.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <limits>
#include <string>

namespace {

using vorn::String;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

struct Gauge {
    vorn::GaugeThresholdList bands;
    vorn::RCPtr<vorn::Property> property = vorn::makeThresholdsProperty(
        "thresholds", String("Thresholds"), String(), [this] { return bands; },
        [this](const vorn::GaugeThresholdList& list) { bands = list; });
};

String written(Gauge& gauge, uint32_t flags) {
    vorn::ArchiveXml out(vorn::Archive::Save | flags);
    {
        vorn::ArchiveElement element(out, L"thresholds");
        gauge.property->serialize(out);
    }
    String text;
    out.toString(text, false);
    return text;
}

bool read(Gauge& gauge, const String& text, uint32_t flags) {
    try {
        vorn::ArchiveXml in(vorn::Archive::Load | flags);
        in.fromString(text, true);
        vorn::ArchiveElement element(in, L"thresholds");
        if (!element) return false;
        gauge.property->serialize(in);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void writeSeeds(const std::string& folder) {
    Gauge gauge;
    vorn::GaugeThreshold low;
    low.minimum = 0;
    low.maximum = 800;
    vorn::GaugeThreshold high;
    high.minimum = 6500.5;
    high.maximum = std::numeric_limits<double>::infinity();
    high.shading = vorn::GaugeThreshold::GradientFill;
    gauge.bands = {low, high};
    std::ofstream(folder + "/two_bands.xml", std::ios::binary) << written(gauge, 0).utf8_str().data();
    std::ofstream(folder + "/two_bands_typed.xml", std::ios::binary)
        << written(gauge, vorn::Archive::Typed).utf8_str().data();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CALVIX_THRESHOLD_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const String text = String::FromUTF8(reinterpret_cast<const char*>(data), size);
    for (const uint32_t flags : {0u, uint32_t(vorn::Archive::Typed)}) {
        Gauge gauge;
        if (!read(gauge, text, flags)) continue;
        check(gauge.bands.size() <= size / 8 + 1);
        const String once = written(gauge, flags);
        Gauge again;
        check(read(again, once, flags));
        const String twice = written(again, flags);
        Gauge third;
        check(read(third, twice, flags));
        check(written(third, flags) == twice);
    }
    return 0;
}
