// Every picture the program's code asks for by name is built into it: the
// sources are read for picture names ("<name>.png" texts, and the bare names
// given to findThemedPng), and each must be found among the embedded
// resources the program registers at start-up.

#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

void registerAppResources(vorn::gui::wx::ResourceCollection& collection);

namespace {

namespace fs = std::filesystem;

// The program's sources: the folders its libraries are built from, without
// the tests, whose pictures are their own fixtures.
std::set<std::string> namedPictures(std::set<std::string>& files) {
    static const std::regex literal(R"re("([A-Za-z0-9_.-]+\.png)")re");
    static const std::regex bare(R"re(findThemedPng\(\s*"([A-Za-z0-9_-]+)"\s*\))re");
    std::set<std::string> names;
    for (const char* top : {"app", "framework", "ecu", "store"}) {
        const fs::path root = fs::path(CALVIX_SOURCE_DIR) / top;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            const fs::path& path = entry.path();
            if (path.extension() != ".cpp" && path.extension() != ".h") continue;
            if (path.string().find("/tests/") != std::string::npos) continue;
            std::ifstream in(path);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Most files name no picture; the expressions are slow.
            if (text.find(".png\"") == std::string::npos && text.find("findThemedPng") == std::string::npos) continue;
            const std::size_t before = names.size();
            for (auto it = std::sregex_iterator(text.begin(), text.end(), literal); it != std::sregex_iterator(); ++it)
                names.insert((*it)[1].str());
            for (auto it = std::sregex_iterator(text.begin(), text.end(), bare); it != std::sregex_iterator(); ++it)
                names.insert((*it)[1].str() + ".png");
            if (names.size() != before) files.insert(fs::relative(path, CALVIX_SOURCE_DIR).string());
        }
    }
    return names;
}

TEST(ShippedPictures, EveryPictureTheSourcesNameIsEmbedded) {
    vorn::gui::wx::ResourceCollection& resources = vorn::gui::wx::resourceCollection();
    vorn::gui::wx::registerGuiResources(resources);
    registerAppResources(resources);
    std::set<std::string> files;
    const std::set<std::string> names = namedPictures(files);
    // The scan itself works: it sees names of both kinds in known places.
    EXPECT_TRUE(names.count("disconnect.png")) << "the status bar's picture";
    EXPECT_TRUE(names.count("expand-right.png")) << "a bare name given to findThemedPng";
    EXPECT_TRUE(files.count("app/core/StatusBar.cpp"));
    for (const std::string& name : names)
        EXPECT_TRUE(vorn::gui::wx::findPngSilently(vorn::String(name.c_str())).hasSource())
            << name << " is named in the sources but not embedded";
}

}  // namespace
