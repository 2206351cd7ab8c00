/*
 * Builds property forms over small models in a real frame and checks what a user would meet:
 * groups and rows, greying, widths, fonts, drawn pixels, and where drags and wheel turns go. Scope
 * supplies the editor host, frame and form; the properties derived from ScriptProperty make
 * editors that a test can count, script or look into. A test fills a model, hands it to setModel()
 * and then often runs the event loop, because resizing and the removal of windows finish in later
 * events. The PropertyFormInput tests move the real pointer and wheel through the X server.
 */
#include "framework/gui/grids/PropertyForm.h"

#include "framework/core/Exception.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/Buddyable.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/ScrollBar.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/settings.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// After the X headers: it undoes their macros.
#include "framework/testsupport/ScreenPoints.h"

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// Binds the property to the caller's variable: a committed edit is written straight into value, so
// the variable has to stay in place while the form can edit it. The name doubles as the label, and
// "Help" is the text the tooltip checks look for.
RCPtr<Property> textField(String& value, const char* name) {
    return PropertyFactory::createField(value, makePropertyDescription(String(name), String(name), String("Help")),
                                        StringPropertyPolicy());
}

RCPtr<Property> boolField(bool& value, const char* name) {
    return PropertyFactory::createField(value, makePropertyDescription(String(name), String(name), String("Help")),
                                        BoolPropertyPolicy());
}

// A property whose editor is a plain text edit and whose editor creation
// can run a script (to change the model under the form).
class ScriptProperty : public Property {
public:
    // Without a label of its own the property shows its name.
    explicit ScriptProperty(const char* name, const char* label = nullptr)
        : m_name(name), m_label(label ? label : name) {}

    const String& name() const override { return m_name; }
    const String& label() const override { return m_label; }
    const String& helpText() const override { return m_help; }
    String valueText() const override { return m_value; }
    void setValue(const String& text) override { m_value = text; }
    Variant valueVariant() const override { return Variant(m_value); }
    // Values given as a variant are dropped; only setValue() changes the text that a new editor
    // starts with.
    void setValueVariant(const Variant&) override {}
    wxWindow* createEditor(Model*, wxWindow* parent) override {
        // Counted before the script runs, so a script that throws leaves created one higher
        // although no editor was made.
        ++created;
        if (onCreate) onCreate();
        return new TextEdit(parent, m_value);
    }
    // Counts the editors handed back to the property. A form that destroys an editor window itself
    // leaves released unchanged, which is how the tests tell the two ways apart.
    void destroyEditor(Model*, wxWindow* editor) override {
        ++released;
        editor->Destroy();
    }
    bool isDefault() const override { return true; }
    bool isEditable() const override { return editable; }
    void expire() override {}

    bool editable = true;
    int created = 0;
    int released = 0;
    // Runs inside createEditor(), that is, in the middle of a form's build.
    std::function<void()> onCreate;

private:
    String m_name;
    String m_label;
    String m_help{"Help"};
    String m_value{"v"};
};

// A number editor behind the value interface the drag-value controller
// steers.
class ValueEdit : public wxWindow, public Buddyable {
public:
    explicit ValueEdit(wxWindow* parent) : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(60, 20)) {}
    double value() override { return number; }
    void setValue(double v) override { number = v; }
    // The last figure is the step: a drag over the label changes the number by 0.5 for each pixel.
    Range range() override { return Range{0.0, 100.0, 0.5}; }
    double number = 10.0;
};

class NumberProperty : public ScriptProperty {
public:
    using ScriptProperty::ScriptProperty;
    // Replaces the scripted creation, so created and onCreate play no part here. The pointer kept
    // in edit is valid only until the form drops this editor.
    wxWindow* createEditor(Model*, wxWindow* parent) override { return edit = new ValueEdit(parent); }
    ValueEdit* edit = nullptr;
};

// The surroundings a test needs: the global editor host, a shown frame and an empty form in it.
// Declared first in a test, it is destroyed last, after the model, so the form must cope with its
// model going away.
struct Scope {
    Scope() {
        installPropertyEditorHost();
        frame = new wxFrame(nullptr, wxID_ANY, "form", wxPoint(40, 40), wxSize(420, 520));
        form = new PropertyForm(frame);
        frame->Show();
        // The tests size the frame by its client area: asked before a window
        // manager has framed it, the toolkit takes the decorations it learns
        // of later off the size asked for.
        EXPECT_TRUE(vorn::testing_support::waitUntilPlaced(frame));
    }
    ~Scope() {
        // Deleted at once instead of through Destroy(), which would put a top-level window off
        // until idle time. The form and its editors are thus gone before the host is taken away.
        delete frame;
        setPropertyEditorHost(nullptr);
    }
    // The form's shown child windows (pending deletions left out), in order.
    std::vector<wxWindow*> shownChildren() const {
        // Scroll bars and the corner filler are children of the form too, but belong to no group;
        // with them in the list an empty form would never look empty.
        std::vector<wxWindow*> out;
        for (wxWindow* w : form->GetChildren())
            if (w->IsShown() && !wxPendingDelete.Member(w) && !dynamic_cast<ScrollBar*>(w) && w != form->cornerFiller())
                out.push_back(w);
        return out;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& g : form->groups()) out.push_back(g->title->GetLabel().ToStdString());
        return out;
    }
    wxFrame* frame;
    PropertyForm* form;
};

