// Writes the example definition that ships in examples/, for trying the
// program on its embedded ECU simulator without an ECU: the definition file
// (Example.vyn) and its packed archive (Example.ZolEcudef), both by the
// program's own writers, so that what a user installs is what the program
// itself would write.
//
//   example_definition <folder>
//
// The definition holds what the simulator needs to play the ECU (the comms,
// identification and security locations it looks up by name), one
// calibration region, the live channels RPM, Load and Lambda, a 16 x 12 Fuel
// map over RPM and Load in that region, a log map that corrects Fuel from
// Lambda, and the option Idle Mode, a choice of three in that region. Nothing in it depends on the time or on chance: the same build
// writes the same bytes, which the check of examples/ relies on.

#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/LogMap.h"
#include "framework/core/FsPath.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using vorn::String;
using vorncom::EcuDataRef;

// The locations the simulator reads and writes while it talks to the
// program, within the 13-bit addresses a definition gets by default.
constexpr uint32_t kComokAt = 0x0010;
constexpr uint32_t kSecstatAt = 0x0011;
constexpr uint32_t kFtrAckAt = 0x0013;
constexpr uint32_t kFeatureControlAt = 0x0014;
constexpr uint32_t kStatProgEeAt = 0x0015;
constexpr uint32_t kQvBaudExAt = 0x0016;
constexpr uint32_t kRunTimeAt = 0x0018;
constexpr uint32_t kRegister0At = 0x0020;
constexpr uint32_t kRegister1At = 0x0022;
constexpr uint32_t kPasswordAt = 0x0030;
constexpr uint32_t kSerialNumberAt = 0x0040;
// Live readings, outside the calibration.
constexpr uint32_t kRpmAt = 0x0060;
constexpr uint32_t kLoadAt = 0x0062;
constexpr uint32_t kLambdaAt = 0x0064;
// One kilobyte of calibration with the fuel map in its first half.
constexpr uint32_t kRegionStart = 0x1000;
constexpr uint32_t kRegionSize = 0x0400;
constexpr uint32_t kFuelAt = 0x1040;
constexpr uint32_t kIdleModeAt = 0x1000;

vorncom::Parameter* addChannel(vorncom::Vyn& vyn, const wchar_t* name, uint32_t address, uint32_t size) {
    return static_cast<vorncom::Parameter*>(
        vyn.channels().append(std::make_unique<vorncom::Parameter>(&vyn, String(name), EcuDataRef{address, size, 0})));
}

void evenAxis(vorncom::Axis& axis, int count, double start, double step) {
    axis.setCount(count);
    axis.setFixedStart(vorncom::Var(start));
    axis.setFixedOffset(vorncom::Var(step));
}

