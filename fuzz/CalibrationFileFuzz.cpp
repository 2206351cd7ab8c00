// Calibration files from untrusted bytes: the input is opened as a plain
// calibration image from memory and from a file, and (enciphered with the
// calibration key) as an enciphered file, all for one small definition.
// Whatever opens must save and open again to the same data. With
// CALVIX_CAL_SEEDS naming a folder, a few valid files are written there
// first, as a seed corpus.

#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/CalibrationFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "fuzz/ScratchFolder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace vorncom;

// An axis that belongs to no definition (its parent is null) and reports the same number of sites
// whichever calibration asks.
class Axis : public VynItem {
public:
    explicit Axis(int sites) : VynItem(nullptr, vorn::String(L"axis")), m_sites(sites) {}
    MetaObject* clone() const override { return new Axis(*this); }
    int objectId() const override { return 0; }
    int64_t siteCount(ICalibration* = nullptr) const override { return m_sites; }

private:
    int m_sites;
};

// A map at 0x1000, where the region "Main" starts. It borrows its axes rather than owning them,
// and a clone shares the same two pointers, so both axes must outlive the map and its clones.
class GridMap : public Map {
public:
    GridMap(Vyn* definition, const MetaObject* x, const MetaObject* y)
        : Map(definition, vorn::String(L"Fuel"), EcuDataRef{0x1000, 1, 0}), m_x(x), m_y(y) {}
    MetaObject* clone() const override { return new GridMap(*this); }
    MetaObject* axis(int index, ICalibration* = nullptr) const override {
        // Index 0 gives x, 1 gives y and any other index null. The cast is needed because the
        // override returns a non-const pointer while the axes are held as const.
        return const_cast<MetaObject*>(index == 0 ? m_x : index == 1 ? m_y : nullptr);
    }

private:
    const MetaObject* m_x;
    const MetaObject* m_y;
};

// The axes are declared before the definition, so they exist when the constructor hands their
// addresses to GridMap and would be destroyed only after the definition's reference is dropped.
struct Fixture {
    Axis x{4}, y{3};
    vorn::RefCountedGuardedPtr<Vyn> vyn{new Vyn()};
    std::string key = Calibration::defaultCipherKey();
    // A name beyond ASCII, as users' calibrations have.
    std::string path = vorn::fuzz::ScratchFolder::instance().file("kalibrierung-\xC3\xA9.ZolTune");

    Fixture() {
        vyn->setName(vorn::String(L"RX36"));
        struct Spec {
            const wchar_t* name;
            uint32_t start, length;
            uint16_t extension;
            int kind, layout;
        };
        // The address ranges do not overlap: 0x1000 to 0x103F, 0x2000 to 0x201F, 0x3000 to 0x300F
        // and 0x8000 to 0x800F. checkRoundTrip counts on there being four, so a region added here
        // needs its loop bound raised too.
        const Spec specs[] = {{L"Main", 0x1000, 64, 0, 0, 0},
                              {L"Words", 0x2000, 32, 0, 1, 1},
                              {L"Flash", 0x3000, 16, 1, 2, 3},
                              {L"Ram", 0x8000, 16, 0, 5, 3}};
        for (const Spec& s : specs) {
            auto* region = new Region(vyn.get(), s.length, EcuDataRef{s.start, 1, s.extension},
                                      EcuDataRef{kNoEcuAddress, 1, 0}, vorn::String(s.name), s.kind);
            region->setLayout(s.layout);
            vyn->regions().append(region);
        }
        vyn->maps().append(new GridMap(vyn.get(), &x, &y));
        vyn->logMaps().append(new LogMap(vyn.get(), vorn::String(L"Lambda")));
        setDefinitionIdentity(vyn.get(), EcuIdentity::fromNameAndVersion(vorn::String(L"RX36"), vorn::String(L"3.10")));
    }

    vorn::String widePath() const { return vorn::fromNativePath(path); }

