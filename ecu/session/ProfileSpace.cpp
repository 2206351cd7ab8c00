/*
 * Loads a profile file into a calibration of its own and then forwards the calibration interface
 * to it. The path through open is identity, definition, calibration, notes and profiles, then
 * region bytes; the file's path is set last, once all of this is done. Reads, writes, change
 * brackets and checksum updates use the calibration without testing it, so they need a successful
 * open first. The hash, the pin and switch models and the system constants do test it and can be
 * asked at any time.
 */
#include "ecu/session/ProfileSpace.h"

#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/CalibrationFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/Corvane5.h"
#include "ecu/session/base/EcuIdentity.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/TextConversion.h"

#include <algorithm>

namespace vorncom {

namespace {

constexpr uint16_t kTidRegion = 146;
// Used for the notes and for the bytes of a region alike; the parent item tells which is meant.
constexpr uint16_t kTidTextBlock = 135;
// Names both the header under the root and the profile entries inside the notes item.
constexpr uint16_t kTidProfileHeader = 208;
constexpr uint16_t kTidNotes = 138;
constexpr int kVidName = 1002;
constexpr int kVidLength = 1066;
constexpr int kVidData = 1063;
constexpr int kVidTextUtf8 = 6053;

// Turns a detached item into an empty one, so that the caller's single test covers missing and
// detached items.
Corvane5::Item live(const Corvane5::Item& item) { return item && !item.isDetached() ? item : Corvane5::Item(); }

// The block's data value (1063, its size in 1066).
std::vector<uint8_t> blockData(const Corvane5::Item& block) {
    std::vector<uint8_t> bytes;
    if (!block.getData(bytes)) return {};
    return bytes;
}

vorn::String readNotes(const Corvane5::Item& block) {
    std::vector<uint8_t> bytes = blockData(block);
    uint32_t length = 0;
    // The stored length can only shorten the data: of 10 bytes a length of 6 keeps 6, while a
    // length of 20 is ignored and all 10 stay.
    if (block.getValue(kVidLength, &length) && length < bytes.size()) bytes.resize(length);
    uint8_t utf8 = 0;
    block.getValue(kVidTextUtf8, &utf8);
    const std::string text(bytes.begin(), bytes.end());
    // The notes end at their first NUL in either encoding, as calibration
    // files read them.
    return utf8 ? vorn::DecodeString(text, 65001) : vorn::String(text.c_str());
}

}  // namespace

// The global name is tested before the definition, so it gives -1 even without one. Because -1 is
// a valid answer, callers must compare with -3 to detect an unknown name, not test for a negative
// number. Of several profiles with the same name the first is taken.
int ProfileSpace::profileIndexOf(const Vyn* definition, const vorn::String& name) {
    if (name == vorn::String(kGlobalProfileName)) return -1;
    if (!definition) return -3;
    const EcuItemCollection& profiles = definition->profiles();
    for (int i = 0; i < profiles.count(); ++i)
        if (profiles.at(i)->name() == name) return i;
    return -3;
}

bool ProfileSpace::open(const vorn::String& path) {
    // The earlier file's state goes before anything can fail, so after a false return the path is
    // empty and vyn() is null.
    m_path.clear();
    m_profiles.clear();
    m_definition = vorn::RefCountedGuardedPtr<Vyn>();
    m_notes.clear();
    m_calibration = vorn::RefCountedGuardedPtr<Calibration>();

    Corvane5::Session session;
    if (session.open(path) != 0) return false;
    const Corvane5::Item root = session.root();
    if (!root) return false;
    const EcuIdentity identity = readDocumentIdentity(root);
    vorn::RefCountedGuardedPtr<Vyn> definition;
    try {
        // A definition that cannot be had shows up either as an exception or as null; both end in
        // a plain false.
        definition = openVyn(identity);
    } catch (const vorn::Exception&) {
        return false;
    }
    if (!definition) return false;

    // Set only now that nothing below can return false, so a failed open never leaves a definition
    // behind.
    m_definition = definition;
    m_calibration = vorn::RefCountedGuardedPtr<Calibration>(new Calibration(definition.get()));
    // The definition may be the open session's: the calibration it names
    // stays the session's, and the space reads its own explicitly.
    if (!definition->calibration()) definition->setCalibration(m_calibration.get());

    // Without a live header or notes item the notes and the profile list simply stay empty; the
    // regions are still loaded.
    if (const Corvane5::Item header = live(root.firstChild(kTidProfileHeader))) {
        if (const Corvane5::Item notes = live(header.firstChild(kTidNotes))) {
            if (const Corvane5::Item block = notes.firstChild(kTidTextBlock)) m_notes = readNotes(block);
            // Profile entries live beside the notes, in the notes item.
            for (const Corvane5::Item& entry : notes.children(kTidProfileHeader)) {
                const vorn::String name = vorn::DecodeString(entry.getUtf8(kVidName), 65001);
                // The global entry is kept in the list as -1. Entries for the global name, for the
                // profile at index 0 and for an unknown name give the list -1, 0 and one message.
                const int index = profileIndexOf(definition.get(), name);
                if (index == -3)
                    m_messages.push_back(vorn::String(L"\"") + name + L"\" Profile does not appear to exist");
                else
                    m_profiles.push_back(index);
            }
        }
    }

    const int regions = definition->regions().count();
    // Regions are matched by position alone. With 5 in the definition and 3 in the file, the first
    // 3 are filled and the last 2 keep what the new calibration started with.
    const int stored = std::min(regions, int(root.childCount(kTidRegion)));
    for (int i = 0; i < stored; ++i) {
        const Corvane5::Item region = live(root.child(kTidRegion, uint32_t(i)));
        // Skipping does not shift the rest: the region after a detached one still goes to its own
        // index.
        if (!region) continue;
        const Corvane5::Item block = region.firstChild(kTidTextBlock);
        std::vector<uint8_t>* data = m_calibration->mutableData(i);
        if (!block || !data) continue;
        // The buffer keeps the definition's size: a longer stored region is
        // cut, a shorter one fills the front.
        const std::vector<uint8_t> bytes = blockData(block);
        // With a buffer of 8192 bytes, a stored region of 10000 gives its first 8192, and one of
        // 4096 replaces the front half and leaves the back half as it was.
        std::copy_n(bytes.begin(), std::min(bytes.size(), data->size()), data->begin());
    }
    m_path = path;
    return true;
}

Vyn* ProfileSpace::vyn() const { return m_calibration ? m_calibration->vyn() : nullptr; }

EcuRaw ProfileSpace::readBytes(EcuRaw& out, const EcuDataRef& ref, uint8_t* status) {
    return m_calibration->readBytes(out, ref, status);
}

EcuRaw ProfileSpace::read(EcuRaw& out, const EcuDataRef& ref) { return m_calibration->read(out, ref); }

bool ProfileSpace::writeMasked(const EcuDataRef& ref, const EcuRaw& value, const EcuRaw& mask, int flags, int origin) {
    return m_calibration->writeMasked(ref, value, mask, flags, origin);
}

void ProfileSpace::beginChanges() { m_calibration->beginChanges(); }
void ProfileSpace::endChanges() { m_calibration->endChanges(); }
void ProfileSpace::updateChecksums() { m_calibration->updateChecksums(); }

bool ProfileSpace::peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const {
    return m_calibration->peek(ref, data, state);
}

bool ProfileSpace::write(const EcuDataRef& ref, const EcuRaw& value, int flags, int origin) {
    return m_calibration->write(ref, value, flags, origin);
}

bool ProfileSpace::writeWithState(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, int origin) {
    return m_calibration->writeWithState(ref, bytes, states, origin);
}

// Finds nothing for any reference; the output is emptied so that bytes from an earlier read are
// not taken for a result.
EcuRaw ProfileSpace::readStored(EcuRaw& out, const EcuDataRef& ref, bool* found) {
    out = EcuRaw();
    if (found) *found = false;
    return out;
}

vorn::String ProfileSpace::getCalDataHash() { return m_calibration ? m_calibration->getCalDataHash() : vorn::String(); }
SwitchModel* ProfileSpace::switchModel() { return m_calibration ? m_calibration->switchModel() : nullptr; }
PwmPinModel* ProfileSpace::pwmPinModel() { return m_calibration ? m_calibration->pwmPinModel() : nullptr; }
OutPinModel* ProfileSpace::outPinModel() { return m_calibration ? m_calibration->outPinModel() : nullptr; }
A2DPinModel* ProfileSpace::a2dPinModel() { return m_calibration ? m_calibration->a2dPinModel() : nullptr; }
EcuDefExtension* ProfileSpace::extension() { return m_calibration ? m_calibration->extension() : nullptr; }

const vorn::String* ProfileSpace::systemConstant(const vorn::String& name) const {
    return m_calibration ? m_calibration->systemConstant(name) : nullptr;
}

// A reference has to be returned, so without a calibration the base class's constants stand in,
// not a temporary that would be gone on return.
const ICalibration::SystemConstants& ProfileSpace::systemConstants() const {
    return m_calibration ? m_calibration->systemConstants() : NullCalibration::systemConstants();
}

}  // namespace vorncom
