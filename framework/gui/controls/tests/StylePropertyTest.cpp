/*
 * Drives a property that edits one named entry of a style sheet, through the editors it creates
 * and through its own setters. A commit writes into the sheet the property was made for, and an
 * empty or missing entry lets the parent's value show. Several properties can be joined into one
 * that writes to all its members. The last test destroys the sheet or the requester first and
 * expects later edits to change nothing.
 */
#include "framework/gui/controls/StyleProperty.h"

#include "framework/core/Exception.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/TextEdit.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <memory>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

// What the user's commit in an editor does.
void commitText(wxWindow* editor, const char* text) {
    // ASSERT_NE leaves this helper but not the calling test, which goes on to its own checks after
    // a failure here.
    auto* edit = dynamic_cast<TextEdit*>(editor);
    ASSERT_NE(edit, nullptr);
    edit->ChangeValue(text);
    edit->setModifiedByUser(true);
    edit->commit();
}

// Each test gets fresh sheets and a frame to hold its editors. The child is declared after its
// parent and so is destroyed before it.
class StylePropertyTest : public testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "styles");
        child.setParent(&parent);
    }
    // wxWidgets destroys child windows with their parent, so the tests do not delete the editors
    // they place in the frame.
    void TearDown() override { delete frame; }
    wxFrame* frame = nullptr;
    StyleSheet parent;
    StyleSheet child;
};

TEST_F(StylePropertyTest, InheritedValueOwnValueAndReset) {
    parent.set("best_width", std::string("100dp"));
    RCPtr<StyleProperty> property(new StyleProperty("best_width", &child, "Preferred Width",
                                                    "best_width: The preferred width of the item."));
    EXPECT_EQ(property->name(), "best_width");
    EXPECT_EQ(property->label(), "Preferred Width");
    EXPECT_EQ(property->valueText(), "100dp");
    // The value counts as default because the child has no entry of its own; "100dp" comes from
    // the parent.
    EXPECT_TRUE(property->isDefault());
    EXPECT_EQ(property->valueVariant().toString(), "100dp");

    wxWindow* editor = property->createEditorEx({nullptr, frame, false});
    EXPECT_EQ(editor->GetWindowStyleFlag() & 0x1F200000, wxBORDER_THEME);
    EXPECT_EQ(static_cast<TextEdit*>(editor)->text(), "100dp");
    commitText(editor, "80dp");
    // The commit creates an entry in the child that hides the inherited one; the parent keeps
    // "100dp".
    EXPECT_EQ(child.lookupOwn("best_width")->text, "80dp");
    EXPECT_FALSE(property->isDefault());
    EXPECT_EQ(parent.lookupOwn("best_width")->text, "100dp");

    EXPECT_TRUE(property->resetToDefault());
    EXPECT_EQ(property->valueText(), "100dp");
    EXPECT_TRUE(property->isDefault());
    EXPECT_FALSE(property->resetToDefault());  // nothing own left to clear

    // An empty commit leaves an empty own entry: the inherited value shows.
    property->setValue("90dp");
    // This call yields an editor without a border, where createEditorEx above gave one with the
    // theme's border.
    wxWindow* cell = property->createEditor(nullptr, frame);
    EXPECT_EQ(cell->GetWindowStyleFlag() & 0x1F200000, wxBORDER_NONE);
    commitText(cell, "");
    EXPECT_EQ(property->valueText(), "100dp");
    EXPECT_TRUE(property->isDefault());
}

TEST_F(StylePropertyTest, UnknownNameThrows) {
    try {
        // The name is checked on construction, so a property for an unregistered key cannot come
        // into being.
        StyleProperty property("no_such_style_key", &child, "x", "y");
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Style not found: no_such_style_key");
    }
}

TEST_F(StylePropertyTest, SeveralSheetsEditTogether) {
    StyleSheet a, b;
    a.set("padding", std::string("4dp"));
    b.set("padding", std::string("6dp"));
    RCPtr<Property> pa(new StyleProperty("padding", &a, "Padding", ""));
    RCPtr<Property> pb(new StyleProperty("padding", &b, "Padding", ""));
    // The array holds plain pointers; pa and pb keep the properties alive.
    Property* both[] = {pa.get(), pb.get()};
    RCPtr<Property> multi = pa->createMulti(both, 2);
    ASSERT_TRUE(multi);
    EXPECT_TRUE(multi->isMulti());
    EXPECT_FALSE(multi->hasUniformValue());

    wxWindow* editor = multi->createEditorEx({nullptr, frame, true});
    auto* edit = static_cast<TextEdit*>(editor);
    // 4dp and 6dp differ, so the editor shows a hint in place of either value. One commit then
    // overwrites both.
    EXPECT_TRUE(edit->text().empty());
    EXPECT_EQ(edit->GetHint(), "{Multiple}");
    commitText(editor, "5dp");
    EXPECT_EQ(a.lookupOwn("padding")->text, "5dp");
    EXPECT_EQ(b.lookupOwn("padding")->text, "5dp");
    EXPECT_TRUE(multi->hasUniformValue());
    // An editor created after the commit shows the text, since the members now agree.
    auto* again = static_cast<TextEdit*>(multi->createEditorEx({nullptr, frame, true}));
    EXPECT_EQ(again->text(), "5dp");

    // A multi-property among the given ones brings its members.
    StyleSheet c;
    RCPtr<Property> pc(new StyleProperty("padding", &c, "Padding", ""));
    Property* nested[] = {multi.get(), pc.get()};
    RCPtr<Property> wider = pc->createMulti(nested, 2);
    ASSERT_TRUE(wider);
    // Two properties go in and three members come out: those for a and b taken from multi, plus c.
    // The joined property is flattened, not nested.
    EXPECT_EQ(static_cast<MultiProperty<StyleProperty>*>(wider.get())->members().size(), 3u);
    wider->setValue("7dp");
    EXPECT_EQ(c.lookupOwn("padding")->text, "7dp");
    EXPECT_EQ(a.lookupOwn("padding")->text, "7dp");

    // Shown only while every member is.
    EXPECT_TRUE(wider->isVisible());
    // Hiding pb reaches wider although pb came in through multi.
    pb->setVisible(false);
    EXPECT_FALSE(wider->isVisible());
}

TEST_F(StylePropertyTest, DeadSheetOrRequesterChangesNothing) {
    auto sheet = std::make_unique<StyleSheet>();
    sheet->set("min_width", std::string("3dp"));
    RCPtr<StyleProperty> property(new StyleProperty("min_width", sheet.get(), "Minimum Width", ""));
    auto requester = std::make_unique<StandardItemModel>();
    wxWindow* editor = property->createEditorEx({requester.get(), frame, true});
    // The editor outlives its requester here. The commit that follows is dropped and the sheet
    // keeps "3dp".
    requester.reset();
    commitText(editor, "9dp");
    EXPECT_EQ(sheet->lookupOwn("min_width")->text, "3dp");

    // The property does not keep its sheet alive. Once expired it gives an empty text, is not
    // default, and has to let setValue and resetToDefault pass without effect.
    sheet.reset();
    EXPECT_TRUE(property->isExpired());
    EXPECT_EQ(property->valueText(), "");
    EXPECT_FALSE(property->isDefault());
    property->setValue("1dp");
    EXPECT_FALSE(property->resetToDefault());
}

}  // namespace
}  // namespace vorn::gui::wx
