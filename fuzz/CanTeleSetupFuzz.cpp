// CAN telemetry set-up files from untrusted bytes: the input is imported
// into the telemetry channel of a small definition; what imports is
// exported and imported into a fresh calibration of the same definition,
// which must end with the same option values (the export may refuse, saying
// why). With CALVIX_CAN_TELE_SEEDS naming a folder, set-ups of the program's
// own exporter are written there first, as a seed corpus.

#include "app/base/intlog/CanTeleChannelModel.h"
#include "app/base/intlog/CanTeleEcuValues.h"
#include "app/base/intlog/CanTeleSetupFile.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "fuzz/ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

using vorn::String;
using vorncom::EcuComCode;

// Traps instead of asserting, so a failed condition stops the process in a build with NDEBUG too,
// and the fuzzer keeps the input that caused it.
void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Applies beyondAscii itself, as the put() call does for the input, so callers pass the plain
// name; one already converted would be converted twice.
String scratchPath(const char* name) {
    return vorn::fromNativePath(vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii(name)));
}

// The size counts as much as the address: at 0x110 one byte is "tps" and two bytes are "tps word".
uint32_t code16(uint32_t address, uint32_t size) { return EcuComCode::fromDataRef({address, size, 0}).toCc16(); }

// Channel 1 with three messages over slot options of every element size,
// byte-order options, standard and extended identifiers, and channels of
// one and two bytes; every option in the one region of a real calibration.
struct Setup {
    // Declared before cal because members are destroyed in reverse order: the reference to the
    // calibration is dropped while the definition is still held.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> vyn{new vorncom::Vyn};
    vorn::RefCountedGuardedPtr<vorncom::Calibration> cal;
    // Address of the next option. Each takes a step of 8 bytes while the largest has 4, so none
    // overlap: the 23 options start at 0x4000 to 0x40B0, well inside the region's 0x400 bytes.
    uint32_t next = 0x4000;

    Setup() {
        vyn->regions().append(new vorncom::Region(vyn.get(), 0x400, vorncom::EcuDataRef{0x4000, 1, 0},
                                                  vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String("Main"), 0));
        vyn->channels().append(new vorncom::Parameter(vyn.get(), String("rpm"), {0x100, 2, 0}));
        vyn->channels().append(new vorncom::Parameter(vyn.get(), String("tps"), {0x110, 1, 0}));
        vyn->channels().append(new vorncom::Parameter(vyn.get(), String("tps word"), {0x110, 2, 0}));
        vyn->channels().append(new vorncom::Parameter(vyn.get(), String("odo"), {0x200, 4, 0}));
        auto* speeds =
            static_cast<vorncom::Enumeration*>(vyn->enumerations().append(new vorncom::Enumeration(vyn.get())));
        speeds->addEntry(String("250 kHz"), vorncom::Var(uint8_t(0)));
        speeds->addEntry(String("500 kHz"), vorncom::Var(uint8_t(1)));
        speeds->addEntry(String("1 MHz"), vorncom::Var(uint8_t(2)));
        // Index 0 is the enumeration appended just above, the first of this definition; one
        // appended before it would shift the index.
        option("ctele1 speed", 1)->setEnumerationIndex(0);
        option("ctele1 bit rate", 2);
        option("ctele1 rate", 2);
        option("ctele1 enable", 1);
        option("ctele1 id01", 2);
        option("ctele1 m01b1", 2);
        option("ctele1 m01w2", 2);
        option("ctele1 m01b5", 1);
        option("ctele1 m01b6", 3);
        option("ctele1 m01w4", 4);
        option("ctele1 m01 bytes", 1);
        option("ctele1 m01 rate", 2);
        option("ctele1 m01 disable", 1);
        option("ctele1 m01.1 lsb", 1);
        option("ctele1 m01.3 lsb", 1);
        option("ctele1 id02", 4);
        option("ctele1 m02 extended", 1);
        option("ctele1 m02w1", 2);
        option("ctele1 m02b3", 2);
        option("ctele1 m02b8", 2);
        option("ctele1 id03", 2);
        option("ctele1 m03b2", 2);
        option("ctele1 m03 bytes", 1);
        // Comes after the region and all options are in place, so the calibration is created from
        // the finished definition.
        cal = vorncom::Calibration::create(vyn.get());
        vyn->setCalibration(cal.get());
    }
    // Undoes the constructor's setCalibration before the members are released, so that the
    // definition does not keep a calibration whose Setup is gone.
    ~Setup() { vyn->setCalibration(nullptr); }
    // A copy would share the definition, and the first of the two to be destroyed would detach the
    // calibration from the other.
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

