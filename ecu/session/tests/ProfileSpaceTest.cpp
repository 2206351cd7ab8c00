/*
 * Writes small profile files through a Corvane5 session and opens them with `ProfileSpace`,
 * checking what is loaded and which calibration the definition then names. Opening takes the
 * identity from the file and asks the function installed with `setVynOpener` for a matching
 * definition; region data is then read through the space's own calibration. The installed function
 * lies outside the space and captures locals of the test by reference, so it has to be taken out
 * before those locals end. The definition's link to its calibration is shared with an open `Ecu`
 * session, which has priority over the space.
 */
#include "ecu/session/ProfileSpace.h"

#include "ecu/definition/Option.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/base/Corvane5.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorncom;

namespace {

// 65001 is the Windows code page number for UTF-8, so the byte strings in these tests are read as
// UTF-8.
vorn::String wide(const std::string& s) { return vorn::DecodeString(s, 65001); }

// The tests fill this by position as names, notes and region bytes, so the order of the fields
// matters.
struct ProfileFile {
    std::vector<std::string> profileNames;
    std::string notes;
    // Region 0's stored bytes; region 1 is left out.
    std::vector<uint8_t> main;
    // Written beside the notes to tell how their bytes are encoded: 1 for UTF-8, 0 for single-byte
    // text, where 0xFC alone is the letter that UTF-8 writes as 0xC3 0xBC.
    uint8_t utf8 = 1;
};

// A failed assertion leaves only this helper, not the test that called it. Most calls report
// success as 0, while `setValue` returns true.
void writeProfileFile(const std::string& path, const EcuIdentity& identity, const ProfileFile& file) {
    Corvane5::Session session;
    Corvane5::Item root = session.root();
    ASSERT_EQ(root.setUtf8(1002, identity.name()), 0);
    ASSERT_EQ(root.setUtf8(1135, identity.toJson()), 0);
    Corvane5::Item notes = root.appendChild(208).appendChild(138);
    Corvane5::Item text = notes.appendChild(135);
    // The stored length cuts the text.
    const std::string stored = file.notes + "-not-part";
    // The data is longer than the length stored next to it. Five bytes of notes are saved as
    // fourteen, with 5 as the length, so a reader that takes the whole block would show the added
    // tail.
    ASSERT_EQ(text.setData(stored.data(), uint32_t(stored.size())), 0);
    ASSERT_TRUE(text.setValue<uint32_t>(1066, uint32_t(file.notes.size())));
    ASSERT_TRUE(text.setValue<uint8_t>(6053, file.utf8));
    for (const std::string& name : file.profileNames) ASSERT_EQ(notes.appendChild(208).setUtf8(1002, name), 0);
    Corvane5::Item region = root.appendChild(146).appendChild(135);
    ASSERT_EQ(region.setData(file.main), 0);
    ASSERT_EQ(session.save(wide(path)), 0);
}

}  // namespace

