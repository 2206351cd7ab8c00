// Model combo boxes over a standard item model: keyboard moves clamped to
// the rows, Enter with the popup open and closed, model changes refreshing
// the shown text, the wheel, and the closed face drawn by a cell renderer.
#include "framework/gui/controls/ModelComboBox.h"

#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/grids/ModelGridComboPopup.h"
#include "framework/gui/shell/App.h"
#include "framework/testsupport/ColourThemeMode.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

void fill(StandardItemModel& model, const std::vector<const char*>& names) {
    for (const char* name : names)
        model.insert(model.rowCount(vorn::rootIndex()),
                     StandardModelItemPtr(new StandardModelItem(String(wxString(name)), 7)));
}

class ModelComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "model combo", wxDefaultPosition, wxSize(300, 200));
        combo = new StandardModelComboBox(frame, wxCB_READONLY);
        combo->SetSize(10, 10, 200, 28);
        fill(combo->standardModel(), {"Alpha", "Bravo", "Charlie"});
        combo->currentChanged.connect([this](ModelIndex index) { log.push_back("current " + std::to_string(index.row())); });
        combo->textChanged.connect([this](String text) { log.push_back("text " + std::string(text.ToStdString())); });
        combo->enterPressed.connect([this] { log.push_back("enter"); });
        frame->Show();
        runLoopFor(20ms);
    }
    void TearDown() override {
        if (combo->IsPopupShown()) combo->HidePopup();
        frame->Destroy();
        runLoopFor(10ms);
    }
    void key(int code) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetEventObject(combo);
        combo->GetEventHandler()->ProcessEvent(event);
    }
    void wheel(int rotation) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.SetEventObject(combo);
        combo->GetEventHandler()->ProcessEvent(event);
    }
    int row() const { return combo->currentIndex().isInvalid() ? -1 : combo->currentIndex().row(); }
    std::string joined() {
        std::string s;
        for (const auto& entry : log) s += (s.empty() ? "" : "; ") + entry;
        log.clear();
        return s;
    }

    wxFrame* frame = nullptr;
    StandardModelComboBox* combo = nullptr;
    std::vector<std::string> log;
};

TEST_F(ModelComboBoxTest, ArrowKeysMoveWithinTheRowsAndReportOnlyChanges) {
    EXPECT_EQ(row(), -1);
    EXPECT_EQ(combo->GetName(), "comboBox");
    EXPECT_TRUE(combo->HasFlag(wxTE_PROCESS_ENTER));
    key(WXK_UP);  // no current row: up selects the first row
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(combo->GetValue(), "Alpha");
    EXPECT_EQ(joined(), "current 0; text Alpha");
    key(WXK_UP);  // at the top: nothing
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(joined(), "");
    key(WXK_DOWN);
    key(WXK_DOWN);
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(joined(), "current 1; text Bravo; current 2; text Charlie");
    key(WXK_DOWN);  // at the bottom: nothing
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(joined(), "");
    combo->setCurrentIndex(ModelIndex());
    EXPECT_EQ(row(), -1);
    EXPECT_EQ(combo->GetValue(), "");
    EXPECT_EQ(joined(), "current -1; text ");
    key(WXK_DOWN);  // no current row: down selects row 0
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(joined(), "current 0; text Alpha");
}

TEST_F(ModelComboBoxTest, KeysOnAnEmptyModelDoNothing) {
    auto* empty = new ModelComboBox(frame, wxCB_READONLY);
    StandardItemModel model;
    empty->setModel(&model);
    int reports = 0;
    empty->currentChanged.connect([&reports](ModelIndex) { ++reports; });
    for (int code : {WXK_DOWN, WXK_UP}) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        empty->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_TRUE(empty->currentIndex().isInvalid());
    EXPECT_EQ(reports, 0);
    empty->setModel(nullptr);
    empty->Destroy();
}

TEST_F(ModelComboBoxTest, SetValueSelectsTheRowShowingTheText) {
    combo->setValue("Charlie");
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(combo->GetValue(), "Charlie");
    EXPECT_EQ(joined(), "current 2; text Charlie");
    combo->setValue("charlie");  // the same text but for case: nothing changes
    EXPECT_EQ(joined(), "");
    combo->setText("Free text");  // shown only
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(combo->GetValue(), "Free text");
    EXPECT_EQ(joined(), "");
}

