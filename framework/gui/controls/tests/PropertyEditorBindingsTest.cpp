/*
 * Exercises properties bound to plain variables together with the editor windows that show them. A
 * test makes a property over a local variable with some policy, asks it for an editor and checks
 * by a cast which control came out. Changes then go in from both ends: a commit, selection, knob
 * turn or drop must reach the variable, and setValue on the property must reach the control. A
 * Scope comes first, because it installs the editor host and owns the parent frame. The last test
 * sends simulated keys, so it also depends on the event loop and on real focus.
 */
#include "framework/gui/controls/PropertyEditorBindings.h"

#include "framework/core/EnumPolicy.h"
#include "framework/core/Property.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/DirBrowseEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/ListViewComboPopup.h"

#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

// Declared ahead of the variables and properties in a test, so it is destroyed after them. The
// bound variable is therefore already gone when the frame deletes the editors that are left, and
// closing an editor must not write to it.
struct Scope {
    Scope() {
        installPropertyEditorHost();
        frame = new wxFrame(nullptr, wxID_ANY, "properties", wxPoint(40, 40), wxSize(360, 240));
        frame->Show();
    }
    // The frame goes first and takes its remaining child editors with it; the host is removed only
    // when none of them is left.
    ~Scope() {
        delete frame;
        setPropertyEditorHost(nullptr);
    }
    wxFrame* frame;
};

std::shared_ptr<PropertyDescription> describe(const char* name) {
    return makePropertyDescription(String(name), String("Label"), String("Help"));
}

// Stands in for a user who types and leaves the field. ChangeValue sends no text event and does
// not mark the control as modified, so the mark is set by hand before the commit.
void typeAndCommit(TextEdit* edit, const char* text) {
    edit->ChangeValue(text);
    edit->setModifiedByUser(true);
    edit->commit();
}

TEST(PropertyEditorBindings, RealEditBothWaysAndAfterTheEditorIsGone) {
    Scope s;
    double value = 1.5;
    RCPtr<Property> property = PropertyFactory::createField(value, describe("gain"), RealPropertyPolicy(0.0, 2));
    auto* edit = dynamic_cast<DoubleEdit*>(property->createEditor(nullptr, s.frame));
    ASSERT_NE(edit, nullptr);
    // The first text comes from the property's own formatting, so both sides must agree on it
    // exactly.
    EXPECT_EQ(edit->text(), property->valueText());
    typeAndCommit(edit, "2.25");
    EXPECT_DOUBLE_EQ(value, 2.25);
    property->setValue(String("4"));
    EXPECT_EQ(edit->text(), "4");
    edit->Destroy();  // a child window goes at once
    property->setValue(String("5"));  // the binding ended with the editor
    EXPECT_DOUBLE_EQ(value, 5);
}

TEST(PropertyEditorBindings, IntegerEditWorksInThePropertysDisplayBase) {
    Scope s;
    unsigned value = 0x1F;
    UnsignedIntPolicy hex;
    hex.displayBase = 16;
    RCPtr<Property> property = PropertyFactory::createField(value, describe("limit"), hex);
    auto* edit = dynamic_cast<IntEdit*>(property->createEditor(nullptr, s.frame));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->base(), 16);
    EXPECT_EQ(edit->intValue(), 0x1F);
    // The field reads digits in base 16 without a prefix, so "20" becomes 0x20, which is 32 and
    // not 20.
    typeAndCommit(edit, "20");
    EXPECT_EQ(value, 0x20u);
    // From the property's side a "0x" prefix and leading zeros are accepted; the field then holds
    // plain 7.
    property->setValue(String("0x0007"));
    EXPECT_EQ(edit->intValue(), 7);
}

TEST(PropertyEditorBindings, MultiPropertyShowsSeveralValuesUntilOneIsChosen) {
    Scope s;
    double a = 1, b = 2;
    RCPtr<Property> pa = PropertyFactory::createField(a, describe("v"), RealPropertyPolicy(0.0, 2));
    RCPtr<Property> pb = PropertyFactory::createField(b, describe("v"), RealPropertyPolicy(0.0, 2));
    // createMulti gets raw pointers, while pa and pb keep the two members alive for the rest of
    // the test.
    Property* members[] = {pa.get(), pb.get()};
    RCPtr<Property> multi = pa->createMulti(members, 2);
    ASSERT_TRUE(multi);
    auto* edit = dynamic_cast<DoubleEdit*>(multi->createEditor(nullptr, s.frame));
    ASSERT_NE(edit, nullptr);
    // The members hold 1 and 2, so there is no common value to show: the text stays empty and the
    // hint says so. The first commit writes to both members.
    EXPECT_EQ(edit->text(), "");
    EXPECT_EQ(edit->GetHint(), tr("{Multiple}"));
    typeAndCommit(edit, "3");
    EXPECT_DOUBLE_EQ(a, 3);
    EXPECT_DOUBLE_EQ(b, 3);

    YesNoDefault x = YesNoDefaultYes, y = YesNoDefaultNo;
    RCPtr<Property> px = PropertyFactory::createField(x, describe("mode"), EnumPolicy<YesNoDefault>());
    RCPtr<Property> py = PropertyFactory::createField(y, describe("mode"), EnumPolicy<YesNoDefault>());
    Property* modes[] = {px.get(), py.get()};
    RCPtr<Property> both = px->createMulti(modes, 2);
    ASSERT_TRUE(both);
    auto* combo = dynamic_cast<ComboBox*>(both->createEditor(nullptr, s.frame));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->getValueString(), "");
    EXPECT_EQ(combo->hint(), tr("{Multiple}"));
    // A selection writes through at once, with no commit step. Both members change from Yes and No
    // to the same value, so the combo shows ordinary value text again instead of the hint.
    combo->SetSelection(0);  // "Default"
    EXPECT_EQ(x, YesNoDefaultDefault);
    EXPECT_EQ(y, YesNoDefaultDefault);
    EXPECT_EQ(combo->getValueString(), both->valueText());
}

