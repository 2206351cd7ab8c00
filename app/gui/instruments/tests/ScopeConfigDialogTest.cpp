// The oscilloscope's configuration dialog under Xvfb over a small test view
// that holds a real scope: deleting every row, adding picked channels with
// the palette's least used colours, one row's selector filling several
// rows, limits edited by hand kept when the parameter changes, the axis
// column's "Auto" and its spin cell editor, and the time per division
// reaching the scope's rings at once.

#include "app/gui/instruments/ScopeConfigDialog.h"

#include "app/gui/instruments/Scope.h"

#include "app/base/session/Session.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/core/ModelSelection.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/controls/SpinWithAuto.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/uiaction.h>

#include <memory>

using vorn::Scope;
using vorn::ScopeChannelInfo;
using vorn::ScopeConfigDialog;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::Var;

namespace {

// The narrow view the dialog edits: it keeps nothing of its own and hands
// every setting to its scope.
class TestScopeView : public vorn::IScopeView {
public:
    TestScopeView(wxWindow* parent, Session* session) : m_scope(new Scope(parent)), m_session(session) {}

    Scope* scope() override { return m_scope; }
    Session* scopeSession() override { return m_session; }
    void setChannels(const std::vector<ScopeChannelInfo>& channels) override {
        ++applies;
        m_scope->setChannels(channels);
    }
    void setDrawAxes(bool on) override { m_scope->setDrawAxes(on); }
    void setDrawLegend(bool on) override { m_scope->setDrawLegend(on); }
    void setScopeType(ScopeType type) override { m_scope->setScopeType(type); }
    void setAxisFontSize(int points) override { m_scope->setAxisFontSize(points); }
    void setMsPerDiv(double milliseconds) override { m_scope->setMsPerDiv(milliseconds); }

    int applies = 0;

private:
    Scope* m_scope;
    Session* m_session;
};

struct DialogWorld {
    tables_test::ItemGridWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"scope", wxSize(420, 300)};
    TestScopeView view{frame.frame, &session};
    ScopeConfigDialog* dialog = nullptr;

    DialogWorld() {
        view.scope()->SetSize(frame.frame->GetClientSize());
        std::vector<ScopeChannelInfo> channels(2);
        channels[0].parameter.set(world.rpm);
        channels[1].parameter.set(world.load);
        view.scope()->setChannels(channels);
        EXPECT_TRUE(runLoopUntil([&] { return view.scope()->renderCount() > 0; }));
        dialog = new ScopeConfigDialog(frame.frame, &view);
        dialog->Show();
        EXPECT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    }
    ~DialogWorld() {
        if (dialog) vorn::testing_support::destroyAndWait(dialog);
    }

    Var lower(vorncom::Parameter* p) {
        Var lo;
        Var hi;
        p->limits(&lo, &hi, &world.ecu);
        return lo;
    }
    Var upper(vorncom::Parameter* p) {
        Var lo;
        Var hi;
        p->limits(&lo, &hi, &world.ecu);
        return hi;
    }
};

void click(wxWindow* window) {
    const wxPoint centre = window->GetScreenRect().GetPosition() + window->GetClientSize() / 2;
    wxUIActionSimulator mouse;
    mouse.MouseMove(centre);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == centre; }));
    mouse.MouseClick();
}

vorn::ColourRgba paletteColour(std::size_t i) { return ScopeConfigDialog::palette()[i]; }