// Opens the popup, which takes the pointer through the X server.
class ModelComboBoxInput : public ModelComboBoxTest {};

TEST_F(ModelComboBoxInput, EnterReportsWhenClosedAndCommitsWhenOpen) {
    combo->setCurrentIndex(combo->standardModel().index(1, 0, vorn::rootIndex()));
    joined();
    key(WXK_RETURN);
    EXPECT_EQ(joined(), "enter");
    key(WXK_NUMPAD_ENTER);
    EXPECT_EQ(joined(), "enter");

    combo->ShowPopup();
    ASSERT_TRUE(runLoopUntil([&] { return combo->IsPopupShown(); }, 30s));
    // The highlighted row moves in the grid; Enter commits it and nothing else.
    combo->grid()->setSelection(ModelSelection(combo->standardModel().index(2, 0, vorn::rootIndex())));
    key(WXK_RETURN);
    EXPECT_EQ(row(), 2);
    EXPECT_EQ(joined(), "current 2; text Charlie");
    EXPECT_EQ(combo->GetValue(), "Charlie");
    runLoopUntil([&] { return !combo->IsPopupShown(); }, 2s);
    EXPECT_FALSE(combo->IsPopupShown());
}

TEST_F(ModelComboBoxTest, EnterInAnEditableFieldReportsOrMovesTheFocusOn) {
    auto* editable = new StandardModelComboBox(frame, 0);
    fill(editable->standardModel(), {"One", "Two"});
    wxTextCtrl* field = editable->GetTextCtrl();
    ASSERT_NE(field, nullptr);
    int navigations = 0;
    editable->Bind(wxEVT_NAVIGATION_KEY, [&navigations](wxNavigationKeyEvent& event) {
        navigations += event.GetDirection() ? 1 : 100;
    });
    auto enter = [&] {
        wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
        event.SetEventObject(field);
        field->GetEventHandler()->ProcessEvent(event);
    };
    enter();  // nobody listens: the focus moves on
    EXPECT_EQ(navigations, 1);
    int entered = 0;
    editable->enterPressed.connect([&entered] { ++entered; });
    enter();
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(navigations, 1);
    // setValue shows the given text in the field, setText any text.
    editable->setValue("Two");
    EXPECT_EQ(field->GetValue(), "Two");
    EXPECT_EQ(editable->currentIndex().row(), 1);
    editable->setText("Three");
    EXPECT_EQ(field->GetValue(), "Three");
    EXPECT_EQ(editable->currentIndex().row(), 1);
    editable->Destroy();
}

TEST_F(ModelComboBoxTest, ModelChangesRefreshTheShownText) {
    combo->setCurrentIndex(combo->standardModel().index(1, 0, vorn::rootIndex()));
    joined();
    combo->standardModel().setData(combo->standardModel().index(1, 0, vorn::rootIndex()), DisplayRole,
                                   Variant(String("Bravissimo")));
    EXPECT_EQ(combo->GetValue(), "Bravissimo");
    // The current index stayed the one reported last: no current change.
    EXPECT_EQ(joined(), "");

    // A combo moved to another model stops listening to the first.
    StandardItemModel other;
    fill(other, {"One"});
    combo->setModel(&other);
    combo->setCurrentIndex(other.index(0, 0, vorn::rootIndex()));
    EXPECT_EQ(combo->GetValue(), "One");
    combo->standardModel().setData(combo->standardModel().index(0, 0, vorn::rootIndex()), DisplayRole,
                                   Variant(String("Changed")));
    EXPECT_EQ(combo->GetValue(), "One");
    combo->setModel(&combo->standardModel());
}

TEST_F(ModelComboBoxTest, WheelNotchesMoveByWholeRowsOnlyWithTheFocus) {
    ModelComboBoxBase::wheelAccumulator() = 0;
    combo->setCurrentIndex(combo->standardModel().index(0, 0, vorn::rootIndex()));
    // Without the focus the wheel is the window's around the combo.
    auto* elsewhere = new wxWindow(frame, wxID_ANY, wxPoint(10, 100), wxSize(50, 20));
    frame->Raise();
    elsewhere->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == elsewhere; }, 30s));
    wheel(-240);
    EXPECT_EQ(row(), 0);
    EXPECT_EQ(ModelComboBoxBase::wheelAccumulator(), 0);
    combo->SetFocus();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == combo; }, 30s));
    wheel(-60);  // half a notch
    EXPECT_EQ(row(), 0);
    wheel(-60);
    EXPECT_EQ(row(), 1);
    wheel(-240);
    EXPECT_EQ(row(), 2);  // clamped
    wheel(120);
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(ModelComboBoxBase::wheelAccumulator(), 0);
}

