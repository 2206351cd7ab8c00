/*
 * Checks which entries the action id combo box lists, in which order, and how it shows its initial
 * value. The two source functions, wizard names first and action ids second, are shared by all
 * combo boxes, so each test sets them before it makes one.
 */
#include "framework/gui/controls/ActionIdComboBox.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

struct Fixture {
    Fixture() { frame = new wxFrame(nullptr, wxID_ANY, "actions", wxPoint(40, 40), wxSize(300, 200)); }
    ~Fixture() {
        // The frame takes its combo boxes with it; clearing the sources keeps one test's lists out
        // of the next.
        delete frame;
        setActionIdSources({});
    }
    wxFrame* frame;
};

std::vector<std::string> items(ComboBox* combo) {
    std::vector<std::string> out;
    for (int i = 0; i < combo->GetCount(); ++i) out.push_back(combo->itemText(i).utf8_string());
    return out;
}

TEST(ActionIdComboBox, WizardsFirstThenActionsInByteOrder) {
    Fixture f;
    setActionIdSources({[] { return std::vector<std::string>{"tune", "Setup", "\xc3\xa9tape"}; },
                        [] { return std::vector<std::string>{"view/open", "file/save", "File/New"}; }});
    ComboBox* combo = createActionIdComboBox(f.frame, "file/save", wxCB_READONLY);
    // Byte order puts capitals before small letters and both before the accented name, whose first
    // byte is 0xc3. Three wizards and File/New come first, so file/save has index 4.
    EXPECT_EQ(items(combo), (std::vector<std::string>{"wizard/Setup", "wizard/tune", "wizard/\xc3\xa9tape",
                                                      "File/New", "file/save", "view/open"}));
    EXPECT_EQ(combo->currentIndex(), 4);
    EXPECT_EQ(combo->getValueString(), "file/save");
}

TEST(ActionIdComboBox, WithoutUserWizardsListsActionsAndShowsAnyValue) {
    Fixture f;
    setActionIdSources({{}, [] { return std::vector<std::string>{"b", "a"}; }});
    ComboBox* combo = createActionIdComboBox(f.frame, "custom/\xe2\x82\xac", 0);
    EXPECT_EQ(items(combo), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(combo->getValueString().utf8_string(), "custom/\xe2\x82\xac");
    EXPECT_EQ(combo->currentIndex(), -1);

    setActionIdSources({});
    ComboBox* empty = createActionIdComboBox(f.frame, "x", 0);
    EXPECT_EQ(empty->GetCount(), 0);
    EXPECT_EQ(empty->getValueString(), "x");
}

}  // namespace
}  // namespace vorn::gui::wx
