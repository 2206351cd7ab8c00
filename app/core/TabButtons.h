#pragma once
// Tab buttons: user-defined buttons of the main frame (mirrored as menu
// entries) that each open one file, typically a tab of the work area. The
// list is a deque model edited by the tab-button dialog.

#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

struct TabButtonItem {
    // The file the button opens.
    vorn::String path;
    vorn::gui::wx::Icon icon;
};

struct TabButtonItemTraits : vorn::FieldTraits<TabButtonItemTraits, TabButtonItem> {
    TabButtonItemTraits();
};

using TabButtonList = vorn::DequeModel<TabButtonItem, TabButtonItemTraits>;

// The button's label: the path's file name with every extension removed
// ("Engine.setup.tab" gives "Engine").
vorn::String tabButtonLabel(const vorn::String& path);

// The slot of one tab button's action: asks the main frame to open its path.
class TabButtonActor {
public:
    explicit TabButtonActor(vorn::String path) : m_path(std::move(path)) {}
    void operator()() const;
    const vorn::String& path() const { return m_path; }

private:
    vorn::String m_path;
};
