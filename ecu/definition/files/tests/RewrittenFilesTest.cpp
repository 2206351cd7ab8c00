// Definition and firmware files rewritten in place (as `cp new old` does:
// truncated, then written) while they are read: every reader gives the result
// of some prefix of the file or its own failure, and the program lives on.

#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/definition/files/FirmwareIdentity.h"
#include "ecu/definition/files/VynFile.h"
#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/RewrittenFile.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using vorncom::EcuIdentity;

std::string vynBytes() {
    vorncom::Vyn vyn;
    vorncom::VynFileData data;
    data.keptText = vorn::String(L"kept text");
    data.keptValues[0] = 0x1234;
    const auto bytes = vorncom::writeVyn(vyn, data);
    return std::string(bytes.begin(), bytes.end());
}

const char* kEngineA2l =
    "/begin PROJECT P_ENG \"\" /begin MODULE ENG \"\" /begin MOD_PAR \"\" ECU \"ENGINE\" "
    "EPK \"EPK-1\" /end MOD_PAR /end MODULE /end PROJECT\n";

std::string utf16(const std::string& ascii) {
    std::string out("\xFF\xFE", 2);
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

std::string firmwareImage() {
    std::string image(0x600, '\0');
    image.replace(0x200, 13, "ABCDEFGH12.34");
    image.replace(0x400, 13, "ZZZZZZZZ01.00");
    return image;
}

vorn::String pathOf(const std::string& utf8) { return vorn::String(wxString::FromUTF8(utf8.c_str())); }

// The identity as text; its digest of the file is left out, since it is
// taken by a read of its own and may see another prefix than the parse.
std::string identityText(EcuIdentity identity) {
    identity.remove("FileSha1");
    return identity.toJson();
}

// What the reader does, as a text; its own failures are texts too.
std::string guarded(const std::function<std::string()>& read) {
    try {
        return read();
    } catch (const vorn::Exception& e) {
        return std::string("error: ") + e.what();
    }
}

TEST(RewrittenDefinitionFiles, ReadsOfAFileRewrittenInPlaceGiveTheResultOfSomePrefix) {
    vorn::testing_support::TempFolder folder("rewritten");
    // The digest of an A2L file is taken from a guarded mapping, which fails
    // when the file shrinks under it.
    const std::set<std::string> hashFault = {"error: Mapped memory access violation."};
    auto installed = [](const EcuIdentity& id) { return id.name() == "ABCDEFGH"; };
    // The quick look needs an identity of the file without its name.
    folder.put("wide.a2l", utf16(kEngineA2l));
    EcuIdentity wideIdentity = vorncom::readIdentityFromFile(pathOf(folder.file("wide.a2l")));
    ASSERT_TRUE(wideIdentity.has("EPK"));
    wideIdentity.remove("FileName");
    const struct {
        const char* name;
        const char* file;
        std::string content;
        std::function<std::string(const vorn::String&)> read;
        const char* whole;  // a part of the outcome of the whole file
        std::set<std::string> changeFailures;
    } cases[] = {
        {"definition", "engine.vyn", vynBytes(),
         [](const vorn::String& path) {
             vorncom::Vyn vyn;
             vorncom::VynFileData data;
             vorncom::readVynFile(path, vyn, data);
             return vorn::toUtf8(data.keptText) + " " + std::to_string(data.keptValues[0]);
         },
         "kept text 4660", {}},
        {"definition identity", "engine.vyn", vynBytes(),
         [](const vorn::String& path) { return identityText(vorncom::readIdentityFromFile(path)); },
         "\"DefinitionType\":\"vyn\"", {}},
        {"A2L identity", "engine.a2l", kEngineA2l,
         [](const vorn::String& path) { return identityText(vorncom::readIdentityFromFile(path)); },
         "\"EPK-1\"", hashFault},
        {"A2L quick look", "wide.a2l", utf16(kEngineA2l),
         [&](const vorn::String& path) {
             return std::string(vorncom::fileMatchesIdentity(path, wideIdentity) ? "match" : "no match");
         },
         "match", hashFault},
        {"firmware image", "image.FIN", firmwareImage(),
         [&](const vorn::String& path) {
             EcuIdentity identity;
             const bool found = vorncom::readFirmwareIdentity(path, &identity, installed);
             return std::string(found ? "installed " : "not installed ") + identity.toJson();
         },
         "installed {\"Name\":\"ABCDEFGH\"", {}},
        {"firmware identity object", "image.hex", std::string("\x01\x02", 2) + R"({"Name":"ABCDEFGH","Version":"12.34"})",
         [&](const vorn::String& path) {
             EcuIdentity identity;
             const bool found = vorncom::readFirmwareIdentity(path, &identity, installed);
             return std::string(found ? "installed " : "not installed ") + identity.toJson();
         },
         "installed {\"Name\":\"ABCDEFGH\"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto race = vorn::testing_support::expectReadsSurviveRewrites(
            folder.file(c.file), c.content, [&](const std::string& path) { return guarded([&] { return c.read(pathOf(path)); }); },
            c.changeFailures);
        EXPECT_NE(race.whole.find(c.whole), std::string::npos) << race.whole;
    }
}

}  // namespace
