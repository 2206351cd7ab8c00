// Label views on a real work page over a session with a definition: unit
// references and their changes, the escaped text property and the layout
// archive, word wrap on narrowing, a drag target found late, and the
// disabled text colour in the drawn pixels.
#include "app/gui/controls/LabelView.h"
#include "app/gui/controls/tests/PageViewWorld.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Buddyable.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/shell/DragValueController.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/dcclient.h>

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/tokenzr.h>

#include <memory>

namespace vorn {
namespace {

using testing_support::runLoopUntil;

// A page over a session whose definition has the channels "Engine Speed"
// (rpm) and "Load" (%).
struct LabelWorld : PageViewWorld {
    // Made by the page's creator for labels, as "Add Label..." does after
    // its prompt, and placed at the rectangle.
    LabelView* addLabel(const wchar_t* caption, const wxRect& rect) {
        AppView* made = nullptr;
        DockedViewPtr docked = createLabelView(session.get(), page, &made, String(caption));
        auto* label = dynamic_cast<LabelView*>(made);
        if (!docked || !label) return nullptr;
        page->addWindow(docked.get());
        place(label, rect);
        return label;
    }
    void place(LabelView* label, const wxRect& rect) {
        label->dockedWindow()->setGeometry(rect.x, rect.y, rect.width, rect.height, 3);
        page->dockArea().applyGeometry();
        wxTheApp->ProcessPendingEvents();
    }
};

// The height a label's one line of text takes with its padding, in its font.
int textHeight(LabelView& label) {
    wxClientDC dc(&label);
    dc.SetFont(label.GetFont());
    int width = 0, height = 0;
    dc.GetMultiLineTextExtent(label.drawnText(), &width, &height);
    return height;
}

int lineCount(const String& text) { return int(wxStringTokenize(text, L"\n", wxTOKEN_RET_EMPTY_ALL).size()); }

TEST(LabelView, UnitReferencesShowTheNamedObjectsUnitsAndFollowTheirChanges) {
    LabelWorld w;
    LabelView* label = w.addLabel(L"Engine $[ENGINE speed] at $[load] $[Nothing]; $$[load]", {10, 10, 400, 40});
    ASSERT_NE(label, nullptr) << "the label is registered under its class name";
    EXPECT_EQ(label->label(), String(L"Engine $[ENGINE speed] at $[load] $[Nothing]; $$[load]"));
    EXPECT_EQ(label->displayText(), String(L"Engine rpm at % ; $[load]"));
    EXPECT_EQ(label->icon().name(), String(L"gauge-text.png"));

    // A unit choice applied to the definition reaches the label at once.
    w.rpm->setUnits(units::UnitID(String(L"1/min")));
    EXPECT_EQ(label->displayText(), String(L"Engine rpm at % ; $[load]")) << "no notice yet";
    w.definition->userScalarsChanged();
    EXPECT_EQ(label->displayText(), String(L"Engine 1/min at % ; $[load]"));

    // Without a session no reference can be filled in.
    label->setSession(nullptr);
    EXPECT_EQ(label->displayText(), String(L"Engine  at  ; $[load]"));
}

TEST(LabelView, TheTextPropertyTakesAndGivesEscapedLineBreaksAndTheLayoutKeepsThem) {
    LabelWorld w;
    LabelView* label = w.addLabel(L"One", {10, 10, 300, 80});
    ASSERT_NE(label, nullptr);
    std::shared_ptr<PropertyModel> model = label->propertyModel();
    const double oneLine = label->defaultStyleSheet()->number("best_height", -1);
    ASSERT_GT(oneLine, 0);

    Property* text = model->findProperty(String(L"text"));
    ASSERT_NE(text, nullptr);
    text->setValue(String(L"First\\nSecond \\\\ end"));
    EXPECT_EQ(label->label(), String(L"First\nSecond \\ end"));
    EXPECT_EQ(lineCount(label->drawnText()), 2);
    EXPECT_EQ(text->valueText(), String(L"First\\nSecond \\\\ end"));
    EXPECT_GT(label->defaultStyleSheet()->number("best_height", -1), oneLine) << "two lines ask for more height";

    ArchiveXmlDoc out(Archive::Save);
    {
        ArchiveElement root(out, L"view");
        label->serialize(out);
    }
    String xml;
    out.toString(xml);

    LabelView* copy = w.addLabel(L"other", {10, 100, 300, 80});
    ASSERT_NE(copy, nullptr);
    ArchiveXmlDoc in(Archive::Load);
    in.fromUtf8(std::string(xml.utf8_str()));
    ASSERT_TRUE(in.openChild(L"view"));
    copy->serialize(in);
    EXPECT_EQ(copy->label(), String(L"First\nSecond \\ end")) << xml.utf8_str();
    EXPECT_EQ(lineCount(copy->drawnText()), 2);
}

TEST(LabelView, WordWrapRewrapsWhenNarrowedAndAsksToGrow) {
    LabelWorld w;
    LabelView* label = w.addLabel(L"Coolant temperature above the warning limit for the second time", {10, 10, 600, 60});
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(lineCount(label->drawnText()), 1) << "no wrapping while word wrap is off";
    EXPECT_EQ(label->defaultStyleSheet()->number("layout_grow_y", -1), 0);

    label->propertyModel()->findProperty(String(L"word_wrap"))->setValue(String(L"Yes"));
    ASSERT_TRUE(label->settings().wordWrap);
    EXPECT_EQ(label->defaultStyleSheet()->number("layout_grow_y", -1), 1);
    const int wide = lineCount(label->drawnText());
    const double wideHeight = label->defaultStyleSheet()->number("best_height", -1);

    w.place(label, {10, 10, 150, 60});
    ASSERT_TRUE(runLoopUntil([&] { return label->GetClientSize().x <= 150; }));
    const int narrow = lineCount(label->drawnText());
    EXPECT_GT(narrow, wide);
    EXPECT_GT(label->defaultStyleSheet()->number("best_height", -1), wideHeight);
    EXPECT_EQ(label->displayText(), String(L"Coolant temperature above the warning limit for the second time"))
        << "only the drawn text is wrapped";
}

// A view with a knob-like control that takes drag adjustments.
class DialView : public AppViewPanel {
public:
    class Dial : public wxWindow, public gui::wx::Buddyable {
    public:
        explicit Dial(wxWindow* parent) : wxWindow(parent, wxID_ANY) {}
        double value() override { return m_value; }
        void setValue(double value) override { m_value = value; }
        Range range() override { return {0.0, 100.0, 1.0}; }
        double m_value = 0;
    };
    explicit DialView(wxWindow* parent) : AppViewPanel(parent, "DialView"), dial(new Dial(this)) {}
    Dial* dial;
};

TEST(LabelView, ADragTargetThatAppearsLaterIsFoundByTheNextDrag) {
    LabelWorld w;
    LabelView* label = w.addLabel(L"Drag me", {10, 10, 150, 30});
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->dragController(), nullptr);
    label->propertyModel()->findProperty(String(L"drag_target"))->setValue(String(L"idle_dial"));
    ASSERT_NE(label->dragController(), nullptr);
    EXPECT_EQ(label->dragController()->target(), nullptr) << "nothing has that script ID yet";

