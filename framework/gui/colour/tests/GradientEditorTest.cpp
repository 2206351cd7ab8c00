/*
 * Exercises the gradient editor: it hits and drags stop markers and the mid point with synthetic
 * mouse events, adds and deletes nodes, and runs the editor dialog from a model. Hit testing looks
 * a pixel up in an image that painting fills, so a paint has to come before a press. The editor
 * holds the gradient and the current node, and the panel's buttons and fields follow both. Tests
 * that use pixel positions are skipped when the scale is not 100 %.
 */
#include "framework/gui/colour/GradientEditor.h"

#include "framework/gui/colour/ColourModels.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>

namespace vorn::gui::wx {
namespace {

SmartColour rgb(unsigned char r, unsigned char g, unsigned char b) { return SmartColour(ColourRgba{r, g, b, 255}); }

// The stops lie at 0, 0.5 and 1 in different colours, so that after a drag the colour tells which
// stop moved.
Gradient threeStops() {
    Gradient g(rgb(255, 0, 0), rgb(0, 0, 255));
    g.addStop(0.5, rgb(0, 255, 0));
    return g;
}

// An editor 200 x 40 at 100 %: the marker strip is (0, 24, 200, 16); markers
// lie from x0 = 4 over L = 192, their bodies from y 29 to 38.
class GradientEditorTest : public ::testing::Test {
protected:
    GradientEditorTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "gradient", wxPoint(40, 40), wxSize(400, 400));
        panel = new GradientEditorPanel(frame);
        editor = panel->editor();
        frame->Show();
        panel->SetSize(0, 0, 300, 300);
        // Set after the panel's size, so that the 200 x 40 the pixel positions rely on has the
        // last word.
        editor->SetSize(0, 0, 200, 40);
    }
    ~GradientEditorTest() override { delete frame; }

    // Painting into a memory bitmap renews the index image without waiting for a paint event from
    // the window system.
    void paint() {
        wxBitmap target(200, 40, 24);
        wxMemoryDC dc(target);
        editor->canvas().paint(dc);
    }
    int hit(int x, int y) {
        paint();
        return editor->hitTest(wxPoint(x, y));
    }
    void mouse(wxEventType type, int x, int y) {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        // Motion is sent with the button held, so it counts as a drag. The release alone reports
        // the button as up.
        event.m_leftDown = type != wxEVT_LEFT_UP;
        event.SetEventObject(editor);
        editor->GetEventHandler()->ProcessEvent(event);
    }
    bool at100() { return dpiScalePercent(editor) == 100; }

    wxFrame* frame;
    GradientEditorPanel* panel;
    GradientEditor* editor;
};

TEST_F(GradientEditorTest, MarkersAreHitThroughTheIndexImage) {
    if (!at100()) GTEST_SKIP() << "geometry given at 96 DPI";
    panel->setGradient(threeStops());
    EXPECT_EQ(editor->markersRect(), wxRect(0, 24, 200, 16));
    EXPECT_EQ(hit(4, 34), 0);
    // Marker centres are x0 + L x position: 4 + 192 x 0.5 = 100 for the middle stop, 4 and 196 for
    // the ends.
    EXPECT_EQ(hit(100, 34), 1);
    EXPECT_EQ(hit(196, 34), 2);
    EXPECT_EQ(hit(50, 34), -1);  // between markers
    EXPECT_EQ(hit(50, 5), -1);   // the gradient strip
    // The mid point of the current node 0 lies halfway to node 1: x = 4 + 192 x 0.25.
    EXPECT_EQ(hit(52, 28), GradientEditor::kMidPoint);

    // No mid point after the last node.
    editor->setCurrentNode(2);
    EXPECT_EQ(hit(52, 28), -1);
    editor->setCurrentNode(1);
    // Between node 1 at 0.5 and node 2 at 1 the mid point is at 0.75: 4 + 192 x 0.75 = 148.
    EXPECT_EQ(hit(148, 28), GradientEditor::kMidPoint);
}

TEST_F(GradientEditorTest, DraggingANodeResortsAndFollowsIt) {
    if (!at100()) GTEST_SKIP() << "geometry given at 96 DPI";
    Gradient g = threeStops();
    g.addStop(0.75, rgb(255, 255, 0));
    panel->setGradient(g);
    paint();
    mouse(wxEVT_LEFT_DOWN, 100, 34);
    EXPECT_EQ(editor->dragTarget(), 1);
    EXPECT_EQ(editor->currentNode(), 1);
    mouse(wxEVT_MOTION, 96, 34);
    // A drag takes x / 192 as the position. 96 gives 0.5, so the node stays where it was; 180
    // gives 0.9375, which passes 0.75 and makes it node 2.
    EXPECT_DOUBLE_EQ(editor->gradient().stopPosition(1), 0.5);
    mouse(wxEVT_MOTION, 180, 34);  // past the node at 0.75
    EXPECT_EQ(editor->currentNode(), 2);
    EXPECT_EQ(editor->dragTarget(), 2);
    EXPECT_DOUBLE_EQ(editor->gradient().stopPosition(2), 180.0 / 192);
    EXPECT_EQ(editor->gradient().stop(2).colour, rgb(0, 255, 0));
    EXPECT_EQ(panel->indexSpin()->intValue(), 2);
    mouse(wxEVT_MOTION, 500, 34);  // clamped to the end
    EXPECT_DOUBLE_EQ(editor->gradient().stopPosition(2), 1.0);
    mouse(wxEVT_LEFT_UP, 500, 34);
    EXPECT_EQ(editor->dragTarget(), -1);

    // The end nodes do not move.
    paint();
    mouse(wxEVT_LEFT_DOWN, 4, 34);
    EXPECT_EQ(editor->dragTarget(), 0);
    mouse(wxEVT_MOTION, 60, 34);
    mouse(wxEVT_LEFT_UP, 60, 34);
    EXPECT_DOUBLE_EQ(editor->gradient().stopPosition(0), 0.0);
}