TEST(PropertyForm, GroupsFollowTheCategoriesOfTheModel) {
    // Plain properties at the top go under "General"; an empty category has
    // no group; a category holding only categories has a title and no rows.
    Scope s;
    String a("a"), b("b"), c("c");
    bool flag = true;
    PropertyModel model;
    model.addProperty(textField(a, "alpha"));
    PropertyCategory* engine = model.findOrAddCategory(String("engine"), String("Engine"));
    model.addProperty(textField(b, "beta"), engine);
    model.addProperty(boolField(flag, "enabled"), engine);
    model.findOrAddCategory(String("empty"), String("Empty"));
    PropertyCategory* outer = model.findOrAddCategory(String("outer"), String("Outer"));
    // "gamma" lies two levels down: Outer's group gets no row for it, and Inner gets no group of
    // its own.
    Property* inner = model.addProperty(RCPtr<Property>(new PropertyCategory(String("inner"), String("Inner"))), outer);
    model.addProperty(textField(c, "gamma"), inner);
    s.form->setModel(GuardedPtr<PropertyModel>(&model));

    EXPECT_EQ(s.titles(), (std::vector<std::string>{"General", "Engine", "Outer"}));
    const auto& groups = s.form->groups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0]->rows.size(), 1u);
    ASSERT_EQ(groups[1]->rows.size(), 2u);
    EXPECT_TRUE(groups[2]->rows.empty());
    EXPECT_FALSE(s.form->noPropertiesNotice()->IsShown());

    // The window tree holds, per group, title, rows (label then editor) and
    // separator; the check box has no label beside it.
    const PropertyFormRow& check = *groups[1]->rows[1];
    ASSERT_TRUE(check.editor);
    EXPECT_FALSE(check.label);
    EXPECT_NE(dynamic_cast<CheckBox*>(check.editor.get()), nullptr);
    // Collects the windows that the groups claim to have. Comparing them with the real children
    // finds both a missing window and one left over that no group knows.
    std::vector<wxWindow*> expected;
    for (const auto& g : groups) {
        expected.push_back(g->title.get());
        for (const auto& r : g->rows) {
            if (r->label) expected.push_back(r->label.get());
            expected.push_back(r->editor.get());
        }
        expected.push_back(g->separator.get());
    }
    std::vector<wxWindow*> shown = s.shownChildren();
    // Sorted by address on both sides, so the comparison is about which windows exist and not
    // about their order.
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);

    // The title is bold, the labels in the form's font, right-aligned beside
    // their editors.
    EXPECT_EQ(groups[0]->title->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    const PropertyFormRow& alpha = *groups[0]->rows[0];
    EXPECT_EQ(alpha.label->GetFont().GetPointSize(), s.form->labelFont().GetPointSize());
    EXPECT_EQ(alpha.label->GetToolTipText(), "Help");
    EXPECT_EQ(alpha.editor->GetToolTipText(), "Help");
    EXPECT_EQ(alpha.editor->GetMinSize().GetWidth(), 100);
    EXPECT_LT(alpha.label->GetRect().GetRight(), alpha.editor->GetRect().GetLeft());
    EXPECT_EQ(alpha.label->GetRect().GetTop() > groups[0]->title->GetRect().GetBottom(), true);
    EXPECT_GT(groups[0]->separator->GetRect().GetTop(), alpha.editor->GetRect().GetTop());
    EXPECT_EQ(groups[0]->separator->GetSize().GetHeight(), 1);

    // An empty guarded pointer means "no model", which differs from a model without properties:
    // only the latter brings up the notice.
    s.form->setModel(GuardedPtr<PropertyModel>());
    runLoopFor(20ms);
    EXPECT_TRUE(s.form->groups().empty());
    EXPECT_TRUE(runLoopUntil([&] { return s.shownChildren().empty(); })) << "no model: not even the notice";
}

TEST(PropertyForm, OnlyCategoriesOnlyPlainOrNothing) {
    struct Case {
        const char* name;
        bool plain;
        bool category;
        std::vector<std::string> titles;
    };
    // The expected titles also decide about the notice: it shows exactly when there are none. Each
    // case gets a fresh Scope, so no window of an earlier form can take part.
    for (const Case& c : {Case{"only categories", false, true, {"Cat"}}, Case{"only plain", true, false, {"General"}},
                          Case{"empty", false, false, {}}}) {
        Scope s;
        String v("x");
        PropertyModel model;
        if (c.plain) model.addProperty(textField(v, "p"));
        if (c.category) model.addProperty(textField(v, "q"), model.findOrAddCategory(String("cat"), String("Cat")));
        s.form->setModel(GuardedPtr<PropertyModel>(&model));
        EXPECT_EQ(s.titles(), c.titles) << c.name;
        EXPECT_EQ(s.form->noPropertiesNotice()->IsShown(), c.titles.empty()) << c.name;
        if (c.titles.empty()) {
            // The notice's text shows whole in its bold font.
            Label* text = s.form->noPropertiesNotice()->label();
            // The sizes are compared only once the label is on screen.
            ASSERT_TRUE(runLoopUntil([&] { return text->IsShownOnScreen(); }));
            EXPECT_GE(text->GetSize().x, text->GetTextExtent(text->GetLabel()).x) << c.name;
        }
    }
}