    auto* dialView = new DialView(w.page);
    dialView->setScriptId("idle_dial");
    RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(dialView, String(L"Dial"), gui::wx::Icon(), 0));
    w.page->addWindow(docked.get());
    EXPECT_EQ(label->dragController()->target(), nullptr);
    gui::wx::dragValueStarted()();
    EXPECT_EQ(label->dragController()->target(), dialView->dial);

    label->propertyModel()->findProperty(String(L"drag_target"))->setValue(String());
    EXPECT_EQ(label->dragController(), nullptr) << "no target, no controller";
}

// The count of pixels of the colour in the view as it draws itself.
int pixelsOf(wxWindow* window, const wxColour& colour, const char* screenshotName) {
    const wxSize size = window->GetClientSize();
    wxBitmap bitmap(size);
    {
        wxMemoryDC dc(bitmap);
        wxClientDC client(window);
        dc.Blit(0, 0, size.x, size.y, &client, 0, 0);
    }
    wxImage image = bitmap.ConvertToImage();
#ifdef VORN_CONTROLS_SCREENSHOT_FOLDER
    wxFileName::Mkdir(VORN_CONTROLS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    image.SaveFile(String(VORN_CONTROLS_SCREENSHOT_FOLDER) + L"/" + String(screenshotName), wxBITMAP_TYPE_PNG);
#endif
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                image.GetBlue(x, y) == colour.Blue())
                ++count;
    return count;
}

TEST(LabelView, ADisabledLabelDrawsInTheThemesDisabledTextColour) {
    LabelWorld w;
    LabelView* label = w.addLabel(L"MMMM", {10, 10, 300, 80});
    ASSERT_NE(label, nullptr);
    label->setFontSize(24);
    label->setFontBold(true);
    label->SetForegroundColour(*wxBLUE);
    const wxColour disabled = gui::wx::themeColour(LabelView::kDisabledTextColourId);
    ASSERT_NE(disabled, wxColour(*wxBLUE));
    ASSERT_TRUE(runLoopUntil([&] { return label->IsShownOnScreen(); }));
    label->Update();
    ASSERT_TRUE(runLoopUntil([&] { return pixelsOf(label, *wxBLUE, "label-enabled.png") > 20; }));
    EXPECT_EQ(pixelsOf(label, disabled, "label-enabled.png"), 0);

    label->Enable(false);
    label->Refresh();
    label->Update();
    ASSERT_TRUE(runLoopUntil([&] { return pixelsOf(label, disabled, "label-disabled.png") > 20; }));
    EXPECT_EQ(pixelsOf(label, *wxBLUE, "label-disabled.png"), 0);
}

// A label added to a page, placed where the page puts it, is as high as
// its text with its descenders: "Check the idle speed" lost the tails of its
// g and p at the 20 pixels every new label had.
TEST(LabelView, ANewLabelOnAPageIsAsHighAsItsText) {
    LabelWorld w;
    AppView* made = nullptr;
    DockedViewPtr docked = createLabelView(w.session.get(), w.page, &made, String(L"Check the idle speed"));
    auto* label = dynamic_cast<LabelView*>(made);
    ASSERT_TRUE(docked && label);
    w.page->addWindow(docked.get());
    ASSERT_TRUE(runLoopUntil([&] { return label->IsShownOnScreen() && label->GetClientSize().y > 0; }));
    // Its text and the padding above and below it.
    const int least = int(label->defaultStyleSheet()->number("min_height", -1));
    ASSERT_GT(least, textHeight(*label));
    EXPECT_GE(label->GetClientSize().y, least) << "the text is " << textHeight(*label) << " pixels high";
    EXPECT_GE(label->GetBestSize().y, least);
}

}  // namespace
}  // namespace vorn
