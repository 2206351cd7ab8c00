// The properties panel with real windows: it follows the keyboard focus
// between two views on a work page (once per burst, never because of a
// click into itself or its floating frame), edits made in it reach the view,
// a refresh keeps the list where it was scrolled, its fields follow the
// view's state as it changes, and it forgets providers that go away. Also
// the view menu's "Properties" entry.
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/FloatFrame.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/SourceText.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/PropertyForm.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ProgramToolkitSettings.h"
#include "framework/testsupport/ScreenPixels.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace vorn {
namespace {

using namespace std::chrono_literals;
using testing_support::focusAndWait;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

// A property held by the test.
struct IntAccessor {
    using ValueType = int32_t;
    int32_t* value;
    int32_t get() const { return *value; }
    void set(const int32_t& v) const { *value = v; }
};

// A view with a text field to take the focus, and as many extra number
// properties as asked (to make the form scroll).
class FieldView : public AppViewPanel {
public:
    FieldView(wxWindow* parent, int extraRows = 0) : AppViewPanel(parent, "FieldView"), m_values(extraRows, 0) {
        field = new wxTextCtrl(this, wxID_ANY, "field");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(field, 0, wxEXPAND | wxALL, 4);
        SetSizer(sizer);
    }
    void defineProperties(PropertyModel& model) override {
        AppView::defineProperties(model);
        for (size_t i = 0; i < m_values.size(); ++i) {
            const String name = String::Format("extra%d", int(i));
            model.addProperty(RCPtr<Property>(new Property2<IntAccessor, IntegerPropertyPolicy<int32_t>>(
                makePropertyDescription(name, name, String()), IntegerPropertyPolicy<int32_t>(),
                IntAccessor{&m_values[i]})));
        }
    }
    void serialize(Archive& ar) override { AppView::serialize(ar); }
    // The view's own state moving on, with no notice to anyone.
    void setExtra(size_t index, int32_t value) { m_values.at(index) = value; }
    int32_t extra(size_t index) const { return m_values.at(index); }

    wxTextCtrl* field;

private:
    std::vector<int32_t> m_values;
};

// A frame with a work page of two views on the left and the panel on the
// right, under the toolkit settings the program runs with.
struct PanelFixture {
    testing_support::ProgramToolkitSettings programSettings;

    explicit PanelFixture(int extraRows = 0) {
        gui::wx::installPropertyEditorHost();
        frame = new wxFrame(nullptr, wxID_ANY, "properties", wxPoint(30, 30), wxSize(760, 420));
        page = new WorkPage(frame);
        panel = PropertiesPanel::instance(frame);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(page, 1, wxEXPAND);
        row->Add(panel, 0, wxEXPAND);
        panel->SetMinSize(wxSize(300, -1));
        frame->SetSizer(row);
        a = add("Alpha", extraRows);
        b = add("Beta", 0);
        frame->Show();
        frame->Layout();
        PropertiesPanel::providerChanged().connect([this] { ++changes; }, panel);
        runLoopFor(50ms);
        // Where the shown frame put the focus first is the toolkit's choice:
        // every test starts with the focus in b's field and the panel on b.
        focusAndSettle(b->field);
        changes = 0;
    }
    ~PanelFixture() { testing_support::destroyAndWait(frame); }

    FieldView* add(const char* title, int extraRows) {
        auto* view = new FieldView(page, extraRows);
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String(title), gui::wx::Icon(), 0));
        page->addWindow(docked.get());
        return view;
    }
    // Focuses the window and waits until the panel has taken up every
    // notice of it.
    bool focusAndSettle(wxWindow* window) {
        if (!focusAndWait(window)) return false;
        return runLoopUntil([this] { return !panel->isUpdatePending(); });
    }
    gui::wx::TextEdit* editorOf(const char* name) const {
        for (const auto& group : panel->form()->groups())
            for (const auto& formRow : group->rows)
                if (formRow->property && formRow->property->name() == String(name))
                    return dynamic_cast<gui::wx::TextEdit*>(formRow->editor.get());
        return nullptr;
    }

    wxFrame* frame;
    WorkPage* page;
    PropertiesPanel* panel;
    FieldView* a;
    FieldView* b;
    int changes = 0;
};

