#pragma once
// Windows that show text: the label of every dialog (wraps to the width it
// gets, paints itself, optional bitmap cache and divider line), the caption
// with a divider, the rich-text field with the text edit's commit model, and
// the hyperlink.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/bitmap.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
// The port header first: the generic one included alone makes a later
// <wx/stattext.h> skip the native wxStaticText.
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>
#include <wx/richtext/richtextctrl.h>

#include <memory>

class wxDC;

namespace vorn::gui::wx {

// On wxGenericStaticText: GTK's native label gets no paint events.
class Label : public wxGenericStaticText, public GuardedObject {
public:
    Label(wxWindow* parent, const wxString& text, long style = 0);
    ~Label() override;

    void setAutoWrap(bool on) { m_autoWrap = on; }
    bool autoWrap() const { return m_autoWrap; }
    void setOwnPaint(bool on) { m_ownPaint = on; }
    void setDivider(bool on) { m_divider = on; }
    bool hasDivider() const { return m_divider; }
    void enableBitmapCache();
    bool hasBitmapCache() const { return m_cache != nullptr; }
    // The text as set, before any wrapping.
    const wxString& unwrappedText() const { return m_unwrapped; }

    void SetLabel(const wxString& text) override;
    // Shows `shown`, the text already broken into lines, while the text as
    // set stays `text`.
    void setLabelShown(const wxString& text, const wxString& shown);
    bool Enable(bool enable = true) override;

    // Draws the label as it paints itself.
    void draw(wxDC& dc);
    bool isLayoutUpdatePending() const { return m_layoutPending; }

protected:
    void DoSetSize(int x, int y, int width, int height, int sizeFlags) override;

private:
    struct BitmapCache {
        wxBitmap bitmap;
    };
    void wrap(int width, int height);
    void requestLayoutUpdate();
    void onUpdateLayout(wxEvent& event);
    void onPaint(wxPaintEvent& event);
    void drawText(wxDC& dc, const wxColour& colour);

    bool m_autoWrap = false;
    bool m_inWrap = false;
    bool m_layoutPending = false;
    wxString m_unwrapped;
    bool m_ownPaint = false;
    bool m_cacheDirty = true;
    std::unique_ptr<BitmapCache> m_cache;
    bool m_divider = false;
};

// The caption of a group of controls: the text, then a line to the right edge.
class LabelDivider : public Label {
public:
    LabelDivider(wxWindow* parent, const wxString& text);
};

class RichTextEdit : public wxRichTextCtrl, public GuardedObject {
public:
    RichTextEdit(wxWindow* parent, const wxString& value, long style);
    RichTextEdit(wxWindow* parent, const wxString& value, long style, const wxString& name);

    Signal<String> textChanged;
    Signal<String> committed;
    Signal<> focusGained;
    Signal<> focusLost;

    void SetValue(const wxString& value) override;
    void Clear() override;
    // Line breaks inside a paragraph read as new lines, so a text written
    // by appendLines reads back as it was given.
    wxString GetValue() const override;
    wxString GetRange(long from, long to) const override;
    void Copy() override;
    // Writes `text` at the end as one paragraph with line breaks inside it
    // (a trailing new line still ends the paragraph): the control finds
    // positions by walking its paragraphs, so a paragraph a line makes each
    // later write of a long log cost more than the one before.
    void appendLines(const wxString& text);
    void commit();
    bool Destroy() override;
    bool TransferDataFromWindow() override;
    bool AcceptsFocus() const override { return m_acceptsFocus; }
    bool AcceptsFocusFromKeyboard() const override {
        return m_acceptsFocus && wxRichTextCtrl::AcceptsFocusFromKeyboard();
    }
    void setAcceptsFocus(bool on) { m_acceptsFocus = on; }
    bool isDirty() const { return m_dirty; }
    void showEnd();
    void moveToEnd();

private:
    void construct();
    void applyTheme();
    void onText(wxCommandEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onClose(wxCloseEvent& event);
    void onSysColourChanged(wxSysColourChangedEvent& event);
    void onCharHook(wxKeyEvent& event);

    bool m_acceptsFocus = true;
    bool m_blockTextSignal = false;
    bool m_dirty = false;
};

class Hyperlink : public wxGenericHyperlinkCtrl, public GuardedObject {
public:
    Hyperlink(wxWindow* parent, const wxString& label, const wxString& url);

    // With a slot connected a click emits this instead of opening the URL.
    Signal<> clicked;

private:
    void onLink(wxHyperlinkEvent& event);
};

}  // namespace vorn::gui::wx
