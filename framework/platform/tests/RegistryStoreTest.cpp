#include "framework/platform/RegistryStore.h"

#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace vorn::platform;

namespace {

class RegistryStoreTest : public testing::Test {
protected:
    vorn::testing_support::TempFolder folder{"regtest"};
    const std::string root = folder.str();
    const std::string file = root + "/hive/current_user.reg";
};

TEST_F(RegistryStoreTest, TypedValuesSurviveAReload) {
    const std::vector<RegistryData> values = {
        {1, {'a', 0, 0, 0}},
        {4, {1, 2, 3, 4}},
        {11, {1, 2, 3, 4, 5, 6, 7, 8}},
        {3, {0, 0x20, 0x25, 0x0A, 0xFF}},
        {7, {'x', 0, 0, 0, 'y', 0, 0, 0, 0, 0}},
        {1234567, {}},
    };
    {
        RegistryStore store(file);
        ASSERT_EQ(store.createKey(L"Software\\Zol\\Calvix"), 0u);
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(store.setValue(L"Software\\Zol\\Calvix", L"value " + std::to_wstring(i), values[i]), 0u);
        ASSERT_EQ(store.setValue(L"Software\\Zol\\Calvix", L"", {1, {'d', 0, 0, 0}}), 0u);
        ASSERT_EQ(store.setValue(L"Software\\Zol\\Calvix", L"N\u00e4me %", {4, {9, 0, 0, 0}}), 0u);
    }
    const RegistryStore reopened(file);
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        RegistryData out;
        ASSERT_EQ(reopened.queryValue(L"software\\ZOL\\calvix", L"VALUE " + std::to_wstring(i), out), 0u);
        EXPECT_EQ(out.type, values[i].type);
        EXPECT_EQ(out.bytes, values[i].bytes);
    }
    RegistryData out;
    EXPECT_EQ(reopened.queryValue(L"Software\\Zol\\Calvix", L"", out), 0u);
    EXPECT_EQ(out.bytes[0], 'd');
    EXPECT_EQ(reopened.queryValue(L"Software\\Zol\\Calvix", L"n\u00e4me %", out), 0u);
    EXPECT_EQ(reopened.queryValue(L"Software\\Zol\\Calvix", L"missing", out), 2u);
    EXPECT_EQ(reopened.queryValue(L"Software\\Missing", L"", out), 2u);
}

TEST_F(RegistryStoreTest, CreatingAKeyCreatesItsParentsAndListsThemByName) {
    RegistryStore store(file);
    EXPECT_EQ(store.keyExists(L"A"), 2u);
    ASSERT_EQ(store.createKey(L"A\\b\\C"), 0u);
    ASSERT_EQ(store.createKey(L"a\\Zed"), 0u);
    ASSERT_EQ(store.createKey(L"a\\alpha"), 0u);
    EXPECT_EQ(store.keyExists(L"a\\B"), 0u);
    std::vector<std::wstring> names;
    ASSERT_EQ(store.subKeys(L"A", names), 0u);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"alpha", L"b", L"Zed"}));
    ASSERT_EQ(store.subKeys(L"", names), 0u);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A"}));
    EXPECT_EQ(store.subKeys(L"nothing", names), 2u);
    EXPECT_EQ(store.setValue(L"nothing", L"v", {4, {0, 0, 0, 0}}), 2u);
}

TEST_F(RegistryStoreTest, CorruptHiveIsReportedAndNeverOverwritten) {
    fs::create_directories(root + "/hive");
    const std::string garbage = "VORN-REGISTRY 1\nK Software\nV 4 name 0G\n";
    std::ofstream(file) << garbage;
    RegistryStore store(file);
    RegistryData out;
    EXPECT_EQ(store.queryValue(L"Software", L"name", out), 1009u);
    EXPECT_EQ(store.setValue(L"Software", L"name", {4, {1, 0, 0, 0}}), 1009u);
    EXPECT_EQ(store.createKey(L"Other"), 1009u);
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
    for (const char* text : {"something else\n", "VORN-REGISTRY 1\nV 4 x 00\n", "VORN-REGISTRY 1\nK a%2\n",
                             "VORN-REGISTRY 1\nK a\nV 99999999999 x 00\n"}) {
        SCOPED_TRACE(text);
        std::ofstream(file, std::ios::trunc) << text;
        EXPECT_EQ(store.keyExists(L"a"), 1009u);
    }
}

TEST_F(RegistryStoreTest, WritesAreAtomicAndConcurrentWritersKeepEachOthersValues) {
    RegistryStore store(file);
    ASSERT_EQ(store.createKey(L"K"), 0u);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            RegistryStore own(file);
            for (int i = 0; i < 10; ++i)
                own.setValue(L"K", L"v" + std::to_wstring(t * 10 + i), {4, {uint8_t(t), uint8_t(i), 0, 0}});
        });
    }
    for (auto& w : writers) w.join();
    for (int n = 0; n < 40; ++n) {
        RegistryData out;
        EXPECT_EQ(store.queryValue(L"K", L"v" + std::to_wstring(n), out), 0u) << n;
    }
    for (const auto& entry : fs::directory_iterator(root + "/hive"))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(RegistryStoreTest, HiveFilesLiveInTheConfigurationFolder) {
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    EXPECT_EQ(registryHiveFile("local_machine"), root + "/vorn-registry/local_machine.reg");
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
