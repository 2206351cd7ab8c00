#pragma once
// The gradient editor: the gradient strip with draggable node and mid-point
// markers (GradientEditor), the fields of the selected node below it
// (GradientEditorPanel) and the modal dialog around them. Markers are hit
// tested through an index image drawn with every paint, so the cost does not
// grow with the number of nodes.
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/Canvas.h"
#include "framework/gui/shell/Dialog.h"

class wxButton;

namespace vorn::gui::wx {

class Button;
class GradientEditorPanel;
class SpinBox;
class SpinKnobEdit;

class GradientEditor : public Panel {
public:
    static constexpr int kMidPoint = 0xFFFFFD;

    explicit GradientEditor(wxWindow* parent, GradientEditorPanel* panel = nullptr);

    void setGradient(const Gradient& gradient);
    const Gradient& gradient() const { return m_gradient; }
    Gradient& gradient() { return m_gradient; }
    // Tells the panel when the node changes; redraws in any case.
    void setCurrentNode(int index);
    int currentNode() const { return m_currentNode; }
    void redraw() { m_canvas.redraw(true); }
    bool isInnerNode(int index) const { return index > 0 && index < m_gradient.stopCount() - 1; }

    // The node under a window point, kMidPoint for the current node's mid
    // point, -1 for none.
    int hitTest(const wxPoint& point) const;
    int dragTarget() const { return m_dragTarget; }
    // The marker strip and where markers lie in it (origin x and length).
    wxRect markersRect() const;
    void markerSpan(int& x0, int& length) const;
    const wxBitmap& hitBitmap() const { return m_hitBitmap; }
    Canvas& canvas() { return m_canvas; }

private:
    void paint(wxBitmap& bitmap);
    void drawMarkers(wxDC& dc, const wxRect& strip, bool indexColours);
    void onMouse(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void changed();

    GradientEditorPanel* m_panel;
    Canvas m_canvas;
    Gradient m_gradient;
    wxBitmap m_hitBitmap;
    int m_dragTarget = -1;
    wxPoint m_pressPoint;
    int m_currentNode = 0;
};

class GradientEditorPanel : public Panel {
public:
    explicit GradientEditorPanel(wxWindow* parent);

    void setGradient(const Gradient& gradient);
    // The fields from the current node.
    void update();
    GradientEditor* editor() const { return m_editor; }
    SpinBox* indexSpin() const { return m_indexSpin; }
    Button* colourButton() const { return m_colourButton; }
    SpinKnobEdit* positionEdit() const { return m_positionEdit; }
    SpinKnobEdit* midPointEdit() const { return m_midPointEdit; }
    Button* addButton() const { return m_addButton; }
    Button* deleteButton() const { return m_deleteButton; }

    void addNode();
    void deleteNode();

private:
    void chooseColour();
    static void paintSwatch(void* context, wxDC& dc);

    GradientEditor* m_editor;
    SpinBox* m_indexSpin;
    Button* m_colourButton;
    SpinKnobEdit* m_positionEdit;
    SpinKnobEdit* m_midPointEdit;
    Button* m_addButton;
    Button* m_deleteButton;
};

class GradientEditorDialog : public Dialog {
public:
    GradientEditorDialog(wxWindow* parent, const wxString& title);
    void setGradient(const Gradient& gradient) { m_panel->setGradient(gradient); }
    GradientEditorPanel* panel() const { return m_panel; }

private:
    GradientEditorPanel* m_panel;
};

// The "Gradient Editor" dialog on gradient; true (with the edited gradient)
// unless it was cancelled.
bool editGradientInDialog(wxWindow* parent, Gradient& gradient);

}  // namespace vorn::gui::wx
