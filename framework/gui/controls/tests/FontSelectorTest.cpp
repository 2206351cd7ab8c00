/*
 * Drives a font selector field and its dialog inside a real frame, with the event loop running.
 * The fixture builds one selector over a fixed default font and counts its change signals. The
 * tests look at the text and font size of the field, fill in a dialog that is never shown, and
 * finally run the modal dialog through scripted steps. Sizes settle and modal steps run through
 * the event loop, so the tests must let it turn before they check results.
 */
#include "framework/gui/controls/FontSelector.h"

#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using Driver = testing_support::ModalDriver<FontDialog>;

// The font is made on the first call, when the toolkit is already running; a font at namespace
// scope would be made before that.
const wxFont& defaultFont() {
    static const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
    return font;
}

// The frame owns the selector and the extra child, so deleting the frame is the whole teardown.
// The signal's slot uses the fixture, which outlives the selector because the frame goes in the
// destructor body.
class FontSelectorTest : public ::testing::Test {
protected:
    FontSelectorTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "fonts", wxPoint(40, 40), wxSize(400, 200));
        // A second child keeps the frame from stretching its only child over it.
        new wxWindow(frame, wxID_ANY, wxPoint(0, 150), wxSize(10, 10));
        selector = new FontSelector(frame, String(L"Text Font"), FontSelection(), defaultFont());
        selector->changed.connect([this](const FontSelection&) { ++changes; });
        frame->Show();
        // The size is set after Show() so that the frame's first layout cannot replace it, and the
        // loop then runs for a moment to let pending size handling finish.
        selector->SetSize(0, 0, 300, 30);
        testing_support::runLoopFor(50ms);
    }
    ~FontSelectorTest() override { delete frame; }

    wxFrame* frame;
    FontSelector* selector;
    int changes = 0;
};

TEST_F(FontSelectorTest, ShowsTheDescriptionFittedToTheField) {
    EXPECT_EQ(String(selector->edit()->GetValue()), String(L"Default: DejaVu Sans (Normal)"));
    EXPECT_EQ(String(selector->edit()->GetFont().GetFaceName()), String(L"DejaVu Sans"));
    // The field keeps the height it is given: the fitted font does not make it grow.
    EXPECT_EQ(selector->fittedHeight(), 29);
    // The fitted height is one less than the height given to the selector: 30 gives 29 here, and
    // 80 gives 79 further down.
    EXPECT_LE(selector->edit()->GetSize().y, 29);

    // A taller field is refitted once the size has settled.
    const int before = selector->edit()->GetFont().GetPointSize();
    selector->SetSize(0, 0, 300, 80);
    selector->Layout();
    // The refit comes some time after the size change, so the test polls for the new height and
    // gives up after two seconds instead of sleeping for a fixed time.
    testing_support::runLoopUntil([&] { return selector->fittedHeight() == 79; }, 2000ms);
    EXPECT_EQ(selector->fittedHeight(), 79);
    EXPECT_LE(selector->edit()->GetSize().y, 79);
    EXPECT_GT(selector->edit()->GetFont().GetPointSize(), before);
}

TEST_F(FontSelectorTest, DialogListsFacesAndStylesAndEnablesThem) {
    // This dialog is used without being shown; its methods work on the models and controls
    // directly.
    FontDialog dialog(frame, String(L"Font"), FontSelection(), defaultFont());
    EXPECT_GT(dialog.faceCount(), 0);
    Model* faces = dialog.facesGrid()->model();
    ASSERT_NE(faces, nullptr);
    const int n = faces->rowCount(rootIndex());
    // Comparing each row with the one before it shows that the faces are sorted without regard to
    // case. Equal neighbours are allowed.
    for (int r = 1; r < n; ++r)
        EXPECT_LE(faces->text(faces->index(r - 1, 0, rootIndex()), DisplayRole)
                      .CmpNoCase(faces->text(faces->index(r, 0, rootIndex()), DisplayRole)),
                  0);
    Model* styles = dialog.stylesGrid()->model();
    ASSERT_EQ(styles->rowCount(rootIndex()), 4);
    EXPECT_EQ(styles->text(styles->index(3, 0, rootIndex()), DisplayRole), String(L"Bold Italic"));

    // A fresh selection follows the default for face and style, so both lists start disabled. Each
    // flag then enables its own list.
    EXPECT_TRUE(dialog.defaultFaceBox()->GetValue());
    EXPECT_FALSE(dialog.facesGrid()->IsEnabled());
    EXPECT_FALSE(dialog.stylesGrid()->IsEnabled());
    dialog.setUseDefaultFace(false);
    dialog.setUseDefaultStyle(false);
    EXPECT_TRUE(dialog.facesGrid()->IsEnabled());
    EXPECT_TRUE(dialog.stylesGrid()->IsEnabled());

    dialog.selectFace(String(L"DejaVu Serif"));
    // Row 3 is "Bold Italic", which the selection must hold as weight 700 and style 93.
    dialog.selectStyle(3);
    EXPECT_EQ(dialog.selection().faceName(), String(L"DejaVu Serif"));
    EXPECT_EQ(dialog.selection().weight, 700);
    EXPECT_EQ(dialog.selection().style, 93);
    const wxFont preview = dialog.preview()->GetFont();
    EXPECT_EQ(preview.GetFaceName(), "DejaVu Serif");
    EXPECT_EQ(preview.GetNumericWeight(), 700);
    // The preview takes face and weight from the choice but has its own size of 14 points, not the
    // 10 of the default font.
    EXPECT_EQ(preview.GetPointSize(), 14);
}

TEST_F(FontSelectorTest, OnlyAnAcceptedDialogChangesTheSelection) {
    {
        // The steps must be handed over before openDialog(), because that call returns only once a
        // step has ended the dialog. Both runs make the same choice and differ only in the closing
        // code.
        Driver driver({[](FontDialog* d) {
                           d->setUseDefaultFace(false);
                           d->selectFace(String(L"DejaVu Serif"));
                       },
                       [](FontDialog* d) { d->endDialog(wxID_CANCEL); }});
        selector->openDialog();
    }
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(selector->selection().useDefaultFace);
    {
        Driver driver({[](FontDialog* d) {
                           d->setUseDefaultFace(false);
                           d->selectFace(String(L"DejaVu Serif"));
                       },
                       [](FontDialog* d) { d->endDialog(wxID_OK); }});
        selector->openDialog();
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(selector->selection().faceName(), String(L"DejaVu Serif"));
    // Only the face was chosen, so the prefix "Default:" is gone while the style still comes from
    // the default font.
    EXPECT_EQ(String(selector->edit()->GetValue()), String(L"DejaVu Serif (Normal)"));
}

}  // namespace
}  // namespace vorn::gui::wx