TEST(PropertyForm, GreyingFollowsEnabledAndReadOnlyState) {
    Scope s;
    PropertyModel model;
    // The plain pointer stays usable because the model holds a reference to the property for the
    // whole test.
    auto* prop = new ScriptProperty("speed", "Speed");
    model.addProperty(RCPtr<Property>(prop));
    s.form->setModel(GuardedPtr<PropertyModel>(&model));
    const PropertyFormRow& row = *s.form->groups().at(0)->rows.at(0);
    // Taken while the property is enabled and editable; these are the colours the row has to
    // return to after being grey.
    const wxColour labelColour = row.label->GetForegroundColour();
    const wxColour editorColour = row.editor->GetForegroundColour();
    const wxColour grey = themeColour(17);
    ASSERT_NE(labelColour, grey);

    struct Step {
        bool enabled;
        bool editable;
        bool labelGrey;
        bool editorGrey;
    };
    // The label greys only with a disabled property, the editor with a read-only one as well. For
    // {true, false} the label keeps its colour and the editor is grey but still an enabled window.
    // The normal state comes up twice, so the way back is checked from "disabled" and from
    // "disabled and read-only".
    for (const Step& step : {Step{false, true, true, true}, Step{true, true, false, false},
                             Step{true, false, false, true}, Step{false, false, true, true},
                             Step{true, true, false, false}}) {
        prop->setEnabled(step.enabled);
        // Neither change rebuilds the form, so the row taken before the loop remains the same one;
        // the update pass below does the greying.
        prop->editable = step.editable;
        s.form->UpdateWindowUI(wxUPDATE_UI_RECURSE);  // the pass the toolkit runs when idle
        const std::string where = std::to_string(step.enabled) + "/" + std::to_string(step.editable);
        EXPECT_EQ(row.label->GetForegroundColour(), step.labelGrey ? grey : labelColour) << where;
        EXPECT_EQ(row.editor->GetForegroundColour(), step.editorGrey ? grey : editorColour) << where;
        EXPECT_EQ(row.editor->IsEnabled(), step.enabled) << where;
    }
}

TEST(PropertyForm, AModelChangingDuringTheBuildGetsTheGuardAndNoHalfForm) {
    Scope s;
    PropertyModel model;
    String a("a");
    model.addProperty(textField(a, "first"));
    auto* prop = new ScriptProperty("second");
    model.addProperty(RCPtr<Property>(prop));
    // This build runs without a script and gives the full form that the failing rebuilds start
    // from.
    s.form->setModel(GuardedPtr<PropertyModel>(&model));
    ASSERT_EQ(s.form->groups().at(0)->rows.size(), 2u);

    struct Case {
        std::function<void()> reenter;
        const char* text;
    };
    // The two scripts come back into the form by different doors: a change of the model makes it
    // tear down its controls, the direct call makes it build them again. Each is stopped by its
    // own guard, told apart by the message.
    for (const Case& c : {Case{[&] { model.changed(); }, "PropertyForm::destroyControls() guard"},
                          Case{[&] { s.form->buildControls(); }, "PropertyForm::buildControls() guard"}}) {
        // The scripted property is the second one, so the first row already stands when the guard
        // throws. That row is the half form that must not remain.
        prop->onCreate = c.reenter;
        try {
            s.form->rebuild();
            // Reached only if rebuild() returns normally, which would mean that the nested call
            // went through.
            ADD_FAILURE() << "no guard exception for " << c.text;
        } catch (const InternalException& e) {
            EXPECT_EQ(e.message(), String(c.text));
        }
        // Lets the loop finish with the windows of the broken build before the children are looked
        // at.
        runLoopFor(20ms);
        EXPECT_TRUE(s.form->groups().empty()) << c.text;
        EXPECT_TRUE(runLoopUntil([&] { return s.shownChildren().empty(); })) << c.text;
        // The building state ends with a failed build as well, not only with a completed one.
        EXPECT_FALSE(s.form->isBuilding());
    }
    // Without this the last case's script would run again and stop the rebuild like the ones
    // before.
    prop->onCreate = nullptr;
    s.form->rebuild();
    EXPECT_EQ(s.form->groups().at(0)->rows.size(), 2u) << "the form builds again afterwards";
}

TEST(PropertyForm, ALayoutFailureLeavesAnEmptyForm) {
    Scope s;
    PropertyModel model;
    auto* prop = new ScriptProperty("p");
    model.addProperty(RCPtr<Property>(prop));
    // Spoils one layout only: setModel() meets the failure and keeps it to itself, and the rebuild
    // at the end succeeds without further preparation.
    s.form->failNextLayoutForTest();
    EXPECT_NO_THROW(s.form->setModel(GuardedPtr<PropertyModel>(&model)));
    runLoopFor(20ms);
    EXPECT_TRUE(s.form->groups().empty());
    EXPECT_TRUE(runLoopUntil([&] { return s.shownChildren().empty(); }));
    // Equal counts mean that the property got back as many editors as it made, although the layout
    // failed after their creation.
    EXPECT_EQ(prop->released, prop->created) << "the editor went back to its property";
    s.form->rebuild();
    EXPECT_EQ(s.form->groups().size(), 1u);
}

TEST(PropertyForm, ADestroyedModelsEditorsAreDestroyedNotHandedBack) {
    Scope s;
    RCPtr<PropertyModel> model(new PropertyModel);
    auto* prop = new ScriptProperty("p");
    // Keeps the property alive beyond its model, so that its counter can still be read at the end.
    RCPtr<Property> keep(prop);
    model->addProperty(keep);
    s.form->setModel(GuardedPtr<PropertyModel>(model.get()));
    // The weak reference turns null when the window is destroyed, so it can be asked about an
    // editor that no longer exists.
    wxWeakRef<wxWindow> editor = s.form->groups().at(0)->rows.at(0)->editor;
    model = RCPtr<PropertyModel>();
    EXPECT_EQ(s.form->model(), nullptr);
    s.form->rebuild();
    EXPECT_TRUE(s.form->groups().empty());
    // destroyEditor() takes the model as an argument, and there is none any more: the form removes
    // the window itself and the property is not called.
    EXPECT_EQ(prop->released, 0);
    EXPECT_TRUE(runLoopUntil([&] { return !editor; })) << "the editor window is gone";
}

