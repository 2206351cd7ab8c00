#pragma once
// A composite spin control on the toolkit's spin-control base: a text field
// and a native spin button that are siblings of the composite in its parent
// window, with the real-valued value, range, increment, snapping and text
// formatting kept in the composite. Derived classes supply the text of the
// value, the base and the announcement of a change.
//
// The parts live in the parent's window tree (after Reparent, in the new
// parent's), so the parent can destroy them before the composite. Each part
// tells the composite when it goes, and the composite tells each part when it
// goes, so neither side deletes or calls a window that is gone.
#include "framework/core/String.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/spinbutt.h>
#include <wx/spinctrl.h>

namespace vorn::gui::wx {

class SpinCtrlGenericBase;

class SpinCtrlTextGeneric : public TextEdit {
public:
    SpinCtrlTextGeneric(wxWindow* parent, SpinCtrlGenericBase* spin, const String& value);
    ~SpinCtrlTextGeneric() override;

    SpinCtrlGenericBase* spin() const { return m_spin; }

protected:
    void onTextEnter(wxCommandEvent& event) override;
    void onKillFocus(wxFocusEvent& event) override;

private:
    friend class SpinCtrlGenericBase;
    void onChar(wxKeyEvent& event);

    SpinCtrlGenericBase* m_spin;
    wxDECLARE_EVENT_TABLE();
};

class SpinCtrlButtonGeneric : public wxSpinButton {
public:
    SpinCtrlButtonGeneric(wxWindow* parent, SpinCtrlGenericBase* spin);
    ~SpinCtrlButtonGeneric() override;

    SpinCtrlGenericBase* spin() const { return m_spin; }

private:
    friend class SpinCtrlGenericBase;
    void onSpinUp(wxSpinEvent& event);
    void onSpinDown(wxSpinEvent& event);

    SpinCtrlGenericBase* m_spin;
    wxDECLARE_EVENT_TABLE();
};

class SpinCtrlGenericBase : public wxSpinCtrlBase {
public:
    SpinCtrlGenericBase() = default;
    ~SpinCtrlGenericBase() override;

    // The composite and its two parts; the value text, when it is a number,
    // becomes the value.
    bool create(wxWindow* parent, const wxString& name, const wxString& valueText, double minimum, double maximum,
                double initial, double increment);

    // wxSpinCtrlBase
    bool GetSnapToTicks() const override { return m_snapToTicks; }
    void SetValue(const wxString& text) override;
    void SetSnapToTicks(bool snap) override;
    void SetSelection(long from, long to) override;

    // Forwarded to both parts; the composite itself stays hidden, disabled
    // and under its first parent.
    bool Show(bool show = true) override;
    bool Enable(bool enable = true) override;
    bool Reparent(wxWindowBase* newParent) override;

    double value() const { return m_value; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    double increment() const { return m_increment; }
    void setRange(double minimum, double maximum) {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    void setIncrement(double increment) { m_increment = increment; }
    const String& format() const { return m_format; }
    void setFormat(const String& format) { m_format = format; }
    SpinCtrlTextGeneric* textCtrl() const { return m_textCtrl; }
    SpinCtrlButtonGeneric* spinButton() const { return m_spinButton; }
    int lastSpinPosition() const { return m_lastSpinPosition; }

    virtual String valueToText(double value) const;
    // The whole text as a number; false when it is not one.
    virtual bool textToValue(const String& text, double* out) const;
    // Shows v (snapped to the ticks when asked); false when v is outside the
    // range or nothing changed.
    virtual bool DoSetValue(double v);
    // Takes the text part's text into the value, or rewrites the text when
    // it is not a number.
    virtual void syncTextToValue();
    virtual void announceChange() = 0;

    // Below the minimum or above the maximum: the other end with wxSP_WRAP,
    // else the nearer end.
    double fitToRange(double v) const;

protected:
    void DoMoveWindow(int x, int y, int width, int height) override;
    wxSize DoGetBestSize() const override;

private:
    friend class SpinCtrlTextGeneric;
    friend class SpinCtrlButtonGeneric;
    void onTextChar(wxKeyEvent& event);
    void onSpin(wxSpinEvent& event, int direction);
    void onTextCommit();
    void textPartDestroyed() { m_textCtrl = nullptr; }
    void buttonPartDestroyed() { m_spinButton = nullptr; }

    double m_value = 0;
    double m_minimum = 0;
    double m_maximum = 100;
    double m_increment = 1;
    bool m_snapToTicks = false;
    String m_format = String(L"%g");
    int m_lastSpinPosition = 0;
    SpinCtrlTextGeneric* m_textCtrl = nullptr;
    SpinCtrlButtonGeneric* m_spinButton = nullptr;
};

}  // namespace vorn::gui::wx
