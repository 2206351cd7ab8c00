// MIDI input from a desk: words of four bytes, as the MIDI library hands
// them over (short messages and SysEx running across words), fed to a
// plain MIDI controller and to the fader desk's protocol. Nothing opened:
// whatever a surface would answer goes nowhere.

#include "app/base/controllers/MidiController.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct Listener : vorn::ControllerDeviceListener {
    void deviceOpened(vorn::ControllerDevice*) override {}
    void signalReceived(vorn::ControllerDevice*, const vorn::ControllerSignal&) override { ++signals; }
    std::size_t signals = 0;
};

}  // namespace

// The MIDI library keeps the default device names it looks up at start-up
// for the life of the process; that is not this program's leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:find_default_device\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vorn::ControllerDeviceName;
    using vorn::ControllerDeviceType;
    using vorn::String;
    for (const char* port : {"Plain", "X-TOUCH INT"}) {
        vorn::MidiController controller(ControllerDeviceName{String(port), ControllerDeviceType::Midi, String(port)});
        Listener listener;
        controller.addListener(&listener);
        for (std::size_t at = 0; at + 4 <= size; at += 4) {
            uint32_t word;
            std::memcpy(&word, data + at, 4);
            controller.handleMessage(word);
        }
        controller.removeListener(&listener);
    }
    return 0;
}
