// The toggle button view on a real window: where its button sits with and
// without "stretch", its two pictures as the button draws them (through a
// layout, "Clear Icon" and the icon dialog), its colours through a layout,
// and its property rows.
#include "app/base/core/ClassRegistries.h"
#include "app/gui/controls/CheckableViews.h"
#include "app/gui/workspace/IconDialog.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/SmartColourProperty.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Menu.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

namespace gw = gui::wx;
using testing_support::runLoopUntil;
using testing_support::TestFrame;
using Role = gw::ButtonBase::ColourRole;

// Called on each try of a polling loop, so the file left on disk is the last screen that was
// compared. The folder is made with its missing parents, and the results of both calls are
// dropped: a picture that can't be written fails no test.
void keepScreenshot(const wxImage& image, const char* name) {
    const wxString folder(VORN_CONTROLS_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    image.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG);
}

// One flat colour over all 144 pixels, so that drawnShows can look for the exact value.
gw::Icon solidIcon(unsigned char r, unsigned char g, unsigned char b) {
    wxImage image(12, 12);
    image.SetRGB(wxRect(0, 0, 12, 12), r, g, b);
    return gw::Icon(wxBitmap(image));
}

// These must equal what the tests pass to solidIcon, blue for the pressed picture and green for
// the normal one, because drawnShows allows no tolerance.
const wxColour kBlue(0, 0, 255);
const wxColour kGreen(0, 255, 0);

// Whether the button, drawn as it paints itself, shows that colour.
bool drawnShows(gw::ButtonBase* button, const wxColour& colour) {
    // The bitmap takes the button's present size, so the button must already have been laid out;
    // make gives the view 200 by 80 before any drawing.
    const wxSize size = button->GetClientSize();
    wxBitmap target(size.x, size.y, 24);
    {
        // The inner block ends the memory DC before the bitmap is read: a bitmap has to be
        // released from its DC before it is converted to an image.
        wxMemoryDC dc(target);
        button->draw(dc, false, false);
    }
    const wxImage image = target.ConvertToImage();
    // One pixel that matches in all three channels is enough. A blended edge pixel such as (0,
    // 128, 0) does not count as green.
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
                image.GetBlue(x, y) == colour.Blue())
                return true;
    return false;
}

// Makes views by class name on one frame and carries them through a layout as XML text. The frame
// is the parent of the views, so tests hold plain pointers and delete nothing.
struct ToggleFixture {
    ToggleFixture() : frame("toggle button view", wxSize(500, 300)) {}

    // A failed creation is recorded here and returned as null, since EXPECT does not stop the
    // test; callers stop it with their own ASSERT_NE. The size is set explicitly, so positions
    // inside the view can be worked out from it.
    ToggleButtonView* make(const wxSize& size = wxSize(200, 80)) {
        auto* view = dynamic_cast<ToggleButtonView*>(
            ViewRegistry::instance().create(String("ToggleButtonView"), frame.frame));
        EXPECT_NE(view, nullptr);
        if (view) view->SetSize(wxRect(wxPoint(10, 10), size));
        return view;
    }

    // The block around root closes the "view" element before the document is turned into text. The
    // element name must stay the one reload opens.
    std::string save(ToggleButtonView* view) {
        ArchiveXmlDoc out(Archive::Save);
        {
            ArchiveElement root(out, L"view");
            view->serialize(out);
        }
        String text;
        out.toString(text);
        return std::string(text.utf8_str());
    }

    // Reads into a newly made view rather than the saved one, so state found on the copy that
    // differs from a new view's defaults must have come from the text.
    ToggleButtonView* reload(const std::string& xml) {
        ToggleButtonView* copy = make();
        ArchiveXmlDoc in(Archive::Load);
        in.fromUtf8(xml);
        EXPECT_TRUE(in.openChild(L"view"));
        copy->serialize(in);
        return copy;
    }

    TestFrame frame;
};