TEST(ProfileSpace, LoadsNotesProfilesAndRegionDataOfTheMatchingDefinition) {
    test::Definition def;
    // Positions count from 0 in the order of appending: "Economy" is 0 and "Race" is 1.
    def->profiles().append(new Profile(def.get(), wide("Economy")));
    def->profiles().append(new Profile(def.get(), wide("Race")));
    vorn::testing_support::TempFolder folder{"calvix-profile"};
    const std::string path = (folder.path() / "p.prof").string();
    writeProfileFile(path, def.identity,
                     {{"Race", "__GLOBAL_PROFILE__", "Missing"}, "Gr\xC3\xBCn", {0x11, 0x22, 0x33}});

    // An empty pointer is the answer for an identity that is not known, and it makes `open` fail.
    setVynOpener([&](const EcuIdentity& id) {
        return id.matches(def.identity) ? vorn::RefCountedGuardedPtr<Vyn>(def.get()) : vorn::RefCountedGuardedPtr<Vyn>();
    });
    vorn::RefCountedGuardedPtr<ProfileSpace> space(new ProfileSpace);
    // The result is kept and checked only after the opener is removed, because a failed assertion
    // would leave the test with the opener still pointing at its locals.
    const bool opened = space->open(wide(path));
    setVynOpener(nullptr);
    ASSERT_TRUE(opened);
    EXPECT_EQ(space->vyn(), def.get());
    EXPECT_EQ(def->calibration(), space->loadedCalibration());
    EXPECT_EQ(space->fileName(), wide(path));
    EXPECT_EQ(space->notes(), wide("Gr\xC3\xBCn"));
    std::vector<int> profiles;
    space->profiles(profiles);
    // "Race" gives 1 and the global name gives -1. "Missing" adds no entry at all but leaves a
    // message, so the list can be shorter than the names in the file.
    EXPECT_EQ(profiles, (std::vector<int>{1, -1}));
    ASSERT_EQ(space->messages().size(), 1u);
    EXPECT_EQ(space->messages()[0], wide("\"Missing\" Profile does not appear to exist"));

    // Region data is read through the loaded calibration; the rest of the
    // region keeps the definition's size.
    ASSERT_GE(space->loadedCalibration()->data(0).size(), 3u);
    EXPECT_EQ(space->loadedCalibration()->data(0)[1], 0x22);
    EcuRaw bytes;
    uint8_t status = 0;
    // Four bytes are asked for although the file stored three. The fourth comes back as 0x00, so a
    // short block in the file does not shorten the region.
    space->readBytes(bytes, EcuDataRef{0x1000, 4, 0}, &status);
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ((std::vector<uint8_t>(bytes.data(), bytes.data() + 4)), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x00}));
    EXPECT_EQ(space->loadedCalibration()->data(0).size(), std::size_t(test::Definition::kRegions[0].length));

    // Refused even for a file that was just opened successfully: a space is filled through `open`
    // alone.
    EXPECT_EQ(space->loadFile(wide(path), 0), kCalibrationNotSupported);
    std::vector<uint8_t> image;
    EXPECT_EQ(space->saveToMemory(image, 0), kCalibrationNotSupported);
    EXPECT_TRUE(space->setNotes(wide("new")));
    EXPECT_EQ(space->notes(), wide("new"));
}

TEST(ProfileSpace, FailsWithoutAMatchingDefinitionOrReadableFile) {
    test::Definition def;
    test::Definition other("ZZ99", "1.00");
    vorn::testing_support::TempFolder folder{"calvix-profile"};
    const std::string path = (folder.path() / "p.prof").string();
    // The file itself is valid but carries the identity of `other`, which the opener does not
    // know.
    writeProfileFile(path, other.identity, {{}, "", {1}});
    setVynOpener([&](const EcuIdentity& id) {
        return id.matches(def.identity) ? vorn::RefCountedGuardedPtr<Vyn>(def.get()) : vorn::RefCountedGuardedPtr<Vyn>();
    });
    vorn::RefCountedGuardedPtr<ProfileSpace> space(new ProfileSpace);
    EXPECT_FALSE(space->open(wide(path))) << "no definition of that identity";
    // A failed open leaves neither a file name nor a definition behind, so the same space can be
    // tried again, here with a file that does not exist.
    EXPECT_TRUE(space->fileName().empty());
    EXPECT_EQ(space->vyn(), nullptr);
    EXPECT_FALSE(space->open(wide((folder.path() / "absent.prof").string())));
    setVynOpener(nullptr);
    EXPECT_EQ(ProfileSpace::profileIndexOf(def.get(), wide("__GLOBAL_PROFILE__")), -1);
    // The global name is matched with its case. In lower case it is just another unknown profile,
    // which gives -3 and not the -1 of the global one.
    EXPECT_EQ(ProfileSpace::profileIndexOf(def.get(), wide("__global_profile__")), -3);
}

