// The window-property panel of configuration dialogs with real windows:
// what it starts with, every keystroke reaching the view, numbers that do
// not parse leaving their dimension alone, and a refresh that is no edit.
#include "app/gui/workspace/QvPanelPropertyEditor.h"
#include "app/gui/workspace/tests/ViewTestSupport.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <chrono>

namespace vorn {
namespace {

using testing_support::runLoopUntil;
using testing_support::TestFrame;
using views_test::CountingView;
using views_test::dockOnPage;
using views_test::TestPage;

struct EditorFixture {
    EditorFixture() : frame("window properties", wxSize(640, 360)) {
        page = new TestPage(frame.frame);
        view = new CountingView(page);
        docked = dockOnPage(*page, view, "Boost");
        view->setScriptId("boost");
        view->setToolTip(String("Boost pressure"));
        view->setBestSize(wxSize(240, 120));
        editor = new QvPanelPropertyEditor(frame.frame, view);
        editor->SetSize(wxRect(300, 0, 320, 300));
    }
    TestFrame frame;
    TestPage* page;
    CountingView* view;
    RefCountedGuardedPtr<DockedWindow> docked;
    QvPanelPropertyEditor* editor;
};

TEST(QvPanelPropertyEditor, StartsWithTheViewsValuesAndTypingRetitlesTheViewAtEachKeystroke) {
    EditorFixture f;
    EXPECT_EQ(f.editor->GetName(), "QvPanelPropertyEditor");
    EXPECT_EQ(f.editor->titleEdit()->text(), String("Boost"));
    EXPECT_EQ(f.editor->scriptIdEdit()->text(), String("boost"));
    EXPECT_EQ(f.editor->widthEdit()->text(), String("240"));
    EXPECT_EQ(f.editor->heightEdit()->text(), String("120"));
    EXPECT_EQ(f.editor->toolTipEdit()->text(), String("Boost pressure"));
    EXPECT_GE(f.editor->widthEdit()->GetMinSize().x, 60);

    // Keys go to the window under the pointer where no window manager runs.
    const wxRect box = f.editor->titleEdit()->GetScreenRect();
    wxUIActionSimulator sim;
    sim.MouseMove(box.GetLeft() + box.GetWidth() / 2, box.GetTop() + box.GetHeight() / 2);
    sim.MouseClick();
    ASSERT_TRUE(runLoopUntil([&] { return wxWindow::FindFocus() == f.editor->titleEdit(); }));
    f.editor->titleEdit()->SetInsertionPointEnd();
    sim.Char('x');
    ASSERT_TRUE(runLoopUntil([&] { return f.view->title() == String("Boostx"); }));
    sim.Char('y');
    ASSERT_TRUE(runLoopUntil([&] { return f.view->title() == String("Boostxy"); })) << "each keystroke applies";
    EXPECT_EQ(f.docked->findInfo(f.view)->title, String("Boostxy"));
    EXPECT_EQ(f.view->scriptId(), "boost") << "the other fields applied unchanged";
}

TEST(QvPanelPropertyEditor, ANumberThatDoesNotParseLeavesItsDimensionButTheOtherFieldsApply) {
    EditorFixture f;
    f.editor->widthEdit()->ChangeValue("");
    f.editor->heightEdit()->ChangeValue("300");
    f.editor->scriptIdEdit()->ChangeValue("wastegate");
    f.editor->apply();
    EXPECT_EQ(f.view->bestSize(), wxSize(240, 300));
    EXPECT_EQ(f.view->scriptId(), "wastegate");
    EXPECT_EQ(f.docked->findInfo(f.view)->id, "wastegate");
    f.editor->heightEdit()->ChangeValue("99999999999");
    f.editor->apply();
    EXPECT_EQ(f.view->bestSize(), wxSize(240, 300)) << "a number too large for a size is no size";

    // A refresh puts the view's values back and changes nothing of it.
    f.view->setTitle(String("Lambda"));
    f.editor->refresh();
    EXPECT_EQ(f.editor->titleEdit()->text(), String("Lambda"));
    EXPECT_EQ(f.editor->widthEdit()->text(), String("240"));
    EXPECT_EQ(f.view->scriptId(), "wastegate");
    EXPECT_EQ(f.view->bestSize(), wxSize(240, 300));
}

TEST(QvPanelPropertyEditor, AGoneViewIsNoLongerTouched) {
    EditorFixture f;
    f.view->Destroy();
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(f.editor->view(), nullptr);
    f.editor->titleEdit()->ChangeValue("after");
    f.editor->apply();
    f.editor->refresh();
    EXPECT_EQ(f.editor->titleEdit()->text(), String("after"));
}

}  // namespace
}  // namespace vorn
