// The calibration of a definition's defaults, compared with an open
// calibration: exactly the objects away from their defaults differ, and the
// open calibration keeps its definition.

#include "app/base/conversion/DefaultCalibration.h"

#include "app/base/conversion/CalibrationComparer.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorncom::Calibration;
using vorncom::EcuDataRef;
using vorncom::Vyn;

vorn::RefCountedGuardedPtr<Vyn> definition() {
    vorn::RefCountedGuardedPtr<Vyn> vyn(new Vyn());
    vyn->setName(vorn::String("RX36"));
    vyn->regions().append(new vorncom::Region(vyn.get(), 64, EcuDataRef{0x1000, 1, 0},
                                              EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, vorn::String(L"Main"), 0));
    const wchar_t* names[] = {L"Idle", L"Limiter", L"Launch"};
    for (uint32_t i = 0; i < 3; ++i) {
        auto* option = new vorncom::Option(vyn.get(), vorn::String(names[i]), EcuDataRef{0x1000 + i, 1, 0});
        option->setDefaults({uint8_t(10 + i)});
        vyn->options().append(option);
    }
    setDefinitionIdentity(vyn.get(), vorncom::EcuIdentity::fromNameAndVersion(vorn::String("RX36"), vorn::String("3.10")));
    return vyn;
}

std::vector<std::string> differing(vorncom::ICalibration* current, vorncom::ICalibration* defaults) {
    vorncom::CalibrationComparer comparer;
    vorncom::CompareResult result;
    comparer.compare(current, defaults, &result, false);
    std::vector<std::string> out;
    for (const auto& [a, b] : result.differences) out.push_back(vorn::toUtf8(a->name()));
    return out;
}

struct OpenerScope {
    explicit OpenerScope(vorncom::VynOpener opener) { vorncom::setVynOpener(std::move(opener)); }
    ~OpenerScope() { vorncom::setVynOpener(nullptr); }
};

TEST(DefaultCalibration, ListsExactlyTheObjectsAwayFromTheirDefaults) {
    const vorn::RefCountedGuardedPtr<Vyn> own = definition();
    const vorn::RefCountedGuardedPtr<Vyn> installed = definition();
    auto live = Calibration::create(own.get());
    own->setCalibration(live.get());
    vorncom::applyDefinitionDefaults(live.get(), 0x1f);

    struct Case {
        const char* opener;  // which definition the opener gives
        Vyn* given;
    };
    for (const Case& c : {Case{"another", installed.get()}, Case{"the same", own.get()}}) {
        SCOPED_TRACE(c.opener);
        OpenerScope scope([&c](const vorncom::EcuIdentity&) { return vorn::RefCountedGuardedPtr<Vyn>(c.given); });
        live->write(EcuDataRef{0x1001, 1, 0}, vorncom::EcuRaw(0x77, 1), 0, 1);
        auto defaults = vorncom::defaultCalibrationFor(live.get());
        ASSERT_TRUE(defaults.get());
        EXPECT_EQ(differing(live.get(), defaults.get()), std::vector<std::string>{"Limiter"});
        EXPECT_EQ(own->calibration(), live.get()) << "the open calibration keeps its definition";

        // Back at its default: nothing differs.
        live->write(EcuDataRef{0x1001, 1, 0}, vorncom::EcuRaw(11, 1), 0, 1);
        EXPECT_TRUE(differing(live.get(), defaults.get()).empty());
    }
}

TEST(DefaultCalibration, NoInstalledDefinitionGivesNone) {
    const vorn::RefCountedGuardedPtr<Vyn> own = definition();
    auto live = Calibration::create(own.get());
    OpenerScope scope([](const vorncom::EcuIdentity&) { return vorn::RefCountedGuardedPtr<Vyn>(); });
    EXPECT_FALSE(vorncom::defaultCalibrationFor(live.get()).get());
    EXPECT_FALSE(vorncom::defaultCalibrationFor(nullptr).get());
}

}  // namespace
