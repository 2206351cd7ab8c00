#pragma once
// Small view fixtures: a page window that is a work page for views (lock
// flag, layout-changed count) with a dock area laid over its client area,
// and a view that counts what the base calls on it.

#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/PropertyModel.h"

#include <wx/panel.h>

#include <string>
#include <vector>

namespace vorn::views_test {

class PageArea : public DockArea {
public:
    PageArea(wxWindow* host, int kind) : DockArea(kind), m_host(host) {}
    wxWindow* hostWindow() const override { return m_host; }
    bool dock(IDragDockSource*, DockComponent*, int) override { return false; }

protected:
    void layoutContent() override {
        DockComponent* c = content();
        if (!c || !m_host) return;
        // A placed area keeps its components where they were put.
        if (kind() != Placed) {
            const wxSize size = m_host->GetClientSize();
            c->setGeometry(0, 0, size.x, size.y, 0);
        }
        c->applyGeometry();
    }

private:
    wxWindow* m_host;
};

class TestPage : public wxPanel, public IViewPage {
public:
    TestPage(wxWindow* parent, int kind = DockArea::Placed)
        : wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxSize(400, 300)), area(new PageArea(this, kind)) {}
    ~TestPage() override { delete area; }

    bool isPageLayoutLocked() const override { return locked; }
    void pageLayoutChanged() override { ++layoutChanges; }

    PageArea* area;
    bool locked = false;
    int layoutChanges = 0;
};

class CountingView : public AppViewPanel {
public:
    explicit CountingView(wxWindow* parent) : AppViewPanel(parent, "CountingView") {}

    void defineProperties(PropertyModel& model) override {
        ++definitions;
        AppView::defineProperties(model);
    }
    String defaultTitle() override { return nextDefault; }
    vorncom::MetaObject* currentObject() override { return object; }
    void configure() override { ++configured; }

    int definitions = 0;
    int configured = 0;
    String nextDefault;
    vorncom::MetaObject* object = nullptr;
};

// A docked window for the view on the page, notified as docking does.
inline RefCountedGuardedPtr<DockedWindow> dockOnPage(TestPage& page, wxWindow* view, const char* title) {
    RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String(title), gui::wx::Icon(), 0));
    docked->setGeometry(10, 10, 150, 100, 0);
    page.area->setContent(docked);
    return docked;
}

// The names of the model's properties, depth first.
inline std::vector<std::string> propertyNames(const PropertyModel& model) {
    std::vector<std::string> names;
    std::vector<const PropertyNode*> stack{&model.rootNode()};
    while (!stack.empty()) {
        const PropertyNode* node = stack.back();
        stack.pop_back();
        if (node->property && !node->property->isCategory()) names.push_back(std::string(node->property->name().utf8_str()));
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
    }
    return names;
}

}  // namespace vorn::views_test
