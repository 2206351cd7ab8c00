#pragma once
// What the port windows' tests share: a store on a file in a temporary
// folder, the devices the enumeration finds, clicks through the X server and
// the status line's expected colour.

#include "app/base/install/PortEnumeration.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/Colours.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>
#include <wx/window.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qvcore::test {

// The serial ports the fake machine has; no other kind.
inline std::shared_ptr<PortDeviceSources> serialPorts(std::vector<vorn::platform::SerialDevice> ports) {
    auto sources = std::make_shared<PortDeviceSources>();
    sources->com = [ports] { return ports; };
    return sources;
}

// While it lives, enumerators list the given devices.
class MachinePorts {
public:
    explicit MachinePorts(std::shared_ptr<const PortDeviceSources> sources) {
        setDefaultPortSources(std::move(sources));
    }
    ~MachinePorts() { setDefaultPortSources(nullptr); }
    MachinePorts(const MachinePorts&) = delete;
    MachinePorts& operator=(const MachinePorts&) = delete;
};

class StoreOnFile {
public:
    StoreOnFile() : path(folder.file("settings.xml")), store(vorn::fromNativePath(path)) {}
    bool fileWritten() const { return std::filesystem::exists(path); }

    vorn::testing_support::TempFolder folder{"port-windows"};
    const std::string path;
    vorn::Settings store;
};

// A click in the middle of a window, through the X server.
inline void clickAt(const wxPoint& screen, bool twice = false) {
    wxUIActionSimulator ui;
    ui.MouseMove(screen);
    if (twice)
        ui.MouseDblClick();
    else
        ui.MouseClick();
}
inline void click(wxWindow* window) {
    const wxRect r = window->GetScreenRect();
    clickAt(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
}

// The even blend of the theme's panel text colour and the tint.
inline wxColour statusBlend(const wxColour& tint) {
    return vorn::gui::wx::blendColours(vorn::gui::wx::themeColour(18), tint, 0.5);
}

}  // namespace qvcore::test
