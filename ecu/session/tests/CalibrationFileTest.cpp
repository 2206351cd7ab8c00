// Calibration files: round trips of every kind of content, the plain and
// enciphered forms, failed saves, and files that belong to another
// definition, are damaged, or hold regions at other addresses.

#include "ecu/session/Calibration.h"
#include "ecu/session/CalibrationFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/CalibrationExceptions.h"
#include "ecu/session/base/Corvane5.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/FsPath.h"
#include "framework/platform/FaultInjection.h"
#include "framework/testsupport/SaveFaults.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vorncom::test {
namespace {

vorn::String wide(const std::string& path) { return vorn::fromNativePath(path); }

class CalibrationFileTest : public ::testing::Test {
protected:
    Definition def;
    vorn::testing_support::TempFolder folder{"calvix-cal"};

    // A calibration with content of every kind.
    vorn::RefCountedGuardedPtr<Calibration> full() {
        auto cal = Calibration::create(def.get());
        std::vector<uint8_t> bytes(64);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 1);
        std::vector<uint8_t> states(64, 0);
        states[3] = 0x04;
        cal->writeWithState(EcuDataRef{0x1000, 64, 0}, bytes.data(), states.data(), 1);
        cal->writeWithState(EcuDataRef{0x3000, 16, 1}, bytes.data(), nullptr, 1);
        cal->markStored();
        cal->write(EcuDataRef{0x2000, 2, 0}, EcuRaw(0xBEEF, 2), kStateKeep, 1);  // differs from the second image
        cal->setNotes(vorn::String(L"Notes \u00e9 \u4e2d"));
        cal->setUserText(vorn::String(L"user text"));
        cal->setUnitText(vorn::String(L"<units/>"));
        cal->setTextProperty(vorn::String(L"Tuner"), vorn::String(L"A. N. Other"));
        cal->setTextProperty(vorn::String(L"Car"), vorn::String(L""));
        cal->setValueForKey(vorn::String(L"int"), vorn::Variant(int32_t(-12)));
        cal->setValueForKey(vorn::String(L"text"), vorn::Variant(vorn::String(L"v\u00e4lue")));
        cal->setValueForKey(vorn::String(L"real"), vorn::Variant(2.5));
        cal->setUserScalarSettings({UserScalarSetting{vorn::String(L"AFR"), true, true, 14.7, -0.5}});
        cal->setExtensionSources({ExtensionSource{vorn::String(L"pins.edx"), vorn::String(), "<edx/>"},
                                  ExtensionSource{vorn::String(L"b"), vorn::String(L"/x/b.edx"), ""}});
        cal->setLogMapCell(def.logMap(), 2, 1, 0.75f, 4, 0x01);
        cal->setLogMapTarget(def.logMap(), 2, 1, Var(uint16_t(900)));
        cal->setLogMapAux(def.logMap(), 0, 0, -1.5f);
        return cal;
    }

    static void expectSameContent(Calibration& a, Calibration& b) {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(a.data(i), b.data(i));
            EXPECT_EQ(a.state(i), b.state(i));
            EXPECT_EQ(a.stored(i), b.stored(i));
        }
        EXPECT_EQ(a.notes(), b.notes());
        EXPECT_EQ(a.userText(), b.userText());
        EXPECT_EQ(a.unitText(), b.unitText());
        ASSERT_EQ(a.textPropertyCount(), b.textPropertyCount());
        for (int i = 0; i < a.textPropertyCount(); ++i) {
            EXPECT_EQ(a.textPropertyKey(i), b.textPropertyKey(i));
            EXPECT_EQ(a.textPropertyValue(i), b.textPropertyValue(i));
        }
        EXPECT_EQ(a.keyedSettings(), b.keyedSettings());
        EXPECT_EQ(a.userScalarSettings(), b.userScalarSettings());
        EXPECT_EQ(a.extensionSources(), b.extensionSources());
        ASSERT_NE(a.logMapCells(0), nullptr);
        ASSERT_NE(b.logMapCells(0), nullptr);
        EXPECT_EQ(*a.logMapCells(0), *b.logMapCells(0));
    }
};

