#include "app/workspace/views/IconDialogItem.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Logger.h"
#include "framework/gui/controls/IconEffects.h"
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

String customIconFolder(int size) {
    wxFileName folder = wxFileName::DirName(appFolder(1, false));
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
        const bool autoTheme = item.name.EndsWith(".autotheme");
        const String path = wxFileName(customIconFolder(size), item.name).GetFullPath();
        // The toolkit recognises the picture by its content, so the theming
        // ending on the file name does not matter to it.
        gw::Icon icon;
        if (!wxFileName::FileExists(path) || !icon.loadFile(path)) {
            logging::warning(String("Could not load the custom icon %0").arg(path));
            return gw::Icon();
        }
        if (autoTheme && icon.hasSource()) icon.setSource(std::make_shared<gw::IconSourceAutoTheme>(icon.source()));
        return icon;
    }
    case IconDialogItem::Embedded: return item.image;
    default: return gw::Icon();
    }
}

}  // namespace vorn
