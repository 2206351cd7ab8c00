// The rules that find and load the definition of a connecting ECU, on a
// real store of installed definitions in a temporary folder, with the
// windows replaced by recording callables.

#include "app/base/install/DefinitionLoading.h"

#include "ecu/definition/FileHash.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/testsupport/KeptLog.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
using qvcore::LoadedVyn;
using qvcore::VynOpenOptions;
using vorncom::EcuIdentity;
using vorncom::EcuInstallation;

vorn::String S(const fs::path& path) { return vorn::fromFsPath(path); }

class DefinitionLoadingTest : public ::testing::Test {
protected:
    DefinitionLoadingTest() {
        m_environment.set("HOME", m_folder.file("home"));
        m_environment.set("XDG_DATA_HOME", m_folder.file("home/data"));
        m_environment.set("XDG_CONFIG_HOME", m_folder.file("home/config"));
        m_store = std::make_unique<vorncom::EcuInstallHandler>(S(m_folder.path() / "defs"), S(m_folder.path() / "user"));
        options.store = m_store.get();
        options.cacheFolder = S(m_folder.path() / "cache");
        options.obtainDefinition = [this](const EcuIdentity& identity) {
            asked.push_back(identity);
            return obtained;
        };
        options.askReinstall = [this](const EcuInstallation&) {
            ++questions;
            return answer;
        };
    }

    fs::path writeVyn(const std::string& name, const char* ecu, const char* version, int extra = 0) {
        vorncom::Vyn vyn;
        vorncom::VynFileData data;
        vyn.setName(vorn::String(ecu));
        vyn.setVersion(vorn::String(version));
        data.keptText = vorn::String(std::to_wstring(extra));
        const fs::path path = m_folder.path() / "src" / name;
        fs::create_directories(path.parent_path());
        const auto bytes = vorncom::writeVyn(vyn, data);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static qvcore::VynPtr made(const char* ecu, const char* version) {
        auto* vyn = new vorncom::Vyn();
        qvcore::VynPtr held(vyn);
        vyn->setName(vorn::String(ecu));
        vyn->setVersion(vorn::String(version));
        return held;
    }

    vorn::testing_support::TempFolder m_folder{"loading"};
    vorn::testing_support::ScopedEnvironment m_environment;
    std::unique_ptr<vorncom::EcuInstallHandler> m_store;
    VynOpenOptions options;
    std::vector<EcuIdentity> asked;
    LoadedVyn obtained;
    int questions = 0;
    int answer = qvcore::kReinstallNotNow;
};

const EcuIdentity kEngine = EcuIdentity::fromNameAndVersion(vorn::String("ENGINE01"), vorn::String("1.02"));

TEST_F(DefinitionLoadingTest, PathIdentityLoadsTheFileWithoutAsking) {
    const fs::path file = writeVyn("other.vyn", "OTHER", "9.9");
    EcuIdentity identity;
    identity.set("Path", S(file));
    int loadedCalls = 0;
    options.onLoaded = [&](LoadedVyn&) { ++loadedCalls; };
    const LoadedVyn loaded = qvcore::loadVynForIdentity(options, identity);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.vyn->name(), vorn::String("OTHER"));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(loadedCalls, 1);
    // With a password provider a plain file is not accepted.
    options.passwordProvider = [](const EcuIdentity&) { return std::vector<qvcore::PasswordCandidate>{{"pw", 1}}; };
    EXPECT_FALSE(qvcore::loadVynForIdentity(options, identity));
}

TEST_F(DefinitionLoadingTest, InstalledDefinitionLoadsThroughTheCacheWithItsName) {
    m_store->installFile(S(writeVyn("engine.vyn", "ENGINE01", "1.02")));
    const LoadedVyn loaded = qvcore::loadVynForIdentity(options, kEngine);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.vyn->name(), vorn::String("ENGINE01"));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(vorn::toFsPath(loaded.installationName).extension(), ".ecudef");
    EXPECT_FALSE(fs::is_empty(m_folder.path() / "cache"));
}

using vorn::testing_support::KeptLog;

// A definition loaded from its installed archive names the installed file
// in its notes, not the copy the store extracted to read it.
TEST_F(DefinitionLoadingTest, AnInstalledDefinitionsNotesNameTheInstalledFile) {
    m_store->installFile(S(writeVyn("engine.vyn", "ENGINE01", "1.02")));
    EcuInstallation record;
    ASSERT_TRUE(m_store->findByIdentity(kEngine, &record));
    const vorn::String installed = m_store->absolutePath(record);
    const LoadedVyn loaded = qvcore::loadVynForIdentity(options, kEngine);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.vyn->sourceFile(), installed);
    std::vector<std::string> lines;
    vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<KeptLog>(&lines)));
    {
        const vorn::NumberTextSource numbers = vorncom::definitionNumbers(loaded.vyn.get());
        EXPECT_EQ(vorn::fromString<int>(vorn::String("9 px")), 9);
    }
    vorn::logging::flush();
    vorn::logging::Logger::install(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    // The log's lines are in the ANSI code page, the path in them too.
    EXPECT_NE(lines[0].find("Reading \"" + installed.toAnsi() + "\": characters after the number in \"9 px\""),
              std::string::npos)
        << lines[0];
}

