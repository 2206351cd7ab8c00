#pragma once
// Fixtures of the docking tests that open windows: an area shown by a plain
// panel, docked windows of coloured views, and the screen read back.

#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/DockedWindowPanel.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TestFrame.h"

#include <wx/image.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace vorn::docking_test {

// An area shown by a plain panel that lays its content over the whole
// client area, once per burst of size changes.
class HostArea : public DockArea {
public:
    HostArea(wxWindow* host, int kind) : DockArea(kind), m_host(host) {}
    wxWindow* hostWindow() const override { return m_host; }
    bool dock(IDragDockSource*, DockComponent*, int) override { return false; }
    int layouts = 0;

protected:
    void layoutContent() override {
        ++layouts;
        DockComponent* c = content();
        if (!c || !m_host) return;
        const wxSize size = m_host->GetClientSize();
        c->setGeometry(0, 0, size.x, size.y, 0);
        c->applyGeometry();
    }

private:
    wxWindow* m_host;
};

class HostPanel : public wxPanel {
public:
    HostPanel(wxWindow* parent, int kind, const wxRect& rect)
        : wxPanel(parent, wxID_ANY, rect.GetPosition(), rect.GetSize()), area(new HostArea(this, kind)) {
        // A frame lays its only child over its whole client area each time
        // it is sized, as a window manager sizes it once it has mapped it:
        // an empty sizer of the frame's own leaves the host where the test
        // put it.
        if (parent->IsTopLevel() && !parent->GetSizer()) parent->SetSizer(new wxBoxSizer(wxVERTICAL));
        SetBackgroundColour(*wxWHITE);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            area->updateLayoutLater();
            event.Skip();
        });
    }
    ~HostPanel() override { delete area; }

    HostArea* area;
};

inline wxPanel* makeView(wxWindow* parent, const wxColour& colour) {
    auto* view = new wxPanel(parent, wxID_ANY);
    view->SetBackgroundColour(colour);
    return view;
}

inline RefCountedGuardedPtr<DockedWindow> dockView(wxWindow* view, const char* title) {
    RefCountedGuardedPtr<DockedWindow> window(new DockedWindow(view, String(title), gui::wx::Icon(), 0));
    window->setStyleValue("best_width", "100px");
    return window;
}

// A test frame filled by a placed dock area.
struct PlacedAreaFrame {
    PlacedAreaFrame(const char* title, const wxSize& size) : frame(title, size) {
        window = new PlacedDockAreaWindow(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(window, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        area = window->area();
        // Points and sizes are taken once a window manager has framed and
        // sized the frame.
        EXPECT_TRUE(testing_support::waitUntilPlaced(window));
    }

    testing_support::TestFrame frame;
    PlacedDockAreaWindow* window = nullptr;
    PlacedDockArea* area = nullptr;
};


inline wxRect panelRect(const DockedWindow* window) {
    return window && window->panel() ? window->panel()->GetRect() : wxRect();
}

// The window's pixels as the X server shows them (the toolkit's screen
// device context cannot read the screen back under GTK 3).
inline wxImage grab(wxWindow* window) {
    const vorn::testing_support::ScreenPixels pixels(window);
    const wxSize size = window->GetScreenRect().GetSize();
    wxImage shot(size);
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const wxColour c = pixels.at(x, y);
            shot.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        }
    return shot;
}

inline wxColour pixel(const wxImage& image, int x, int y) {
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

inline bool layoutSettled(HostArea* area) { return !area->isLayoutUpdateQueued(); }

// Runs the loop until the window's pixels on screen satisfy seen; the
// screen is read at most every 50 ms, since a read that takes longer than
// the loop's own check would keep GTK from its redraw. shot keeps the last
// read.
inline bool waitForScreen(wxWindow* window, const std::function<bool(const wxImage&)>& seen, wxImage& shot,
                          std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    using namespace std::chrono_literals;
    auto last = std::chrono::steady_clock::now() - 1s;
    bool ok = false;
    testing_support::runLoopUntil(
        [&] {
            if (ok || std::chrono::steady_clock::now() - last < 50ms) return ok;
            shot = grab(window);
            last = std::chrono::steady_clock::now();
            ok = seen(shot);
            return ok;
        },
        limit);
    return ok;
}

#ifdef VORN_DOCKING_SCREENSHOT_FOLDER
inline void saveShot(const wxImage& shot, const char* name) {
    std::filesystem::create_directories(VORN_DOCKING_SCREENSHOT_FOLDER);
    shot.SaveFile(std::string(VORN_DOCKING_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
}
#endif

}  // namespace vorn::docking_test
