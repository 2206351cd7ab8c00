// The byte selector: columns to bytes from the most significant, the
// "All Bytes" rules both ways, resizing that keeps the chosen bytes, and the
// byte pack's size limit.
#include "framework/gui/controls/ByteSelector.h"

#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;

class ByteSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "bytes", wxDefaultPosition, wxSize(500, 120));
        selector = new ByteSelector(frame);
        selector->changed.connect([this] { ++changes; });
        frame->Show();
        runLoopFor(20ms);
    }
    void TearDown() override {
        // Gone before the fixture is: its listener counts into this object.
        delete frame;
    }
    // The cells' labels, left to right, with the chosen ones in brackets.
    std::string cells() {
        std::string s;
        for (int c = 0; c < selector->grid()->columnCount(); ++c) {
            const std::string label = selector->grid()->cellText(0, c).ToStdString();
            s += selector->grid()->isSelected(0, c) ? "[" + label + "]" : label;
        }
        return s;
    }
    void clickAllBytes(bool ticked) {
        selector->allBytes()->wxCheckBox::SetValue(ticked);
        wxCommandEvent event(wxEVT_CHECKBOX, selector->allBytes()->GetId());
        event.SetInt(ticked ? 1 : 0);
        event.SetEventObject(selector->allBytes());
        selector->allBytes()->GetEventHandler()->ProcessEvent(event);
    }
    void chooseColumns(std::initializer_list<int> columns) {
        ModelSelection selection;
        for (int c : columns) selection.add(selector->model().index(0, c, vorn::rootIndex()));
        selector->grid()->setSelection(selection);
    }

    wxFrame* frame = nullptr;
    ByteSelector* selector = nullptr;
    int changes = 0;
};

TEST_F(ByteSelectorTest, GoingAwaySignalsNoChange) {
    chooseColumns({0});
    changes = 0;
    delete frame;
    frame = nullptr;
    EXPECT_EQ(changes, 0);
}

TEST_F(ByteSelectorTest, StartsWithOneChosenByteAndAllBytesTicked) {
    EXPECT_EQ(cells(), "[0]");
    EXPECT_TRUE(selector->allBytes()->GetValue());
    EXPECT_EQ(selector->value().mask(), 1);
    EXPECT_EQ(selector->value().size(), 1);
}

TEST_F(ByteSelectorTest, ValuesMapBytesToColumnsFromTheMostSignificant) {
    struct Case {
        uint8_t mask, size;
        const char* cells;
        bool all;
    };
    const Case cases[] = {
        {0b0101, 4, "3[2]1[0]", false},
        {0b1111, 4, "[3][2][1][0]", true},
        {0b1000'0000, 8, "[7]6543210", false},
        {0b1111'0010, 2, "[1]0", false},  // bits above the size have no cell
        {0, 3, "210", false},
    };
    for (const Case& c : cases) {
        selector->setValue(BytePack(c.mask, c.size));
        EXPECT_EQ(cells(), c.cells) << int(c.mask) << "/" << int(c.size);
        EXPECT_EQ(selector->allBytes()->GetValue(), c.all) << int(c.mask) << "/" << int(c.size);
        EXPECT_EQ(selector->value().mask(), c.mask & ((1u << c.size) - 1)) << int(c.mask) << "/" << int(c.size);
        EXPECT_EQ(selector->value().size(), c.size);
    }
}

TEST_F(ByteSelectorTest, AllBytesSelectsEverythingAndUnticksWhenACellGoes) {
    selector->setValue(BytePack(0b0010, 4));
    changes = 0;
    clickAllBytes(true);
    EXPECT_EQ(cells(), "[3][2][1][0]");
    EXPECT_GT(changes, 0);
    // The user drops one cell: no longer all.
    chooseColumns({0, 1, 3});
    EXPECT_FALSE(selector->allBytes()->GetValue());
    EXPECT_EQ(selector->value().mask(), 0b1101);
    // Choosing every cell by hand does not tick the box again.
    chooseColumns({0, 1, 2, 3});
    EXPECT_FALSE(selector->allBytes()->GetValue());
    // Unticking leaves the user's cells alone.
    clickAllBytes(true);
    clickAllBytes(false);
    EXPECT_EQ(cells(), "[3][2][1][0]");
}

TEST_F(ByteSelectorTest, ResizingKeepsTheChosenBytes) {
    // Ticked: every new cell is chosen.
    selector->setSize(4);
    EXPECT_EQ(cells(), "[3][2][1][0]");
    EXPECT_TRUE(selector->allBytes()->GetValue());
    // Unticked with bytes 0 and 1 chosen: the same bytes, the rightmost cells.
    selector->setValue(BytePack(0b0011, 4));
    selector->setSize(6);
    EXPECT_EQ(cells(), "5432[1][0]");
    EXPECT_FALSE(selector->allBytes()->GetValue());
    selector->setSize(1);
    EXPECT_EQ(cells(), "[0]");
    // The grid is as wide as its cells.
    EXPECT_EQ(selector->grid()->GetMinSize().x, selector->grid()->GetMinSize().y);
    // The same size again: nothing happens.
    changes = 0;
    selector->setSize(1);
    EXPECT_EQ(changes, 0);
}

TEST_F(ByteSelectorTest, MoreThanEightBytesFailWithTheBytePackError) {
    selector->setValue(BytePack(0b0001, 2));
    try {
        selector->setSize(9);
        FAIL() << "no error";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "vorn::BytePack::setSize: size must be <= 8.");
    }
    // The grid was rebuilt before the error.
    EXPECT_EQ(selector->grid()->columnCount(), 9);
    // While every byte is chosen there is no pack to resize.
    selector->setValue(BytePack(0b11, 2));
    EXPECT_NO_THROW(selector->setSize(9));
    EXPECT_EQ(selector->grid()->columnCount(), 9);
}

}  // namespace
}  // namespace vorn::gui::wx
