#include "app/gui/docking/DockDocument.h"

#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockLayoutArchive.h"
#include "app/gui/docking/DockedWindow.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/gui/controls/Layout.h"

namespace vorn {

CALVIX_REGISTER(registerDockClass(typeid(DockDocument), String("DockDocument"),
                                  [] { return static_cast<DockComponent*>(new DockDocument); }))

DockDocument::~DockDocument() {
    wxWindow* window = m_window.get();
    wxWindow* home = m_homeParent.get();
    if (window && home && window->GetParent() != home) gui::wx::reparentWindow(window, home);
}

void DockDocument::setWindow(wxWindow* window) {
    m_window = window;
    layout().priority = 1;
    if (window) {
        m_homeParent = window->GetParent();
        window->Show();
    }
    if (DockArea* dockArea = area()) dockArea->setDocument(this);
}

void DockDocument::updateSizeHints() {
    wxWindow* window = m_window.get();
    if (!window) return;
    const wxSize min = window->GetMinSize();
    const wxSize max = window->GetMaxSize();
    layout().horz.min = min.x;
    layout().vert.min = min.y;
    layout().horz.max = max.x;
    layout().vert.max = max.y;
}

void DockDocument::applyGeometry() {
    wxWindow* window = m_window.get();
    if (!window) return;
    const DockAxis& h = layout().horz;
    const DockAxis& v = layout().vert;
    window->SetSize(h.position, v.position, h.size, v.size, wxSIZE_AUTO);
    window->Layout();
}

void DockDocument::setGeometry(double x, double y, double width, double height, int flags) {
    DockComponent::setGeometry(x, y, width, height, flags);
    applyGeometry();
}

void DockDocument::areaChanged(DockArea*, DockArea* newArea) {
    if (!newArea) return;
    if (wxWindow* window = m_window.get())
        if (wxWindow* host = newArea->hostWindow(); host && window->GetParent() != host)
            gui::wx::reparentWindow(window, host);
    newArea->setDocument(this);
}

bool DockDocument::canDrop(int position, const gui::wx::DragInfo&, wxRect*) {
    return position != DockInside && position != DockInsert;
}

bool DockDocument::drop(IDragDockSource* source, int position) {
    DockArea* dockArea = area();
    return dockArea && dockArea->dock(source, this, position);
}

void DockDocument::show(bool visible) {
    if (wxWindow* window = m_window.get()) window->Show(visible);
}

void DockDocument::activate() {
    DockComponent::activate();
    if (wxWindow* window = m_window.get()) window->SetFocus();
}

DockComponent* DockDocument::findComponentOfInfo(DockedWindowInfo* info) {
    if (info && m_window && info->window() == m_window.get()) return this;
    return DockComponent::findComponentOfInfo(info);
}

DockComponent* DockDocument::findComponentOfWindow(wxWindow* window) {
    if (window && window == m_window.get()) return this;
    return DockComponent::findComponentOfWindow(window);
}

void DockDocument::serialize(Archive& ar) {
    serializeCommon(ar);
    wxWindow* window = m_window.get();
    if (archiveDockWindow(ar, window) && ar.isLoading()) setWindow(window);
}

}  // namespace vorn
