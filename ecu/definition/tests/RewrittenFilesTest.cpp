// Firmware images and hashed files rewritten in place (as `cp new old` does:
// truncated, then written) while they are read: every reader gives the result
// of some prefix of the file or its own failure, and the program lives on.

#include "ecu/definition/FileHash.h"
#include "ecu/definition/FirmwarePackage.h"
#include "framework/core/Exception.h"
#include "framework/testsupport/RewrittenFile.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

vorn::String pathOf(const std::string& utf8) { return vorn::String(wxString::FromUTF8(utf8.c_str())); }

std::string pattern(std::size_t size) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

TEST(RewrittenFirmwareFiles, ReadsOfAFileRewrittenInPlaceGiveTheResultOfSomePrefix) {
    vorn::testing_support::TempFolder folder("rewritten");
    const struct {
        const char* name;
        const char* file;
        std::string content;
        std::function<std::string(const vorn::String&)> read;
        const char* whole;  // a part of the outcome of the whole file
        std::set<std::string> changeFailures;
    } cases[] = {
        {"image header", "image.bin",
         std::string("\x01\x02VORN FW  ABC 02X00", 20) + std::string(1, '\0') + R"({"Name":"ABC","Version":"02X00"})",
         [](const vorn::String& path) {
             const vorncom::FirmwareBinHeader header(path);
             return header.headerText + " " + header.versionText + " " + header.identity.toJson();
         },
         "02X00 {\"Name\":\"ABC\"", {}},
        // Hashed through a mapping whose faults are caught and reported.
        {"file digest", "hashed.bin", pattern(600),
         [](const vorn::String& path) { return vorncom::digestHex(vorncom::fileHashSha256(path)); },
         "", {"error: Mapped memory access violation."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto race = vorn::testing_support::expectReadsSurviveRewrites(
            folder.file(c.file), c.content,
            [&](const std::string& path) {
                try {
                    return c.read(pathOf(path));
                } catch (const vorn::Exception& e) {
                    return std::string("error: ") + e.what();
                }
            },
            c.changeFailures);
        EXPECT_NE(race.whole.find(c.whole), std::string::npos) << race.whole;
        EXPECT_EQ(race.whole.rfind("error", 0), std::string::npos) << race.whole;
    }
}

}  // namespace