TEST(PropertiesPanel, FollowsTheFocusFromViewToViewOncePerBurst) {
    PanelFixture fix;
    ASSERT_TRUE(fix.focusAndSettle(fix.a->field));
    EXPECT_EQ(fix.panel->currentProvider(), static_cast<IPropertyProvider*>(fix.a));
    EXPECT_EQ(fix.panel->form()->model(), fix.a->propertyModel().get());
    EXPECT_EQ(fix.changes, 1);

    // Several notices before the loop turns: one update, which reads the
    // focus as it is when it runs.
    fix.b->field->SetFocus();
    fix.panel->onFocusChanged(fix.a->field);
    EXPECT_TRUE(fix.panel->isUpdatePending());
    fix.panel->onFocusChanged(fix.b->field);
    fix.panel->onFocusChanged(fix.b);
    ASSERT_TRUE(fix.focusAndSettle(fix.b->field));
    EXPECT_EQ(fix.panel->currentProvider(), static_cast<IPropertyProvider*>(fix.b));
    EXPECT_EQ(fix.changes, 2) << "the panel switched once";

    // The focus inside the panel changes nothing.
    gui::wx::TextEdit* title = fix.editorOf("title");
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(fix.focusAndSettle(title));
    EXPECT_EQ(fix.panel->currentProvider(), static_cast<IPropertyProvider*>(fix.b));
    EXPECT_EQ(fix.changes, 2);

    // Showing the shown provider without force changes nothing; with force
    // it is read again.
    fix.panel->showPropertiesFor(fix.b, false);
    EXPECT_EQ(fix.changes, 2);
    fix.panel->showPropertiesFor(fix.b, true);
    EXPECT_EQ(fix.changes, 3);
}

TEST(PropertiesPanel, ATitleTypedIntoThePanelRetitlesTheViewAndItsCaption) {
    PanelFixture fix;
    ASSERT_TRUE(fix.focusAndSettle(fix.a->field));
    gui::wx::TextEdit* title = fix.editorOf("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(String(title->GetValue()), String("Alpha"));

    int layoutChanges = 0;
    viewLayoutModifiedSignal().connect([&layoutChanges] { ++layoutChanges; }, fix.panel);
    const wxRect box = title->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(box.GetLeft() + box.GetWidth() / 2, box.GetTop() + box.GetHeight() / 2);
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return vorn::testing_support::focusReached(title); }));
    title->SelectAll();
    sim.Text("Boost");
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return fix.a->title() == String("Boost"); }))
        << "title now " << fix.a->title().utf8_string();
    ASSERT_NE(fix.a->dockedWindow(), nullptr);
    EXPECT_EQ(fix.a->dockedWindow()->findInfo(fix.a)->title, String("Boost")) << "the caption follows";
    EXPECT_GE(layoutChanges, 1);
    EXPECT_EQ(fix.panel->currentProvider(), static_cast<IPropertyProvider*>(fix.a))
        << "typing into the panel kept its view";

    runLoopFor(100ms);
    testing_support::ScreenPixels pixels(fix.frame->GetScreenRect());
    ASSERT_TRUE(pixels.ok());
    std::filesystem::create_directories(VORN_VIEWS_SCREENSHOT_FOLDER);
    pixels.image().SaveFile(std::string(VORN_VIEWS_SCREENSHOT_FOLDER) + "/properties-panel-title.png",
                            wxBITMAP_TYPE_PNG);
}

TEST(PropertiesPanel, ARefreshOfTheShownViewKeepsTheListWhereItWasScrolled) {
    PanelFixture fix(40);
    fix.panel->showPropertiesFor(fix.a, false);
    fix.frame->Layout();
    runLoopFor(50ms);
    gui::wx::PropertyForm* form = fix.panel->form();
    form->Scroll(0, 12);
    const wxPoint scrolled = form->GetViewStart();
    ASSERT_GT(scrolled.y, 0) << "the form must scroll for this test";
    fix.panel->showPropertiesFor(fix.a, true);
    EXPECT_EQ(form->GetViewStart(), scrolled);
    // Another provider starts at the top.
    fix.panel->showPropertiesFor(fix.b, false);
    EXPECT_EQ(form->GetViewStart().y, 0);
}