TEST_F(CalibrationFileTest, SavedAndReopenedIsTheSame) {
    auto cal = full();
    const std::string path = folder.file("tune.ZolTune");
    vorn::String error;
    ASSERT_EQ(cal->save(wide(path), &error), kCalibrationOk) << error.ToStdString();
    CalibrationMessages messages;
    auto back = Calibration::loadIntoVyn(wide(path), def.get(), messages);
    ASSERT_TRUE(back.get());
    EXPECT_TRUE(messages.empty()) << messages.front().text.ToStdString();
    expectSameContent(*cal, *back);
    EXPECT_EQ(back->fileName(), wide(path));
    EXPECT_EQ(back->getCalDataHash(), cal->getCalDataHash());

    // Saving the reopened calibration writes the same bytes.
    const std::string again = folder.file("again.ZolTune");
    ASSERT_EQ(back->save(wide(again)), kCalibrationOk);
    EXPECT_EQ(folder.get("tune.ZolTune"), folder.get("again.ZolTune"));

    // The file is found by its identity through the registered opener.
    setVynOpener([&](const EcuIdentity& id) {
        return id.matches(def.identity) ? vorn::RefCountedGuardedPtr<Vyn>(def.get()) : vorn::RefCountedGuardedPtr<Vyn>();
    });
    auto opened = Calibration::loadFile(wide(path), messages);
    setVynOpener(nullptr);
    EXPECT_EQ(opened->vyn(), def.get());
    EcuIdentity identity;
    ASSERT_TRUE(Calibration::readFileIdentity(wide(path), identity));
    EXPECT_EQ(identity, def.identity);
}

TEST_F(CalibrationFileTest, MemoryImageAndEncipheredForm) {
    auto cal = full();
    std::vector<uint8_t> image;
    ASSERT_EQ(cal->saveToMemory(image, 0), kCalibrationOk);
    CalibrationMessages messages;
    auto fromImage = Calibration::fromMemory(image.data(), image.size(), def.get(), messages);
    expectSameContent(*cal, *fromImage);

    const std::string key = Calibration::defaultCipherKey();
    EXPECT_EQ(key, "QVV4_CAL_ENCRYPT_KEY");
    const std::string path = folder.file("tune.ZolTunesec");
    ASSERT_TRUE(cal->saveEncrypted(wide(path), key.data(), key.size()));
    const std::string cipherText = folder.get("tune.ZolTunesec");
    EXPECT_EQ(cipherText.size() % 8, 0u);
    EXPECT_EQ(cipherText.find("CORVANE"), std::string::npos);
    auto back = Calibration::loadEncrypted(wide(path), key.data(), key.size(), def.get(), messages);
    expectSameContent(*cal, *back);

    const std::string wrong = "another key";
    EXPECT_THROW(Calibration::loadEncrypted(wide(path), wrong.data(), wrong.size(), def.get(), messages),
                 BadCalibration);
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

TEST_F(CalibrationFileTest, FailedSaveLeavesTheOldFile) {
#if !CALVIX_FAULT_INJECTION
    GTEST_SKIP() << "built without the file-call fault table (CALVIX_FAULT_INJECTION off)";
#else
    auto cal = full();
    const std::string path = folder.file("keep.ZolTune");
    ASSERT_EQ(cal->save(wide(path)), kCalibrationOk);
    const std::string before = folder.get("keep.ZolTune");
    cal->write(EcuDataRef{0x1000, 1, 0}, EcuRaw(0xEE, 1), kStateKeep, 1);
    const std::string key = "k";

    // Every file call of either form failing in turn, a read-only folder
    // among them (the new file cannot be made).
    for (bool enciphered : {false, true})
        for (const auto& fault : vorn::testing_support::kSaveFaults) {
            SCOPED_TRACE(std::string(fault.name) + (enciphered ? " enciphered" : " plain"));
            vorn::platform::ScopedFileFault armed(fault.call, 1, fault.error, true);
            vorn::String error;
            const bool saved = enciphered ? cal->saveEncrypted(wide(path), key.data(), key.size(), &error)
                                          : cal->save(wide(path), &error) == kCalibrationOk;
            EXPECT_FALSE(saved);
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(armed.fired());
            EXPECT_EQ(folder.get("keep.ZolTune"), before);
            EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"keep.ZolTune"});
        }
    {
        vorn::platform::ScopedFileFault readOnly(vorn::platform::FileCall::Open, 1, EACCES, true);
        EXPECT_EQ(cal->save(wide(path)), kCalibrationLoadFailed);
    }
    EXPECT_EQ(folder.get("keep.ZolTune"), before);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"keep.ZolTune"});
    // The calibration itself is unharmed and saves once the faults are gone.
    ASSERT_EQ(cal->save(wide(path)), kCalibrationOk);
    EXPECT_NE(folder.get("keep.ZolTune"), before);
