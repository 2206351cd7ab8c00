/*
 * Checks a bitmap button and its toggling variant by sending button events straight to the window
 * and reading the bitmaps it then holds. Solid-colour icons make one centre pixel enough to tell
 * which icon a state shows. The fixture's panel counts the button events that reach it, which
 * separates a press taken by the clicked signal from one passed up to the parent. The toggle tests
 * also record valueChanged, to tell a press from a silent selection.
 */
#include "framework/gui/controls/BitmapButton.h"

#include "framework/gui/controls/IconEffects.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <chrono>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;

Icon squareIcon(const wxColour& colour) {
    wxBitmap bitmap(16, 16, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    // The bitmap has to be released from the DC before it is handed on, since a bitmap still
    // selected there should not be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return Icon(bitmap);
}

// The event is processed before this returns, without a mouse or a visible window. As a command
// event it travels on to the parent unless a handler stops it.
void pressButton(wxWindow* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

struct BitmapButtons : testing::Test {
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "buttons");
        panel = new wxPanel(frame);
        panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++parentClicks; });
    }
    void TearDown() override {
        // The frame is deleted at once, together with the panel and its buttons; the loop run then
        // clears events that are still queued.
        delete frame;
        runLoopFor(10ms);
    }
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    int parentClicks = 0;
};

TEST_F(BitmapButtons, ClickGoesToTheSignalOrElseToTheParent) {
    auto* button = new BitmapButton(panel, squareIcon(*wxRED));
    EXPECT_EQ(button->GetName(), "button");
    EXPECT_TRUE(button->GetBitmap().IsOk());
    pressButton(button);
    EXPECT_EQ(parentClicks, 1);
    int clicks = 0;
    button->clicked.connect([&] { ++clicks; });
    pressButton(button);
    EXPECT_EQ(clicks, 1);
    // Still 1 from the first press: with a slot connected, the event ends at the button.
    EXPECT_EQ(parentClicks, 1);

    button->setHoverIcon(squareIcon(*wxGREEN));
    button->setDisabledIcon(squareIcon(*wxLIGHT_GREY));
    EXPECT_TRUE(button->GetBitmapCurrent().IsOk());
    EXPECT_TRUE(button->GetBitmapDisabled().IsOk());
    button->setNormalIcon(squareIcon(*wxBLUE));
    button->refreshBitmaps();
    const wxImage normal = button->GetBitmap().ConvertToImage();
    EXPECT_EQ(wxColour(normal.GetRed(8, 8), normal.GetGreen(8, 8), normal.GetBlue(8, 8)), *wxBLUE);
}

TEST_F(BitmapButtons, ToggleCyclesThroughItsItemsAndReportsEachValue) {
    auto* toggle = new BitmapToggleButton(panel);
    // With no items the value is -1, and a press reports nothing.
    EXPECT_EQ(toggle->currentValue(), -1);
    EXPECT_TRUE(toggle->GetWindowStyleFlag() & wxBORDER_NONE);
    std::vector<int> values;
    toggle->valueChanged.connect([&](int value) { values.push_back(value); });
    pressButton(toggle);
    EXPECT_TRUE(values.empty());

    toggle->addItem(10, squareIcon(*wxRED));
    EXPECT_EQ(toggle->currentValue(), 10);
    // A single item shows itself again and still reports its value.
    pressButton(toggle);
    EXPECT_EQ(values, std::vector<int>{10});

    toggle->addItem(20, squareIcon(*wxGREEN), squareIcon(*wxBLUE), squareIcon(*wxBLACK));
    toggle->addItem(30, squareIcon(*wxBLUE));
    for (int i = 0; i < 4; ++i) pressButton(toggle);
    // The first 10 comes from the press with a single item. The four presses then go 20, 30, back
    // round to 10, and 20.
    EXPECT_EQ(values, (std::vector<int>{10, 20, 30, 10, 20}));
    EXPECT_EQ(toggle->currentValue(), 20);
    // Without a slot on clicked the button event still reaches the parent.
    EXPECT_EQ(parentClicks, 6);

    // Selecting shows the item silently; an unknown value changes nothing.
    toggle->selectValue(30);
    EXPECT_EQ(toggle->currentValue(), 30);
    toggle->selectValue(99);
    EXPECT_EQ(toggle->currentValue(), 30);
    EXPECT_EQ(values.size(), 5u);
    const wxImage shown = toggle->GetBitmap().ConvertToImage();
    EXPECT_EQ(wxColour(shown.GetRed(8, 8), shown.GetGreen(8, 8), shown.GetBlue(8, 8)), *wxBLUE);
}

