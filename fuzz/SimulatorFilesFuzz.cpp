// The files a user gives the simulated ECU, from untrusted bytes: the first
// byte picks a recorded logger file for playback or a calibration file to
// load into the simulated memory; the rest is the file. A log is opened,
// bound to the simulated definition, and its samples are read at times from
// its start to past its end and written into the memory as playback writes
// them; every sample of an 8-bit output must fit a byte, and nothing may be
// written outside the bound channels. A calibration is read for the
// simulated definition and copied into the memory, whose regions must then
// hold the file's bytes.
// With CALVIX_SIM_SEEDS naming a folder, a few inputs of both kinds made by
// the program's writers are written there first, as a seed corpus.

#include "app/base/simulator/EcuSimCal.h"
#include "app/base/simulator/LogDataSensor.h"
#include "app/base/simulator/SimLogSource.h"
#include "app/base/simulator/fixture/SimFixture.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"

#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace vorncom;
namespace fx = simfixture;
namespace lf = logfile;

void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

struct World {
    vorn::RefCountedGuardedPtr<Vyn> vyn = fx::makeDefinition();
    EcuSimCal image;
    World() { image.takeDefinition(vyn.get()); }
};

World& world() {
    static World* w = new World();
    return *w;
}

std::string scratch(const char* name) {
    return vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii(name));
}
vorn::String widePath(const std::string& path) { return vorn::fromNativePath(path); }

