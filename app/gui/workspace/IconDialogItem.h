#pragma once
// A reference to an icon as the user chose it: none, a resource picture by
// file name, a themed icon by base name, a custom icon file in the user's
// custom icon folder, or an embedded picture. Tab buttons, tabs and button
// views store these, and resolve the icon from them. GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

namespace vorn {

enum IconSize : int { IconSizeSmall = 0, IconSizeDialog = 1 };

struct IconDialogItem {
    enum Kind : int { None = -1, Resource = 0, Themed = 1, CustomFile = 2, Embedded = 3 };

    IconDialogItem() = default;
    explicit IconDialogItem(int size) : size(size) {}
    IconDialogItem(int kind, const String& name, int size = IconSizeSmall) : kind(kind), size(size), name(name) {}
    // An embedded picture named after its source; a picture without a
    // source gives the none reference.
    IconDialogItem(const gui::wx::Icon& image, int size);

    int kind = None;
    int size = IconSizeSmall;
    String name;
    // Embedded: the picture itself.
    gui::wx::Icon image;

    // The icon of the reference at its own size, resolved on the first call
    // and kept; an embedded picture as it is.
    gui::wx::Icon icon() const;
    // The name as the icon dialog shows it (trimIconName), kept once asked.
    String displayName() const;
    // A custom icon's file in the custom icon folder of the size; empty for
    // the other kinds.
    String customFilePath() const;

    // Kind, name (exactly) and size; the embedded picture is not compared.
    friend bool operator==(const IconDialogItem& a, const IconDialogItem& b) {
        return a.kind == b.kind && a.name == b.name && a.size == b.size;
    }

private:
    mutable bool m_iconResolved = false;
    mutable gui::wx::Icon m_icon;
    mutable String m_displayName;
};

// The custom icon folder of a size in the user's application-data folder:
// "custom_icons" (small) or "custom_dlg_icons" (dialog).
String customIconFolder(int size);

// The icon of a reference at a size: kind 0 the resource picture, kind 1 the
// themed resource (the name with ".48x48" and ".png" at the dialog size, with
// ".png" at the small one), kind 2 the custom file (a trailing ".autotheme"
// follows the theme), kind 3 the embedded picture, none the empty icon. A
// custom file that cannot be read gives the empty icon and a line in the log.
gui::wx::Icon resolveIcon(const IconDialogItem& item, int size);

}  // namespace vorn