#endif
}

// Without any fault table: a folder the user may not write to, and one that
// is gone.
TEST_F(CalibrationFileTest, ASaveIntoAFolderItCannotWriteLeavesTheOldFile) {
    auto cal = full();
    const std::string path = folder.file("keep.ZolTune");
    ASSERT_EQ(cal->save(wide(path)), kCalibrationOk);
    const std::string before = folder.get("keep.ZolTune");
    cal->write(EcuDataRef{0x1000, 1, 0}, EcuRaw(0xEE, 1), kStateKeep, 1);
    const std::string key = "k";
    if (::geteuid() != 0) {
        ::chmod(folder.str().c_str(), 0555);
        const int status = cal->save(wide(path));
        const bool enciphered = cal->saveEncrypted(wide(path), key.data(), key.size());
        ::chmod(folder.str().c_str(), 0755);
        EXPECT_EQ(status, kCalibrationLoadFailed);
        EXPECT_FALSE(enciphered);
    }
    EXPECT_EQ(folder.get("keep.ZolTune"), before);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"keep.ZolTune"});
    // A folder that is gone.
    EXPECT_EQ(cal->save(wide(folder.file("gone/x.ZolTune"))), kCalibrationLoadFailed);
    // The calibration itself is unharmed and saves.
    ASSERT_EQ(cal->save(wide(path)), kCalibrationOk);
    EXPECT_NE(folder.get("keep.ZolTune"), before);
}

TEST_F(CalibrationFileTest, AnotherDefinitionsFileIsRefusedByName) {
    Definition other("ZX10", "1.00");
    auto cal = Calibration::create(other.get());
    const std::string path = folder.file("other.ZolTune");
    ASSERT_EQ(cal->save(wide(path)), kCalibrationOk);
    CalibrationMessages messages;
    try {
        Calibration::loadIntoVyn(wide(path), def.get(), messages);
        ADD_FAILURE() << "loaded";
    } catch (const IncorrectCalibration& e) {
        EXPECT_EQ(e.message(), vorn::String(L"Incorrect Calibration: loading ZX10    1.00 for RX36    3.10"));
    }
    EXPECT_FALSE(Calibration::loadForVyn(wide(path), def.get()).get());

    // Loading into an existing calibration reports failure and keeps its data.
    auto mine = full();
    const auto before = mine->data(0);
    EXPECT_EQ(mine->loadFile(wide(path), 0), kCalibrationLoadFailed);
    EXPECT_EQ(mine->data(0), before);
    EXPECT_EQ(mine->loadFile(wide(folder.file("missing")), 0), kCalibrationNoFile);
    // A read-only file is not loaded; a good one is, and announced.
    ASSERT_EQ(full()->save(wide(folder.file("mine.ZolTune"))), kCalibrationOk);
    Calibration fresh(def.get());
    ::chmod(folder.file("mine.ZolTune").c_str(), 0444);
    EXPECT_EQ(fresh.loadFile(wide(folder.file("mine.ZolTune")), 0), kCalibrationReadOnlyFile);
    EXPECT_EQ(fresh.data(0), std::vector<uint8_t>(64, 0));
    ::chmod(folder.file("mine.ZolTune").c_str(), 0644);
    int announced = 0;
    fresh.calibrationDataChanged.connect([&](const ICalibration::Changes&) { ++announced; });
    EXPECT_EQ(fresh.loadFile(wide(folder.file("mine.ZolTune")), 0), kCalibrationOk);
    EXPECT_EQ(fresh.data(0), before);
    EXPECT_EQ(fresh.notes(), mine->notes());
    EXPECT_EQ(fresh.fileName(), wide(folder.file("mine.ZolTune")));
    EXPECT_EQ(announced, 1);
}