TEST(PropertiesPanel, AViewThatRedefinesItsPropertiesIsShownWithTheNewRows) {
    PanelFixture fix;
    fix.panel->showPropertiesFor(fix.a, false);
    std::shared_ptr<PropertyModel> model = fix.a->propertyModel();
    const Property* before = fix.editorOf("title") ? model->findProperty(String("title")) : nullptr;
    ASSERT_NE(before, nullptr);
    fix.a->redefineProperties();
    ASSERT_TRUE(runLoopUntil([&] { return !fix.a->isRedefinePending(); }));
    EXPECT_EQ(fix.panel->form()->model(), model.get()) << "the same model, refilled";
    const Property* after = model->findProperty(String("title"));
    ASSERT_NE(after, nullptr);
    gui::wx::TextEdit* title = fix.editorOf("title");
    ASSERT_NE(title, nullptr) << "the form rows stand for the new properties";
    EXPECT_EQ(String(title->GetValue()), String("Alpha"));
}

TEST(PropertiesPanel, ProvidersThatAreForgottenOrDestroyedLeaveAnEmptyForm) {
    PanelFixture fix;
    fix.panel->showPropertiesFor(fix.a, false);
    forgetPropertiesPanelProvider(*fix.b);
    EXPECT_EQ(fix.panel->currentProvider(), static_cast<IPropertyProvider*>(fix.a)) << "b is not shown";
    refreshPropertiesPanelFor(*fix.b);
    EXPECT_EQ(fix.panel->currentProvider(), static_cast<IPropertyProvider*>(fix.a));
    const int before = fix.changes;
    refreshPropertiesPanelFor(*fix.a);
    EXPECT_EQ(fix.changes, before + 1);
    forgetPropertiesPanelProvider(*fix.a);
    EXPECT_EQ(fix.panel->currentProvider(), nullptr);
    EXPECT_EQ(fix.panel->form()->model(), nullptr);

    fix.panel->showPropertiesFor(fix.b, false);
    fix.b->closeInDock();
    ASSERT_TRUE(runLoopUntil([&] { return fix.panel->currentProvider() == nullptr; }))
        << "a destroyed view leaves the panel";
    EXPECT_EQ(fix.panel->form()->model(), nullptr);

    // So does a destroyed page.
    auto* page = new WorkPage(fix.frame);
    fix.panel->showPropertiesFor(page, false);
    ASSERT_EQ(fix.panel->currentProvider(), static_cast<IPropertyProvider*>(page));
    delete page;
    EXPECT_EQ(fix.panel->currentProvider(), nullptr);
    EXPECT_EQ(fix.panel->form()->model(), nullptr);
}

TEST(PropertiesPanel, FocusingTheFloatingFrameThatHoldsThePanelChangesNothing) {
    PanelFixture fix;
    fix.panel->showPropertiesFor(fix.a, false);
    auto* floating = new FloatFrame(fix.frame, "Properties");
    fix.panel->Reparent(floating);
    floating->Show();
    fix.panel->onFocusChanged(floating);
    EXPECT_FALSE(fix.panel->isUpdatePending());
    fix.panel->onFocusChanged(fix.panel->form());
    EXPECT_FALSE(fix.panel->isUpdatePending());
    fix.panel->onFocusChanged(fix.b->field);
    EXPECT_TRUE(fix.panel->isUpdatePending()) << "another window still counts";
    runLoopUntil([&] { return !fix.panel->isUpdatePending(); });
    fix.panel->Reparent(fix.frame);
    floating->Destroy();
}

TEST(PropertiesPanel, TheViewMenusPropertiesEntryShowsTheViewAndFocusesThePanel) {
    PanelFixture fix;
    int placed = 0;
    setPropertiesPanelHooks({[&placed](PropertiesPanel&) { ++placed; }});
    gui::wx::MenuPopup menu;
    fix.a->addContextMenuItems(menu, MenuStyleReduced, nullptr);
    wxMenuItem* entry = nullptr;
    for (wxMenuItem* item : menu.GetMenuItems())
        if (item->GetItemLabelText() == "Properties") entry = item;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetItemLabel().AfterFirst('\t'), "Alt+Enter");
    wxCommandEvent click(wxEVT_MENU, entry->GetId());
    menu.ProcessEvent(click);
    setPropertiesPanelHooks({});
    EXPECT_EQ(placed, 1);
    EXPECT_EQ(fix.panel->currentProvider(), static_cast<IPropertyProvider*>(fix.a));
    ASSERT_TRUE(runLoopUntil([&] {
        wxWindow* focus = wxWindow::FindFocus();
        for (wxWindow* w = focus; w; w = w->GetParent())
            if (w == fix.panel) return true;
        return false;
    })) << "the panel has the focus";
}

