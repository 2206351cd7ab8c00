// Reads arbitrary bytes as an extension document and puts every query to
// what was read: option lists, pin lookups and labels, templates, and the
// runtime functions built from it. Unknown pin directions, wire patterns and
// malformed '$' patterns throw by design; anything else that escapes, or a
// loader that leaves its include stack behind, traps.

#include "ecu/definition/extension/EcuDefExtension.h"
#include "ecu/definition/extension/RuntimeFunctions.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Loads each input into a fresh extension bound to one static definition of five named objects.
// Only a source that loads goes on to the queries, which ask about the definition's objects first,
// then look pins up by number, and last build and update the runtime functions. The load and the
// object queries may throw the framework's own exception; the later steps have no handler, so
// whatever they throw ends the run as a crash.
void check(bool condition) {
    if (!condition) __builtin_trap();
}

class FuzzValue : public vorncom::ComType {
public:
    FuzzValue(vorncom::Vyn* vyn, const wchar_t* name, uint32_t address, int kind)
        : ComType(vyn, vorn::String(name), {address, 1, 0}), m_kind(kind) {}
    MetaObject* clone() const override { return new FuzzValue(*this); }
    int objectId() const override { return m_kind; }

private:
    int m_kind;
};

struct Definition {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    vorn::RefCountedGuardedPtr<vorncom::NullCalibration> calibration;
    // Plain pointers to the objects appended to vyn's lists, kept so that the queries can walk
    // them without going through the kinds.
    std::vector<vorncom::MetaObject*> objects;
    Definition() {
        const struct {
            const wchar_t* name;
            int kind;
        } list[] = {{L"Idle Valve", vorncom::kObjOption}, {L"Boost Enable", vorncom::kObjOption},
                    {L"Boost Target", vorncom::kObjMap}, {L"Rpm", vorncom::kObjChannel},
                    {L"Fuel", vorncom::kObjTable}};
        // Each object gets its own address, counted up in list order: Idle Valve has 0x1000, Fuel
        // 0x1004.
        uint32_t address = 0x1000;
        for (const auto& o : list) {
            auto* value = new FuzzValue(vyn.get(), o.name, address++, o.kind);
            vyn->listOfKind(o.kind)->append(value);
            objects.push_back(value);
        }
        calibration = new vorncom::NullCalibration(vyn.get());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static Definition def;
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto ext = vorncom::EcuDefExtension::create(def.vyn.get());
    ext->setVersionTexts({"3.10", "3.10", "EPK"});
    try {
        ext->loadSource(text, "fuzz.edx");
    } catch (const vorn::Exception&) {
        // The include stack must be empty after a rejected source as well as after a loaded one.
        check(ext->fileStack.empty());
        return 0;
    }
    check(ext->fileStack.empty());
    // One try spans the whole loop, so the first exception also skips the objects not yet asked
    // about.
    try {
        for (vorncom::MetaObject* o : def.objects) {
            ext->isSwitchInputOption(o);
            ext->isA2dOption(o);
            ext->isPwmOption(o);
            ext->isOutPinOption(o);
            ext->isTimerOption(o);
        }
    } catch (const vorn::Exception&) {
    }
    // Starts at -1 so that a negative number is looked up too, and ends with 3.
    for (int n = -1; n < 4; ++n) {
        if (auto pin = ext->findPinByA2d(n)) {
            pin->longLabel();
            pin->shortLabel();
        }
        ext->findPinByPwm(n);
        ext->findPinBySwitch(n);
        ext->findPinByOutPin(n);
    }
    vorncom::RuntimeFunctions functions(def.calibration.get(), *ext, &ext->reporter);
    functions.update();
    // The second update starts from the state the first one left, which a single call would not
    // exercise.
    functions.update();
    return 0;
}