    // Truncating keeps the tail of a longer earlier input out of a shorter one. The temporary
    // stream closes at the end of the statement, so the bytes are in the file before a loader
    // opens it. There is one path for all writes, so each file must be loaded before the next is
    // written.
    void writeFile(const std::vector<uint8_t>& bytes) const {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                      std::streamsize(bytes.size()));
    }

    // Variant 0 holds written bytes only, 1 adds notes, properties, a log map cell, a scalar
    // setting and an extension source, and 2 is also marked as stored.
    vorn::RefCountedGuardedPtr<Calibration> sample(int variant) const {
        auto cal = Calibration::create(vyn.get());
        // Touches every third byte of "Main", from offset 0 to 63, its last one. The cast wraps
        // the value to a byte: at offset 63 with variant 2, 63 * 5 + 2 = 317 becomes 61.
        for (uint32_t i = 0; i < 64; i += 3)
            cal->write(EcuDataRef{0x1000 + i, 1, 0}, EcuRaw(uint8_t(i * 5 + variant), 1), i % 7, 1);
        if (variant > 0) {
            cal->setNotes(vorn::String(L"notes"));
            cal->setTextProperty(vorn::String(L"k"), vorn::String(L"v"));
            cal->setValueForKey(vorn::String(L"n"), vorn::Variant(int32_t(variant)));
            cal->setLogMapCell(vyn->logMap(0), 1, 1, 0.5f, 2, 1);
            cal->setUserScalarSettings({UserScalarSetting{vorn::String(L"AFR"), true, false, 1.5, 2}});
            cal->setExtensionSources({ExtensionSource{vorn::String(L"a.edx"), vorn::String(), "<edx/>"}});
        }
        if (variant > 1) cal->markStored();
        return cal;
    }
};

// Built at the first call and never deleted, so the definition that calibrations refer to stays
// valid through process exit.
Fixture& fixture() {
    static Fixture* f = new Fixture();
    return *f;
}

// Saves an opened calibration to memory, reopens it against the same definition and compares the
// two. Differences abort rather than throw, because attempt() catches vorn::Exception and would
// take a throw for a refused file.
void checkRoundTrip(Calibration& cal) {
    std::vector<uint8_t> image;
    if (cal.saveToMemory(image, 0) != kCalibrationOk) std::abort();
    CalibrationMessages messages;
    auto again = Calibration::fromMemory(image.data(), image.size(), fixture().vyn.get(), messages);
    auto mismatch = [](const char* what, int region) {
        std::fprintf(stderr, "round trip changed %s of region %d\n", what, region);
        std::abort();
    };
    for (int i = 0; i < 4; ++i) {
        if (again->data(i) != cal.data(i)) mismatch("the data", i);
        if (again->state(i) != cal.state(i)) mismatch("the states", i);
        if (again->stored(i) != cal.stored(i)) mismatch("the second image", i);
    }
    // Notes and keyed settings belong to the whole calibration, so -1 is printed in place of a
    // region index.
    if (again->notes() != cal.notes()) mismatch("the notes", -1);
    if (again->keyedSettings() != cal.keyedSettings()) mismatch("the keyed settings", -1);
}

// Takes a callable rather than a calibration so that the opening itself runs inside the try block.
// A null result is passed over without a round trip.
template <class Open>
void attempt(Open open) {
    try {
        auto cal = open();
        if (cal.get()) checkRoundTrip(*cal);
    } catch (const vorn::Exception&) {
        // A refused file is the expected outcome of most inputs.
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* seeds = std::getenv("CALVIX_CAL_SEEDS");
    if (!seeds) return 0;
    Fixture& f = fixture();
    // Writes seed0, seed1 and seed2 as plain images, the form the first attempt on each input
    // reads directly.
    for (int variant = 0; variant < 3; ++variant) {
        std::vector<uint8_t> image;
        f.sample(variant)->saveToMemory(image, 0);
        std::ofstream(std::string(seeds) + "/seed" + std::to_string(variant), std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& f = fixture();
    const std::vector<uint8_t> bytes(data, data + size);
    CalibrationMessages messages;
    attempt([&] { return Calibration::fromMemory(bytes.data(), bytes.size(), f.vyn.get(), messages); });
    // The lowest bit of the last byte picks the file route, so the input itself decides and a run
    // can be repeated: an input ending in 0x01 is loaded as a plain file, while one ending in
    // 0x02, or an empty one, is enciphered first.
    if (!bytes.empty() && (bytes.back() & 1)) {
        f.writeFile(bytes);
        attempt([&] { return Calibration::loadIntoVyn(f.widePath(), f.vyn.get(), messages); });
    } else {
        // Enciphering with the key the loader is given lets the input's own bytes reach the image
        // parser after deciphering.
        f.writeFile(encipherCalibrationImage(bytes, f.key.data(), f.key.size()));
        attempt([&] { return Calibration::loadEncrypted(f.widePath(), f.key.data(), f.key.size(), f.vyn.get(), messages); });
    }
    // The raw input as an enciphered file too (deciphers to noise).
    if (size % 8 == 0 && size > 0) {
        // Only non-empty sizes divisible by 8 come here: 16 bytes do, 12 do not. This overwrites
        // the file from the branch above, which has been loaded by now.
        f.writeFile(bytes);
        attempt([&] { return Calibration::loadEncrypted(f.widePath(), f.key.data(), f.key.size(), f.vyn.get(), messages); });
    }
    return 0;
}
