// Loads arbitrary bytes as a chain of extension sources: the input is cut at
// NUL bytes into up to four sources, each loaded as an outermost source of
// one extension under a bare name (so relative includes cannot reach the
// disk), with conditional entries tested against a small definition. The
// loader must restore its include stack and keep linking consistent: every
// declared function reaches the runtime-function list once per link.

#include "ecu/definition/extension/EcuDefExtension.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

class FuzzOption : public vorncom::ComType {
public:
    FuzzOption(vorncom::Vyn* vyn, const wchar_t* name) : ComType(vyn, vorn::String(name), {0x1000, 1, 0}) {}
    MetaObject* clone() const override { return new FuzzOption(*this); }
    int objectId() const override { return vorncom::kObjOption; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn = [] {
        auto* v = new vorncom::Vyn;
        v->listOfKind(vorncom::kObjOption)->append(new FuzzOption(v, L"Opt"));
        return v;
    }();
    auto ext = vorncom::EcuDefExtension::create(vyn.get());
    ext->setVersionTexts({"3.10", "3.10", ""});
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    std::size_t links = 0;
    for (int i = 0; i < 4 && p <= end; ++i) {
        const char* cut = p;
        while (cut < end && *cut) ++cut;
        const std::size_t before = ext->allFunctions.size();
        try {
            ext->loadSource(std::string(p, cut), "source" + std::to_string(i) + ".edx");
            ++links;
            check(ext->allFunctions.size() >= before + ext->functions.size());
        } catch (const vorn::Exception&) {
        }
        check(ext->fileStack.empty());
        p = cut + 1;
    }
    (void)links;
    return 0;
}
