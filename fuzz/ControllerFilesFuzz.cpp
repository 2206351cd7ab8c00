// Controller configuration files from untrusted bytes: read with one
// present device; whatever reads is written, and once written its file must
// read back the same at every further save.
// With CALVIX_CONTROLLER_SEEDS naming a folder, files of the program's own
// writer are written there first, as a seed corpus.

#include "app/base/controllers/ControllerConfigFiles.h"
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

using vorn::String;

// Active in every build, unlike assert, so a broken rule ends the run at the input that broke it.
void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Joins the name as given. Callers working in the scratch folder must apply beyondAscii
// themselves, or they would miss the file that put() wrote.
String pathOf(const std::string& folder, const std::string& name) { return vorn::fromNativePath(folder + "/" + name); }

std::string scratch() { return vorn::fuzz::ScratchFolder::instance().file(""); }

// The one device taken as connected. The list is static, so the returned reference stays valid and
// every read in a run sees the same device.
const std::vector<vorn::ControllerDeviceName>& present() {
    static const std::vector<vorn::ControllerDeviceName> devices{
        {String("Desk"), vorn::ControllerDeviceType::Midi, String("desk-1")}};
    return devices;
}

// Order matters: devices and links are compared by position. The size checks come first because
// the loops index b with the bounds of a.
bool same(const std::vector<vorn::ControllerDeviceRecord>& a, const std::vector<vorn::ControllerDeviceRecord>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!a[i].name.sameDevice(b[i].name) || a[i].links.size() != b[i].links.size()) return false;
        for (std::size_t j = 0; j < a[i].links.size(); ++j) {
            const vorn::ControllerLinkRecord& x = a[i].links[j];
            const vorn::ControllerLinkRecord& y = b[i].links[j];
            if (!(x.id == y.id) || x.hasObject != y.hasObject || x.objectName != y.objectName ||
                x.objectKind != y.objectKind || x.zeroCenter != y.zeroCenter)
                return false;
            // NaN is unequal to itself, so a plain comparison would report a difference where both
            // files hold NaN; two NaNs count as the same here. Other multipliers must match
            // exactly, without a tolerance.
            if (!(x.multiplier == y.multiplier) && !(x.multiplier != x.multiplier && y.multiplier != y.multiplier))
                return false;
        }
    }
    return true;
}

void writeSeeds(const std::string& folder) {
    using T = vorn::ControllerSignalType;
    vorn::ControllerDeviceRecord desk{present()[0], {}};
    vorn::ControllerLinkRecord idle;
    idle.id = vorn::ControllerSignalID{T::Encoder, 0, 1, 0};
    idle.hasObject = true;
    idle.objectName = String("Idle");
    idle.objectKind = 1;
    idle.multiplier = 2.5;
    desk.links.push_back(idle);
    vorn::ControllerLinkRecord button;
    // Gets no object, so the seed also covers a link that has only a signal.
    button.id = vorn::ControllerSignalID{T::Button, 2, 60, 0};
    desk.links.push_back(button);
    // Not in the list of present(), so this seed exercises records of a device that is not
    // connected.
    vorn::ControllerDeviceRecord gone{{String("Pots"), vorn::ControllerDeviceType::VornPotBox, String("usb-3")}, {idle}};
    vorn::writeControllerConfiguration(pathOf(folder, "two_devices.xml"), {desk, gone});
    vorn::writeControllerConfiguration(pathOf(folder, "one_link.xml"), {{present()[0], {idle}}});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CALVIX_CONTROLLER_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorn::fuzz::ScratchFolder::instance().put(vorn::fuzz::beyondAscii("input.xml"), data, size)) return 0;
    std::vector<vorn::ControllerDeviceRecord> read;
    try {
        // Fills read as it goes; the checks below therefore also run on the part read before an
        // error.
        vorn::readControllerConfiguration(pathOf(scratch(), vorn::fuzz::beyondAscii("input.xml")), present(), read);
    } catch (const std::exception&) {
        // What was read before the error stays, as the manager keeps it.
    }
    // Every link is an element of the file.
    std::size_t links = 0;
    for (const vorn::ControllerDeviceRecord& device : read) links += device.links.size();
    // Allows one link per eight bytes of input, plus one: 80 bytes may give at most 11 links. More
    // would mean the reader makes records the file does not contain.
    check(links <= size / 8 + 1);
    try {
        vorn::writeControllerConfiguration(pathOf(scratch(), vorn::fuzz::beyondAscii("again.xml")), read);
    } catch (const std::exception&) {
        // The writer may refuse what a damaged file left in the records; from here on nothing is
        // caught, so a failure to read or write its own output stops the run.
        return 0;
    }
    std::vector<vorn::ControllerDeviceRecord> again;
    vorn::readControllerConfiguration(pathOf(scratch(), vorn::fuzz::beyondAscii("again.xml")), present(), again);
    vorn::writeControllerConfiguration(pathOf(scratch(), vorn::fuzz::beyondAscii("third.xml")), again);
    std::vector<vorn::ControllerDeviceRecord> third;
    vorn::readControllerConfiguration(pathOf(scratch(), vorn::fuzz::beyondAscii("third.xml")), present(), third);
    // Compares the second and third readings, not the first: the first save may still change what
    // came from the input, but later saves must keep it.
    check(same(again, third));
    return 0;
}
