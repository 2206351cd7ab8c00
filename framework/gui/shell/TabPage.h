#pragma once
// How tabbed views name a page (a window or a sizer) and describe what its
// tab or sidebar item shows.
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

#include <cstdint>
#include <functional>
#include <memory>

class wxSizer;
class wxToolTip;
class wxWindow;

namespace vorn::gui::wx {

struct TabPage {
    // Kept in a 32-bit slot so the value has the same layout as stored pages.
    int32_t isWindow = 0;
    void* pointer = nullptr;

    TabPage() = default;
    TabPage(bool window, void* p) : isWindow(window ? 1 : 0), pointer(p) {}
    static TabPage ofWindow(wxWindow* window);
    static TabPage ofSizer(wxSizer* sizer);

    friend bool operator==(const TabPage& a, const TabPage& b) {
        return (a.isWindow != 0) == (b.isWindow != 0) && a.pointer == b.pointer;
    }
    friend bool operator!=(const TabPage& a, const TabPage& b) { return !(a == b); }

    bool isNull() const { return pointer == nullptr; }
    wxWindow* window() const { return isWindow ? static_cast<wxWindow*>(pointer) : nullptr; }
    wxSizer* sizer() const { return isWindow ? nullptr : static_cast<wxSizer*>(pointer); }
    wxToolTip* toolTip() const;
    // Shows or hides the page; false for the empty page.
    bool show(bool on) const;
    // Equal, or the other page lies inside this one (child windows at any
    // depth, sizers nested at any depth, the items of nested sizers).
    bool contains(const TabPage& other) const;
};

// Data the owner of a view attaches to a page description.
class ClientTabInfo {
public:
    virtual ~ClientTabInfo() = default;
};

struct TabBarPage {
    String label;
    Icon icon;
    bool iconOnRight = false;
    String toolTip;
    String description;
    TabPage page;
    bool ownedFlag = true;
    std::function<TabPage()> pageFactory;
    bool warning = false;
    bool visible = true;
    int32_t tag = 0;
    String key;
    std::shared_ptr<ClientTabInfo> clientInfo;

    TabBarPage() = default;
    explicit TabBarPage(const Icon& i) : icon(i) {}
    TabBarPage(const String& text, const Icon& i) : label(text), icon(i) {}
};

}  // namespace vorn::gui::wx