// A renderer that fills its whole cell in one colour: where it painted is
// plain to see.
class SolidRenderer : public BasicGridCellRenderer {
public:
    void renderSteps(GridCellRenderInfo& info, int steps) override {
        lastSteps = steps;
        lastRow = info.row;
        lastText = info.text;
        info.dc->SetBrush(wxBrush(wxColour(255, 0, 255)));
        info.dc->SetPen(*wxTRANSPARENT_PEN);
        info.dc->DrawRectangle(info.cellRect.Inflate(50));  // clipping keeps it in
    }
    int lastSteps = 0;
    int lastRow = -1;
    String lastText;
};

TEST(ModelComboBoxFace, RendererDrawsTheCurrentRowInsideTheBorderLeftOfTheButton) {
    // The toolkit control draws its own frame: the combo itself is made
    // without a window border, but only a combo asked for none goes without.
    vorn::testing_support::ColourThemeMode theme(App::DarkColourTheme);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "face", wxDefaultPosition, wxSize(300, 200));
    auto* combo = new StandardModelComboBox(frame, wxCB_READONLY);
    fill(combo->standardModel(), {"Alpha", "Bravo"});
    combo->SetSize(10, 10, 180, 28);
    auto* renderer = new SolidRenderer;
    combo->setRenderer(renderer);
    EXPECT_TRUE(combo->customRendered());
    EXPECT_EQ(combo->grid()->defaultRenderer(), renderer);
    combo->setCurrentIndex(combo->standardModel().index(1, 0, vorn::rootIndex()));
    const wxSize size = combo->GetClientSize();
    const wxRect area = combo->renderedArea(wxRect(size));
    const int buttonWidth = combo->GetButtonSize().x;
    wxBitmap bitmap(size);
    {
        wxMemoryDC dc(bitmap);
        combo->paintFace(dc, wxRect(size), 0);
    }
    const wxImage image = bitmap.ConvertToImage();
    auto magenta = [&](int x, int y) {
        return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 255;
    };
    EXPECT_EQ(renderer->lastSteps, 0xE);
    EXPECT_EQ(renderer->lastRow, 1);
    EXPECT_EQ(renderer->lastText, String("Bravo"));
    // Inside the area: the renderer; outside: the face's own colours.
    EXPECT_TRUE(magenta(area.x, area.y));
    EXPECT_TRUE(magenta(area.GetRight(), area.GetBottom()));
    EXPECT_FALSE(magenta(area.x - 1, size.y / 2));
    EXPECT_FALSE(magenta(area.GetRight() + 1, size.y / 2));
    EXPECT_FALSE(magenta(size.x - buttonWidth / 2, size.y / 2));
    EXPECT_FALSE(magenta(size.x / 2, 0));
    EXPECT_FALSE(magenta(size.x / 2, size.y - 1));
    // The area: less the button, one pixel in for the border, the cell margin.
    const int border = 1;
    EXPECT_EQ(area.x, border + 2);
    EXPECT_EQ(area.y, border);
    EXPECT_EQ(area.GetRight(), size.x - buttonWidth - border - 2);

    // Without a current row the face is the plain combo face.
    combo->setCurrentIndex(ModelIndex());
    {
        wxMemoryDC dc(bitmap);
        combo->paintFace(dc, wxRect(size), 0);
    }
    const wxImage plain = bitmap.ConvertToImage();
    EXPECT_FALSE(plain.GetRed(size.x / 3, size.y / 2) == 255 && plain.GetGreen(size.x / 3, size.y / 2) == 0 &&
                 plain.GetBlue(size.x / 3, size.y / 2) == 255);
    frame->Destroy();
    runLoopFor(10ms);
}

}  // namespace
}  // namespace vorn::gui::wx