    vorncom::Option* option(const char* name, uint32_t size) {
        auto* o = new vorncom::Option(vyn.get(), String(name), vorncom::EcuDataRef{next, size, 0});
        next += 8;
        vyn->options().append(o);
        return o;
    }
    // A name the definition lacks is passed over in silence, so a misspelt one in writeSeeds
    // leaves its option unchanged instead of failing.
    void set(const char* name, uint64_t raw) {
        if (vorncom::Option* o = vyn->findOption(String(name))) qvcore::setRawPayload(*o, raw, cal.get());
    }
    // Every option's raw value, but for the identifier and the extended flag
    // of a message without a used slot, and the byte order of a byte whose
    // slot is not used: the file keeps them with the used slots.
    std::vector<std::pair<std::string, uint64_t>> values() const {
        // Built anew on each call, so the slots are judged by what the calibration holds now, not
        // by what an importing or exporting model remembers.
        const CanTeleChannelModel channel(1, *vyn, cal.get());
        std::vector<std::pair<std::string, uint64_t>> out;
        for (int i = 0; i < vyn->options().count(); ++i) {
            const vorncom::MetaObject* o = vyn->options().at(i);
            const std::string name = vorn::toUtf8(o->name());
            int number = 0;
            // The prefix has ten characters, so name[10] is the last digit: "ctele1 id02" gives 2.
            // The zero in the prefix limits this to messages 1 to 9.
            if (name.rfind("ctele1 id0", 0) == 0) number = name[10] - '0';
            if (name.rfind("ctele1 m0", 0) == 0 && name.find(" extended") != std::string::npos) number = name[9] - '0';
            if (name.rfind("ctele1 m0", 0) == 0 && name.find(" lsb") != std::string::npos) {
                const CanTeleMessage* message = channel.message(name[9] - '0');
                // In "ctele1 m01.3 lsb", name[9] gives message 1 and name[11] the slot 3, counted
                // from one, hence index 2.
                const int slot = name[11] - '1';
                // A missing message, a slot out of range, one without an item and a raw value of 0
                // all count as not used.
                if (!message || slot >= message->size() || !message->item(slot) || message->rawAt(slot) == 0) continue;
            }
            if (number > 0) {
                const CanTeleMessage* message = channel.message(number);
                bool used = false;
                for (int slot = 0; message && slot < message->size(); ++slot)
                    used = used || (message->item(slot) && message->rawAt(slot) != 0);
                // A message the model does not have leaves used false as well, so its identifier
                // and flag are skipped too.
                if (!used) continue;
            }
            // The name goes with the value so that two lists which skipped different options
            // compare unequal even where the numbers agree.
            out.emplace_back(name, o->getRaw(vorncom::SiteIndex::empty(), nullptr, cal.get()).payload());
        }
        return out;
    }
};