// A check box's text is its label: at the least width the form asks for,
// each box shows its text whole inside the form, whatever the text's length.
TEST(PropertyForm, AtItsLeastWidthEveryCheckBoxShowsItsText) {
    // Both width modes are tried, since the mode changes the minimum width that the form asks for.
    for (const bool fixedWidth : {false, true}) {
        SCOPED_TRACE(fixedWidth ? "fixed width" : "free width");
        Scope s;
        s.form->setFixedWidth(fixedWidth);
        PropertyModel model;
        String name("engine");
        bool scaled = false, snap = false, alias = false, raw = false;
        model.addProperty(textField(name, "name"));
        model.addProperty(boolField(scaled, "User Scaled"));
        model.addProperty(boolField(snap, "Snap Nearest"));
        model.addProperty(boolField(alias, "Alias Warnings"));
        model.addProperty(boolField(raw, "Use Raw Conversions of every selected item"));
        s.form->setModel(GuardedPtr<PropertyModel>(&model));
        // Read after setModel(), because the minimum depends on the rows. The frame is then given
        // exactly this width, the tightest one the form allows.
        const int least = s.form->GetMinSize().x;
        s.frame->SetClientSize(least, 520);
        s.frame->Layout();
        // The new size reaches the form through events, so measuring right after the call could
        // still see the old one.
        ASSERT_TRUE(runLoopUntil([&] { return s.form->GetSize().x == least; })) << s.form->GetSize().x;
        const int visible = s.form->GetClientSize().x;
        for (const auto& row : s.form->groups().at(0)->rows) {
            auto* box = dynamic_cast<CheckBox*>(row->editor.get());
            // The text row has no check box and is passed over.
            if (!box) continue;
            SCOPED_TRACE(box->GetLabel().ToStdString());
            EXPECT_GE(box->GetSize().x, box->GetBestSize().x);
            EXPECT_LE(box->GetRect().GetRight(), visible) << "inside the form";
        }
    }
}

// The properties panel's first width (185 pixels, scaled) is narrower than
// a name column and a check box's text: the box spans the row and shows its
// text whole all the same.
TEST(PropertyForm, AtThePanelsFirstWidthEveryCheckBoxShowsItsText) {
    Scope s;
    s.form->setFixedWidth(true);
    PropertyModel model;
    String name("engine");
    bool scaled = false, snap = false, alias = false, raw = false;
    model.addProperty(textField(name, "name"));
    model.addProperty(boolField(scaled, "User Scaled"));
    model.addProperty(boolField(snap, "Snap Nearest"));
    model.addProperty(boolField(alias, "Alias Warnings"));
    model.addProperty(boolField(raw, "Use Raw Conversions"));
    s.form->setModel(GuardedPtr<PropertyModel>(&model));
    // Scales in whole numbers: at 125 percent, 125 * 185 / 100 gives 231 pixels.
    const int width = dpiScalePercent(s.form) * 185 / 100;
    s.frame->SetClientSize(width, 520);
    s.frame->Layout();
    ASSERT_TRUE(runLoopUntil([&] { return s.form->GetSize().x == width; })) << s.form->GetSize().x;
    const int visible = s.form->GetClientSize().x;
    int boxes = 0;
    for (const auto& row : s.form->groups().at(0)->rows) {
        auto* box = dynamic_cast<CheckBox*>(row->editor.get());
        if (!box) continue;
        // Counted so that the test cannot pass by skipping every row; the check after the loop
        // wants all four boxes.
        ++boxes;
        SCOPED_TRACE(box->GetLabel().ToStdString());
        // The box's mark and text take its best width from its left edge.
        EXPECT_GE(box->GetSize().x, box->GetBestSize().x);
        EXPECT_GE(box->GetRect().GetLeft(), 0);
        // Adds the best width to the left edge instead of taking the right edge: a box that spans
        // the row may be wider than its text, and only mark and text have to fit.
        EXPECT_LE(box->GetRect().GetLeft() + box->GetBestSize().x, visible) << "the text inside the form";
    }
    EXPECT_EQ(boxes, 4);
}

TEST(PropertyForm, FontsMinimumWidthAndScrollStep) {
    Scope s;
    s.form->SetFont(wxFont(wxFontInfo(10)));
    // The label and title fonts are derived from the form's font and have to be worked out anew
    // after SetFont(): 10 points give 9 for both.
    s.form->updateFonts();
    EXPECT_EQ(s.form->labelFont().GetPointSize(), 9);
    EXPECT_EQ(s.form->titleFont().GetPointSize(), 9);
    EXPECT_EQ(s.form->titleFont().GetWeight(), wxFONTWEIGHT_BOLD);

    PropertyModel model;
    String v("x");
    model.addProperty(textField(v, "p"));
    s.form->setModel(GuardedPtr<PropertyModel>(&model));
    const int percent = dpiScalePercent(s.form);
    const int bar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, s.form);
    // At 150 percent the limit is 150 * 264 / 100 = 396 pixels plus the width of a vertical scroll
    // bar.
    EXPECT_GE(s.form->GetMinSize().GetWidth(), percent * 264 / 100 + bar);
    // No minimum height is set (-1); a form that is too tall scrolls.
    EXPECT_EQ(s.form->GetMinSize().GetHeight(), -1);
    s.form->setFixedWidth(true);
    // The minimum is compared only after a rebuild in the new width mode.
    s.form->rebuild();
    EXPECT_LT(s.form->GetMinSize().GetWidth(), percent * 264 / 100 + bar) << "a small form may be narrower";

    int x = 0, y = 0;
    s.form->GetScrollPixelsPerUnit(&x, &y);
    // A zero unit means no sideways scrolling at all.
    EXPECT_EQ(x, 0);
    EXPECT_GT(y, 8);
}

