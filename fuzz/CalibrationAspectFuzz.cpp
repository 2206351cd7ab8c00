// Calibration aspect files from untrusted bytes: loaded as the program
// loads them; what loads is saved, and once saved its file must load back
// to the same aspect at every further save. With CALVIX_ASPECT_SEEDS naming
// a folder, aspects of the program's own writer (names only, and items with
// values of every shape) are written there first, as a seed corpus.

#include "ecu/definition/AspectValueList.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/session/CalibrationAspect.h"
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorncom::CalibrationAspect;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

String scratchPath(const char* name) {
    return vorn::fromNativePath(vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii(name)));
}

void writeSeeds(const std::string& folder) {
    CalibrationAspect aspect;
    aspect.setName(String("Idle"));
    aspect.setDescription(String("Idle options & maps <all>"));
    aspect.add(vorncom::kObjOption, String("Idle Speed"));
    aspect.add(vorncom::kObjTable, String("Spark"));
    aspect.add(vorncom::kObjMap, String("Fuel"));
    aspect.save(vorn::fromNativePath(folder + "/idle.ZolAspectx"));
    CalibrationAspect tabbed;
    tabbed.setName(String("Tabs"));
    tabbed.setTabFile(String("<tabs><tab name=\"Main\"/></tabs>"));
    tabbed.add(vorncom::kObjMap, String("Boost"));
    tabbed.save(vorn::fromNativePath(folder + "/tabs.ZolAspectx"));
    // Items with values: the shape in "dims" and one value for each place.
    CalibrationAspect valued;
    valued.setName(String("Values"));
    const auto item = [](const char* name, vorncom::Dimensions dims, std::vector<const char*> texts) {
        auto out = std::make_shared<vorncom::CalibrationAspectItem>();
        out->name = String(name);
        out->dims = dims;
        for (const char* text : texts) {
            out->valueTexts.push_back(String(text));
            out->values.push_back(vorncom::Var::parse(String(text)));
        }
        return out;
    };
    valued.addItem(vorncom::kObjOption, item("Idle Speed", vorncom::Dimensions(), {"850"}));
    valued.addItem(vorncom::kObjTable, item("Spark", vorncom::Dimensions{4}, {"10", "-2.5", "0x1F", "on"}));
    valued.addItem(vorncom::kObjMap, item("Fuel", vorncom::Dimensions{3, 2}, {"1", "2", "3", "4", "5", "6"}));
    valued.addItem(vorncom::kObjMap, item("Trim", vorncom::Dimensions{2, 2, 2}, {"1", "2", "3", "4", "5", "6", "7", "8"}));
    valued.save(vorn::fromNativePath(folder + "/values.ZolAspectx"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CALVIX_ASPECT_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorn::fuzz::ScratchFolder::instance().put(vorn::fuzz::beyondAscii("input.ZolAspectx"), data, size)) return 0;
    CalibrationAspect aspect;
    std::vector<String> warnings;
    try {
        aspect.load(scratchPath("input.ZolAspectx"), warnings);
    } catch (const std::exception&) {
        return 0;
    }
    // Every entry is an element of the file.
    check(aspect.entries().size() <= size / 8 + 1);
    try {
        aspect.save(scratchPath("again.ZolAspectx"));
    } catch (const std::exception&) {
        return 0;
    }
    CalibrationAspect again;
    again.load(scratchPath("again.ZolAspectx"), warnings);
    again.save(scratchPath("third.ZolAspectx"));
    CalibrationAspect third;
    third.load(scratchPath("third.ZolAspectx"), warnings);
    check(again == third);
    return 0;
}