// The view's state moves on by itself (its own value, its place on the
// page): the panel's fields follow, except one the user is typing into, and
// a Return in a field left as shown writes nothing back.
TEST(PropertiesPanel, TheFieldsFollowTheViewsStateAsItChanges) {
    PanelFixture fix(1);
    ASSERT_TRUE(fix.focusAndSettle(fix.a->field));
    gui::wx::TextEdit* extra = fix.editorOf("extra0");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->text(), String("0"));
    fix.a->setExtra(0, 42);
    EXPECT_TRUE(runLoopUntil([&] { return extra->text() == String("42"); })) << extra->text().utf8_string();

    ASSERT_NE(fix.a->dockedWindow(), nullptr);
    gui::wx::TextEdit* x = fix.editorOf("x");
    ASSERT_NE(x, nullptr) << "a view placed on the page has its position in the panel";
    const DockLayoutRecord& place = fix.a->dockedWindow()->layout();
    const int movedTo = place.horz.position + 37;
    fix.a->dockedWindow()->setGeometry(movedTo, place.vert.position, place.horz.size, place.vert.size, 0);
    if (DockArea* area = fix.a->dockedWindow()->area()) area->applyGeometry();
    EXPECT_TRUE(runLoopUntil([&] { return x->text().utf8_string() == std::to_string(movedTo); })) << x->text().utf8_string();

    // Typing stays while the view changes underneath; Escape shows the
    // view's value again.
    wxUIActionSimulator sim;
    ASSERT_TRUE(focusAndWait(extra));
    extra->SelectAll();
    sim.Text("5");
    ASSERT_TRUE(runLoopUntil([&] { return extra->text() == String("5"); }));
    fix.a->setExtra(0, 43);
    // The view moves too: once its position row shows the move, the panel
    // has followed the view past the change of the row being typed in.
    const int movedAgain = movedTo + 11;
    fix.a->dockedWindow()->setGeometry(movedAgain, place.vert.position, place.horz.size, place.vert.size, 0);
    if (DockArea* area = fix.a->dockedWindow()->area()) area->applyGeometry();
    EXPECT_TRUE(runLoopUntil([&] { return x->text().utf8_string() == std::to_string(movedAgain); }))
        << x->text().utf8_string();
    EXPECT_EQ(extra->text(), String("5")) << "the user's typing stays";
    sim.Char(WXK_ESCAPE);
    EXPECT_TRUE(runLoopUntil([&] { return extra->text() == String("43"); })) << extra->text().utf8_string();

    // A Return in the field as shown leaves the view's value alone.
    ASSERT_TRUE(fix.focusAndSettle(fix.a->field));
    ASSERT_TRUE(focusAndWait(extra));
    fix.a->setExtra(0, 44);
    int enters = 0;
    extra->enterPressed.connect([&enters](const String&) { ++enters; });
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return enters == 1; }));
    EXPECT_EQ(fix.a->extra(0), 44);
    EXPECT_TRUE(runLoopUntil([&] { return extra->text() == String("44"); })) << extra->text().utf8_string();
}

TEST(PropertiesPanel, TheNearestProviderIsTheFirstAncestorWithProperties) {
    PanelFixture fix;
    EXPECT_EQ(findPropertyProvider(fix.a->field), static_cast<IPropertyProvider*>(fix.a));
    EXPECT_EQ(findPropertyProvider(fix.b), static_cast<IPropertyProvider*>(fix.b));
    EXPECT_TRUE(isNearestPropertyProvider(fix.a, fix.a->field));
    EXPECT_FALSE(isNearestPropertyProvider(fix.b, fix.a->field));
    EXPECT_FALSE(isNearestPropertyProvider(nullptr, fix.frame));
    // Nothing above the frame provides properties.
    EXPECT_EQ(findPropertyProvider(fix.frame), nullptr);
    EXPECT_EQ(findPropertyProvider(nullptr), nullptr);
}

}  // namespace
}  // namespace vorn