void writeSeeds(const std::string& folder) {
    const auto save = [&](Setup& setup, const char* name) {
        try {
            CanTeleChannelModel(1, *setup.vyn, setup.cal.get())
                .exportSetup(vorn::fromNativePath(folder + "/" + name));
        } catch (const std::exception&) {
            // The exporter has to accept these set-ups; a refusal ends the run rather than leave
            // the corpus short unnoticed.
            std::abort();
        }
    };
    Setup plain;
    plain.set("ctele1 speed", 1);
    plain.set("ctele1 bit rate", 7);
    // A standard identifier has 11 bits and sits at the top of the two-byte option: 0x123 is
    // stored as 0x2460.
    plain.set("ctele1 id01", 0x123u << 5);
    plain.set("ctele1 m01b1", code16(0x100, 1));
    plain.set("ctele1 m01w2", code16(0x110, 2));
    plain.set("ctele1 m01b5", 0x5A);
    plain.set("ctele1 m01 bytes", 5);
    plain.set("ctele1 m01 rate", 20);
    plain.set("ctele1 m01.3 lsb", 1);
    plain.set("ctele1 id03", 0x300u << 5);
    plain.set("ctele1 m03b2", code16(0x100, 2));
    save(plain, "plain.cts");

    Setup extended;
    extended.set("ctele1 speed", 2);
    // An extended identifier needs up to 29 bits, so it is stored unshifted in a four-byte option,
    // with the message's extended flag set below.
    extended.set("ctele1 id02", 0x1ABCDEu);
    extended.set("ctele1 m02 extended", 255);
    extended.set("ctele1 m02w1", code16(0x100, 2));
    extended.set("ctele1 m02b3", 0x7F5A);
    extended.set("ctele1 m02b8", code16(0x110, 1));
    // The form of the code follows the width of the slot: 24 bits for the three-byte b6, 32 bits
    // for the four-byte w4.
    extended.set("ctele1 m01b6", EcuComCode::fromDataRef({0x110, 1, 0}).toCc24());
    extended.set("ctele1 m01w4", EcuComCode::fromDataRef({0x100, 2, 0}).toCc32());
    extended.set("ctele1 m01 disable", 1);
    save(extended, "extended.cts");
}

}  // namespace

// libFuzzer calls this once before the first input; fuzzing goes on after the seeds are written.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CALVIX_CAN_TELE_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorn::fuzz::ScratchFolder::instance().put(vorn::fuzz::beyondAscii("input.cts"), data, size)) return 0;
    // Built for each input, so no option value carries over from one input to the next.
    Setup first;
    std::vector<String> missing;
    try {
        CanTeleChannelModel channel(1, *first.vyn, first.cal.get());
        channel.importSetup(scratchPath("input.cts"), missing);
    } catch (const vorn::Exception&) {
        // An input refused with the program's own exception is a normal end; an exception of
        // another type escapes and stops the run. The names in missing are not checked, since
        // arbitrary input may ask for what this definition lacks.
        return 0;
    }
    try {
        // A new model over the same calibration, so the export starts from the stored option
        // values and not from the state of the importing model.
        CanTeleChannelModel channel(1, *first.vyn, first.cal.get());
        channel.exportSetup(scratchPath("again.cts"));
    } catch (const InvalidCTeleSetup&) {
        // Refused, and said why.
        return 0;
    }
    Setup second;
    std::vector<String> lacking;
    // Outside any try block on purpose of the test: a file the exporter has just written must
    // import, so an exception here counts as a failure.
    CanTeleChannelModel channel(1, *second.vyn, second.cal.get());
    channel.importSetup(scratchPath("again.cts"), lacking);
    // Both definitions are built alike, so nothing the first one exported can be unknown to the
    // second.
    check(lacking.empty());
    const auto before = first.values(), after = second.values();
    // Prints the differing options before the trap below. The lists may differ in length when
    // different options were skipped, hence both bounds; the comparison after the loop catches
    // that case as well.
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            std::fprintf(stderr, "%s: 0x%llx, then 0x%llx\n", before[i].first.c_str(),
                         static_cast<unsigned long long>(before[i].second),
                         static_cast<unsigned long long>(after[i].second));
    check(after == before);
    return 0;
}
