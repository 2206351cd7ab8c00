// A definition's internal logging options and an imported set-up file from
// untrusted bytes. The input starts with the names of a few options (the
// slot, rate and settings names the channel is gathered from, each with its
// size and scaling), then holds the set-up file. The channel is read from
// the definition; the file is imported into it, exported again and the
// export imported into a second calibration of the same definition, which
// must end with the same slots, rates and settings' raw values. The
// definition is finished as the definition reader finishes one.
// With CALVIX_INTLOG_SEEDS naming a folder, a few inputs with set-ups the
// program's own writer made are written there first, as a seed corpus.

#include "app/base/intlog/InternalLoggingChannel.h"
#include "app/base/intlog/InternalLoggingSetupStore.h"
#include "app/base/intlog/InvalidInternalLoggingSetup.h"
#include "app/base/intlog/LogSetupErrors.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "fuzz/ScratchFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace vorncom;

constexpr uint32_t kRegionStart = 0x4000, kRegionLength = 0x1000;
constexpr int kMaxOptions = 24;

struct Definition {
    vorn::RefCountedGuardedPtr<Vyn> vyn{new Vyn()};
    uint32_t next = kRegionStart;

    Definition() {
        vyn->setName(vorn::String(L"LOGDEF"));
        vyn->setVersion(vorn::String(L"1.00"));
        vyn->updateIdentity();
        vyn->regions().append(new Region(vyn.get(), kRegionLength, EcuDataRef{kRegionStart, 1, 0},
                                         EcuDataRef{kNoEcuAddress, 1, 0}, vorn::String(L"Main"), 0));
        vyn->channels().append(new Parameter(vyn.get(), vorn::String(L"RPM"), EcuDataRef{0x100, 2, 0}));
        vyn->channels().append(new Parameter(vyn.get(), vorn::String(L"TPS"), EcuDataRef{0x110, 1, 0}));
        vyn->channels().append(new Parameter(vyn.get(), vorn::String(L"Lambda"), EcuDataRef{0x120, 4, 0}));
    }

    // An option of the given name; the flags byte gives its size (1, 2 or
    // 4 bytes), whether it is signed and its scaling.
    void option(const vorn::String& name, uint8_t flags) {
        static constexpr uint32_t kSizes[4] = {1, 2, 4, 1};
        static constexpr double kMultipliers[4] = {1.0, 0.5, 0.01, 100.0};
        const uint32_t size = kSizes[flags & 3];
        if (next + size > kRegionStart + kRegionLength - 1) return;
        auto* o = new Option(vyn.get(), name, EcuDataRef{next, size, 0});
        next += size;
        o->setSigned((flags & 4) != 0);
        o->setMultiplier(Var(kMultipliers[(flags >> 3) & 3]));
        vyn->options().append(o);
    }
};

class Input {
public:
    Input(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::string text(std::size_t n) {
        n = std::min(n, m_size - std::min(m_pos, m_size));
        std::string out(reinterpret_cast<const char*>(m_data) + m_pos, n);
        m_pos += n;
        return out;
    }
    std::string rest() { return text(m_size); }

private:
    const uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

vorn::String widePath(const std::string& path) { return vorn::fromNativePath(path); }

bool writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Snapshot {
    std::vector<uint32_t> codes;
    std::vector<uint64_t> rates;
    std::vector<vorn::String> settings;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const InternalLoggingChannel& channel) {
    Snapshot s;
    for (int i = 0; i < channel.slotCount(); ++i) {
        bool ok = true;
        s.codes.push_back(channel.code(i).toCc32(&ok));
        s.rates.push_back(channel.hasRateSlot(i) ? channel.rateRaw(i) : 0);
    }
    // A set-up file keeps a setting's real value, which must give its raw
    // value back.
    for (const Option* o : channel.settingsList())
        s.settings.push_back(o->getRaw(SiteIndex::empty(), nullptr, channel.calibration()).toTypedText());
    return s;
}

// The names section of an input: a count, then per option its flags, the
// length of its name and the name.
std::string namesSection(const std::vector<std::pair<std::string, uint8_t>>& options) {
    std::string out(1, char(options.size()));
    for (const auto& [name, flags] : options) {
        out += char(flags);
        out += char(name.size());
        out += name;
    }
    return out;
}

void writeSeeds(const std::string& folder) {
    const std::vector<std::pair<std::string, uint8_t>> options = {
        {"log code 1", 2}, {"log code 2", 2}, {"LogRate1", 0}, {"lograte2", 0}, {"log always", 0}, {"log rate", 8}};
    Definition d;
    for (const auto& [name, flags] : options) d.option(vorn::String::FromUTF8(name.c_str()), flags);
    d.vyn->finishLoad();
    auto cal = Calibration::create(d.vyn.get());
    InternalLoggingChannel channel(0, d.vyn.get(), cal.get());
    const std::string path = vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii("seed.cal"));
    for (int variant = 0; variant < 3; ++variant) {
        if (variant > 0) {
            channel.setSlotCode(0, EcuComCode::fromDataRef(d.vyn->channel(0)->dataRef()));
            channel.setRateRaw(0, uint64_t(variant * 3));
        }
        if (variant > 1) {
            channel.setSlotCode(1, EcuComCode::fromDataRef(EcuDataRef{0x121, 2, 0}));
            channel.setting(0)->setRaw(Var(uint8_t(1)), SiteIndex::empty(), MetaObject::kSetterMode, cal.get());
        }
        saveInternalLoggingSetup(channel, widePath(path));
        writeFile(folder + "/seed-" + std::to_string(variant), namesSection(options) + readFile(path));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CALVIX_INTLOG_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input in(data, size);
    Definition d;
    const int count = in.byte() % (kMaxOptions + 1);
    for (int i = 0; i < count; ++i) {
        const uint8_t flags = in.byte();
        const std::string name = in.text(in.byte());
        d.option(vorn::fromUtf8(std::vector<char>(name.begin(), name.end())), flags);
    }
    // As the definition reader leaves a definition it has read.
    d.vyn->finishLoad();
    const std::string file = vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii("setup.cal"));
    const std::string again = vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii("again.cal"));
    if (!writeFile(file, in.rest())) std::abort();

    auto first = Calibration::create(d.vyn.get());
    auto second = Calibration::create(d.vyn.get());
    try {
        InternalLoggingChannel channel(0, d.vyn.get(), first.get());
        LogSetupChannelErrorList report;
        try {
            channel.importSetup(widePath(file), report);
        } catch (const vorn::Exception&) {
            return 0;
        }
        channel.validate(false);
        channel.exportSetup(widePath(again));
        InternalLoggingChannel copy(0, d.vyn.get(), second.get());
        LogSetupChannelErrorList none;
        copy.importSetup(widePath(again), none);
        const Snapshot before = snapshot(channel), after = snapshot(copy);
        if (!(after == before)) {
            std::fprintf(stderr, "an exported set-up imported back differently\n");
            for (const Snapshot* s : {&before, &after}) {
                for (std::size_t i = 0; i < s->codes.size(); ++i)
                    std::fprintf(stderr, " slot %zu code %08x rate %llu\n", i, s->codes[i],
                                 (unsigned long long)s->rates[i]);
                for (const vorn::String& v : s->settings) std::fprintf(stderr, " setting %s\n", v.utf8_string().c_str());
            }
            std::abort();
        }
    } catch (const InvalidInternalLoggingSetup&) {
        // Options that name one slot twice, or a slot past the limit: the
        // definition is refused before anything is read.
    }
    return 0;
}
