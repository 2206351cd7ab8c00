#pragma once
// The set-up of the KT63 display logger: not edited item by item but
// assembled from the device fragments installed with the program (under the
// application data folder) and a handful of settings into the one device
// document the logger loads. Problems go out on errorSignal as translated
// texts; only a missing base fragment stops a build.

#include "ecu/session/base/Corvane5.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "logdata/files/LogSensorInformation.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace yev {

struct Kt63Fragment {
    vorn::String name;
    vorn::String path;
    // The file's last write, in the platform's file-time units.
    uint64_t modified = 0;
    int reserved = 0;
};

// An output item a fragment offers, or one of its inputs.
struct Kt63Output {
    vorn::String name;
    // The kind of the fragment: 1 base, 2 serial, 3 and up CAN.
    int kind = 1;
    // An output item's sensor, through its reference 65; none otherwise.
    vorn::RCPtr<LogSensorInformation> sensor;
    // Items of a serial fragment: value 1029, -1 when missing.
    int32_t serialId = -1;
    // Items of CAN fragments: value 1124, 6013, 1090, and the mask's lowest
    // set bit and number of set bits (0 for a zero mask).
    uint32_t canId = 0;
    uint8_t flag = 0;
    uint64_t mask = 0;
    int lowestBit = 0;
    int bitCount = 0;
    // The items of references 1, 2, ... up to the first missing one.
    std::vector<Kt63Output> inputs;
};

// The user's view of an output: "max oil temp (ecu)" is display name
// "max oil temp", base name "oil temp", qualifier "ecu", min/max 2.
struct Kt63UserOutput {
    static Kt63UserOutput fromName(const vorn::String& name, int kind);

    bool logged = false;
    bool primary = false;
    int kind = 1;
    vorn::String name;
    vorn::String displayName;
    vorn::String baseName;
    vorn::String qualifier;
    int minMax = 0;
};

class Kt63Setup {
public:
    struct Alarm {
        vorn::String name;
        uint8_t kind = 0;
    };
    struct TemplateScreen {
        vorn::String name;
        int number = 0;
    };
    // One input of the logging sequence.
    struct SequenceEntry {
        vorn::String name;
        uint8_t kind = 0;
        uint32_t index = 0;
    };

    Kt63Setup();
    ~Kt63Setup();
    Kt63Setup(const Kt63Setup&) = delete;
    Kt63Setup& operator=(const Kt63Setup&) = delete;

    // Lists the fragments, then selects the newest base.
    void create();
    void listFragments();
    void selectBase(const Kt63Fragment& fragment);
    // Resets the session and builds the device document into it; false
    // only without a base fragment.
    bool build(Corvane5::LegacySession& session);
    void collectOutputs();
    void setAlarmThreshold(const vorn::String& name, double value) { alarmThresholds[name] = value; }

    // The gear function's points (raw value, gear) of the used gears.
    static std::vector<std::pair<uint32_t, double>> gearPoints(const std::array<uint32_t, 9>& raw,
                                                                const std::array<bool, 9>& used);
    // The ten-slot logging sequence of groups 0 to 6 (rates), as words.
    static std::vector<uint16_t> sequenceWords(const std::array<std::vector<SequenceEntry>, 7>& groups);

    vorn::String documentPath;
    vorn::String userText;
    std::vector<Alarm> alarms;
    std::vector<TemplateScreen> templateScreens;
    std::vector<Kt63Fragment> baseFragments, serialFragments, canFragments, canAuxFragments;
    std::vector<Kt63Output> outputs;
    double rpmMin = 0.0, rpmMax = 8000.0;
    bool rpmFlag = false;
    double shiftStart = 5000.0, shiftEnd = 8000.0;
    std::vector<int> selectedScreens;
    int logControl = 0;
    vorn::String logControlOutput, logStartOutput, logStopOutput;
    std::vector<Kt63UserOutput> userOutputs;
    std::map<vorn::String, double> alarmThresholds;
    uint32_t throttleClosed = 0, throttleOpen = 4000;
    uint32_t steerLeft = 2000, steerRight = 4000;
    uint32_t rpmPulses = 2;
    uint32_t frontPulses = 16, rearPulses = 16;
    double frontCircumference = 1.85, rearCircumference = 1.85;
    bool gearEnabled = false;
    vorn::String gearSource;
    std::array<uint32_t, 9> gearRaw{};
    std::array<bool, 9> gearUsed{true, true, true, true, true, true, true, false, false};
    int deviceItemType = 23;
    uint8_t canLogIndex = 0;

    // The base fragment in use and its document (none when it did not open).
    const Kt63Fragment& base() const { return m_base; }
    bool hasBaseDocument() const { return m_baseDocument != nullptr; }

    vorn::Signal<const vorn::String&> errorSignal;

    // The width in pixels of a legend text in the display's font (Arial, 12
    // points). The set-up editor installs a measure of the screen; without
    // one a text counts 8 pixels a character.
    std::function<int(const vorn::String&)> measureLegendText;

    // The greatest shown screen number (0 to 9, 20 to 127) of the device
    // item; 0 without one.
    static int highestScreenNumber(const Corvane5::Item& device);
    // 20 after a highest of 9 to 18 (10 to 19 are not shown pages), else the
    // highest + 1.
    static int nextScreenNumber(const Corvane5::Item& device);
    // Every shown screen's next (key 5) and previous (key 4) targets, in a
    // ring over the numbers up to the highest.
    static void chainScreenKeys(Corvane5::Item& device);

private:
    void linkScreenElements(Corvane5::Item& device);
    void addDiagnosticsScreens(Corvane5::Item& device);
    void addMinMaxScreens(Corvane5::Item& device);
    Corvane5::Item appendScreen(Corvane5::Item& device, const vorn::String& title);
    void addLegend(Corvane5::Item& screen, const std::vector<const Kt63UserOutput*>& listed);
    void addValueGrid(Corvane5::Item& screen, const Corvane5::Item& device,
                      const std::vector<const Kt63UserOutput*>& page);
    void loadBase();
    void setRate(Corvane5::Item output, uint8_t rate, Corvane5::Item& device);
    void visitSequence(const Corvane5::Item& output, uint8_t& rateInUse,
                       std::array<std::vector<SequenceEntry>, 7>& groups,
                       std::set<std::pair<QX5_Item*, uint8_t>>& visited, int depth);
    void writeSummary(Corvane5::Item& root);
    const Kt63UserOutput* userOutputOf(const vorn::String& name) const;

    Kt63Fragment m_base;
    std::unique_ptr<Corvane5::LegacySession> m_baseDocument;
};

}  // namespace yev