// A red dot in the middle of a transparent square.
Icon dotIcon() {
    // The colour is red everywhere and only the alpha channel shapes the dot: x and y from 6 to 9
    // are opaque, the rest is fully transparent. A plate behind it therefore shows at (3, 3) but
    // not at (8, 8).
    wxImage image(16, 16);
    image.SetAlpha();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            image.SetRGB(x, y, 255, 0, 0);
            image.SetAlpha(x, y, x >= 6 && x < 10 && y >= 6 && y < 10 ? 255 : 0);
        }
    return Icon(wxBitmap(image, 32));
}

TEST_F(BitmapButtons, ItemsWithoutHoverIconGetALightPlate) {
    auto* toggle = new BitmapToggleButton(panel);
    toggle->addItem(1, dotIcon());
    toggle->addItem(2, squareIcon(*wxRED), squareIcon(*wxGREEN));
    const auto& items = toggle->items();
    ASSERT_EQ(items.size(), 2u);
    // The hover icon that the toggle made is recognised by the type of its source, which wraps the
    // very source of the normal icon. The second item brought its own hover icon and must not be
    // wrapped.
    auto* plate = dynamic_cast<IconSourceBackground*>(items[0]->hover.source().get());
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->inner(), items[0]->normal.source());
    EXPECT_EQ(dynamic_cast<IconSourceBackground*>(items[1]->hover.source().get()), nullptr);

    // The plate: a one-pixel #335EA8 outline around #E2E5EE, the icon on top.
    const wxImage hover = items[0]->hover.bitmap(100).ConvertToImage();
    auto at = [&](int x, int y) { return wxColour(hover.GetRed(x, y), hover.GetGreen(x, y), hover.GetBlue(x, y)); };
    // The probes take the left edge, the right edge, the plate through a transparent part of the
    // icon, and the dot itself.
    EXPECT_EQ(at(0, 3), wxColour(0x33, 0x5E, 0xA8));
    EXPECT_EQ(at(15, 12), wxColour(0x33, 0x5E, 0xA8));
    EXPECT_EQ(at(3, 3), wxColour(0xE2, 0xE5, 0xEE));
    EXPECT_EQ(at(8, 8), wxColour(255, 0, 0));
    EXPECT_TRUE(toggle->GetBitmapCurrent().IsOk());
}

// Reads the colour only and ignores alpha; the bitmap must be at least 9 pixels wide and high.
wxColour centreOf(const wxBitmap& bitmap) {
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(8, 8), image.GetGreen(8, 8), image.GetBlue(8, 8));
}

TEST_F(BitmapButtons, TheFirstItemShowsAtOnceAndItsCheckedIconIsAPlateOnlyWhenNoneIsGiven) {
    auto* toggle = new BitmapToggleButton(panel);
    toggle->addItem(0, dotIcon());
    // Shown without any further call: the plain icon, and the plate as the checked look.
    EXPECT_EQ(centreOf(toggle->GetBitmap()), *wxRED);
    ASSERT_TRUE(toggle->GetBitmapCurrent().IsOk());
    const wxImage checked = toggle->GetBitmapCurrent().ConvertToImage();
    EXPECT_EQ(wxColour(checked.GetRed(0, 0), checked.GetGreen(0, 0), checked.GetBlue(0, 0)), wxColour(0x33, 0x5E, 0xA8));
    EXPECT_TRUE(toggle->items()[0]->hover.name().empty());
    // Later items do not replace the one shown; a given checked icon is kept as it is.
    const Icon own = squareIcon(*wxGREEN);
    toggle->addItem(1, squareIcon(*wxBLUE), own);
    EXPECT_EQ(centreOf(toggle->GetBitmap()), *wxRED);
    // Comparing the source pointers proves that the given icon is used itself, not a copy or a
    // wrapped one.
    EXPECT_EQ(toggle->items()[1]->hover.source(), own.source());
}