bool writeFile(const std::string& path, const uint8_t* bytes, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
    return bool(out);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Every byte the simulated memory holds at the definition's regions and
// channels, with where each lies.
std::vector<std::pair<EcuDataRef, std::vector<uint8_t>>> memoryOf(EcuSimCal& image, const Vyn& vyn) {
    std::vector<std::pair<EcuDataRef, std::vector<uint8_t>>> out;
    for (int i = 0; i < vyn.regions().count(); ++i) {
        const EcuDataRef ref = vyn.region(i)->fullRef();
        out.emplace_back(ref, image.readRange(ref));
    }
    return out;
}

void playLog(const std::string& path) {
    World& w = world();
    SimLogSource source;
    if (!source.open(widePath(path))) return;
    source.bind(w.vyn.get());
    w.image.clearMemory();
    const auto before = memoryOf(w.image, *w.vyn);
    for (std::size_t i = 0; i < source.outputs().size(); ++i) {
        const LogDataOutput& output = *source.outputs()[i];
        const uint64_t period = output.period;
        const uint64_t end = period * (output.samples.size() + 2);
        for (uint64_t time : {uint64_t(0), uint64_t(1), period, period * 3 + 1, end / 2, end,
                              std::numeric_limits<uint64_t>::max()}) {
            const uint16_t raw = source.rawSample(i, time);
            if (output.eightBitSamples) check(raw <= 0xFF, "an 8-bit sample wider than a byte");
            for (const vorn::RCPtr<LogDataSensor>& sensor : output.sensors) (void)sensor->value(double(raw));
            if (!output.isBound()) continue;
            const int n = int(output.ref.size);
            const EcuRaw value(output.codec.encode(raw), n);
            const EcuRaw mask(output.codec.encode(output.valueMask), n);
            w.image.writeMasked(output.ref, value, mask, 0, 0);
        }
    }
    // Bytes changed only where a bound output's channel lies.
    const auto after = memoryOf(w.image, *w.vyn);
    for (std::size_t r = 0; r < after.size(); ++r) {
        const EcuDataRef& region = after[r].first;
        for (uint32_t k = 0; k < region.size; ++k) {
            if (after[r].second[k] == before[r].second[k]) continue;
            const uint64_t address = uint64_t(region.address) + k;
            bool bound = false;
            for (const vorn::RCPtr<LogDataOutput>& output : source.outputs())
                bound = bound || (output->isBound() && output->ref.extension == region.extension &&
                                  address >= output->ref.address &&
                                  address < uint64_t(output->ref.address) + output->ref.size);
            check(bound, "playback wrote outside the bound channels");
        }
    }
}

void loadCalibration(const std::string& path) {
    World& w = world();
    vorn::RefCountedGuardedPtr<Calibration> file;
    try {
        file = Calibration::loadForVyn(widePath(path), w.vyn.get());
    } catch (const std::exception&) {
        return;
    }
    if (!file.get()) return;
    w.image.clearMemory();
    if (!w.image.copyFrom(*file.get())) return;
    for (int i = 0; i < w.vyn->regions().count(); ++i) {
        const EcuDataRef ref = w.vyn->region(i)->fullRef();
        std::vector<uint8_t> expected(ref.size, 0);
        if (!file->peek(ref, expected.data(), nullptr)) continue;
        check(w.image.readRange(ref) == expected, "the simulated memory does not hold the file's region");
    }
}

// ---- seeds ----

class LogFileBuilder {
public:
    LogFileBuilder() {
        s.gotoRoot();
        s.appendAndSelect(3);
        s.setValue<int32_t>(lf::kProcessorValue, 17);
        m_processor = s.bookmarkCurrent();
    }
    int sensor(uint16_t kind, const char* name) {
        s.gotoBookmark(m_processor);
        s.appendAndSelect(kind);
        s.setUtf16(lf::kName, vorn::String(name));
        return s.bookmarkCurrent();
    }
    void output(const char* name, int target, int rateIndex, bool eightBit, const std::vector<uint8_t>& samples) {
        s.gotoBookmark(m_processor);
        s.appendAndSelect(lf::kOutputGroup);
        s.setUtf16(lf::kName, vorn::String(name));
        s.setValue<uint8_t>(lf::kRateIndex, uint8_t(rateIndex));
        if (target != 0) s.createReference(target, lf::kOutputReference);
        s.gotoBookmark(m_processor);
        s.appendAndSelect(lf::kConfigurationGroup);
        s.setUtf16(lf::kName, vorn::String(name));
        s.setValue<uint8_t>(lf::kEightBitSamples, eightBit ? 1 : 0);
        s.setValue<uint8_t>(lf::kRateIndex, uint8_t(rateIndex));
        s.gotoBookmark(m_processor);
        s.appendAndSelect(lf::kDataGroup);
        s.setUtf16(lf::kName, vorn::String(name));
        s.setValue<uint32_t>(lf::kSampleCount, uint32_t(samples.size()));
        s.setData(samples);
    }
    Corvane5::LegacySession s;

private:
    int m_processor = 0;
};

void writeSeed(const std::string& folder, const std::string& name, char kind, const std::string& path) {
    std::vector<uint8_t> bytes = readFile(path);
    bytes.insert(bytes.begin(), uint8_t(kind));
    writeFile(folder + "/" + name, bytes.data(), bytes.size());
}

void writeSeeds(const std::string& folder) {
    const std::string path = scratch("seed");
    {
        LogFileBuilder file;
        std::vector<uint8_t> ramp;
        for (int i = 1; i <= 40; ++i) {
            ramp.push_back(uint8_t(i >> 8));
            ramp.push_back(uint8_t(i * 7));
        }
        file.output("Map Value", file.sensor(lf::kScalarSensor, "s"), 4, false, ramp);
        file.output("Run Time", file.sensor(lf::kBitmaskSensor, "m"), 2, true, {1, 2, 3, 250});
        file.s.save(widePath(path));
        writeSeed(folder, "log", 'L', path);
    }
    {
        World& w = world();
        vorn::RefCountedGuardedPtr<Calibration> cal = fx::makeCalibration(w.vyn.get());
        cal->save(widePath(path));
        writeSeed(folder, "calibration", 'C', path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // No event loop runs here: the notices posted to the GUI thread are
    // dropped, and the toolkit's note of each would drown the run's output.
    wxLog::EnableLogging(false);
    if (const char* folder = std::getenv("CALVIX_SIM_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string path = scratch("input");
    if (!writeFile(path, data + 1, size - 1)) std::abort();
    if (data[0] & 1)
        loadCalibration(path);
    else
        playLog(path);
    return 0;
}