TEST(PropertyEditorBindings, CheckBoxYesNoAndSpinKnob) {
    Scope s;
    bool flag = false;
    RCPtr<Property> check = PropertyFactory::createField(flag, describe("on"), BoolPropertyPolicy());
    auto* box = dynamic_cast<CheckBox*>(check->createEditor(nullptr, s.frame));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(String(box->GetLabel()), check->label());
    // The box has a third state even though this property has one definite value; false must still
    // show as unchecked, not as undetermined.
    EXPECT_TRUE(box->Is3State());
    EXPECT_FALSE(box->GetValue());
    check->setValue(String("1"));
    EXPECT_TRUE(box->GetValue());

    bool answer = false;
    RCPtr<Property> yesNo = PropertyFactory::createField(answer, describe("ok"), YesNoPolicy());
    auto* combo = dynamic_cast<ComboBox*>(yesNo->createEditor(nullptr, s.frame));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->itemText(0), tr("No"));
    EXPECT_EQ(combo->getValueString(), tr("No"));
    // The item index matches the bool: 0 is "No" and 1 is the true answer.
    combo->SetSelection(1);
    EXPECT_TRUE(answer);

    double level = 2;
    RealPropertyPolicy policy(0.0, 2);
    // With a minimum and range set, the editor is a knob with a field; the same policy without
    // them gave a plain DoubleEdit in the first test. The knob runs from 0 to 1, so level 2 sits
    // at (2 - 0) / 10 = 0.2.
    policy.minimum = 0;
    policy.range = 10;
    policy.maxDecimals = 1;
    RCPtr<Property> knobbed = PropertyFactory::createField(level, describe("level"), policy);
    auto* knobEdit = dynamic_cast<SpinKnobEdit*>(knobbed->createEditor(nullptr, s.frame));
    ASSERT_NE(knobEdit, nullptr);
    EXPECT_DOUBLE_EQ(knobEdit->knob()->position(), 0.2);
    knobEdit->knob()->setPosition(0.333);  // written rounded to one decimal
    EXPECT_DOUBLE_EQ(level, 3.3);
    // 0.333 of the range is 3.33, stored as 3.3. The knob stays at 0.333 and is not pulled back to
    // 0.33, so rounding does not make it jump while it is being turned.
    EXPECT_DOUBLE_EQ(knobEdit->knob()->position(), 0.333);
    knobbed->setValue(String("5"));
    EXPECT_DOUBLE_EQ(knobEdit->knob()->position(), 0.5);
    EXPECT_EQ(knobEdit->edit()->text(), knobbed->valueText());
}

TEST(PropertyEditorBindings, FilePathEditBothWays) {
    Scope s;
    String path("/data/maps/base.cal");
    FilenamePolicy policy;
    policy.title = String("Choose a calibration");
    RCPtr<Property> property = PropertyFactory::createField(path, describe("file"), policy);
    auto* edit = dynamic_cast<FileBrowseEdit*>(property->createEditor(nullptr, s.frame));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->path(), "/data/maps/base.cal");
    EXPECT_EQ(edit->textField()->text(), "/data/maps/base.cal");

    property->setValue(String("/data/maps/other.cal"));  // from the property
    EXPECT_EQ(edit->path(), "/data/maps/other.cal");

    typeAndCommit(edit->textField(), "/tmp/typed.cal");  // typed in the field
    EXPECT_EQ(path, "/tmp/typed.cal");
    // A drop needs no commit: it updates the variable and the visible text in one go.
    edit->dropTarget()->dropped(String("/tmp/dropped.cal"));  // dropped on the edit
    EXPECT_EQ(path, "/tmp/dropped.cal");
    EXPECT_EQ(edit->textField()->text(), "/tmp/dropped.cal");

    edit->Destroy();
    property->setValue(String("/after"));  // the binding ended with the editor
    EXPECT_EQ(path, "/after");
}

