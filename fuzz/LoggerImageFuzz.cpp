// The logger record processor on arbitrary logger images. The input is the
// image after the combined file's 24-byte signature, which is put in front
// of it so that the run gets past the first check. A small definition
// covers the values at 0x0FFF to 0x1002 with masked objects, so that logged
// codes there take the object and mask paths, and beacon dates go through
// a time-zone converter.
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"
#include "logdata/formats/InternalLogDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

vorncom::Vyn* maskedDefinition() {
    static vorncom::Vyn* definition = [] {
        auto* vyn = new vorncom::Vyn();
        struct Object {
            const wchar_t* name;
            uint32_t address, size;
            int byteOrder;
            uint64_t mask;
            int shift;
        };
        const Object objects[] = {{L"Low", 0x1000, 1, 1, 0x0F, 0},
                                  {L"High", 0x1001, 1, 2, 0xF0, 3},
                                  {L"Before", 0x0FFF, 2, 1, 0x00FF, 0},
                                  {L"Whole", 0x1000, 2, 2, 0, 0}};
        for (const Object& o : objects) {
            auto parameter = std::make_unique<vorncom::Parameter>(vyn, vorn::String(o.name),
                                                                  vorncom::EcuDataRef{o.address, o.size, 0});
            parameter->setByteOrder(o.byteOrder);
            parameter->setBitMask(o.mask);
            parameter->setBitShift(o.shift);
            vyn->channels().append(std::move(parameter));
        }
        return vyn;
    }();
    return definition;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const vorn::fuzz::ScratchFolder& folder = vorn::fuzz::ScratchFolder::instance();
    static const std::string name = vorn::fuzz::beyondAscii("image.bin");
    static const std::string image = folder.file(name);
    static const std::string output = folder.file(vorn::fuzz::beyondAscii("image.stf"));
    std::string bytes(yev::logger::kCombinedFileMagic, 24);
    bytes.append(reinterpret_cast<const char*>(data), size);
    if (!vorn::fuzz::ScratchFolder::instance().put(name, bytes.data(), bytes.size())) return 0;
    // The processor reports every failure; an exception escaping it is a
    // fault the run must stop at.
    yev::DecodeRX36M processor(size % 2 == 0 ? maskedDefinition() : nullptr);
    processor.timeZoneConverter = [](yev::logger::BeaconDate& date) {
        date.hour = uint8_t((date.hour + 1) % 24);
    };
    processor.processCombinedFile(vorn::fromNativePath(image), vorn::fromNativePath(output));
    return 0;
}
