/*
 * Lays an image and a text out in a row and turns a left press on the panel or either child into
 * one signal. The colour setters pass their value on to both children, the font setter to the text
 * alone. A font change also measures the row again.
 */
#include "framework/gui/controls/IconLabel.h"

#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/ImageWidget.h"

#include <wx/sizer.h>

namespace vorn::gui::wx {

IconLabel::IconLabel(wxWindow* parent, const Icon& icon, const String& text) : Panel(parent, "vornpanel", wxTAB_TRAVERSAL) {
    m_image = new ImageWidget(this, icon, 0);
    m_label = new Label(this, text);
    m_sizer = new wxBoxSizer(wxHORIZONTAL);
    m_sizer->Add(m_image, 0, 0, 0);
    m_sizer->AddSpacer(5);
    m_sizer->Add(m_label, 1, wxALIGN_CENTER_VERTICAL);
    SetSizerAndFit(m_sizer, true);
    m_sizer->SetSizeHints(this);
    // Mouse events do not climb from a child to its parent, so with only the panel bound a press
    // on the image or the text would go unnoticed.
    for (wxWindow* window : {static_cast<wxWindow*>(this), static_cast<wxWindow*>(m_image),
                             static_cast<wxWindow*>(m_label)})
        window->Bind(wxEVT_LEFT_DOWN, &IconLabel::onPress, this);
}

void IconLabel::onPress(wxMouseEvent& event) {
    // The child's own handlers still see the press.
    event.Skip();
    clicked();
}

bool IconLabel::SetBackgroundColour(const wxColour& colour) {
    Panel::SetBackgroundColour(colour);
    // The children are null until the constructor has made them; a call before that colours the
    // panel alone.
    if (m_label) m_label->SetBackgroundColour(colour);
    if (m_image) m_image->SetBackgroundColour(colour);
    return true;
}

bool IconLabel::SetForegroundColour(const wxColour& colour) {
    Panel::SetForegroundColour(colour);
    if (m_label) m_label->SetForegroundColour(colour);
    if (m_image) m_image->SetForegroundColour(colour);
    return true;
}

bool IconLabel::SetFont(const wxFont& font) {
    if (!Panel::SetFont(font)) return false;
    if (m_label) m_label->SetFont(font);
    // The least size was taken with the old font: a wider one would cut
    // the text.
    if (m_sizer) {
        if (m_label) m_label->InvalidateBestSize();
        SetMinSize(wxDefaultSize);
        m_sizer->SetSizeHints(this);
    }
    return true;
}

}  // namespace vorn::gui::wx