// Goes from stretched to unstretched and back on one view. Rectangles are compared for the layout
// and screen pixels for what is really shown, since the button could have the right rectangle
// before it is painted.
TEST(ToggleButtonView, TheButtonFillsTheViewOrSitsAtItsBestSizeWhenNotStretched) {
    ToggleFixture f;
    ToggleButtonView* view = f.make(wxSize(240, 90));
    ASSERT_NE(view, nullptr);
    gw::ButtonBase* button = view->control();
    // A colour of the user's own, so the screen shows where the button is.
    button->colour(Role::Background) = SmartColour(ColourRgba{200, 30, 30, 255});
    EXPECT_TRUE(view->isStretched());
    ASSERT_TRUE(runLoopUntil([&] { return button->GetRect() == wxRect(wxPoint(0, 0), view->GetClientSize()); }))
        << "stretched after the first size event";
    ASSERT_TRUE(runLoopUntil([&] { return view->IsShownOnScreen(); }));
    // The server draws some time after the layout: the screen is read until
    // it shows the button.
    const wxColour red(200, 30, 30);
    wxColour edge;
    EXPECT_TRUE(runLoopUntil([&] {
        // The screen is captured anew on every try; a capture that fails counts as not ready yet
        // and the loop goes on.
        testing_support::ScreenPixels pixels(view);
        if (!pixels.ok()) return false;
        keepScreenshot(pixels.image(), "toggle-button-stretched.png");
        // The view is 240 by 90, so (235, 45) lies 5 pixels from its right edge at half height. A
        // button at its best size near the top left would not be expected to reach it.
        edge = pixels.at(235, 45);
        return edge == red;
    })) << "the button reaches the view's right edge: " << edge.GetAsString().ToStdString();

    // The new rectangle is checked without running the event loop, so setStretch has to place the
    // button before it returns: at (5, 5), in its best size.
    view->setStretch(false);
    const wxRect placed(wxPoint(5, 5), button->GetBestSize());
    EXPECT_EQ(button->GetRect(), placed);
    view->SetSize(wxSize(300, 140));
    // The wait matters: comparing before the view has its new size would pass without showing that
    // a resize leaves the button alone.
    ASSERT_TRUE(runLoopUntil([&] { return view->GetClientSize() == wxSize(300, 140); }));
    EXPECT_EQ(button->GetRect(), placed) << "a resize leaves it where it was";
    // Until the screen shows the button at its best size: its face red, the
    // margin and the view's far corner not (as when it filled the view).
    wxColour margin, corner, face;
    EXPECT_TRUE(runLoopUntil([&] {
        testing_support::ScreenPixels pixels(view);
        if (!pixels.ok()) return false;
        keepScreenshot(pixels.image(), "toggle-button-unstretched.png");
        // (2, 2) lies inside the 5 pixel margin, and (295, 135) lies 5 pixels in from the far
        // edges of the 300 by 140 view. The face is read at the button's middle column, 6 pixels
        // below its top.
        margin = pixels.at(2, 2);
        corner = pixels.at(295, 135);
        face = pixels.at(5 + placed.width / 2, 5 + 6);
        // All three conditions are needed together. A screen from before the change has a red
        // margin, and one not yet painted has no red face.
        return margin != red && corner != red && face == red;
    })) << "the margin " << margin.GetAsString().ToStdString() << " and the far corner "
        << corner.GetAsString().ToStdString() << " are the view's, the face " << face.GetAsString().ToStdString()
        << " the button's";

    view->setStretch(true);
    EXPECT_EQ(button->GetRect(), wxRect(wxPoint(0, 0), wxSize(300, 140)));
    view->SetSize(wxSize(160, 60));
    ASSERT_TRUE(runLoopUntil([&] { return button->GetSize() == wxSize(160, 60); })) << "stretched again follows the view";
}