TEST_F(GradientEditorTest, MidPointDragClampsBetweenTheNodes) {
    if (!at100()) GTEST_SKIP() << "geometry given at 96 DPI";
    panel->setGradient(Gradient(rgb(0, 0, 0), rgb(255, 255, 255)));
    paint();
    mouse(wxEVT_LEFT_DOWN, 100, 28);
    ASSERT_EQ(editor->dragTarget(), GradientEditor::kMidPoint);
    mouse(wxEVT_MOTION, 400, 28);
    // The bias is one minus the mid point's share of the way, so the right end gives 0 and the
    // left end 1. Further down, x = 51 is 48 of 192 pixels past 3, a quarter: the bias is 0.75
    // while the panel shows 0.25.
    EXPECT_DOUBLE_EQ(editor->gradient().stop(0).bias, 0.0);
    mouse(wxEVT_MOTION, -50, 28);
    EXPECT_DOUBLE_EQ(editor->gradient().stop(0).bias, 1.0);
    EXPECT_DOUBLE_EQ(editor->gradient().stop(0).curve, 0.0);
    mouse(wxEVT_MOTION, 3 + 48, 28);  // a quarter of the way
    EXPECT_DOUBLE_EQ(editor->gradient().stop(0).bias, 0.75);
    EXPECT_DOUBLE_EQ(panel->midPointEdit()->number(), 0.25);
    mouse(wxEVT_LEFT_UP, 51, 28);
}

TEST_F(GradientEditorTest, AddAndDeleteNodes) {
    panel->setGradient(Gradient(rgb(0, 0, 0), rgb(200, 100, 50)));
    EXPECT_FALSE(panel->deleteButton()->IsEnabled());
    EXPECT_FALSE(panel->positionEdit()->IsEnabled());

    panel->addNode();  // node 0 current: between node 0 and node 1
    // A reference into the editor, so the checks below see the later edits too.
    const Gradient& g = editor->gradient();
    ASSERT_EQ(g.stopCount(), 3);
    EXPECT_EQ(editor->currentNode(), 1);
    EXPECT_DOUBLE_EQ(g.stopPosition(1), 0.5);
    EXPECT_EQ(g.stop(1).colour.value().red, Gradient(rgb(0, 0, 0), rgb(200, 100, 50)).colourAt(0.5).red);
    EXPECT_TRUE(panel->deleteButton()->IsEnabled());
    EXPECT_DOUBLE_EQ(panel->positionEdit()->number(), 0.5);

    panel->addNode();  // node 1 current: between node 0 and it
    EXPECT_DOUBLE_EQ(g.stopPosition(1), 0.25);
    EXPECT_EQ(editor->currentNode(), 1);

    editor->setCurrentNode(2);
    panel->deleteNode();
    EXPECT_EQ(g.stopCount(), 3);
    // The nodes were at 0, 0.25, 0.5 and 1. With 0.5 gone, index 2 is the end node, which a
    // further delete leaves alone.
    EXPECT_EQ(editor->currentNode(), 2);
    EXPECT_DOUBLE_EQ(g.stopPosition(2), 1.0);
    panel->deleteNode();  // the last node stays
    EXPECT_EQ(g.stopCount(), 3);
}

// The gradient models' "Custom..." action runs the dialog: accepted, the
// edited gradient is taken; cancelled, nothing changes.
TEST_F(GradientEditorTest, DialogRunsFromTheCustomAction) {
    GradientModel model;
    const SmartGradient start(Gradient(rgb(0, 0, 0), rgb(255, 255, 255)));
    SmartGradient value = start;
    {
        using Driver = testing_support::ModalDriver<GradientEditorDialog>;
        Driver driver({[](GradientEditorDialog* d) { d->panel()->addNode(); },
                       [](GradientEditorDialog* d) { d->endDialog(wxID_CANCEL); }});
        // choose() writes the result into value when it returns true, so the cancelled run is
        // checked against the copy kept in start.
        EXPECT_FALSE(model.pickerGroup().choose(frame, 0, value));
    }
    EXPECT_EQ(value, start);
    {
        using Driver = testing_support::ModalDriver<GradientEditorDialog>;
        Driver driver({[](GradientEditorDialog* d) { d->panel()->addNode(); },
                       [](GradientEditorDialog* d) { d->endDialog(wxID_OK); }});
        EXPECT_TRUE(model.pickerGroup().choose(frame, 0, value));
    }
    EXPECT_EQ(value.gradient().stopCount(), 3);
}

}  // namespace
}  // namespace vorn::gui::wx
