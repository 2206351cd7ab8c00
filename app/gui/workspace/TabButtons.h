#pragma once
// Tab buttons: the user's list of layout files shown as buttons (and
// mirrored as commands), one list per ECU definition. Each button opens its
// layout file and shows the icon the user chose. The list is an item model
// over a deque, edited by the tab-button dialog, and kept in an XML file of
// its own.

#include "app/gui/workspace/IconDialogItem.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

namespace vorn {
class Archive;
}

struct TabButtonItem {
    // The layout file the button opens.
    vorn::String path;
    // Resolved from iconRef at the small size.
    vorn::gui::wx::Icon icon;
    // The icon as the user chose it; none for a new item.
    vorn::IconDialogItem iconRef;

    // "path", then the icon by its kind: "icon_theme" (themed), "icon_name"
    // (resource picture), "icon_file" (custom file) or the child "img"
    // (embedded picture); nothing for none. Reading takes them in that
    // order and resolves icon.
    void serialize(vorn::Archive& archive);
};

// Column 0 the icon, 1 the file's name without folder and extensions, 2 the
// full path.
struct TabButtonItemTraits : vorn::FieldTraits<TabButtonItemTraits, TabButtonItem> {
    TabButtonItemTraits();
};

using TabButtonList = vorn::DequeModel<TabButtonItem, TabButtonItemTraits>;

// The button's label: the path's file name with every extension removed
// ("Engine.setup.tab" gives "Engine").
vorn::String tabButtonLabel(const vorn::String& path);

// The list of one ECU definition.
struct TabButtons {
    vorn::String ecuName;
    vorn::String ecuVersion;
    TabButtonList buttons;

    // The list as an XML archive: "tab_buttons" with "ecu_name",
    // "ecu_version" and "buttons" of "item" elements. False when the file
    // could not be written or read (nothing is reported); a file without
    // "tab_buttons" reads as an empty list.
    bool save(const vorn::String& fileName);
    bool load(const vorn::String& fileName);
    void serialize(vorn::Archive& archive);
};