// Builds an item with three distinct looks; its hover icon is what GetBitmapCurrent() returns
// later.
BitmapButton::Item imageSet(const wxColour& normal, const wxColour& current, const wxColour& pressed) {
    BitmapButton::Item item;
    item.normal = squareIcon(normal);
    item.hover = squareIcon(current);
    item.pressed = squareIcon(pressed);
    return item;
}

TEST_F(BitmapButtons, SetImagesShowsEachStateAndASecondSetReplacesAllThree) {
    auto* button = new BitmapButton(panel, squareIcon(*wxRED));
    // This older hover icon must lose to the set that follows, both now and after a refresh.
    button->setHoverIcon(squareIcon(*wxLIGHT_GREY));
    button->setImages(imageSet(*wxGREEN, *wxBLUE, *wxBLACK));
    EXPECT_EQ(centreOf(button->GetBitmap()), *wxGREEN);
    EXPECT_EQ(centreOf(button->GetBitmapCurrent()), *wxBLUE);
    EXPECT_EQ(centreOf(button->GetBitmapPressed()), *wxBLACK);

    button->setImages(imageSet(*wxWHITE, *wxYELLOW, *wxCYAN));
    EXPECT_EQ(centreOf(button->GetBitmap()), *wxWHITE);
    EXPECT_EQ(centreOf(button->GetBitmapCurrent()), *wxYELLOW);
    EXPECT_EQ(centreOf(button->GetBitmapPressed()), *wxCYAN);

    // Rendering again for the scale keeps the set images, not the older icons.
    button->refreshBitmaps();
    EXPECT_EQ(centreOf(button->GetBitmap()), *wxWHITE);
    EXPECT_EQ(centreOf(button->GetBitmapCurrent()), *wxYELLOW);
    EXPECT_EQ(centreOf(button->GetBitmapPressed()), *wxCYAN);

    // A set without a pressed icon leaves no pressed bitmap behind.
    BitmapButton::Item plain = imageSet(*wxRED, *wxGREEN, *wxBLUE);
    // An empty icon stands for no pressed look. The cyan bitmap of the previous set would still be
    // there if setImages() skipped empty icons.
    plain.pressed = Icon();
    button->setImages(plain);
    EXPECT_EQ(centreOf(button->GetBitmap()), *wxRED);
    EXPECT_FALSE(button->GetBitmapPressed().IsOk());
}

TEST_F(BitmapButtons, ApplyCurrentItemShowsTheCurrentItemsImagesAgain) {
    auto* empty = new BitmapToggleButton(panel);
    empty->setImages(imageSet(*wxWHITE, *wxYELLOW, *wxCYAN));
    // Without items there is nothing to show, so the images stay.
    empty->applyCurrentItem();
    EXPECT_EQ(centreOf(empty->GetBitmap()), *wxWHITE);
    EXPECT_EQ(centreOf(empty->GetBitmapPressed()), *wxCYAN);

    auto* toggle = new BitmapToggleButton(panel);
    toggle->addItem(1, squareIcon(*wxRED), squareIcon(*wxGREEN), squareIcon(*wxBLUE));
    toggle->addItem(2, squareIcon(*wxBLACK), squareIcon(*wxLIGHT_GREY), squareIcon(*wxYELLOW));
    toggle->selectValue(2);
    // Overwrites the shown images while item 2 stays current. The ASSERT makes sure that they
    // really changed, as otherwise the checks after applyCurrentItem() would prove nothing.
    toggle->setImages(imageSet(*wxWHITE, *wxWHITE, *wxWHITE));
    ASSERT_EQ(centreOf(toggle->GetBitmap()), *wxWHITE);
    int changes = 0;
    toggle->valueChanged.connect([&](int) { ++changes; });
    toggle->applyCurrentItem();
    EXPECT_EQ(centreOf(toggle->GetBitmap()), *wxBLACK);
    EXPECT_EQ(centreOf(toggle->GetBitmapCurrent()), *wxLIGHT_GREY);
    EXPECT_EQ(centreOf(toggle->GetBitmapPressed()), *wxYELLOW);
    EXPECT_EQ(toggle->currentValue(), 2);
    // Applying the item again neither moves to another one nor counts as a change of value, so no
    // slot is called.
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace vorn::gui::wx
