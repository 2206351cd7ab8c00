#include "ecu/definition/gui/TEnumerationCombo.h"

#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/testsupport/definition/TestObjects.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/ComboBoxNative.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <string>
#include <vector>

using namespace vorncom;
using namespace vorncom::test;

namespace {

vorn::String pp(const char* s) { return vorn::String(s); }

// Two enumerated options, "mode" at 0x1000 and "other" at 0x1001, on an
// attached memory calibration.
struct Fixture {
    Fixture() {
        auto* e = def.add(new Enumeration(def.vyn.get()));
        e->addEntry(pp("manual"), Var(int32_t(0)));
        e->addEntry(pp("auto"), Var(int32_t(1)));
        e->addEntry(pp("sport"), Var(int32_t(2)));
        mode = def.add(new Option(def.vyn.get(), pp("mode"), {0x1000, 1, 0}));
        mode->setEnumerationIndex(e->vynIndex());
        other = def.add(new Option(def.vyn.get(), pp("other"), {0x1001, 1, 0}));
        other->setEnumerationIndex(e->vynIndex());
        def.attach();
        def.bytes()[0] = 2;
        frame = new wxFrame(nullptr, wxID_ANY, "enumeration", wxPoint(40, 40), wxSize(300, 200));
        def.calibration->dataChanged.connect([this](const ICalibration::Changes&) { ++changeNotices; });
    }
    ~Fixture() { delete frame; }

    TestDefinition def;
    Option* mode = nullptr;
    Option* other = nullptr;
    wxFrame* frame = nullptr;
    int changeNotices = 0;
};

template <class Combo>
class TEnumerationComboTest : public ::testing::Test {};
using Combos = ::testing::Types<vorn::gui::wx::ComboBox, vorn::gui::wx::ComboBoxNative>;
TYPED_TEST_SUITE(TEnumerationComboTest, Combos);

template <class Combo>
std::vector<std::string> items(Combo* combo) {
    std::vector<std::string> out;
    for (int i = 0; i < int(combo->GetCount()); ++i) out.push_back(combo->itemText(i).ToStdString());
    return out;
}

TYPED_TEST(TEnumerationComboTest, ShowsTheValueWritesChoicesAndFollowsTheCalibration) {
    Fixture f;
    auto* combo = new TEnumerationCombo<TypeParam>(f.frame, f.mode, SiteIndex(), wxCB_READONLY);
    EXPECT_EQ(items(combo), (std::vector<std::string>{"manual", "auto", "sport"}));
    EXPECT_EQ(combo->GetValue(), "sport");
    EXPECT_EQ(combo->linkedCalibration(), f.def.calibration.get());
    std::vector<int> indexes;
    combo->indexChanged.connect([&](int i) { indexes.push_back(i); });

    // The user's choice is written to the calibration.
    combo->SetSelection(1);
    EXPECT_EQ(f.def.bytes()[0], 1);
    EXPECT_EQ(f.mode->getText().ToStdString(), "auto");

    // Another object's change leaves the combo alone.
    indexes.clear();
    ASSERT_TRUE(f.other->setText(pp("manual")));
    EXPECT_EQ(combo->GetValue(), "auto");
    EXPECT_TRUE(indexes.empty());

    // Its own value changed elsewhere: the new text is chosen once and
    // written back unchanged; the echo stops there.
    const int before = f.changeNotices;
    ASSERT_TRUE(f.mode->setText(pp("manual")));
    EXPECT_EQ(combo->GetValue(), "manual");
    EXPECT_EQ(indexes, std::vector<int>{0});
    EXPECT_EQ(f.def.bytes()[0], 0);
    EXPECT_LE(f.changeNotices - before, 2);
}

TYPED_TEST(TEnumerationComboTest, UnboundOrUnenumeratedObjectsGiveAnEmptyComboThatWritesNothing) {
    Fixture f;
    auto* unbound = new TEnumerationCombo<TypeParam>(f.frame, nullptr, SiteIndex(), wxCB_READONLY);
    EXPECT_EQ(unbound->GetCount(), 0u);
    EXPECT_EQ(unbound->linkedCalibration(), nullptr);

    auto* plain = f.def.add(new Option(f.def.vyn.get(), pp("plain"), {0x1002, 1, 0}));
    f.def.attach();
    auto* combo = new TEnumerationCombo<TypeParam>(f.frame, plain, SiteIndex(), wxCB_READONLY);
    EXPECT_EQ(combo->GetCount(), 0u);
    EXPECT_EQ(combo->linkedCalibration(), nullptr);
    const int before = f.changeNotices;
    combo->Append(pp("x"), nullptr);
    combo->SetSelection(0);
    EXPECT_EQ(f.changeNotices, before);
}

TYPED_TEST(TEnumerationComboTest, DestroyedComboNoLongerListens) {
    Fixture f;
    auto* combo = new TEnumerationCombo<TypeParam>(f.frame, f.mode, SiteIndex(), wxCB_READONLY);
    delete combo;
    ASSERT_TRUE(f.mode->setText(pp("auto")));  // no slot left to reach the dead combo
    EXPECT_EQ(f.def.bytes()[0], 1);
}

}  // namespace