TEST_F(CalibrationFileTest, DamagedFilesGiveClearErrors) {
    auto cal = full();
    const std::string path = folder.file("good.ZolTune");
    ASSERT_EQ(cal->save(wide(path)), kCalibrationOk);
    const std::string good = folder.get("good.ZolTune");
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x5A);
    const Case cases[] = {
        {"empty", ""},
        {"not a store file", "hello world, this is not a calibration"},
        {"header only", good.substr(0, 19)},
        {"cut short", good.substr(0, good.size() / 2)},
        {"last byte missing", good.substr(0, good.size() - 1)},
        {"a flipped byte", flipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.put("bad.ZolTune", c.bytes);
        CalibrationMessages messages;
        try {
            auto loaded = Calibration::loadIntoVyn(wide(folder.file("bad.ZolTune")), def.get(), messages);
            // A flipped byte may land in data; then the file still reads whole.
            EXPECT_STREQ(c.what, "a flipped byte");
            EXPECT_EQ(loaded->data(0).size(), 64u);
        } catch (const CalibrationException& e) {
            EXPECT_FALSE(e.message().empty());
        }
    }
    // A store document that holds no calibration.
    Corvane5::Session session;
    Corvane5::Item root = session.root();
    root.appendChild(5);
    ASSERT_EQ(session.save(wide(folder.file("log.dat"))), 0);
    CalibrationMessages messages;
    try {
        Calibration::loadIntoVyn(wide(folder.file("log.dat")), def.get(), messages);
        ADD_FAILURE() << "loaded";
    } catch (const BadCalibration& e) {
        EXPECT_EQ(e.message(), vorn::String(L"This file does not appear to be a Calvix calibration file"));
    }
}

// A stored text ends at its first NUL in both encodings, so that what was
// read saves and opens again the same; an ANSI text that held NULs once
// came back from a save and open cut, or empty when it began with one.
TEST_F(CalibrationFileTest, StoredTextsEndAtTheirFirstNulAndSurviveASave) {
    using namespace std::string_literals;
    auto cal = full();
    std::vector<uint8_t> image;
    ASSERT_EQ(cal->saveToMemory(image, 0), kCalibrationOk);
    const struct {
        const char* what;
        uint8_t utf8;
        std::string stored;
        const wchar_t* read;
    } cases[] = {
        {"ANSI, a NUL inside", 0, "ab\0cd"s, L"ab"},
        {"ANSI, a NUL first", 0, "\0notes after a NUL"s, L""},
        {"ANSI, NULs at the end", 0, "Gr\xFCn\0\0"s, L"Gr\u00fcn"},
        {"ANSI, no NUL", 0, "caf\xE9"s, L"caf\u00e9"},
        {"UTF-8, a NUL inside", 1, "Gr\xC3\xBCn\0x"s, L"Gr\u00fcn"},
        {"UTF-8, a NUL first", 1, "\0x"s, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Corvane5::Session session;
        ASSERT_EQ(session.open(image.data(), image.size()), 0);
        // The notes, and the user text (read the same way).
        const Corvane5::Item blocks[] = {
            session.root().firstChild(208).firstChild(138).firstChild(135),
            session.root().firstChild(306).firstChild(135),
        };
        for (Corvane5::Item block : blocks) {
            ASSERT_TRUE(block);
            ASSERT_EQ(block.setData(c.stored.data(), uint32_t(c.stored.size())), 0);
            ASSERT_TRUE(block.setValue<uint32_t>(1066, uint32_t(c.stored.size())));
            ASSERT_TRUE(block.setValue<uint8_t>(6053, c.utf8));
        }
        std::vector<uint8_t> edited(session.saveSize());
        ASSERT_EQ(session.save(edited.data(), edited.size()), 0);

        CalibrationMessages messages;
        auto read = Calibration::fromMemory(edited.data(), edited.size(), def.get(), messages);
        EXPECT_EQ(read->notes(), vorn::String(c.read));
        EXPECT_EQ(read->userText(), vorn::String(c.read));
        std::vector<uint8_t> saved;
        ASSERT_EQ(read->saveToMemory(saved, 0), kCalibrationOk);
        auto again = Calibration::fromMemory(saved.data(), saved.size(), def.get(), messages);
        EXPECT_EQ(again->notes(), read->notes());
        EXPECT_EQ(again->userText(), read->userText());
    }
}

// A log map cell's weight is a float in the file; its sample count is the
// whole part held to the range of int (none for not a number), and the
// stored weight itself saves again unchanged.
TEST_F(CalibrationFileTest, LogMapWeightsOfAnyFloatGiveSampleCountsInRange) {
    auto cal = full();
    std::vector<uint8_t> image;
    ASSERT_EQ(cal->saveToMemory(image, 0), kCalibrationOk);
    const struct {
        float weight;
        int count;
    } cases[] = {
        {7.9f, 7},
        {-3.5f, -3},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int>::max()},
        {-std::numeric_limits<float>::infinity(), std::numeric_limits<int>::min()},
        {3.0e9f, std::numeric_limits<int>::max()},
        {-1.0e30f, std::numeric_limits<int>::min()},
    };
    Corvane5::Session session;
    ASSERT_EQ(session.open(image.data(), image.size()), 0);
    Corvane5::Item weights;
    for (const Corvane5::Item& block : session.root().firstChild(301).children(135)) {
        uint8_t role = 0;
        if (block.getByte(6202, &role) && role == 17) weights = block;
    }
    ASSERT_TRUE(weights);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(weights.getData(bytes));
    ASSERT_GE(bytes.size(), sizeof cases / sizeof cases[0] * sizeof(float));
    for (std::size_t k = 0; k < std::size(cases); ++k) std::memcpy(&bytes[k * sizeof(float)], &cases[k].weight, sizeof(float));
    ASSERT_EQ(weights.setData(bytes), 0);
    std::vector<uint8_t> edited(session.saveSize());
    ASSERT_EQ(session.save(edited.data(), edited.size()), 0);

    CalibrationMessages messages;
    auto read = Calibration::fromMemory(edited.data(), edited.size(), def.get(), messages);
    const LogMapCells* cells = read->logMapCells(0);
    ASSERT_NE(cells, nullptr);
    ASSERT_GT(cells->rows, 0u);
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].weight);
        int count = -12345;
        ASSERT_TRUE(read->getLogMapCell(def.logMap(), int(k / cells->rows), int(k % cells->rows), nullptr, &count,
                                        nullptr));
        EXPECT_EQ(count, cases[k].count);
    }
    std::vector<uint8_t> saved;
    ASSERT_EQ(read->saveToMemory(saved, 0), kCalibrationOk);
    auto again = Calibration::fromMemory(saved.data(), saved.size(), def.get(), messages);
    ASSERT_NE(again->logMapCells(0), nullptr);
    EXPECT_EQ(std::memcmp(again->logMapCells(0)->weight.data(), cells->weight.data(), cells->weight.size() * sizeof(float)),
              0);
}

