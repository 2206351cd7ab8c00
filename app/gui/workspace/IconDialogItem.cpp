/*
 * Turns a stored icon reference into a picture and a display name, keeping both after the first
 * request. icon() hands an embedded picture through and sends the other kinds to resolveIcon,
 * which finds the name among the resources, the themed resources or the files under
 * customIconFolder. Nothing here clears the kept values, so kind, name and size must be settled
 * before the first icon() or displayName() call.
 */
#include "app/gui/workspace/IconDialogItem.h"

#include "app/gui/workspace/CustomIcons.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/gui/controls/IconResources.h"

#include <wx/filename.h>

namespace vorn {

namespace gw = gui::wx;

IconDialogItem::IconDialogItem(const gw::Icon& picture, int size) : size(size) {
    if (!picture.hasSource()) return;
    kind = Embedded;
    name = picture.source()->name();
    image = picture;
}

gw::Icon IconDialogItem::icon() const {
    if (kind == Embedded) return image;
    // The flag, not an empty m_icon, marks the work as done: an unreadable custom file is then
    // tried and logged once per item, not on each request.
    if (!m_iconResolved) {
        m_icon = resolveIcon(*this, size);
        m_iconResolved = true;
    }
    return m_icon;
}

String IconDialogItem::displayName() const {
    if (m_displayName.empty()) m_displayName = trimIconName(name);
    return m_displayName;
}

String IconDialogItem::customFilePath() const {
    return kind == CustomFile ? String(wxFileName(customIconFolder(size), name).GetFullPath()) : String();
}

String customIconFolder(int size) {
    wxFileName folder = wxFileName::DirName(appFolder(1, false));
    // Only IconSizeDialog selects the dialog folder; another size value falls to the small icons'
    // folder.
    folder.AppendDir(size == IconSizeDialog ? "custom_dlg_icons" : "custom_icons");
    return folder.GetPath();
}

gw::Icon resolveIcon(const IconDialogItem& item, int size) {
    switch (item.kind) {
    case IconDialogItem::Resource: return gw::FindPng(item.name);
    case IconDialogItem::Themed:
        // The dialog size has its own 48-pixel drawings.
        return gw::findThemedPng(item.name + (size == IconSizeDialog ? String(".48x48") : String()) + ".png");
    case IconDialogItem::CustomFile: {
        try {
            gw::Icon icon = loadCustomIcon(wxFileName(customIconFolder(size), item.name).GetFullPath(), false);
            // The name lets the icon dialog find the file again.
            icon.setName(item.name);
            return icon;
        } catch (const Exception& e) {
            logging::warning(e.message());
            return gw::Icon();
        }
    }
    case IconDialogItem::Embedded: return item.image;
    default: return gw::Icon();
    }
}

}  // namespace vorn