TEST(PropertyEditorBindings, FolderEditBothWays) {
    Scope s;
    String folder("/data/maps");
    // The two policy arguments come back from the editor as its prompt and its default path.
    DirPolicy policy(String("Choose a folder"), String("/data"));
    RCPtr<Property> property = PropertyFactory::createField(folder, describe("folder"), policy);
    auto* edit = dynamic_cast<DirBrowseEdit*>(property->createEditor(nullptr, s.frame));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->path(), "/data/maps");
    EXPECT_EQ(edit->prompt(), "Choose a folder");
    EXPECT_EQ(edit->defaultPath(), "/data");

    property->setValue(String("/data/other"));  // from the property
    EXPECT_EQ(edit->path(), "/data/other");
    typeAndCommit(edit->textField(), "/tmp/typed");  // typed in the field
    EXPECT_EQ(folder, "/tmp/typed");
    // This drop goes in through the toolkit's file drop call, which takes a list of paths; with
    // one entry, that entry becomes the folder.
    wxArrayString dropped;
    dropped.Add("/tmp/dropped");
    edit->dropTarget()->OnDropFiles(0, 0, dropped);  // dropped on the edit
    EXPECT_EQ(folder, "/tmp/dropped");

    edit->Destroy();
    property->setValue(String("/after"));  // the binding ended with the editor
    EXPECT_EQ(folder, "/after");
}

// The object's value moved on without a notice to the field, which still
// shows the old one: a Return in the field as shown writes nothing; a typed
// value and Return write it.
TEST(PropertyEditorBindings, AReturnInAFieldLeftAsShownWritesNothing) {
    using testing_support::runLoopUntil;
    Scope s;
    double real = 1.5;
    int64_t whole = 3;
    String text("old");
    String folder("/data/old");
    // One row per kind of field. The lambdas hold references to the locals above, so moveOn
    // changes the variable behind the property's back and held reads it directly, not through the
    // property.
    struct Case {
        const char* what;
        RCPtr<Property> property;
        std::function<void()> moveOn;  // the object's own change, unannounced
        std::function<std::string()> held;
        const char* moved;
        const char* typed;
    };
    // std::to_string prints a double with six decimals, hence "42.500000" for 42.5.
    const std::vector<Case> cases = {
        {"a real", PropertyFactory::createField(real, describe("gain"), RealPropertyPolicy(0.0, 2)),
         [&] { real = 42.5; }, [&] { return std::to_string(real); }, "42.500000", "7"},
        {"an integer", PropertyFactory::createField(whole, describe("count"), IntegerPropertyPolicy<int64_t>()),
         [&] { whole = 9; }, [&] { return std::to_string(whole); }, "9", "7"},
        {"a text", PropertyFactory::createField(text, describe("name"), StringPropertyPolicy()),
         [&] { text = String("new"); }, [&] { return text.utf8_string(); }, "new", "7"},
        {"a folder", PropertyFactory::createField(folder, describe("folder"), DirPolicy(String("Folder"), String("/"))),
         [&] { folder = String("/data/new"); }, [&] { return folder.utf8_string(); }, "/data/new", "7"},
    };
    wxUIActionSimulator sim;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wxWindow* editor = c.property->createEditor(nullptr, s.frame);
        ASSERT_NE(editor, nullptr);
        editor->SetSize(10, 10, 300, -1);
        // The folder editor is a composite, so its inner text field is taken; the other editors
        // are text fields themselves.
        auto* field = dynamic_cast<TextEdit*>(editor);
        if (!field)
            if (auto* browse = dynamic_cast<DirBrowseEdit*>(editor)) field = browse->textField();
        ASSERT_NE(field, nullptr);
        // The counter lives for one pass, and the editor whose signal refers to it is destroyed at
        // the end of that pass.
        int enters = 0;
        field->enterPressed.connect([&enters](const String&) { ++enters; });
        const std::string shown = field->text().utf8_string();
        c.moveOn();
        ASSERT_TRUE(testing_support::focusIntoAndWait(field));
        sim.Char(WXK_RETURN);
        // Simulated keys arrive later through the event loop. Waiting for the signal shows that
        // the Return was handled; without it, the check that nothing was written could pass before
        // the key even arrived.
        ASSERT_TRUE(runLoopUntil([&] { return enters == 1; }));
        EXPECT_EQ(c.held(), c.moved) << "the field showed " << shown;

        ASSERT_TRUE(testing_support::focusIntoAndWait(field));
        // With everything selected, the typed text replaces the old value instead of being
        // inserted into it.
        field->SelectAll();
        sim.Text(c.typed);
        // The text must be complete before Return is sent, or a half-typed value could be the one
        // written.
        ASSERT_TRUE(runLoopUntil([&] { return field->text().utf8_string() == c.typed; }));
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(runLoopUntil([&] { return enters == 2; }));
        // Only the first character is compared, because the real reads back as "7.000000" while
        // the others read "7".
        EXPECT_EQ(c.held().substr(0, 1), "7");
        editor->Destroy();
    }
}

}  // namespace
}  // namespace vorn::gui::wx
