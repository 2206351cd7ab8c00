/*
 * Lets a toolkit sizer measure and place one dock component, the exclusive one while it lives and
 * otherwise the content.
 */
#include "app/gui/docking/DockSizerAdapter.h"

namespace vorn {

void DockWxSizerAdapter::setContent(DockComponent* component) {
    Clear(false);
    m_content = component;
}

void DockWxSizerAdapter::setExclusive(DockComponent* component) {
    Clear(false);
    m_exclusive = component;
}

DockComponent* DockWxSizerAdapter::activeComponent() const {
    if (DockComponent* exclusive = m_exclusive.get()) return exclusive;
    return m_content.get();
}

// The hints must be refreshed first, as the minimum is read from the component's record.
wxSize DockWxSizerAdapter::CalcMin() {
    DockComponent* component = activeComponent();
    if (!component) {
        SetMinSize(0, 0);
        return wxSize(0, 0);
    }
    component->updateSizeHints();
    const wxSize min(component->layout().horz.min, component->layout().vert.min);
    SetMinSize(min);
    return min;
}

void DockWxSizerAdapter::RepositionChildren(const wxSize&) {
    DockComponent* component = activeComponent();
    if (!component) return;
    // setGeometry passes the rectangle down the tree; applyGeometry must follow, as it acts on
    // what was stored.
    component->setGeometry(m_position.x, m_position.y, m_size.x, m_size.y, 0);
    component->applyGeometry();
}

}  // namespace vorn
