// Conversion templates from untrusted bytes, applied: the input is a
// template document whose embedded definitions, if any, are plain
// definition files; the harness signs and enciphers them as the template
// builder would, so that the fuzzer's changes reach the definition reader
// and the converter. Whatever opens is applied to a calibration of the
// installed source definition, with and without a target calibration: a
// refusal says why and leaves the target calibration as it was. Hangs and
// memory growth are the fuzzer's own timeouts and limits. With
// CALVIX_CONV_APPLY_SEEDS naming a folder, templates with embedded
// definitions of the program's own writer are written there first.

#include "app/base/conversion/ConversionTemplates.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynArchive.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/core/FsPath.h"
#include "framework/services/crypto/Blowfish.h"
#include "fuzz/ScratchFolder.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorncom::Calibration;
using vorncom::Vyn;
using VynPtr = vorn::RefCountedGuardedPtr<Vyn>;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

String scratchPath(const char* name) {
    return vorn::fromNativePath(vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii(name)));
}

// "Main" at 0x1000 (1024 bytes): four options, the table "Spark" and the map
// "Fuel" (16 x 32 one-byte cells, to the region's end).
VynPtr makeDefinition(const wchar_t* name, const wchar_t* version, uint32_t optionAt) {
    VynPtr d(new Vyn());
    d->setName(String(name));
    d->setVersion(String(version));
    d->regions().append(new vorncom::Region(d.get(), 1024, vorncom::EcuDataRef{0x1000, 1, 0},
                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
    for (const wchar_t* option : {L"Idle", L"Boost", L"Gain", L"Trim"})
        d->options().append(new vorncom::Option(d.get(), String(option), {optionAt++, 1, 0}));
    auto* spark =
        static_cast<vorncom::Table*>(d->tables().append(new vorncom::Table(d.get(), String(L"Spark"), {0x1100, 1, 0})));
    spark->xAxis().setCount(8);
    spark->setMultiplier(vorncom::Var(0.5));
    auto* fuel = static_cast<vorncom::Map*>(d->maps().append(new vorncom::Map(d.get(), String(L"Fuel"), {0x1200, 1, 0})));
    fuel->xAxis().setCount(16);
    fuel->yAxis().setCount(32);
    // As the definition reader leaves a definition it has read.
    d->finishLoad();
    return d;
}

struct Installed {
    VynPtr from = makeDefinition(L"SOURCE01", L"1.00 ", 0x1010);
    VynPtr to = makeDefinition(L"TARGET01", L"2.00 ", 0x1020);
};

const Installed& installed() {
    static const Installed definitions;
    return definitions;
}

qvcore::TemplateConverter::DefinitionSource definitionSource() {
    return [](const vorncom::EcuIdentity& identity) -> VynPtr {
        for (const VynPtr& d : {installed().from, installed().to})
            if (vorncom::definitionIdentity(d.get()).matches(identity)) return d;
        return {};
    };
}

vorn::RefCountedGuardedPtr<Calibration> calibrationOf(Vyn* d, uint8_t fill) {
    vorn::RefCountedGuardedPtr<Calibration> c = Calibration::create(d);
    std::vector<uint8_t> bytes(1024);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(fill + i);
    c->writeWithState(vorncom::EcuDataRef{0x1000, 1024, 0}, bytes.data(), nullptr, 1);
    return c;
}

vorn::Blowfish definitionCipher() {
    vorn::Blowfish cipher;
    const std::string key(vorncom::vynCopyKey().utf8_str().data());
    const uint8_t zeroVector[8] = {};
    cipher.setKey(key.data(), key.size(), zeroVector);
    return cipher;
}

// The embedded definition of a slot, signed when its header names a signed
// version, then enciphered; false when the slot holds none.
bool encipherSlot(Corvane5::Item slot) {
    if (!slot || slot.childCount(174) == 0) return false;
    Corvane5::Item embedded = slot.childAt(174, 0);
    if (!embedded || embedded.isDetached()) return false;
    const uint64_t size = embedded.valueSize(1063);
    if (size == 0 || size > (1u << 20)) return false;
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    uint32_t got = 0;
    if (!embedded.getValue(1063, bytes.data(), uint32_t(bytes.size()), &got) || got != bytes.size()) return false;
    if (bytes.size() >= 64 && vorncom::detectVynVersion(bytes.data(), 64) >= 32) {
        vorncom::VynArchive signer(vorncom::kVynVersionNewest);
        signer.raw(bytes.data(), bytes.size());
        signer.sign();
        bytes.assign(signer.bytes().begin(), signer.bytes().end());
    }
    const std::vector<uint8_t> enciphered = definitionCipher().encryptSalted(bytes);
    return !enciphered.empty() && embedded.setValue(1063, enciphered.data(), uint32_t(enciphered.size())) &&
           embedded.setValue<int32_t>(1066, int32_t(enciphered.size()));
}

void writeSeeds(const std::string& folder) {
    for (int variant = 0; variant < 3; ++variant) {
        Corvane5::Session session;
        Corvane5::Item root = session.root();
        Corvane5::Item from = root.appendChild(110);
        from.setUtf16(1002, String(L"SOURCE01"));
        from.setUtf16(1003, String(L"1.00 "));
        Corvane5::Item to = root.appendChild(110);
        to.setUtf16(1002, String(L"TARGET01"));
        to.setUtf16(1003, String(L"2.00 "));
        if (variant > 0) {
            VynPtr embedded = makeDefinition(L"TARGET01", L"2.00 ", 0x1020);
            if (variant > 1) static_cast<vorncom::Map*>(embedded->maps().at(0))->yAxis().setCount(8);
            const std::vector<uint8_t> plain = vorncom::writeVyn(*embedded, vorncom::VynFileData());
            Corvane5::Item blob = to.appendChild(174);
            blob.setValue<int32_t>(1066, int32_t(plain.size()));
            blob.setValue(1063, plain.data(), uint32_t(plain.size()));
        }
        root.appendChild(170).setUtf16(1007, String(L"Seed"));
        to.appendChild(179).setValue<int32_t>(10000, 1);
        Corvane5::Item formula = to.appendChild(179);
        formula.setValue<int32_t>(10010, 2);
        formula.setUtf16(2002, String(L"x*2"));
        to.appendChild(179).setValue<int32_t>(10009, 2);
        Corvane5::Item constant = to.appendChild(179);
        const uint64_t payload = 0x2A;
        constant.setValue(13502, &payload, 8);
        const uint8_t type = 2;
        constant.setValue(6056, &type, 1);
        to.appendChild(128).setValue<int32_t>(10009, 0);
        Corvane5::Item sites = to.appendChild(129);
        for (int i = 0; i < 5; ++i) sites.appendChild(110).setValue<uint16_t>(1089, uint16_t(i * 3));
        session.save(vorn::fromNativePath(folder + "/seed" + std::to_string(variant) + ".cvt"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CALVIX_CONV_APPLY_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorn::fuzz::ScratchFolder::instance().put(vorn::fuzz::beyondAscii("input.cvt"), data, size)) return 0;
    String path = scratchPath("input.cvt");
    try {
        Corvane5::Session session;
        if (session.open(path) == 0) {
            const Corvane5::Item root = session.root();
            bool any = false;
            for (uint32_t i = 0; i < 2 && i < root.childCount(110); ++i) any = encipherSlot(root.childAt(110, i)) || any;
            if (any && session.save(scratchPath("enciphered.cvt")) == 0) path = scratchPath("enciphered.cvt");
        }
    } catch (const std::exception&) {
        // The converter meets the input as it is.
    }
    qvcore::TemplateConverter converter(definitionSource());
    if (!converter.open(path)) return 0;
    vorn::RefCountedGuardedPtr<Calibration> source = calibrationOf(installed().from.get(), 3);
    vorn::RefCountedGuardedPtr<Calibration> made = converter.apply(source.get());
    check(bool(made) == converter.error.empty());
    // A calibration of the installed definition for the template's target.
    if (made) check(made->vyn() == (converter.installedTarget ? converter.installedTarget : converter.target).get());

    vorn::RefCountedGuardedPtr<Calibration> given = calibrationOf(installed().to.get(), 9);
    const std::vector<uint8_t> before = given->data(0);
    vorn::RefCountedGuardedPtr<Calibration> result = converter.apply(source.get(), given.get());
    check(bool(result) == converter.error.empty());
    if (!result) check(given->data(0) == before);
    return 0;
}