TEST(PropertyForm, AValueTypedIntoItsControlReachesTheModelAndTheFormIsDrawn) {
    Scope s;
    PropertyModel model;
    String name("engine");
    bool on = false;
    model.addProperty(textField(name, "name"));
    model.addProperty(boolField(on, "on"));
    s.form->setModel(GuardedPtr<PropertyModel>(&model));
    s.frame->Layout();
    runLoopFor(50ms);

    const auto& rows = s.form->groups().at(0)->rows;
    auto* edit = dynamic_cast<TextEdit*>(rows.at(0)->editor.get());
    ASSERT_NE(edit, nullptr);
    // ChangeValue() sends no text event, so the edit is marked as the user's by hand before
    // commit().
    edit->ChangeValue("turbo");
    edit->setModifiedByUser(true);
    edit->commit();
    EXPECT_EQ(name, String("turbo"));
    // The value is read back by both ways, from the bound variable and through the model, whose
    // column 1 holds the value text.
    EXPECT_EQ(model.text(model.index(0, 1, ModelIndex()), DisplayRole), String("turbo"));

    auto* box = dynamic_cast<CheckBox*>(rows.at(1)->editor.get());
    ASSERT_NE(box, nullptr);
    box->SetValue(true);
    // SetValue() changes the box without an event. The click is therefore built by hand, with 1 as
    // the checked state, and sent through the box's own handler.
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(1);
    box->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(on);

    wxBitmap shot;
    snapshotWindow(s.form, shot, 24);
    ASSERT_TRUE(shot.IsOk());
    const wxImage image = shot.ConvertToImage();
    const wxRect line = s.form->groups().at(0)->separator->GetRect();
    ASSERT_GT(line.width, 0);
    // The separator is one pixel high, so its top edge is the only row to sample; the middle keeps
    // clear of the ends.
    const wxPoint p(line.x + line.width / 2, line.y);
    ASSERT_TRUE(wxRect(0, 0, image.GetWidth(), image.GetHeight()).Contains(p));
    EXPECT_EQ(wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y)), themeColour(16))
        << "the separator line is drawn in the shadow colour";
}

TEST(PropertyForm, DraggingOnANumberRowsLabelStepsItsEditor) {
    Scope s;
    PropertyModel model;
    String name("engine");
    // Held here as well as in the model, because the test reads the editor through this property.
    RCPtr<NumberProperty> number(new NumberProperty("boost"));
    model.addProperty(textField(name, "name"));
    model.addProperty(number);
    s.form->setModel(GuardedPtr<PropertyModel>(&model));
    runLoopFor(30ms);

    const auto& rows = s.form->groups().at(0)->rows;
    wxWindow* label = rows.at(1)->label.get();
    ASSERT_NE(label, nullptr);
    ASSERT_NE(number->edit, nullptr);
    // Hands the event straight to the window's handler, without the real pointer. The button
    // counts as held for the press and the motion, and as up for the release.
    auto mouse = [&](wxWindow* target, wxEventType type, int y) {
        wxMouseEvent event(type);
        event.m_x = 5;
        event.m_y = y;
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(event);
    };
    mouse(label, wxEVT_LEFT_DOWN, 10);
    mouse(label, wxEVT_MOTION, 6);  // four pixels up, 0.5 a pixel
    mouse(label, wxEVT_LEFT_UP, 6);
    // Upwards raises the value: from y 10 to y 6 is four pixels at 0.5 each, so 10 becomes 12.
    EXPECT_DOUBLE_EQ(number->edit->number, 12.0);

    // A text row's label has nothing to steer.
    wxWindow* textLabel = rows.at(0)->label.get();
    ASSERT_NE(textLabel, nullptr);
    mouse(textLabel, wxEVT_LEFT_DOWN, 10);
    // Ten pixels up would add 5 and give 17 if this drag reached the number editor.
    mouse(textLabel, wxEVT_MOTION, 0);
    mouse(textLabel, wxEVT_LEFT_UP, 0);
    EXPECT_DOUBLE_EQ(number->edit->number, 12.0);
    // A drag that kept the mouse captured would go on receiving the pointer's events after the
    // release.
    EXPECT_FALSE(s.frame->HasCapture() || label->HasCapture() || textLabel->HasCapture());
}

// A property whose editor is a choice of the given items, or a compound
// editor: a text field with a button beside it, in a panel.
class ChoiceProperty : public ScriptProperty {
public:
    ChoiceProperty(const char* label, std::vector<wxString> items) : ScriptProperty(label), m_items(std::move(items)) {}
    wxWindow* createEditor(Model*, wxWindow* parent) override {
        auto* choice = new wxChoice(parent, wxID_ANY);
        for (const wxString& item : m_items) choice->Append(item);
        // Selects the last item, so a test puts the text to be shown at the end of the list. An
        // empty list gives -1, which is no selection.
        choice->SetSelection(int(m_items.size()) - 1);
        return choice;
    }

private:
    std::vector<wxString> m_items;
};

