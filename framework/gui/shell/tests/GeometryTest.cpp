#include "framework/gui/shell/Geometry.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/Settings.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <chrono>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;

TEST(GeometryText, FieldsAndDefaults) {
    struct Case {
        const char* text;
        GeometryFields expected;
    };
    const Case cases[] = {
        {"100,80,800,600,1,0,1,0,150", {100, 80, 800, 600, 1, 0, 1, 0, 150}},
        {"10,20", {10, 20, -1, -1, 0, 0, 0, -1, 0}},
        {"5,x,300,,2", {5, 0, 300, -1, 2, 0, 0, -1, 0}},
        {"-40,-3,10,10,0,1,0,-1,200,99", {-40, -3, 10, 10, 0, 1, 0, -1, 200}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const GeometryFields f = parseGeometryText(c.text);
        const GeometryFields& e = c.expected;
        EXPECT_EQ(std::vector<int>({f.x, f.y, f.width, f.height, f.display, f.minimised, f.maximised,
                                    f.parentDisplay, f.dpiPercent}),
                  std::vector<int>({e.x, e.y, e.width, e.height, e.display, e.minimised, e.maximised,
                                    e.parentDisplay, e.dpiPercent}))
            << c.text;
    }
}

// Displays side by side with work areas the test chooses; a window is on
// the display whose area holds its centre.
class FakeDisplays : public DisplaySet {
public:
    std::vector<wxRect> areas;
    std::vector<int> dpi;
    int count() const override { return static_cast<int>(areas.size()); }
    int displayOf(wxWindow* window) const override {
        const wxRect r = window->GetScreenRect();
        const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
        for (size_t i = 0; i < areas.size(); ++i)
            if (areas[i].Contains(centre))
                return static_cast<int>(i);
        return -1;
    }
    wxRect workArea(int index) const override { return areas.at(static_cast<size_t>(index)); }
    int dpiPercent(wxWindow* window) const override {
        const int i = displayOf(window);
        return i < 0 ? 100 : dpi.at(static_cast<size_t>(i));
    }
};

class GeometryApply : public ::testing::Test {
protected:
    void SetUp() override {
        parent = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(100, 100), wxSize(400, 300));
        window = new wxFrame(parent, wxID_ANY, "window", wxPoint(20, 20), wxSize(200, 100));
    }
    void TearDown() override { delete parent; }
    wxRect rectAfter(const FakeDisplays& displays, const char* text) {
        EXPECT_TRUE(applyGeometry(window, text, displays));
        return window->GetRect();
    }
    wxFrame* parent = nullptr;
    wxFrame* window = nullptr;
};

TEST_F(GeometryApply, RestoreRulesKeepTheWindowOnADisplay) {
    FakeDisplays one;
    one.areas = {wxRect(0, 0, 1600, 1000)};
    one.dpi = {100};
    FakeDisplays two = one;
    two.areas.push_back(wxRect(1600, 0, 1600, 1000));
    two.dpi.push_back(200);

    // Plain restore; the stored DPI matches.
    EXPECT_EQ(rectAfter(one, "300,200,500,400,0,0,0,-1,100"), wxRect(300, 200, 500, 400));
    // Two fields: nothing moves.
    EXPECT_EQ(rectAfter(one, "10,20"), wxRect(300, 200, 500, 400));
    // Stored on display 1 that is gone: the window's own display, and a
    // rectangle outside its work area goes to the corner whole.
    EXPECT_EQ(rectAfter(one, "1700,50,400,300,1,0,0,-1,100"), wxRect(0, 0, 400, 300));
    // Saved at 100 % and restored on the 200 % display: size doubles, the
    // position stays.
    EXPECT_EQ(rectAfter(two, "1700,50,300,200,1,0,0,-1,100"), wxRect(1700, 50, 600, 400));
    // Scaled down from 150 % to 100 %, truncated toward zero.
    EXPECT_EQ(rectAfter(one, "10,10,301,200,0,0,0,-1,150"), wxRect(10, 10, 200, 133));
    EXPECT_FALSE(applyGeometry(window, "", one));
}

