/*
 * Runs the string cell editor against a real window and a small one-column model. A test opens an
 * edit for a row, then either changes the text and presses enter or calls commit on the factory,
 * and looks at the model and at the lifetime of the edit. The window goes away later, from the
 * event loop, so the tests follow it with a weak reference and run the loop until that reference
 * is empty.
 */
#include "framework/gui/grids/StringEditorFactory.h"

#include "framework/core/ListModel.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/weakref.h>

#include <memory>

namespace vorn::gui::wx {
namespace {

using vorn::testing_support::runLoopUntil;

struct Pin {
    String name;
};

// Describes the single column. Binding the member for DisplayRole gives the column a value that
// can be written as well as read, which is how an edited text reaches Pin::name.
struct PinTraits : FieldTraits<PinTraits, Pin> {
    PinTraits() {
        auto& name = addColumn(String("Name"));
        name.displayTextFunction = [](const Pin& p) { return p.name; };
        name.bindValue(&Pin::name, DisplayRole);
    }
    String getDisplayText(const Pin& p, int) const { return p.name; }
};

using PinModel = VectorModel<Pin, PinTraits>;

// Counts the requests to close an editor, so a test can show that none was made.
struct CountingHost : ModelEditorHost {
    int closes = 0;
    void closeEditor(bool) override { ++closes; }
};

class StringEditorFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        installPropertyEditorHost();
        frame = new wxFrame(nullptr, wxID_ANY, "editors", wxDefaultPosition, wxSize(300, 200));
        frame->Show();
        model = std::make_unique<PinModel>();
        model->items = {Pin{String("A1")}, Pin{String("B2")}};
    }
    // Edits still open are children of the frame and go down with it.
    void TearDown() override { frame->Destroy(); }

    // Returns null when the factory makes no editor or one of another type, so callers assert on
    // it before use.
    TextEdit* open(int row) {
        wxWindow* editor = factory.createEditor(frame, *model, ModelIndex(row, 0), ModelEditorStyle{}, &host);
        return dynamic_cast<TextEdit*>(editor);
    }

    wxFrame* frame = nullptr;
    std::unique_ptr<PinModel> model;
    StringEditorFactory factory;
    CountingHost host;
};

TEST_F(StringEditorFactoryTest, EnterWritesTheTextAndClosesTheEdit) {
    TextEdit* edit = open(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), String("B2"));
    EXPECT_TRUE(edit->HasFlag(wxBORDER_NONE));
    EXPECT_TRUE(factory.editsRootModel());
    wxWeakRef<wxWindow> alive(edit);
    // ChangeValue sets the text without sending a text event, so the write to the model comes from
    // enter alone.
    edit->ChangeValue("B3");
    edit->enter();
    EXPECT_EQ(model->items[1].name, String("B3"));
    EXPECT_EQ(model->items[0].name, String("A1"));
    EXPECT_TRUE(runLoopUntil([&] { return !alive; })) << "the edit asks to be closed";
    EXPECT_EQ(host.closes, 0) << "closing goes through the window, not the host";
}

TEST_F(StringEditorFactoryTest, CommitOnlyDisposesOfTheEditor) {
    TextEdit* edit = open(0);
    ASSERT_NE(edit, nullptr);
    wxWeakRef<wxWindow> alive(edit);
    factory.commit(edit, *model, ModelIndex(0, 0), ModelEditorStyle{}, &host);
    EXPECT_TRUE(alive) << "destroyed later, on the GUI thread";
    EXPECT_TRUE(runLoopUntil([&] { return !alive; }));
    EXPECT_EQ(model->items[0].name, String("A1")) << "an unchanged edit writes nothing";
}

TEST_F(StringEditorFactoryTest, AModelGoneBeforeTheCommitIsNotWritten) {
    TextEdit* edit = open(0);
    ASSERT_NE(edit, nullptr);
    wxWeakRef<wxWindow> alive(edit);
    // Destroys the model while its edit is still open; the edit must notice this by itself, as
    // nobody tells it.
    model.reset();
    edit->ChangeValue("X");
    edit->enter();  // must not touch the destroyed model
    EXPECT_TRUE(runLoopUntil([&] { return !alive; }));
}

}  // namespace
}  // namespace vorn::gui::wx