class CompoundProperty : public ScriptProperty {
public:
    // Only the pointer is kept, so the text has to outlive the property; a string literal does.
    CompoundProperty(const char* label, const char* text) : ScriptProperty(label), m_text(text) {}
    wxWindow* createEditor(Model*, wxWindow* parent) override {
        auto* panel = new Panel(parent, 0);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        auto* field = new TextEdit(panel, String(m_text));
        // The field takes the panel's spare width but may shrink to 40 pixels, so the panel's
        // least width says nothing about how long the text is.
        field->SetMinSize(wxSize(40, -1));
        sizer->Add(field, 1, wxEXPAND);
        sizer->Add(new wxButton(panel, wxID_ANY, wxS("..."), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT));
        panel->SetSizer(sizer);
        return panel;
    }

private:
    const char* m_text;
};

// The room the frame of a text field of this one's border takes beside its
// text, measured on an empty field: the toolkit's measure of a field with
// text counts how far the text is scrolled.
int emptyFieldFrame(wxWindow* field) {
    // The probe sits in the same parent and copies only the border style, since the border decides
    // the frame's width. The size for a text of width 0 is then the frame alone.
    auto* probe = new wxTextCtrl(field->GetParent(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 field->GetWindowStyleFlag() & wxBORDER_MASK);
    const int frame = probe->GetSizeFromTextSize(0).x;
    probe->Destroy();
    return frame;
}

// What of the form is cut at its present width: a name wider than its
// label, a text wider than its field, a choice narrower than its best
// width, an editor past the visible width. Texts in their windows' fonts.
std::string cutOf(PropertyForm& form) {
    // Returns an empty string when nothing is cut and otherwise names each part that is, so a
    // failed comparison shows at once what did not fit.
    const int visible = form.GetClientSize().x;
    std::string cut;
    const auto value = [&](wxWindow* field) {
        if (auto* entry = dynamic_cast<wxTextEntry*>(field)) {
            // A text 200 pixels wide in a frame of 10 needs a field of at least 210. Windows that
            // are neither text entries nor choices pass without a check.
            if (field->GetSize().x < field->GetTextExtent(entry->GetValue()).x + emptyFieldFrame(field))
                cut += " text " + entry->GetValue().utf8_string();
        } else if (dynamic_cast<wxChoice*>(field) && field->GetSize().x < field->GetBestSize().x) {
            cut += " choice";
        }
    };
    for (const auto& group : form.groups())
        for (const auto& row : group->rows) {
            if (wxWindow* label = row->label.get(); label && label->GetSize().x < label->GetTextExtent(label->GetLabel()).x)
                cut += " name " + label->GetLabel().utf8_string();
            if (wxWindow* editor = row->editor.get()) {
                // GetRight() is the last pixel inside the window: an editor from 0 with width 100
                // ends at 99 and just fits a visible width of 100, while a right edge of 100 is
                // already one pixel out.
                if (editor->GetRect().GetRight() >= visible) cut += " editor";
                value(editor);
                // Goes one level down, which is enough to reach the text field in a compound
                // editor's panel.
                for (wxWindow* part : editor->GetChildren()) value(part);
            }
        }
    return cut;
}

// At its best width the form shows every name and value whole, whichever
// is long: a name, a text, a choice's item, the field of a compound editor.
// The best width grows with what it shows and is at least the form's
// minimum.
TEST(PropertyForm, AtItsBestWidthEveryNameAndValueShowsWhole) {
    const wxString longText(wxS("a value far longer than the least width of a field, which is cut"));
    struct Case {
        const char* what;
        // A function instead of a finished property, so that each case creates its own after its
        // form exists.
        std::function<RCPtr<Property>()> make;
    };
    const Case cases[] = {
        {"a long name",
         [] { return RCPtr<Property>(new ScriptProperty("p", "A name longer than the spacer of the name column")); }},
        {"a long text",
         [&] {
             auto* p = new ScriptProperty("p", "Text");
             p->setValue(longText);
             return RCPtr<Property>(p);
         }},
        {"a long choice",
         [&] { return RCPtr<Property>(new ChoiceProperty("Choice", {wxS("short"), longText})); }},
        {"a compound editor",
         [] { return RCPtr<Property>(new CompoundProperty("Channel", "Engine speed of the second bank, filtered")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scope s;
        PropertyModel model;
        String shortValue("x");
        model.addProperty(textField(shortValue, "short"));
        // The best width with the short row alone, as the measure for how much the long row adds.
        const int plain = [&] {
            s.form->setModel(GuardedPtr<PropertyModel>(&model));
            return s.form->bestWidth();
        }();
        model.addProperty(c.make());
        s.form->rebuild();
        const int best = s.form->bestWidth();
        EXPECT_GE(best, s.form->GetMinSize().x);
        EXPECT_GT(best, plain) << "what it shows widens it";

        s.frame->SetClientSize(best, 400);
        s.frame->Layout();
        ASSERT_TRUE(runLoopUntil([&] { return s.form->GetSize().x == best; })) << s.form->GetSize().x;
        // Arranges the rows for the new size right away, so that cutOf() does not measure the old
        // positions.
        s.form->Layout();
        EXPECT_EQ(cutOf(*s.form), "") << "at " << best;
        // Narrower, the long one is cut: the width is no more than it needs
        // by a margin.
        s.frame->SetClientSize(best - 30, 400);
        s.frame->Layout();
        ASSERT_TRUE(runLoopUntil([&] { return s.form->GetSize().x == best - 30; }));
        s.form->Layout();
        // Together the two checks bracket the width: enough at best, too little 30 pixels below
        // it.
        EXPECT_NE(cutOf(*s.form), "") << "at " << best - 30;
    }
}

// A property whose editor some other code makes.
class MadeEditorProperty : public ScriptProperty {
public:
    MadeEditorProperty(const char* label, std::function<wxWindow*(wxWindow*)> make)
        : ScriptProperty(label), m_make(std::move(make)) {}
    // Remembers the window that the function made, so a test can reach it without searching the
    // form. The pointer holds only as long as the form keeps this editor.
    wxWindow* createEditor(Model*, wxWindow* parent) override { return editor = m_make(parent); }
    wxWindow* editor = nullptr;

private:
    std::function<wxWindow*(wxWindow*)> m_make;
};

// A form taller than its frame: a text row, the row that make builds, then
// 29 more text rows, so that the form has somewhere to scroll.
struct TallForm {
    TallForm(const char* label, std::function<wxWindow*(wxWindow*)> make) {
        s.frame->SetClientSize(420, 300);
        // The properties refer to elements of values, which has its full size from the start; a
        // later change of size could move the strings away from under them.
        model.addProperty(textField(values[0], "first"));
        RCPtr<Property> property(new MadeEditorProperty(label, std::move(make)));
        // The plain pointer outlasts the local reference, because the model takes one of its own
        // when the property is added.
        row = static_cast<MadeEditorProperty*>(property.get());
        model.addProperty(property);
        // Starts at 1, since element 0 belongs to the first row; together with the row under test
        // the form has 31 rows.
        for (size_t i = 1; i < values.size(); ++i)
            model.addProperty(textField(values[i], ("row " + std::to_string(i)).c_str()));
        s.form->setModel(GuardedPtr<PropertyModel>(&model));
        s.frame->Layout();
    }
    Scope s;
    PropertyModel model;
    std::vector<String> values = std::vector<String>(30, String("text"));
    MadeEditorProperty* row = nullptr;
};

// One notch of the real wheel, turned towards the user, where the pointer is.
void turnWheelDown() {
    // Xlib's True and False spelt out: the test-support header included
    // after the X headers removes those macros.
    if (Display* display = XOpenDisplay(nullptr)) {
        // X reports a wheel turned downwards as button 5, and one notch is a press followed by a
        // release. The server delivers it to whatever lies under the pointer, so the pointer has
        // to be in place before the call.
        XTestFakeButtonEvent(display, 5, 1, CurrentTime);
        XTestFakeButtonEvent(display, 5, 0, CurrentTime);
        // Waits until the server has taken both events; only then is the connection closed.
        XSync(display, 0);
        XCloseDisplay(display);
    }
}

// The wheel over a form scrolls it, also where the pointer lies on a choice;
// the choice turns through its values by the wheel only once it holds the
// focus.
TEST(PropertyFormInput, TheWheelScrollsTheFormAndChangesOnlyAFocusedChoice) {
    struct Case {
        const char* what;
        std::function<wxWindow*(wxWindow*)> make;
        // Reads the current row in a common form, since the two kinds of box return different
        // types.
        std::function<int(wxWindow*)> index;
    };
    const std::list<String> items{"Left", "Center", "Right"};
    const Case cases[] = {
        {"a combo box", [&](wxWindow* parent) { return new ComboBox(parent, "Left", items, wxCB_READONLY); },
         [](wxWindow* w) { return static_cast<ComboBox*>(w)->currentIndex(); }},
        {"a model combo box",
         [&](wxWindow* parent) {
             auto* combo = new StandardModelComboBox(parent, wxCB_READONLY);
             StandardItemModel& m = combo->standardModel();
             for (const String& item : items)
                 m.insert(m.rowCount(vorn::rootIndex()), StandardModelItemPtr(new StandardModelItem(item, 0)));
             // Starts at row 0 like the other case, so one notch that reaches the box is seen as
             // row 1.
             combo->setCurrentIndex(m.index(0, 0, vorn::rootIndex()));
             return combo;
         },
         [](wxWindow* w) {
             const ModelIndex current = static_cast<StandardModelComboBox*>(w)->currentIndex();
             // -1 stands for "nothing selected" and cannot be mistaken for row 0.
             return current.isInvalid() ? -1 : current.row();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TallForm form("Text Align", c.make);
        Scope& s = form.s;
        wxWindow* choice = form.row->editor;
        ASSERT_NE(choice, nullptr);
        // The 30 seconds are only an upper limit for slow machines; the wait ends as soon as the
        // condition holds.
        ASSERT_TRUE(runLoopUntil([&] { return choice->IsShownOnScreen() && s.form->IsShownOnScreen(); }, 30s));
        ASSERT_GT(s.form->GetVirtualSize().y, s.form->GetClientSize().y) << "the form has somewhere to scroll";
        auto viewTop = [&] { return s.form->GetViewStart().y; };
        // The scroll checks below compare with 0, so the form has to start at its top.
        ASSERT_EQ(viewTop(), 0);

        // The focus elsewhere in the form: the wheel over the choice scrolls.
        wxWindow* first = nullptr;
        for (wxWindow* child : s.form->GetChildren())
            if (dynamic_cast<TextEdit*>(child)) {
                first = child;
                break;
            }
        ASSERT_NE(first, nullptr);
        s.frame->Raise();
        // The focus must really be in another field before the wheel turns, since a focused choice
        // would take the wheel for itself.
        ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(first));
        const wxPoint onChoice = choice->GetScreenRect().GetPosition() + wxPoint(10, choice->GetSize().y / 2);
        wxUIActionSimulator().MouseMove(onChoice);
        // The pointer moves by way of the X server. Turned before it has arrived, the wheel would
        // act on some other window.
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == onChoice; }, 30s));
        turnWheelDown();
        EXPECT_TRUE(runLoopUntil([&] { return viewTop() > 0; }, 30s)) << "the form scrolls";
        // Looked at after the scrolling was seen, when the turn of the wheel has already had its
        // effect.
        EXPECT_EQ(c.index(choice), 0) << "the value passed under the pointer stays";

        // Focused, the choice takes the wheel and the form stays.
        s.form->Scroll(0, 0);
        // Back at the top, so that the last check can tell whether the second turn moved the form.
        ASSERT_TRUE(runLoopUntil([&] { return viewTop() == 0; }, 30s));
        // What the choice asks: the toolkit's focus, which a read-only
        // combo of the program's holds without a focus event of its own.
        choice->SetFocus();
        ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == choice; }, 30s));
        // Read again, because the scrolling moved the choice on the screen and back.
        const wxPoint again = choice->GetScreenRect().GetPosition() + wxPoint(10, choice->GetSize().y / 2);
        wxUIActionSimulator().MouseMove(again);
        ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == again; }, 30s));
        turnWheelDown();
        EXPECT_TRUE(runLoopUntil([&] { return c.index(choice) == 1; }, 30s)) << "the focused choice turns";
        // Checked once the choice has turned: the same notch must not scroll the form as well.
        EXPECT_EQ(viewTop(), 0);
    }
}