TEST(ScopeConfigDialog, DeletingEveryRowLeavesOneDefaultRowAndAddingTakesTheLeastUsedColours) {
    DialogWorld w;
    ASSERT_EQ(w.dialog->model().count(), 2);
    for (int i = 0; i < 2; ++i) {
        const int before = w.dialog->model().count();
        // The first row is the current one, as a click on it makes it.
        w.dialog->grid()->setSelection(vorn::ModelSelection(vorn::ModelIndex(0, 0)));
        ASSERT_EQ(w.dialog->grid()->currentRow(), 0);
        click(w.dialog->deleteButton());
        ASSERT_TRUE(runLoopUntil([&] { return w.dialog->model().count() < before || before == 1; }));
    }
    // The last delete left a fresh row: no parameter, the defaults.
    ASSERT_TRUE(runLoopUntil([&] { return w.view.scope()->channels().size() == 1; }));
    const ScopeChannelInfo& row = w.dialog->model().items[0];
    EXPECT_EQ(row.object(), nullptr);
    EXPECT_EQ(row.minimumValue(), 0.0);
    EXPECT_EQ(row.percentHeight, 100.0);
    EXPECT_EQ(row.axisColumn, -1);
    EXPECT_EQ(w.view.scope()->channels()[0].object(), nullptr);
    // The default row's DodgerBlue is the palette's first colour.
    EXPECT_EQ(row.colour.value(), paletteColour(0));

    w.dialog->setPicker([&](wxWindow*, std::vector<vorncom::MetaObject*>& out) {
        out = {w.world.rpm, w.world.load, w.world.coolant};
        return true;
    });
    click(w.dialog->addButton());
    ASSERT_TRUE(runLoopUntil([&] { return w.view.scope()->channels().size() == 4; }));
    const vorncom::Parameter* expected[] = {w.world.rpm, w.world.load, w.world.coolant};
    for (std::size_t i = 0; i < 3; ++i) {
        const ScopeChannelInfo& added = w.dialog->model().items[i + 1];
        EXPECT_EQ(added.object(), expected[i]);
        EXPECT_EQ(added.colour.value(), paletteColour(i + 1)) << i;
        EXPECT_EQ(added.minimum, w.lower(const_cast<vorncom::Parameter*>(expected[i])));
        EXPECT_EQ(added.maximum, w.upper(const_cast<vorncom::Parameter*>(expected[i])));
        EXPECT_EQ(w.view.scope()->channels()[i + 1].object(), expected[i]);
    }
}

TEST(ScopeConfigDialog, ARowsSelectorFillsTheRowAndInsertsTheFurtherObjectsAfterIt) {
    DialogWorld w;
    w.dialog->setParameters(0, {w.world.coolant, nullptr, w.world.load, w.world.rpm});
    ASSERT_EQ(w.dialog->model().count(), 4);
    const vorncom::Parameter* order[] = {w.world.coolant, w.world.load, w.world.rpm, w.world.load};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(w.dialog->model().items[i].object(), order[i]) << i;
        EXPECT_EQ(w.view.scope()->channels()[i].object(), order[i]) << i;
    }
    // The inserted rows take palette colours no row has yet.
    EXPECT_NE(w.dialog->model().items[1].colour.value(), w.dialog->model().items[2].colour.value());
    // An empty choice clears the row's parameter.
    w.dialog->setParameters(3, {nullptr});
    EXPECT_EQ(w.dialog->model().items[3].object(), nullptr);
}

TEST(ScopeConfigDialog, LimitsEditedByHandStayWhenTheParameterChanges) {
    struct Case {
        const char* name;
        bool edited;
    };
    for (const Case& c : {Case{"still the old limits", false}, Case{"edited minimum", true}}) {
        SCOPED_TRACE(c.name);
        DialogWorld w;
        ASSERT_NE(w.upper(w.world.rpm), w.upper(w.world.coolant));
        w.dialog->setParameter(0, w.world.rpm);
        w.dialog->setParameter(0, w.world.load);
        w.dialog->setParameter(0, w.world.rpm);
        ASSERT_EQ(w.dialog->model().items[0].maximum, w.upper(w.world.rpm));
        if (c.edited) w.dialog->setMin(0, -12.5);
        const Var minimum = w.dialog->model().items[0].minimum;
        const Var maximum = w.dialog->model().items[0].maximum;
        w.dialog->setParameter(0, w.world.coolant);
        const ScopeChannelInfo& row = w.dialog->model().items[0];
        EXPECT_EQ(row.object(), w.world.coolant);
        EXPECT_EQ(row.minimum, c.edited ? minimum : w.lower(w.world.coolant));
        EXPECT_EQ(row.maximum, c.edited ? maximum : w.upper(w.world.coolant));
        EXPECT_EQ(w.view.scope()->channels()[0].maximum, row.maximum);
    }
}

