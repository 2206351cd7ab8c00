/*
 * Checks the lookup of PNG icons, SVG drawings and scaled resource variants against small pictures
 * that the tests put into the program's resource collection themselves. The tests that need these
 * pictures call addFixtures first, and its static flag makes a second call harmless, so either can
 * run alone. Where messages matter, a capturing logger is installed for the length of the test and
 * its lines are searched or counted. The count of not-found lines lasts as long as the process, so
 * the order of the tests matters.
 */
#include "framework/gui/controls/IconResources.h"

#include "framework/core/Logger.h"
#include "framework/gui/controls/IconIco.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/svg/SvgDocument.h"
#include "framework/testsupport/ColourThemeMode.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

class LookupLog : public logging::LoggerPolicy {
public:
    explicit LookupLog(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

// The installed logger writes into lines through a reference. The destructor removes the logger in
// its body, before the member is destroyed, so no line can reach a dead vector.
struct LookupLogCapture {
    std::vector<std::string> lines;
    LookupLogCapture() { logging::Logger::install(std::make_unique<logging::Logger>(std::make_unique<LookupLog>(lines))); }
    ~LookupLogCapture() { logging::Logger::install(nullptr); }
};

// Fixture pictures added to the program's collection once.
void addFixtures() {
    // Each entry is given a raw pointer into one of these strings. They are static so that the
    // bytes outlive the test, and all three are stored before the first add, because growing the
    // vector afterwards could move them.
    static std::vector<std::string> keep;
    static bool added = false;
    if (added) return;
    added = true;
    ensureImageHandlers();
    wxImage image(4, 4);
    image.InitAlpha();
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    keep.emplace_back(out.GetLength(), '\0');
    out.CopyTo(keep.back().data(), keep.back().size());
    keep.emplace_back(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect width="8" height="8"/></svg>)");
    keep.emplace_back(R"(<svg xmlns="http://www.w3.org/2000/svg"><path d="M 0 0 L x"/></svg>)");
    auto add = [](const char* type, const char* name, int scale, const std::string& bytes) {
        ResourceEntry e;
        e.type = type;
        e.name = name;
        e.scale = scale;
        e.data = reinterpret_cast<const unsigned char*>(bytes.data());
        e.size = static_cast<uint32_t>(bytes.size());
        resourceCollection().add(e);
    };
    add("png", "__kept.png", 100, keep[0]);
    add("png", "plain.png", 100, keep[0]);
    add("png", "dark-plain.png", 100, keep[0]);
    add("svg", "square.svg", 0, keep[1]);
    add("svg", "broken.svg", 0, keep[2]);
    // Two entries share type and name and differ in scale, 2 and 5, which gives resourceVariant
    // something to choose between.
    add("data", "numbered", 2, keep[1]);
    add("data", "numbered", 5, keep[2]);
}

TEST(IconLookup, PicturesByNameInBothThemes) {
    addFixtures();
    const struct {
        int theme;
        const char* name;
        const char* iconName;
        const char* sourceName;  // empty: no picture
        bool themed;             // wrapped to be adapted to the theme
    } cases[] = {
        {App::NoColourTheme, "plain.png", "plain.png", "plain.png", false},
        {App::DarkColourTheme, "plain.png", "dark-plain.png", "dark-plain.png", false},
        {App::NoColourTheme, "kept.png", "kept.png", "__kept.png", false},
        {App::DarkColourTheme, "kept.png", "kept.png", "__kept.png", false},
        {App::DarkColourTheme, "nowhere.png", "", "", false},
    };
    for (const auto& c : cases) {
        testing_support::ColourThemeMode theme(c.theme);
        const Icon icon = findThemedPng(String(c.name));
        EXPECT_EQ(icon.hasSource(), *c.sourceName != 0) << c.name;
        // A row without a picture ends here, since the checks below go through icon.source().
        if (!icon.hasSource()) continue;
        EXPECT_EQ(icon.name(), c.iconName) << c.name;
        EXPECT_EQ(icon.source()->name(), c.sourceName) << c.name;
        EXPECT_EQ(dynamic_cast<IconSourceResource*>(icon.source().get()) != nullptr, c.themed) << c.name;
    }
    EXPECT_TRUE(findThemedPng("plain").hasSource()) << "the narrow form adds the extension";
    EXPECT_TRUE(bitmapOfResource(String("plain_png")).IsOk());
}

TEST(IconLookup, SvgDrawingsAndResourceVariants) {
    addFixtures();
    LookupLogCapture log;
    const auto square = FindSvg(String("square.svg"));
    ASSERT_NE(square, nullptr);
    double x, y, w, h;
    square->document().bounds(x, y, w, h);
    EXPECT_EQ(w, 8.0);
    // The drawing's path data has "x" where a number belongs, so the lookup gives null and logs
    // under the drawing's name.
    EXPECT_EQ(FindSvg(String("broken.svg")), nullptr);
    EXPECT_EQ(FindSvg(String("absent.svg")), nullptr);
    auto logged = [&](const std::string& text) {
        for (const auto& l : log.lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(logged("FindSvg(broken.svg): "));
    EXPECT_TRUE(logged("FindSvg: Resource not found: absent.svg"));

    // The first scale at or above the wanted one is taken: 0 gives 2, and 3 passes over 2 and
    // gives 5.
    EXPECT_EQ(resourceVariant("data", "numbered", 0)->scale, 2);
    EXPECT_EQ(resourceVariant("data", "numbered", 3)->scale, 5);
    EXPECT_EQ(resourceVariant("data", "numbered", 9)->scale, 5) << "the last when none is as high";
    EXPECT_EQ(resourceVariant("data", "unknown", 0), nullptr);
}

// Runs last in this file: it uses up the process's not-found lines.
TEST(IconLookup, NotFoundLinesAreBounded) {
    LookupLogCapture log;
    // 1100 different names are more than the 1024 lines allowed, so the bound is reached whatever
    // was logged before.
    for (int i = 0; i < 1100; ++i) FindPng(String::Format("missing-%d.png", i));
    const std::size_t written = log.lines.size();
    // The exact count depends on earlier lookups in the process: absent.svg in the test above
    // already takes a line when it runs first.
    EXPECT_GE(written, 1u);
    EXPECT_LE(written, 1024u);
    FindPng(String("one-more.png"));
    FindSvg(String("one-more.svg"));
    EXPECT_EQ(log.lines.size(), written) << "the bound is shared by FindPng and FindSvg";
}

}  // namespace
}  // namespace vorn::gui::wx
