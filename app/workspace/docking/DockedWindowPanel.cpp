/*
 * Draws a one-pixel frame around a docked window's content, in one colour when the window has the
 * focus and another when it has not. The frame flag drives both the painting and the border that
 * the sizer leaves free for it, so the two have to change together.
 */
#include "app/workspace/docking/DockedWindowPanel.h"

#include "app/workspace/docking/DockArea.h"
#include "app/workspace/docking/DockedWindow.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/controls/Colours.h"

#include <wx/dc.h>
#include <wx/sizer.h>

namespace vorn {

namespace {

// Shared by every docked window, bound once to the preference colours.
const SmartColour& focusedBorderColour() {
    static const SmartColour colour("Preferences/FrameBorder");
    return colour;
}

const SmartColour& inactiveBorderColour() {
    static const SmartColour colour("Preferences/FrameBorderInactive");
    return colour;
}

// Used while a preference colour is not bound (no user settings loaded).
wxColour borderColour(bool focused) {
    // The binding is tested at each call, so the theme colour gives way as soon as the preference
    // is set.
    const SmartColour& smart = focused ? focusedBorderColour() : inactiveBorderColour();
    if (smart.isSet()) return gui::wx::toWxColour(smart);
    return gui::wx::themeColour(focused ? 13 : 16);
}

}  // namespace

DockedWindowPanel::DockedWindowPanel(wxWindow* parent, DockedWindow* owner)
    : gui::wx::Panel(parent, wxString("DockedWindowPanel"), wxTAB_TRAVERSAL | wxNO_BORDER), m_owner(owner) {
    setPaintCallback(this, [](void* context, wxDC& dc) { static_cast<DockedWindowPanel*>(context)->paintFrame(dc); });
}

DockedWindowPanel::~DockedWindowPanel() {
    // The owner may already be gone, in which case there is nobody to tell.
    if (DockedWindow* owner = m_owner.get()) owner->panelDestroyed();
}

void DockedWindowPanel::setFrameSizer(wxBoxSizer* sizer) {
    m_frameSizer = sizer;
    // Applies the current flag to the new sizer, so setFrameShown may be called before there is
    // one.
    setFrameShown(m_frameShown);
}

void DockedWindowPanel::setFrameShown(bool shown) {
    m_frameShown = shown;
    // Only the first item gets the border. Without that pixel the content would cover the frame.
    if (m_frameSizer)
        if (wxSizerItem* item = m_frameSizer->GetItem(size_t(0))) item->SetBorder(shown ? 1 : 0);
    Layout();
    Refresh();
}

void DockedWindowPanel::paintFrame(wxDC& dc) {
    if (!m_frameShown) return;
    const DockedWindow* owner = m_owner.get();
    // A panel without an owner is drawn as inactive.
    dc.SetPen(wxPen(borderColour(owner && owner->isFocused())));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const wxSize size = GetClientSize();
    dc.DrawRectangle(0, 0, size.x, size.y);
}

void DockedWindowPanel::setArea(DockArea* area) { m_area = area; }

DockArea* DockedWindowPanel::area() const { return m_area.get(); }

}  // namespace vorn