vorn::RefCountedGuardedPtr<vorncom::Vyn> exampleDefinition() {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn(new vorncom::Vyn());
    vyn->setName(String(L"EXAMPLE"));
    vyn->setVersion(String(L"01.00"));
    vyn->setBigEndian(true);

    addChannel(*vyn, L"COMOK", kComokAt, 1);
    addChannel(*vyn, L"secstat", kSecstatAt, 1);
    addChannel(*vyn, L"FTR_ACK", kFtrAckAt, 1);
    addChannel(*vyn, L"Stat Prog EE", kStatProgEeAt, 1);
    addChannel(*vyn, L"QVBaudEx", kQvBaudExAt, 1);
    addChannel(*vyn, L"Run Time", kRunTimeAt, 2);
    vorncom::Parameter* rpm = addChannel(*vyn, L"RPM", kRpmAt, 2);
    vorncom::Parameter* load = addChannel(*vyn, L"Load", kLoadAt, 2);
    // Gauges and scopes on a channel start from its defined range.
    rpm->setLimits(vorncom::Var(uint16_t(0)), vorncom::Var(uint16_t(8000)));
    load->setLimits(vorncom::Var(uint16_t(0)), vorncom::Var(uint16_t(150)));
    vorncom::Parameter* lambda = addChannel(*vyn, L"Lambda", kLambdaAt, 2);
    lambda->setMultiplier(vorncom::Var(0.001));
    lambda->setFloatingPoint(true);

    vyn->ecuRegister(0)->setDataRef({kRegister0At, 2, 0});
    vyn->ecuRegister(1)->setDataRef({kRegister1At, 2, 0});
    for (int i = 0; i < 6; ++i) vyn->securityChar(i)->setDataRef({kPasswordAt + uint32_t(i), 1, 0});
    vyn->setSecurable(true);
    vyn->fixedString(vorncom::Vyn::kFeatureControl)->setDataRef({kFeatureControlAt, 1, 0});
    vyn->fixedString(vorncom::Vyn::kSerialNumber)->setDataRef({kSerialNumberAt, 4, 0});
    vyn->regions().append(std::make_unique<vorncom::Region>(vyn.get(), kRegionSize, EcuDataRef{kRegionStart, 1, 0},
                                                            EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                                            String(L"Calibration"), 0));

    // 16 RPM columns from 500 to 8000 by 12 Load rows from 10 to 120, two
    // bytes a site in tenths.
    auto* fuel = static_cast<vorncom::Map*>(
        vyn->maps().append(std::make_unique<vorncom::Map>(vyn.get(), String(L"Fuel"), EcuDataRef{kFuelAt, 2, 0})));
    evenAxis(fuel->xAxis(), 16, 500.0, 500.0);
    fuel->xAxis().setSourceIndex(rpm->vynIndex());
    evenAxis(fuel->yAxis(), 12, 10.0, 10.0);
    fuel->yAxis().setSourceIndex(load->vynIndex());
    fuel->setMultiplier(vorncom::Var(0.1));
    fuel->setFloatingPoint(true);

    auto* trim = static_cast<vorncom::LogMap*>(
        vyn->logMaps().append(std::make_unique<vorncom::LogMap>(vyn.get(), String(L"Fuel Trim"))));
    trim->baseMapIndex = fuel->vynIndex();
    trim->logParam = lambda->vynIndex();
    // The definition file does not carry the uuid; a fixed one keeps even
    // the object that is written from depending on chance.
    trim->setUuid(String(L"{6f0c2a4e-9b1d-4c37-8e25-1a7d3b9c0e51}"));

    // An option with a choice of three, named by its enumeration.
    auto* modes = static_cast<vorncom::Enumeration*>(
        vyn->enumerations().append(std::make_unique<vorncom::Enumeration>(vyn.get())));
    modes->setName(String(L"Idle Modes"));
    modes->addEntry(String(L"Off"), vorncom::Var(uint8_t(0)));
    modes->addEntry(String(L"Closed Loop"), vorncom::Var(uint8_t(1)));
    modes->addEntry(String(L"Open Loop"), vorncom::Var(uint8_t(2)));
    auto* idleMode = static_cast<vorncom::Option*>(vyn->options().append(
        std::make_unique<vorncom::Option>(vyn.get(), String(L"Idle Mode"), EcuDataRef{kIdleModeAt, 1, 0})));
    idleMode->setEnumerationIndex(modes->vynIndex());

    vyn->finishLoad();
    return vyn;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: example_definition <folder>\n"
                     "Writes Example.vyn and Example.ZolEcudef into the folder.\n";
        return 2;
    }
    try {
        const fs::path folder(argv[1]);
        fs::create_directories(folder);
        const fs::path vyn = folder / "Example.vyn";
        const fs::path archive = folder / "Example.ZolEcudef";
        vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = exampleDefinition();
        vorncom::writeVynFile(vorn::fromFsPath(vyn), *definition, vorncom::VynFileData());
        // The packing refuses to overwrite an archive.
        fs::remove(archive);
        if (!vorncom::packEcuDefinition(vorn::fromFsPath(vyn), vorn::fromFsPath(archive))) {
            std::cerr << "example_definition: could not pack " << vyn << " into " << archive << "\n";
            return 1;
        }
        std::cout << "Wrote " << vyn.string() << " and " << archive.string() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "example_definition: " << e.what() << "\n";
        return 1;
    }
}
