#include "ecu/definition/files/FirmwareIdentity.h"

#include "framework/core/Exception.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(FirmwareIdentityTest, EmbeddedObjects) {
    vorncom::EcuIdentity identity;
    const std::string a = std::string("\x01\x02junk", 6) + "{\"Name\":\"ABC\",\"Version\":\"1.00\"}tail";
    ASSERT_TRUE(vorncom::findIdentityObject(bytes(a), bytes(a) + a.size(), identity));
    EXPECT_EQ(identity.name(), "ABC");
    EXPECT_EQ(identity.version(), "1.00");
    // Back to the nearest brace: the enclosing-looking object is taken.
    const std::string b = "{\"Other\":1} \"Name\":\"X\"";
    ASSERT_TRUE(vorncom::findIdentityObject(bytes(b), bytes(b) + b.size(), identity));
    EXPECT_FALSE(identity.has("Name"));
    const std::string c = "{\"Name\":\"cut";
    EXPECT_FALSE(vorncom::findIdentityObject(bytes(c), bytes(c) + c.size(), identity));
}

TEST(FirmwareIdentityTest, ScanWindows) {
    const std::string one = std::string("\x00", 1) + "ABCDEFGH12.34" + std::string("\x00", 1);
    const auto found = vorncom::scanIdentityTexts(bytes(one), bytes(one) + one.size());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "ABCDEFGH12.34");
    EXPECT_EQ(found[0].offset, 1);
    const std::string none = "ABCDEFGHV1.XY";
    EXPECT_TRUE(vorncom::scanIdentityTexts(bytes(none), bytes(none) + none.size()).empty());
    const std::string fifteen = "ABCDEFGH12.3456";
    EXPECT_EQ(vorncom::scanIdentityTexts(bytes(fifteen), bytes(fifteen) + fifteen.size()).size(), 3u);
}

TEST(FirmwareIdentityTest, FilesByOffsetScanAndHeader) {
    vorn::testing_support::TempFolder folder;
    std::string image(0x600, '\0');
    image.replace(0x200, 13, "ABCDEFGH12.34");
    image.replace(0x400, 13, "ZZZZZZZZ01.00");
    std::ofstream(folder.path() / "image.FIN", std::ios::binary) << image;
    const vorn::String path((folder.path() / "image.FIN").wstring());
    vorncom::EcuIdentity identity;
    auto abc = [](const vorncom::EcuIdentity& id) { return id.name() == "ABCDEFGH" && id.version() == "12.34"; };
    EXPECT_TRUE(vorncom::readFirmwareIdentity(path, &identity, abc));
    EXPECT_EQ(identity.name(), "ABCDEFGH");
    // Nothing installed: the scan's nearest candidate, and false.
    EXPECT_FALSE(vorncom::readFirmwareIdentity(path, &identity, [](const vorncom::EcuIdentity&) { return false; }));
    EXPECT_FALSE(identity.name().empty());

    std::ofstream(folder.path() / "def.vyn", std::ios::binary) << "VORN INI File...";
    EXPECT_TRUE(vorncom::isDefinitionFile(vorn::String((folder.path() / "def.vyn").wstring())));
    EXPECT_FALSE(vorncom::isDefinitionFile(path));
    EXPECT_THROW(vorncom::isDefinitionFile(vorn::String((folder.path() / "absent").wstring())), vorn::Exception);
}

}  // namespace
