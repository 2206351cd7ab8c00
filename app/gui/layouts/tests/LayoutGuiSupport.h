/*
 * Gives each GUI test its own environment, settings path and frame in the constructor and takes
 * the frame down in the destructor, so a test body only has to create a window in the frame and
 * call show(). The static helpers turn a grid cell into a screen point and send pointer events
 * there, running the event loop before the test looks at the result. The environment is set first,
 * before the settings path and the frame exist.
 */
#pragma once
// What the layout windows' tests share: a fresh home (HOME and the XDG
// folders in a temporary folder), a shown frame, files written there, and
// clicks and keys through the X server.

#include "app/base/settings/AppSettings.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/grids/AbstractGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace layout_gui_test {

using namespace std::chrono_literals;
using vorn::testing_support::runLoopFor;
using vorn::testing_support::runLoopUntil;

// 65001 is the UTF-8 code page. u() is the way back, used for comparisons and failure texts.
inline vorn::String S(const std::string& utf8) { return vorn::DecodeString(utf8, 65001); }
inline std::string u(const vorn::String& s) { return vorn::toUtf8(s); }

class LayoutGuiTest : public ::testing::Test {
protected:
    LayoutGuiTest() {
        m_env.set("HOME", m_home.str());
        m_env.set("XDG_CONFIG_HOME", m_home.file("config"));
        m_env.set("XDG_DATA_HOME", m_home.file("data"));
        m_env.set("XDG_DOCUMENTS_DIR", m_home.file("Documents"));
        // Of the folders named above only data is made here; write() and folder() create others on
        // demand.
        std::filesystem::create_directories(m_home.file("data"));
        vorn::Settings::setDefaultPath(S(m_home.file("user_settings.xml")));
        frame = new wxFrame(nullptr, wxID_ANY, "layouts", wxPoint(0, 0), wxSize(800, 520));
        sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
    }
    // The frame goes while the temporary home still exists, because members are destroyed only
    // after this body.
    ~LayoutGuiTest() override {
        EXPECT_TRUE(vorn::testing_support::destroyAndWait(frame));
        vorn::Settings::setDefaultPath(vorn::String());
    }
    // Adds the window to the frame, shows the frame and waits until it is on
    // the screen.
    void show(wxWindow* window) {
        sizer->Add(window, 1, wxEXPAND);
        frame->Show();
        frame->Layout();
        // A failed ASSERT leaves show() only, so the calling test goes on after a time-out.
        ASSERT_TRUE(runLoopUntil([&] { return window->IsShownOnScreen(); }));
        runLoopFor(80ms);
    }
    std::string write(const std::string& relative, const std::string& text = "x") const {
        const std::string path = m_home.file(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    std::string folder(const std::string& relative) const {
        const std::string path = m_home.file(relative);
        std::filesystem::create_directories(path);
        return path;
    }
    // The screen point in a grid row's cell.
    static wxPoint cellPoint(vorn::gui::wx::AbstractGrid* grid, int row, int column = 0) {
        // Six pixels in and halfway down: a cell at (10, 40) with height 20 gives the client point
        // (16, 50).
        const wxRect r = grid->clientCellRect(row, column);
        return grid->viewport()->ClientToScreen(wxPoint(r.x + 6, r.y + r.height / 2));
    }
    static void click(const wxPoint& screen, bool twice = false) {
        wxUIActionSimulator ui;
        ui.MouseMove(screen);
        runLoopFor(30ms);
        if (twice)
            ui.MouseDblClick();
        else
            ui.MouseClick();
        runLoopFor(60ms);
    }

    vorn::testing_support::TempFolder m_home{"layout-gui"};
    vorn::testing_support::ScopedEnvironment m_env;
    wxFrame* frame = nullptr;
    wxBoxSizer* sizer = nullptr;
};

}  // namespace layout_gui_test