// The wheel over a text or spin field scrolls the form, whether the field
// holds the focus or not, and leaves the field's value alone.
TEST(PropertyFormInput, TheWheelOverATextOrSpinFieldScrollsTheForm) {
    struct Case {
        const char* what;
        std::function<wxWindow*(wxWindow*)> make;
        // The part of the editor the pointer rests on.
        std::function<wxWindow*(wxWindow*)> part;
        std::function<String(wxWindow*)> value;
    };
    // Serves the integer field too, so IntEdit has to remain a kind of TextEdit for this cast.
    const auto ownText = [](wxWindow* w) { return String(static_cast<TextEdit*>(w)->GetValue()); };
    // Takes the text of the inner field, which is the same whether the pointer rests on the text
    // or on the arrows.
    const auto knobText = [](wxWindow* w) { return String(static_cast<SpinKnobEdit*>(w)->edit()->GetValue()); };
    const Case cases[] = {
        {"a text field", [](wxWindow* parent) { return new TextEdit(parent, "some text"); },
         [](wxWindow* w) { return w; }, ownText},
        {"an integer field", [](wxWindow* parent) { return new IntEdit(parent, 5); }, [](wxWindow* w) { return w; },
         ownText},
        {"a spin field's text",
         [](wxWindow* parent) {
             auto* edit = new SpinKnobEdit(parent);
             edit->setNumber(3);
             return edit;
         },
         [](wxWindow* w) -> wxWindow* { return static_cast<SpinKnobEdit*>(w)->edit(); }, knobText},
        {"a spin field's arrows",
         [](wxWindow* parent) {
             auto* edit = new SpinKnobEdit(parent);
             edit->setNumber(3);
             return edit;
         },
         [](wxWindow* w) -> wxWindow* { return static_cast<SpinKnobEdit*>(w)->arrows(); }, knobText},
    };
    for (const Case& c : cases) {
        for (const bool focused : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (focused ? ", focused" : ""));
            TallForm form("Field", c.make);
            Scope& s = form.s;
            wxWindow* field = form.row->editor;
            ASSERT_NE(field, nullptr);
            wxWindow* part = c.part(field);
            ASSERT_NE(part, nullptr);
            ASSERT_TRUE(runLoopUntil([&] { return part->IsShownOnScreen() && s.form->IsShownOnScreen(); }, 30s));
            ASSERT_GT(s.form->GetVirtualSize().y, s.form->GetClientSize().y) << "the form has somewhere to scroll";
            auto viewTop = [&] { return s.form->GetViewStart().y; };
            ASSERT_EQ(viewTop(), 0);
            // Taken before any input, so that a value changed by the wheel shows whatever its
            // starting text was.
            const String before = c.value(field);

            wxWindow* first = nullptr;
            // The first row's field is found before the one under test, even when that is a
            // TextEdit itself, as long as the form creates its editors in the model's order.
            for (wxWindow* child : s.form->GetChildren())
                if (dynamic_cast<TextEdit*>(child)) {
                    first = child;
                    break;
                }
            ASSERT_NE(first, nullptr);
            s.frame->Raise();
            wxWindow* focus = focused ? static_cast<wxWindow*>(c.part(field)) : first;
            // A part that takes no focus, as arrows may not, is replaced by the spin field's text,
            // so the "focused" case still has the focus inside the same editor.
            if (!focus->AcceptsFocus()) focus = focused ? static_cast<SpinKnobEdit*>(field)->edit() : first;
            ASSERT_TRUE(vorn::testing_support::focusIntoAndWait(focus));
            const wxSize partSize = part->GetClientSize();
            // Aims at the middle of the part itself, which keeps text and arrows of a spin field
            // apart.
            ASSERT_TRUE(vorn::testing_support::pointerTo(part, wxPoint(partSize.x / 2, partSize.y / 2)));
            turnWheelDown();
            EXPECT_TRUE(runLoopUntil([&] { return viewTop() > 0; }, 30s)) << "the form scrolls";
            // Compared after the form has scrolled, so the wheel has been handled by then and the
            // value had its chance to change.
            EXPECT_EQ(c.value(field), before) << "the value stays";
        }
    }
}

}  // namespace
}  // namespace vorn::gui::wx