// Notes end at their first NUL in either encoding, as calibration files read
// them.
TEST(ProfileSpace, NotesEndAtTheirFirstNul) {
    using namespace std::string_literals;
    test::Definition def;
    vorn::testing_support::TempFolder folder{"calvix-profile"};
    const std::string path = (folder.path() / "p.prof").string();
    const struct {
        uint8_t utf8;
        // A `std::string` built with the `s` suffix keeps the bytes after a NUL; a plain literal
        // would be cut there before it reached the file.
        std::string stored;
        const wchar_t* notes;
    } cases[] = {
        {0, "ab\0cd"s, L"ab"},
        {0, "\0ab"s, L""},
        {0, "Gr\xFCn"s, L"Gr\u00fcn"},
        {1, "Gr\xC3\xBCn\0x"s, L"Gr\u00fcn"},
    };
    setVynOpener([&](const EcuIdentity& id) {
        return id.matches(def.identity) ? vorn::RefCountedGuardedPtr<Vyn>(def.get()) : vorn::RefCountedGuardedPtr<Vyn>();
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The length written for "ab\0cd" is 5 and includes the NUL, so the stored length does not
        // shorten the notes to "ab"; the reader has to stop at the NUL itself.
        ProfileFile file{{}, c.stored, {1}};
        file.utf8 = c.utf8;
        writeProfileFile(path, def.identity, file);
        vorn::RefCountedGuardedPtr<ProfileSpace> space(new ProfileSpace);
        EXPECT_TRUE(space->open(wide(path)));
        EXPECT_EQ(space->notes(), vorn::String(c.notes));
    }
    setVynOpener(nullptr);
}

// A definition the open session serves goes on naming the session when a
// profile file is opened on it, and names nothing once the space's
// calibration is gone, whichever of the two held it.
TEST(ProfileSpace, ADefinitionTheSessionServesKeepsNamingTheSession) {
    test::Definition def;
    vorn::testing_support::TempFolder folder{"calvix-profile"};
    const std::string path = (folder.path() / "p.prof").string();
    writeProfileFile(path, def.identity, {{}, "", {0x5A}});
    setVynOpener([&](const EcuIdentity& id) {
        return id.matches(def.identity) ? vorn::RefCountedGuardedPtr<Vyn>(def.get()) : vorn::RefCountedGuardedPtr<Vyn>();
    });
    Ecu session;
    session.setVyn(def.get());
    // From here on the definition names the session, since it holds both a definition and a
    // calibration. This must be in place before the space opens its file.
    session.newCalibration();
    vorn::RefCountedGuardedPtr<ProfileSpace> shared(new ProfileSpace);
    ASSERT_TRUE(shared->open(wide(path)));
    EXPECT_EQ(def->calibration(), &session);
    // The space still reads its own data.
    EcuRaw byte;
    uint8_t status = 0;
    shared->readBytes(byte, EcuDataRef{0x1000, 1, 0}, &status);
    ASSERT_EQ(byte.size(), 1u);
    EXPECT_EQ(byte.data()[0], 0x5A);
    // Releasing the space takes its calibration with it. As the definition names the session, the
    // cleanup must leave that link alone.
    shared = vorn::RefCountedGuardedPtr<ProfileSpace>();
    EXPECT_EQ(def->calibration(), &session);

    // Without a session the space's calibration is attached, and detached
    // again when it goes.
    session.setCalibration(nullptr);
    ASSERT_EQ(def->calibration(), nullptr);
    // The same file and definition as before, but now the link is free, so opening claims it.
    vorn::RefCountedGuardedPtr<ProfileSpace> alone(new ProfileSpace);
    ASSERT_TRUE(alone->open(wide(path)));
    setVynOpener(nullptr);
    EXPECT_EQ(def->calibration(), alone->loadedCalibration());
    // This time the link does name the calibration that goes away, so it has to be cleared, or the
    // definition would point at a destroyed object.
    alone = vorn::RefCountedGuardedPtr<ProfileSpace>();
    EXPECT_EQ(def->calibration(), nullptr);
}
