#pragma once
// The small editor of one ECU value (vorncom::Var): a drag handle on the
// left, a text field in the middle and a reset-to-default button on the
// right. Typing and confirming (Enter, or leaving the field after an edit),
// dragging the handle up or down, or the reset button change the value;
// every real change emits valueChanged once.
//
// The framework has no drag controller yet; ValueAdjuster carries its own:
// while the left button is held, each vertical move of dy pixels changes
// the value by -dy steps (Shift ten times, Shift and Ctrl a hundred times,
// Ctrl alone a tenth), clamped to the buddy's range; the pointer is put
// back where the drag began where the display allows it.

#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"

#include <wx/window.h>

namespace vorn::gui::wx {
class Button;
class TextEdit;
}  // namespace vorn::gui::wx

namespace vorncom {

// What a drag handle changes.
class DragValueBuddy {
public:
    virtual ~DragValueBuddy() = default;
    virtual double dragValue() const = 0;
    virtual void setDragValue(double value) = 0;
    virtual void dragRange(double& minimum, double& maximum, double& step) const = 0;
};

class ValueAdjuster : public wxWindow, public vorn::GuardedObject {
public:
    explicit ValueAdjuster(wxWindow* parent);
    ~ValueAdjuster() override;

    void setBuddy(DragValueBuddy* buddy) { m_buddy = buddy; }
    DragValueBuddy* buddy() const { return m_buddy; }
    bool isDragging() const { return m_dragging; }
    wxSize DoGetBestClientSize() const override;

private:
    void onPaint(wxPaintEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void endDrag();

    DragValueBuddy* m_buddy = nullptr;
    bool m_dragging = false;
    wxPoint m_anchor;
    int m_lastY = 0;
};

class VarEdit : public vorn::gui::wx::Panel, public DragValueBuddy {
public:
    struct Params {
        long style = 0;
        Var value;
        Var defaultValue;
        bool hasDefault = false;
        bool showAdjuster = false;
        bool typedText = false;
        bool hexText = false;
        DataType convertTo = kTypeUndefined;
        vorn::String emptyText;
    };

    VarEdit(wxWindow* parent, const Params& params);
    ~VarEdit() override;

    void setParams(const Params& params);
    const Params& params() const { return m_params; }
    void setValue(Var value);
    const Var& value() const { return m_params.value; }
    // An empty field with the hint "{Multiple}"; the value is unchanged.
    void showMultiple();
    vorn::String text(const Var& value) const;
    Var parse(const vorn::String& text, const Var& fallback) const;
    void onTextEntered(const vorn::String& text);
    void resetToDefault();

    vorn::Signal<Var> valueChanged;

    ValueAdjuster* adjuster() const { return m_adjuster; }
    vorn::gui::wx::TextEdit* textEdit() const { return m_textEdit; }
    vorn::gui::wx::Button* resetButton() const { return m_resetButton; }

    // DragValueBuddy
    double dragValue() const override;
    void setDragValue(double value) override;
    void dragRange(double& minimum, double& maximum, double& step) const override;

private:
    Params m_params;
    ValueAdjuster* m_adjuster = nullptr;
    vorn::gui::wx::TextEdit* m_textEdit = nullptr;
    vorn::gui::wx::Button* m_resetButton = nullptr;
};

}  // namespace vorncom