TEST_F(GeometryApply, DialogFollowsAParentThatMovedDisplays) {
    FakeDisplays two;
    two.areas = {wxRect(0, 0, 1600, 1000), wxRect(1600, 0, 1600, 1000)};
    two.dpi = {100, 100};
    // The parent is now on display 1 and the window centred on it.
    parent->SetSize(wxRect(2000, 200, 400, 300));
    window->SetSize(wxRect(2100, 300, 200, 100));
    EXPECT_EQ(rectAfter(two, "50,60,300,150,0,0,0,0,100"), wxRect(2050, 275, 300, 150));
    // Not centred on the parent: its own position, the stored size.
    window->SetSize(wxRect(1700, 100, 200, 100));
    EXPECT_EQ(rectAfter(two, "50,60,300,150,0,0,0,0,100"), wxRect(1700, 100, 300, 150));
}

TEST(GeometryTextOfWindow, WrittenFromTheWindowAndItsParent) {
    FakeDisplays two;
    two.areas = {wxRect(0, 0, 1600, 1000), wxRect(1600, 0, 1600, 1000)};
    two.dpi = {100, 150};
    auto* parent = new wxFrame(nullptr, wxID_ANY, "parent", wxPoint(1700, 100), wxSize(400, 300));
    auto* window = new wxFrame(parent, wxID_ANY, "window", wxPoint(30, 40), wxSize(200, 100));
    EXPECT_EQ(geometryText(window, two), "30,40,200,100,0,0,0,1,100");
    EXPECT_EQ(geometryText(parent, two), "1700,100,400,300,1,0,0,-1,150");
    EXPECT_EQ(geometryText(nullptr, two), "");
    delete parent;
}

TEST(GeometryArchive, FloatGeometryElementRoundTrip) {
    vorn::testing_support::TempFolder folder("geometry");
    const String path(wxString::FromUTF8(folder.file("layout.xml")));
    auto* saved = new wxFrame(nullptr, wxID_ANY, "saved", wxPoint(70, 60), wxSize(320, 210));
    {
        ArchiveXml archive(path, Archive::Save);
        ArchiveElement root(archive, L"layout");
        ArchiveElement element(archive, L"float_geometry");
        archiveGeometry(saved, archive);
    }
    auto* loaded = new wxFrame(nullptr, wxID_ANY, "loaded", wxPoint(5, 5), wxSize(100, 100));
    {
        ArchiveXml archive(path, Archive::Load);
        ArchiveElement root(archive, L"layout");
        ArchiveElement element(archive, L"float_geometry");
        archiveGeometry(loaded, archive);
    }
    EXPECT_EQ(loaded->GetRect(), wxRect(70, 60, 320, 210));
    delete saved;
    delete loaded;
}

TEST(GeometrySettingFile, DialogGeometrySavedReloadedAndRestored) {
    vorn::testing_support::TempFolder folder("geometry");
    const String path(wxString::FromUTF8(folder.file("user_settings.xml")));
    {
        Settings settings;
        auto* dialog = new Dialog(nullptr, "geometry");
        dialog->SetSize(wxRect(120, 90, 333, 222));
        dialog->geometrySetting("Dialogs/Test/geometry")->save(settings);
        settings.saveToFile(path);
        dialog->Destroy();
    }
    Settings reloaded(path);
    auto* dialog = new Dialog(nullptr, "geometry");
    dialog->geometrySetting("Dialogs/Test/geometry")->load(reloaded);
    EXPECT_EQ(dialog->GetRect(), wxRect(120, 90, 333, 222));
    dialog->Destroy();
    runLoopFor(20ms);
}

}  // namespace
}  // namespace vorn::gui::wx