// Follows the two pictures through three states: both set, the normal one cleared, and the cleared
// state read back from a layout.
TEST(ToggleButtonView, ThePressedPictureShowsOnlyWhileDownThroughALayoutAndClearIcon) {
    ToggleFixture f;
    ToggleButtonView* view = f.make();
    ASSERT_NE(view, nullptr);
    view->setToggledIcon(solidIcon(0, 0, 255));
    view->setIcon(solidIcon(0, 255, 0));
    const std::string both = f.save(view);
    EXPECT_NE(both.find("<icon_toggled"), std::string::npos) << both;

    struct Case {
        const char* name;
        bool pressed;
        bool green;
        bool blue;
    };
    // Sets the pressed state before each drawing, so cases don't depend on their order. Both
    // colours are tested every time, which catches the wrong picture as well as one drawn in
    // addition to the right one.
    auto check = [](ToggleButtonView* v, std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            v->setChecked(c.pressed);
            EXPECT_EQ(drawnShows(v->control(), kGreen), c.green) << c.name;
            EXPECT_EQ(drawnShows(v->control(), kBlue), c.blue) << c.name;
        }
    };
    // The copy is checked instead of the view that was given the icons, so the pictures drawn have
    // been through the XML text.
    ToggleButtonView* copy = f.reload(both);
    EXPECT_TRUE(copy->normalIcon().hasSource());
    EXPECT_TRUE(copy->toggledIcon().hasSource());
    check(copy, {{"both read back, up", false, true, false}, {"both read back, down", true, false, true}});

    // "Clear Icon" from the view's menu removes the normal picture only.
    gw::MenuPopup menu;
    copy->addContextMenuItems(menu, MenuStyleOwn, nullptr);
    std::vector<std::string> labels;
    for (size_t i = 0; i < menu.GetMenuItemCount(); ++i)
        labels.push_back(std::string(menu.FindItemByPosition(i)->GetItemLabelText().utf8_str()));
    // Keeps labels.end() - 3 below from pointing before the start of a shorter list.
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(labels.end() - 3, labels.end()),
              (std::vector<std::string>{"Edit Script...", "Clear Icon", "Pick Icon..."}));
    // Of the last three entries the middle one is wanted, so the position is the count less two:
    // in a menu of 10 items, index 8.
    auto* clear = dynamic_cast<gw::MenuItem*>(menu.FindItemByPosition(menu.GetMenuItemCount() - 2));
    ASSERT_TRUE(clear && clear->callback());
    // Runs the entry's action directly; the menu is never shown.
    clear->callback()();
    EXPECT_FALSE(copy->normalIcon().hasSource());
    EXPECT_TRUE(copy->toggledIcon().hasSource());
    // With the normal picture gone, the button that is up shows neither colour: the pressed
    // picture does not stand in for it.
    check(copy, {{"cleared, up", false, false, false}, {"cleared, down", true, false, true}});

    // A layout with the pressed picture and an empty normal one.
    const std::string pressedOnly = f.save(copy);
    ToggleButtonView* again = f.reload(pressedOnly);
    EXPECT_FALSE(again->normalIcon().hasSource()) << pressedOnly;
    check(again, {{"pressed only, up", false, false, false}, {"pressed only, down", true, false, true}});
}