TEST_F(CalibrationFileTest, RegionsAtOtherAddressesAreMatchedByAddress) {
    // A document whose first region item lies 8 bytes into "Main" and runs
    // 16 bytes past its end.
    Corvane5::Session session;
    Corvane5::Item root = session.root();
    root.setUtf8(1002, "RX36");
    root.setVersion(vorn::String(L"3.10"));
    root.setUtf8(1135, def.identity.toJson());
    Corvane5::Item region = root.appendChild(146);
    region.setValue(10201, uint32_t(0x1008));
    region.setValue(10202, uint32_t(72));
    std::vector<uint8_t> bytes(72, 0x33);
    Corvane5::Item block = region.appendChild(135);
    block.setValue(6202, uint8_t(0));
    ASSERT_EQ(block.setData(bytes), 0);
    ASSERT_EQ(session.save(wide(folder.file("moved.ZolTune"))), 0);

    CalibrationMessages messages;
    auto cal = Calibration::loadIntoVyn(wide(folder.file("moved.ZolTune")), def.get(), messages);
    EXPECT_EQ(cal->data(0)[7], 0);
    EXPECT_EQ(cal->data(0)[8], 0x33);
    EXPECT_EQ(cal->data(0)[63], 0x33);
    std::vector<std::string> texts;
    for (const auto& m : messages) texts.push_back(m.text.ToStdString());
    const std::vector<std::string> expected = {
        "Un-assigned (dropped) calibration data for address range [x1040..x1050). 16 bytes.",
        "Region data missing (uninitialized) for address range [x1000..x1008). 8 bytes.",
        "Region data missing (uninitialized) for address range [x2000..x2020). 32 bytes.",
        "Region data missing (uninitialized) for address range [x0001000000003000..x0001000000003010). 16 bytes.",
    };
    EXPECT_EQ(texts, expected);
}

