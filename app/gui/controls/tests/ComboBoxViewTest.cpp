// The combo box view on a real window with its script class on the engine:
// which array elements become entries, "change" with the row and the
// object for a script's choice and for the user's key press, the orange
// no-match text on the screen, the customize button with and without a
// wizard, and the view's settings through a layout file.
#include "app/gui/controls/ComboBoxView.h"
#include "app/gui/controls/tests/ControlCatalogues.h"
#include "app/testsupport/ScriptedView.h"

#include "app/base/core/ClassRegistries.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace vorn {
namespace {

namespace gw = gui::wx;
using testing_support::runLoopUntil;
using testing_support::TestFrame;

using testing_support::ScriptedView;

struct ComboFixture {
    ComboFixture() : frame("combo box view", wxSize(400, 200)) {}

    ComboBoxView* make() {
        auto* view = dynamic_cast<ComboBoxView*>(ViewRegistry::instance().create(String("ComboBoxView"), frame.frame));
        EXPECT_NE(view, nullptr) << "registered as ComboBoxView";
        if (view) view->SetSize(wxRect(wxPoint(10, 10), wxSize(220, 40)));
        return view;
    }

    TestFrame frame;
    controls_test::Catalogues catalogues;
};

GuardedObject* nativeOf(ComboBoxView* view) { return static_cast<GuardedObject*>(static_cast<gw::Panel*>(view)); }

// Waits for the queued calls posted so far to have run.
bool queueRan(wxWindow* window) {
    bool ran = false;
    window->CallAfter([&ran] { ran = true; });
    return runLoopUntil([&] { return ran; });
}

TEST(ComboBoxView, OnlyObjectsWithAStringTextBecomeEntriesAndEachChoiceTellsItsRowAndObject) {
    ComboFixture f;
    ComboBoxView* view = f.make();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->customizeButton(), nullptr) << "no customize button at first";
    ScriptedView s(view, nativeOf(view), "combo");
    EXPECT_EQ(s.text("typeof combo.items"), "undefined") << "nothing set yet";
    EXPECT_EQ(s.text("combo.items = [{text: 'Low', id: 1}, {text: 5, id: 9}, 'Mid', {id: 3}, null,"
                     "                {text: 'High', id: 2}]; combo.items.length"),
              "6");
    ASSERT_EQ(view->model().rowCount(rootIndex()), 2);
    EXPECT_EQ(view->model().itemText(0), String(L"Low"));
    EXPECT_EQ(view->model().itemText(1), String(L"High")) << "the rows stay consecutive";
    EXPECT_EQ(s.text("combo.getItem(1).id"), "2");
    EXPECT_EQ(s.text("typeof combo.getItem(2)"), "undefined");
    EXPECT_EQ(s.text("combo.index"), "-1");

    view->setScriptId("cbox_mode");
    s.text("var log = [];");
    s.context.addEventListener(view, v8::Object::New(s.context.isolate()), "change",
                               s.run("(function(row, item) { log.push(row + ':' + (item === undefined ? 'none' : item.id)); })"));
    EXPECT_EQ(s.text("combo.index = '1'; combo.index"), "1") << "a text converts to its number";
    EXPECT_EQ(s.text("combo.index = 1; log.join(' ')"), "1:2") << "the current row again tells nothing";
    view->setCurrentIndex(0);
    EXPECT_EQ(s.text("log.join(' ')"), "1:2 0:1");

    // The user's key, through the list's own key handling.
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_DOWN;
    down.SetEventObject(view->comboBox());
    view->comboBox()->GetEventHandler()->ProcessEvent(down);
    ASSERT_TRUE(runLoopUntil([&] { return view->currentIndex() == 1; }));
    EXPECT_EQ(s.text("log.join(' ')"), "1:2 0:1 1:2");

    EXPECT_EQ(s.text("try { combo.items = 5; 'set' } catch (e) { typeof e + ' ' + e }"), "string Expected an Array")
        << "thrown as a plain string";
    EXPECT_EQ(view->model().rowCount(rootIndex()), 2) << "a refused value changes nothing";
    EXPECT_EQ(s.text("combo.index = 7; log.join(' ')"), "1:2 0:1 1:2 -1:none") << "a row the list lacks chooses nothing";
    s.context.removeAllEventListeners(view);
}

void keepScreenshot(const wxImage& image, const char* name) {
    const wxString folder(VORN_CONTROLS_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    image.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG);
}

// What the box shows on the screen: its pixels near the no-match orange,
// and the dark ink of text in its field, left of its drop-down button
// (none when nothing is drawn there yet). -1 each when the screen cannot be
// read.
struct ComboPixels {
    int orange = -1;
    int ink = -1;
};
ComboPixels comboPixels(wxWindow* window, const char* screenshot) {
    testing_support::ScreenPixels pixels(window);
    if (!pixels.ok()) return {};
    keepScreenshot(pixels.image(), screenshot);
    const wxImage image = pixels.image();
    const int field = image.GetWidth() - image.GetHeight();
    ComboPixels counts{0, 0};
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const unsigned char r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            if (r > 200 && g > 80 && g < 170 && b < 60) ++counts.orange;
            if (x < field && r < 100 && g < 100 && b < 100) ++counts.ink;
        }
    return counts;
}

