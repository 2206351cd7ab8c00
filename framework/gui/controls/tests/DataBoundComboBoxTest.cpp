/*
 * Checks that a typed combo box keeps its row, its value and its change signal in step, for
 * hand-filled items and for rows built from an enumeration.
 */
#include "framework/gui/controls/DataBoundComboBox.h"

#include "framework/core/Translator.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <vector>

namespace vorn::gui::wx {
namespace {

struct Frame : vorn::testing_support::TestFrame {
    Frame() : TestFrame("bound", wxSize(300, 200), false) {}
};

TEST(DataBoundComboBox, ValuesSelectAndReportOnce) {
    Frame f;
    auto* combo = new DataBoundComboBox<int>(f.frame, wxCB_READONLY);
    combo->Append("ten", 10);
    combo->Append("twenty", 20);
    combo->Append("thirty", 30);
    std::vector<int> values;
    combo->valueChanged.connect([&](int v) { values.push_back(v); });
    EXPECT_TRUE(combo->setValue(20));
    EXPECT_EQ(combo->currentIndex(), 1);
    // Setting the value already held succeeds without a second report, so 20 appears once in the
    // list below.
    EXPECT_TRUE(combo->setValue(20));
    // 40 was not appended, so the call fails and row 1 stays selected.
    EXPECT_FALSE(combo->setValue(40));
    EXPECT_EQ(combo->currentIndex(), 1);
    combo->SetSelection(-1);  // a cleared selection reports no value
    EXPECT_EQ(values, std::vector<int>{20});
    combo->SetSelection(2);
    EXPECT_EQ(combo->value(), 30);
    EXPECT_EQ(values, (std::vector<int>{20, 30}));
}

TEST(DataBoundComboBox, EnumerationCombosListNamesByUntranslatedSpelling) {
    Frame f;
    auto* combo = new EnumComboBox<YesNoDefault>(f.frame);
    ASSERT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->itemText(0), tr("Default"));
    EXPECT_EQ(combo->itemText(1), tr("No"));
    EXPECT_EQ(combo->itemText(2), tr("Yes"));
    std::vector<YesNoDefault> values;
    combo->valueChanged.connect([&](YesNoDefault v) { values.push_back(v); });
    // Sorted by untranslated name, the rows are Default, No, Yes, so row 2 must yield
    // YesNoDefaultYes whatever that enumerator's number is.
    combo->SetSelection(2);
    EXPECT_EQ(values, std::vector<YesNoDefault>{YesNoDefaultYes});

    // The start value is selected during creation, so text and value agree without a further
    // setValue.
    auto* created = createEnumCombo<YesNoDefault>(f.frame, YesNoDefaultNo, wxCB_READONLY);
    EXPECT_EQ(created->getValueString(), tr("No"));
    EXPECT_EQ(created->value(), YesNoDefaultNo);
}

}  // namespace
}  // namespace vorn::gui::wx