TEST_F(CalibrationFileTest, DataForVolatileRegionsIsDropped) {
    // A file that holds data for region 3 ("Ram", kind 5), which
    // calibration files do not hold: it must not come back from the file
    // (it would be lost on the next save) and is reported.
    Corvane5::Session session;
    Corvane5::Item root = session.root();
    root.setUtf8(1135, def.identity.toJson());
    for (int i = 0; i < 4; ++i) {
        const RegionSpec& spec = Definition::kRegions[i];
        Corvane5::Item region = root.appendChild(146);
        region.setValue(10201, spec.start);
        region.setValue(8201, spec.extension);
        region.setValue(10202, spec.length);
        Corvane5::Item block = region.appendChild(135);
        ASSERT_EQ(block.setData(std::vector<uint8_t>(spec.length, 0x44)), 0);
    }
    std::vector<uint8_t> image(session.saveSize());
    ASSERT_EQ(session.save(image.data(), image.size()), 0);
    CalibrationMessages messages;
    auto cal = Calibration::fromMemory(image.data(), image.size(), def.get(), messages);
    EXPECT_EQ(cal->data(0), std::vector<uint8_t>(64, 0x44));
    EXPECT_EQ(cal->data(3), std::vector<uint8_t>(16, 0));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              vorn::String(L"Un-assigned (dropped) calibration data for address range [x8000..x8010). 16 bytes."));
}

TEST_F(CalibrationFileTest, GroupsOfOtherProgramsAreKept) {
    auto cal = full();
    std::vector<uint8_t> image;
    ASSERT_EQ(cal->saveToMemory(image, 0), kCalibrationOk);
    Corvane5::Session session;
    ASSERT_EQ(session.open(image.data(), image.size()), 0);
    Corvane5::Item logging = session.root().appendChild(170);
    logging.setUtf8(1002, "internal logging");
    const std::vector<uint8_t> setup(5000, 0x5A);
    ASSERT_EQ(logging.appendChild(135).setData(setup), 0);
    std::vector<uint8_t> withLogging(session.saveSize());
    ASSERT_EQ(session.save(withLogging.data(), withLogging.size()), 0);

    // Through memory, and through a file whose large values the store
    // leaves in the file until they are read.
    folder.put("logging.ZolTune", std::string(withLogging.begin(), withLogging.end()));
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile);
        CalibrationMessages messages;
        auto back = fromFile ? Calibration::loadIntoVyn(wide(folder.file("logging.ZolTune")), def.get(), messages)
                             : Calibration::fromMemory(withLogging.data(), withLogging.size(), def.get(), messages);
        expectSameContent(*cal, *back);
        std::vector<uint8_t> again;
        ASSERT_EQ(back->saveToMemory(again, 0), kCalibrationOk);
        Corvane5::Session reread;
        ASSERT_EQ(reread.open(again.data(), again.size()), 0);
        ASSERT_EQ(reread.root().childCount(170), 1);
        EXPECT_EQ(reread.root().firstChild(170).getUtf8(1002), "internal logging");
        std::vector<uint8_t> kept;
        ASSERT_TRUE(reread.root().firstChild(170).firstChild(135).getData(kept));
        EXPECT_EQ(kept, setup);
        EXPECT_EQ(reread.root().getValue<uint16_t>(8200, uint16_t(0)), 1);
    }
}

}  // namespace
TEST_F(CalibrationFileTest, NotesAreReadWithoutLoadingTheFile) {
    auto cal = full();
    const std::string path = folder.file("noted.ZolTune");
    ASSERT_EQ(cal->save(wide(path)), kCalibrationOk);
    EXPECT_EQ(Calibration::readFileNotes(wide(path)), vorn::String(L"Notes \u00e9 \u4e2d"));

    folder.put("plain.txt", "no calibration here");
    folder.put("short.ZolTune", "CORV");
    // The store's signature, then nothing the store can open.
    folder.put("damaged.ZolTune", std::string("CORVANE v1.00 file\x1A", 19) + std::string(40, '\xFF'));
    struct Case {
        const char* file;
        const wchar_t* notes;  // null: the error text naming the path
    };
    const Case cases[] = {{"", L""}, {"missing.ZolTune", L""}, {"plain.txt", L""}, {"short.ZolTune", L""},
                          {"damaged.ZolTune", nullptr}};
    for (const Case& c : cases) {
        const vorn::String file = *c.file ? wide(folder.file(c.file)) : vorn::String();
        const vorn::String expected = c.notes ? vorn::String(c.notes) : vorn::String(L"Error opening file:\r\n") + file;
        EXPECT_EQ(Calibration::readFileNotes(file), expected) << c.file;
    }
}


}  // namespace vorncom::test