// What the box shows once the screen shows what shows waits for, read at
// most every 50 ms (faster reads starve the toolkit's redraw); the last
// reading when it never does.
ComboPixels comboPixelsOnce(wxWindow* window, const char* screenshot, const std::function<bool(const ComboPixels&)>& shows) {
    ComboPixels shown;
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    runLoopUntil([&] {
        if (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(50)) return false;
        last = std::chrono::steady_clock::now();
        shown = comboPixels(window, screenshot);
        return shown.orange >= 0 && shows(shown);
    });
    return shown;
}

TEST(ComboBoxView, WithNoEntryChosenTheNoMatchTextShowsInOrange) {
    ComboFixture f;
    ComboBoxView* view = f.make();
    ASSERT_NE(view, nullptr);
    view->propertyModel()->findProperty(String(L"no_match_text"))->setValue(String(L"(no match)"));
    EXPECT_EQ(view->noMatchText(), String(L"(no match)"));
    EXPECT_EQ(String(view->comboBox()->GetValue()), String(L"(no match)"));
    ASSERT_TRUE(runLoopUntil([&] { return view->comboBox()->IsShownOnScreen(); }));
    ASSERT_TRUE(queueRan(view));
    // The server draws the text some time after the change: what the screen
    // shows is waited for.
    ComboPixels shown = comboPixelsOnce(view->comboBox(), "combo-box-no-match.png",
                                        [](const ComboPixels& p) { return p.orange > 8; });
    EXPECT_GT(shown.orange, 8) << "the text is drawn in orange";

    ScriptedView s(view, nativeOf(view), "combo");
    s.text("combo.items = [{text: 'Low'}, {text: 'High'}]; combo.index = 1;");
    EXPECT_EQ(String(view->comboBox()->GetValue()), String(L"High"));
    view->comboBox()->Refresh();
    ASSERT_TRUE(queueRan(view));
    // Drawn text, none of it orange: a field not drawn yet holds no orange
    // either.
    shown = comboPixelsOnce(view->comboBox(), "combo-box-matched.png",
                            [](const ComboPixels& p) { return p.orange == 0 && p.ink > 8; });
    EXPECT_TRUE(shown.orange == 0 && shown.ink > 8)
        << "a chosen entry in the theme's text colour: " << shown.orange << " orange pixels, " << shown.ink
        << " of ink";
}

TEST(ComboBoxView, TheCustomizeButtonRunsItsWizardOnlyWhenOneIsSet) {
    ComboFixture f;
    ComboBoxView* view = f.make();
    ASSERT_NE(view, nullptr);
    view->setShowCustomizeButton(true);
    gw::Button* button = view->customizeButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->icon() == gw::findThemedPng("pencil.png"));
    ASSERT_TRUE(runLoopUntil([&] { return button->IsShownOnScreen(); }));
    button->click();
    ASSERT_TRUE(queueRan(view));
    EXPECT_TRUE(f.catalogues.ran.empty()) << "no wizard: nothing";

    view->setCustomizeWizard("tune");
    EXPECT_TRUE(button->icon() == f.catalogues.wizardIcon) << "the wizard's own picture";
    const gw::Icon own = controls_test::solidIcon(200, 0, 0);
    view->setCustomizeButtonIcon(own);
    EXPECT_TRUE(button->icon() == own);
    button->click();
    ASSERT_TRUE(runLoopUntil([&] { return !f.catalogues.ran.empty(); }));
    EXPECT_EQ(f.catalogues.ran, std::vector<std::string>{"wizard/tune"});

    view->setShowCustomizeButton(false);
    EXPECT_FALSE(button->IsShown());
    EXPECT_EQ(view->customizeButton(), button) << "hidden, kept";
}

TEST(ComboBoxView, ALayoutFileKeepsTheTextTheButtonAndTheWizard) {
    ComboFixture f;
    testing_support::TempFolder folder("combo-layout");
    const std::string path = folder.file("combo.ZolLayout");
    ComboBoxView* first = f.make();
    ASSERT_NE(first, nullptr);
    first->setNoMatchText(String(L"pick one"));
    first->setShowCustomizeButton(true);
    first->setCustomizeWizard("tune");
    {
        ArchiveXmlDoc out(String::FromUTF8(path.c_str()), Archive::Save);
        ArchiveElement root(out, L"view");
        first->serialize(out);
    }
    ComboBoxView* copy = f.make();
    {
        ArchiveXmlDoc in(String::FromUTF8(path.c_str()), Archive::Load);
        ASSERT_TRUE(in.openChild(L"view"));
        copy->serialize(in);
    }
    EXPECT_EQ(copy->noMatchText(), String(L"pick one"));
    EXPECT_EQ(String(copy->comboBox()->GetValue()), String(L"pick one"));
    EXPECT_TRUE(copy->showsCustomizeButton());
    ASSERT_NE(copy->customizeButton(), nullptr);
    EXPECT_EQ(copy->comboBoxSettings().customizeWizard, "tune");
}

}  // namespace
}  // namespace vorn