TEST(ToggleButtonView, TheIconDialogSetsTheNormalPictureOnlyOnOkWithAPicture) {
    ToggleFixture f;
    ToggleButtonView* view = f.make();
    ASSERT_NE(view, nullptr);
    const gw::Icon before = solidIcon(0, 255, 0);
    view->setIcon(before);
    const IconDialogItem lock(IconDialogItem::Themed, String("lock"), IconSizeSmall);
    // If the themed icon had no picture, the case that expects a change could not be told from the
    // "none" entry.
    ASSERT_TRUE(lock.icon().hasSource());
    struct Case {
        const char* name;
        IconDialogItem pick;
        int answer;
        bool changes;
    };
    const Case cases[] = {
        {"a picture, then Cancel", lock, wxID_CANCEL, false},
        {"the none entry, then OK", IconDialogItem(IconSizeSmall), wxID_OK, false},
        {"a picture, then OK", lock, wxID_OK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the green icon back, so a case can't pass or fail on what the one before it left.
        view->setIcon(before);
        std::string caption;
        // The driver has to exist before pickIcon, which does not return until the modal dialog
        // ends. Its step picks the entry and ends the dialog with the case's answer.
        testing_support::ModalDriver<IconDialog> driver({[&](IconDialog* d) {
            caption = std::string(d->GetTitle().utf8_str());
            d->select(c.pick);
            d->EndModal(c.answer);
        }});
        view->pickIcon();
        // The caption starts empty, so this also shows that the dialog opened and the step ran.
        EXPECT_EQ(caption, "Select Button Icon");
        if (c.changes)
            EXPECT_TRUE(gw::sameSource(view->normalIcon().source(), lock.icon().source()));
        else
            EXPECT_EQ(view->normalIcon(), before);
    }
    EXPECT_TRUE(runLoopUntil([] { return testing_support::ModalDriver<IconDialog>::running() == nullptr; }));
}

TEST(ToggleButtonView, AColourOfTheUsersOwnComesBackFromALayoutAndTheOthersKeepTheirSystemColours) {
    ToggleFixture f;
    ToggleButtonView* view = f.make();
    ASSERT_NE(view, nullptr);
    struct Row {
        const char* key;
        Role role;
        const char* initial;
    };
    // Several roles start with the same text, for example HighlightText for three foregrounds, so
    // the text alone would not reveal two roles swapped.
    const Row rows[] = {
        {"colour_bg", Role::Background, "System/ButtonFace"},
        {"colour_fg", Role::Foreground, "System/ButtonText"},
        {"hover_bg", Role::HoverBackground, "System/HotLight"},
        {"hover_fg", Role::HoverForeground, "System/HighlightText"},
        {"pressed_bg", Role::PressedBackground, "System/Highlight"},
        {"pressed_fg", Role::PressedForeground, "System/HighlightText"},
        {"pressed_hover_bg", Role::PressedHoverBackground, "System/MenuHighlight"},
        {"pressed_hover_fg", Role::PressedHoverForeground, "System/HighlightText"},
        {"disabled_bg", Role::DisabledBackground, "System/ButtonFace"},
        {"disabled_fg", Role::DisabledForeground, "System/GrayText"},
    };
    std::shared_ptr<PropertyModel> model = view->propertyModel();
    for (const Row& r : rows) {
        auto* property = dynamic_cast<SmartColourProperty*>(model->findProperty(String(r.key)));
        ASSERT_NE(property, nullptr) << r.key;
        EXPECT_EQ(property->value().text(), String(r.initial)) << r.key;
        // Compares addresses: the property must edit the colour object the button itself holds. A
        // copy with an equal value would fail.
        EXPECT_EQ(property->colour, &view->control()->colour(r.role)) << r.key;
    }
    const ColourRgba mine{0x12, 0x34, 0x56, 255};
    // Needs no null check, because the loop above has already asserted that "colour_bg" is a
    // property of this type.
    auto* background = dynamic_cast<SmartColourProperty*>(model->findProperty(String("colour_bg")));
    background->setOwnValue(SmartColour(mine));
    EXPECT_TRUE(drawnShows(view->control(), wxColour(0x12, 0x34, 0x56))) << "the button draws the edited colour";
    // Saved while pressed, so the layout carries the checked state too. The copy is released again
    // before its background is looked for, as a pressed button has colours of its own.
    view->setChecked(true);

    const std::string xml = f.save(view);
    ToggleButtonView* copy = f.reload(xml);
    for (const Row& r : rows) {
        const SmartColour& colour = copy->control()->colour(r.role);
        if (r.role == Role::Background)
            EXPECT_EQ(colour.value(), mine) << xml;
        else
            EXPECT_EQ(colour.text(), String(r.initial)) << r.key;
    }
    EXPECT_TRUE(copy->isChecked());
    copy->setChecked(false);
    EXPECT_TRUE(drawnShows(copy->control(), wxColour(0x12, 0x34, 0x56)));
}

TEST(ToggleButtonView, TheButtonRowsComeFirstAndStretchIsKeptInTheLayout) {
    ToggleFixture f;
    ToggleButtonView* view = f.make();
    ASSERT_NE(view, nullptr);
    std::shared_ptr<PropertyModel> model = view->propertyModel();
    const auto& top = model->rootNode().children;
    // Guards the three indexed reads that follow.
    ASSERT_GE(top.size(), 3u);
    EXPECT_EQ(top[0]->property->name(), String("button"));
    EXPECT_EQ(top[0]->property->label(), String("Toggle Button"));
    EXPECT_EQ(top[1]->property->name(), String("colours"));
    EXPECT_EQ(top[1]->property->label(), String("Colours"));
    EXPECT_EQ(top[2]->property->name(), String("checkable"));
    auto keysUnder = [](const PropertyNode& node) {
        std::vector<std::string> keys;
        for (const auto& child : node.children) keys.push_back(std::string(child->property->name().utf8_str()));
        return keys;
    };
    // Comparing whole vectors fixes the order of the rows and also fails on an extra or a lost
    // one.
    EXPECT_EQ(keysUnder(*top[0]), (std::vector<std::string>{"label", "icon", "icon_toggled", "stretch"}));
    EXPECT_EQ(keysUnder(*top[1]),
              (std::vector<std::string>{"colour_bg", "colour_fg", "hover_bg", "hover_fg", "pressed_bg", "pressed_fg",
                                        "pressed_hover_bg", "pressed_hover_fg", "disabled_bg", "disabled_fg"}));
    for (const char* key : {"icon", "icon_toggled"})
        EXPECT_FALSE(model->findProperty(String(key))->needsSaving()) << key << ": saved in the view's own elements";

    Property* stretch = model->findProperty(String("stretch"));
    ASSERT_NE(stretch, nullptr);
    EXPECT_EQ(stretch->label(), String("Stretch"));
    EXPECT_EQ(stretch->valueText(), String("Yes"));
    stretch->setValueVariant(Variant(false));
    EXPECT_FALSE(view->isStretched());
    // Stretch is on in a new view, as the "Yes" above shows, so the copy's false can only have
    // come from the layout.
    ToggleButtonView* copy = f.reload(f.save(view));
    EXPECT_FALSE(copy->isStretched());
    ASSERT_TRUE(runLoopUntil([&] { return copy->control()->GetPosition() == wxPoint(5, 5); }));
}

}  // namespace
}  // namespace vorn