TEST(ScopeConfigDialog, TheAxisColumnReadsAutoWhenNegativeAndAClickTogglesTheAxis) {
    ScopeChannelInfo c;
    for (int column : {-1, -7, 0, 3}) {
        c.axisColumn = column;
        EXPECT_EQ(vorn::ScopeChannelTraits::cellText(c, ScopeConfigDialog::AxisColColumn),
                  column < 0 ? String("Auto") : String::number(unsigned(column)));
    }
    DialogWorld w;
    ASSERT_TRUE(w.view.scope()->channels()[1].drawAxis);
    w.dialog->onCellClick(vorn::ModelIndex(1, ScopeConfigDialog::AxisColumn));
    EXPECT_FALSE(w.view.scope()->channels()[1].drawAxis);
    // A click elsewhere leaves the flag.
    w.dialog->onCellClick(vorn::ModelIndex(1, ScopeConfigDialog::MinColumn));
    EXPECT_FALSE(w.view.scope()->channels()[1].drawAxis);
}

// The axis column's cell edits with the spin whose lowest value reads
// "Auto": its text covers the cell, the arrow keys step it, typed numbers
// and "Auto" are taken on Enter, other text is refused, and closing the
// editor by a click on another cell takes what was typed and leaves no part
// behind.
TEST(ScopeConfigDialog, TheAxisColumnCellEditsWithASpinThatReadsAuto) {
    // Closed editors are destroyed through the program's editor host.
    vorn::gui::wx::installPropertyEditorHost();
    DialogWorld w;
    vorn::gui::wx::AbstractModelGrid* grid = w.dialog->grid();
    const auto column = [&] { return w.view.scope()->channels()[1].axisColumn; };
    ASSERT_EQ(column(), -1);
    wxWindow* editor = grid->beginEdit(1, ScopeConfigDialog::AxisColColumn, 1);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->GetName(), wxString("AxisColumnEditor"));
    vorn::gui::wx::SpinWithAuto* spin = nullptr;
    for (wxWindow* child : editor->GetChildren())
        if (auto* s = dynamic_cast<vorn::gui::wx::SpinWithAuto*>(child)) spin = s;
    ASSERT_NE(spin, nullptr);
    wxWindow* text = spin->textCtrl();
    ASSERT_TRUE(text && spin->spinButton());
    ASSERT_TRUE(runLoopUntil([&] { return text->IsShownOnScreen(); }));
    EXPECT_EQ(text->GetParent(), editor) << "the parts live in the holder the grid moves";
    EXPECT_FALSE(spin->spinButton()->IsShown()) << "the toolkit's arrows do not fit a row: the keys step";
    EXPECT_EQ(spin->GetTextValue(), wxString("Auto"));
    // The text covers the cell.
    const wxRect cellRect = grid->clientCellRect(1, ScopeConfigDialog::AxisColColumn);
    const wxRect cell(grid->viewport()->ClientToScreen(cellRect.GetPosition()), cellRect.GetSize());
    EXPECT_TRUE(cell.Contains(text->GetScreenRect())) << "the text inside its cell";
    EXPECT_GE(text->GetSize().x, cell.width - 4) << "and across it";
    ASSERT_TRUE(vorn::testing_support::focusAndWait(text));
    {
        wxFileName::Mkdir(VORN_INSTRUMENTS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        vorn::testing_support::ScreenPixels screen(w.dialog->GetScreenRect());
        if (screen.ok())
            screen.image().SaveFile(wxString(VORN_INSTRUMENTS_SCREENSHOT_FOLDER) + "/scope-axis-column-editor.png",
                                    wxBITMAP_TYPE_PNG);
    }

    struct Step {
        std::vector<int> keys;  // pressed before the text
        const char* typed;      // then typed with Enter, unless null
        int expected;
    };
    const Step steps[] = {
        {{WXK_UP, WXK_UP}, nullptr, 1},  // two steps up from "Auto"
        {{WXK_DOWN, WXK_DOWN, WXK_DOWN}, nullptr, -1},  // no lower than "Auto"
        {{}, "7", 7},
        {{}, "x1", 7},  // refused: the value stays
        {{}, "300", 256},  // no higher than 256
        {{}, "Auto", -1},
    };
    for (const Step& step : steps) {
        wxUIActionSimulator keys;
        for (int key : step.keys) keys.Char(key);
        if (step.typed) {
            keys.Char('A', wxMOD_CONTROL);
            keys.Text(step.typed);
            keys.Char(WXK_RETURN);
        }
        EXPECT_TRUE(runLoopUntil([&] { return column() == step.expected; }, std::chrono::seconds(30)))
            << (step.typed ? step.typed : "arrows") << ": " << column();
        EXPECT_EQ(spin->GetTextValue(), step.expected < 0 ? wxString("Auto") : wxString::Format("%d", step.expected));
        if (step.typed) {
            ASSERT_TRUE(vorn::testing_support::focusAndWait(text));
        }
    }

    // Typed, then closed by a click on another cell: taken.
    {
        wxUIActionSimulator keys;
        keys.Char('A', wxMOD_CONTROL);
        keys.Text("4");
    }
    ASSERT_TRUE(runLoopUntil([&] { return static_cast<wxTextCtrl*>(text)->GetValue() == "4"; }));
    wxWeakRef<wxWindow> holder(editor);
    wxWeakRef<wxWindow> part(text);
    const wxRect other = grid->clientCellRect(0, ScopeConfigDialog::MinColumn);
    const wxPoint at = grid->viewport()->ClientToScreen(other.GetPosition() + other.GetSize() / 2);
    wxUIActionSimulator mouse;
    mouse.MouseMove(at);
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at; }));
    mouse.MouseClick();
    EXPECT_TRUE(runLoopUntil([&] { return column() == 4; })) << column();
    EXPECT_TRUE(runLoopUntil([&] { return !holder && !part; })) << "the editor and its parts are gone";
    EXPECT_EQ(vorn::ScopeChannelTraits::cellText(w.dialog->model().items[1], ScopeConfigDialog::AxisColColumn),
              String("4"));
}