TEST_F(DefinitionLoadingTest, MissingDefinitionIsObtainedAndMustMatch) {
    EcuIdentity ecu = kEngine;
    ecu.set("ModelBuildID", std::string("B7"));
    const struct {
        const char* ecu;
        const char* version;
        bool kept;
    } cases[] = {{"ENGINE01", "1.02", true}, {"ENGINE01", "2.00", false}, {"OTHER", "1.02", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ecu) + " " + c.version);
        asked.clear();
        obtained.vyn = made(c.ecu, c.version);
        const LoadedVyn loaded = qvcore::loadVynForIdentity(options, ecu);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], ecu);
        // The obtained definition has no build id: only the base identity fits.
        EXPECT_EQ(static_cast<bool>(loaded), c.kept);
    }
}

TEST_F(DefinitionLoadingTest, IdentityOnlyDefinitionsAndConnectReasons) {
    const struct {
        const char* json;
        int reason;
        bool create;
    } cases[] = {
        {R"({"Name":"VLS1","Version":"1","ConnectReason":8,"VlsVersion":"3"})", 8, true},
        {R"({"Name":"VLS1","Version":"1","ConnectReason":1,"VlsVersion":"3"})", 1, true},
        {R"({"Name":"VLS1","ConnectReason":"8","VlsVersion":"3"})", 8, true},
        {R"({"Name":"VLS1","ConnectReason":"eight","VlsVersion":"3"})", -1, false},
        {R"({"Name":"VLS1","ConnectReason":2.5,"VlsVersion":"3"})", -1, false},
        {R"({"Name":"VLS1","ConnectReason":8,"VlsVersion":""})", 8, false},
        {R"({"Name":"VLS1","ConnectReason":8,"VlsVersion":"3","DisableCreateFromIdentity":true})", 8, false},
        {R"({"Name":"VLS1"})", -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EcuIdentity identity;
        ASSERT_TRUE(identity.parseJson(c.json));
        EXPECT_EQ(qvcore::connectReason(identity), c.reason);
        EXPECT_EQ(qvcore::canCreateFromIdentity(identity), c.create);
    }
    EcuIdentity vls;
    vls.parseJson(R"({"Name":"VLS1","Version":"1","ConnectReason":8,"VlsVersion":"3"})");
    const LoadedVyn loaded = qvcore::loadVynForIdentity(options, vls);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(loaded.vyn->name(), vorn::String("VLS1"));
    EXPECT_TRUE(loaded.vyn->identity().isTrue("CreatedFromIdentity"));
    EXPECT_EQ(loaded.vyn->identity().text("VlsVersion").value_or(""), "3");
}

TEST_F(DefinitionLoadingTest, ReinstallIsOfferedOnlyForANewerOriginal) {
    const fs::path original = writeVyn("engine.vyn", "ENGINE01", "1.02");
    m_store->installFile(S(original));
    EcuInstallation record;
    ASSERT_TRUE(m_store->findByIdentity(kEngine, &record));
    const fs::path installed = vorn::toFsPath(m_store->absolutePath(record));
    const auto installedTime = fs::last_write_time(installed);

    // Off, or the same time: no question.
    fs::last_write_time(original, installedTime + std::chrono::hours(1));
    EXPECT_FALSE(qvcore::offerReinstall(options, record));
    options.checkModifiedOriginals = true;
    fs::last_write_time(original, installedTime);
    EXPECT_FALSE(qvcore::offerReinstall(options, record));
    EXPECT_EQ(questions, 0);

    // Newer: asked; "not now" keeps it, "never" clears the check in the store.
    fs::last_write_time(original, installedTime + std::chrono::hours(1));
    EXPECT_FALSE(qvcore::offerReinstall(options, record));
    EXPECT_EQ(questions, 1);
    answer = qvcore::kReinstallNever;
    EXPECT_FALSE(qvcore::offerReinstall(options, record));
    EcuInstallation stored;
    ASSERT_TRUE(m_store->findByIdentity(kEngine, &stored));
    EXPECT_EQ(stored.checkUpdates, 0);
    EXPECT_FALSE(qvcore::offerReinstall(options, stored));
    EXPECT_EQ(questions, 2);

    // "Re-install" copies the changed original in again.
    writeVyn("engine.vyn", "ENGINE01", "1.02", 7);
    fs::last_write_time(original, installedTime + std::chrono::hours(2));
    answer = qvcore::kReinstall;
    EXPECT_TRUE(qvcore::offerReinstall(options, record));
    EXPECT_EQ(record.identity.text("FileSha1").value_or(""), vorncom::fileSha1Hex(S(original)));
    ASSERT_TRUE(m_store->findByIdentity(kEngine, &stored));
    EXPECT_EQ(stored.identity.text("FileSha1").value_or(""), vorncom::fileSha1Hex(S(original)));
}

TEST_F(DefinitionLoadingTest, OnlyTheGuiThreadMayLoad) {
    std::string message;
    std::thread other([&] {
        try {
            qvcore::loadVynForIdentity(options, kEngine);
        } catch (const vorn::InternalException& e) {
            message = e.what();
        }
    });
    other.join();
    EXPECT_EQ(message, "Must be only executed from main thread");
}

TEST_F(DefinitionLoadingTest, UnidentifiedEcuGoesToTheChoiceOnly) {
    EcuIdentity identity = kEngine;
    identity.set("IsXcpIdentityNotSupported", true);
    identity.set("IsXcpConnect", true);
    int chosen = 0;
    options.selectForUnidentifiedEcu = [&](const VynOpenOptions&) {
        ++chosen;
        LoadedVyn result;
        result.vyn = made("PICKED", "1");
        return result;
    };
    const LoadedVyn loaded = qvcore::loadVynForIdentity(options, identity);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.vyn->name(), vorn::String("PICKED"));
    EXPECT_EQ(chosen, 1);
    EXPECT_TRUE(asked.empty());
}

}  // namespace
