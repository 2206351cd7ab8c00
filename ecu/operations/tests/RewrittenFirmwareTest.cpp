// Firmware files rewritten in place (as `cp new old` does: truncated, then
// written) while the upload reads their identity: the identity of some
// prefix of the file, or none, and the program lives on.

#include "ecu/operations/EcuFirmware.h"
#include "framework/testsupport/RewrittenFile.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RewrittenFirmwareFiles, TheUploadReadsTheIdentityOfSomePrefix) {
    vorn::testing_support::TempFolder folder("rewritten");
    const std::string identity = R"({"Name":"ENGINE01","Version":"02X03"})";
    const struct {
        const char* file;
        std::string content;
    } cases[] = {
        {"engine.hex", std::string("\x01\x02image", 7) + identity + std::string(300, '\xFF')},
        {"engine.bin", std::string("VORN FW ENGINE01 02X03", 22) + std::string(1, '\0') + identity},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto race = vorn::testing_support::expectReadsSurviveRewrites(
            folder.file(c.file), c.content, [](const std::string& path) {
                return vorncom::EcuUploadFirmwareBase::readIdentityFromFile(vorn::String(wxString::FromUTF8(path.c_str())))
                    .toJson();
            });
        EXPECT_EQ(race.whole, identity);
    }
}

}  // namespace