TEST(ScopeConfigDialog, TheTimePerDivisionAndTheOptionsReachTheScopeAtOnce) {
    DialogWorld w;
    EXPECT_EQ(w.dialog->msPerDivEdit()->value(), 100.0);
    EXPECT_EQ(w.view.scope()->bucketInterval(), 3333u);
    ASSERT_TRUE(vorn::testing_support::focusAndWait(w.dialog->msPerDivEdit()));
    wxUIActionSimulator keys;
    keys.Char('A', wxMOD_CONTROL);
    keys.Text("50");
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return w.view.scope()->msPerDiv() == 50.0; }));
    EXPECT_EQ(w.view.scope()->bucketInterval(), 1666u);

    ASSERT_TRUE(w.view.scope()->drawLegend());
    click(w.dialog->drawLegendBox());
    ASSERT_TRUE(runLoopUntil([&] { return !w.view.scope()->drawLegend(); }));
    EXPECT_TRUE(w.view.scope()->drawAxes());
    // Channels pushed back whole on every apply: still the two of them.
    EXPECT_EQ(w.view.scope()->channels().size(), 2u);
}

TEST(ScopeConfigDialog, AnEditOfOneChannelKeepsTheHistoryOfEveryChannel) {
    DialogWorld w;
    Scope* scope = w.view.scope();
    for (uint32_t i = 0; i < 40; ++i)
        for (std::size_t c = 0; c < 2; ++c) scope->addSample(c, 3'000'000 + i * 3333u, double(10 * c + i));
    ASSERT_TRUE(scope->rings()[0][scope->currentIndex()].hasData);
    const uint32_t current = scope->currentIndex();
    const int applies = w.view.applies;
    w.dialog->setColour(1, vorn::SmartColour(paletteColour(5)));
    w.dialog->setPercentMul(0, 50.0);
    EXPECT_EQ(w.view.applies, applies + 2);
    EXPECT_EQ(scope->channels()[1].colour.value(), paletteColour(5));
    // The same sweep type is not set again, so the rings are not cleared.
    EXPECT_EQ(scope->currentIndex(), current);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_TRUE(scope->rings()[c][current].hasData) << c;
        EXPECT_EQ(scope->rings()[c][current].last, double(10 * c + 39)) << c;
    }
    // Choosing the other type does clear them.
    w.dialog->scopeTypeBox()->setValue(int(kScopeScrollFromRight));
    w.dialog->apply();
    EXPECT_EQ(scope->scopeType(), kScopeScrollFromRight);
    for (const vorn::ScopeBucket& b : scope->rings()[0]) EXPECT_FALSE(b.hasData);
}

}  // namespace
