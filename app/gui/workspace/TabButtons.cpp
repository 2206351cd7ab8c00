/*
 * Stores a list of tab buttons in an XML file and supplies the columns of its list model. save and
 * load open an archive and pass it to TabButtons::serialize, which serves both directions and
 * hands every "item" element to the item's own serialize. Of the icon just the reference is
 * stored; the drawable icon is resolved again after reading.
 */
#include "app/gui/workspace/TabButtons.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <wx/filename.h>

using vorn::Archive;
using vorn::IconDialogItem;
using vorn::String;

void TabButtonItem::serialize(Archive& archive) {
    Archive::serializeNamed(archive, L"path", path);
    if (!archive.isLoading()) {
        String name = iconRef.name;
        switch (iconRef.kind) {
        case IconDialogItem::Themed: Archive::serializeNamed(archive, L"icon_theme", name); break;
        case IconDialogItem::Resource: Archive::serializeNamed(archive, L"icon_name", name); break;
        case IconDialogItem::CustomFile: Archive::serializeNamed(archive, L"icon_file", name); break;
        case IconDialogItem::Embedded: Archive::serializeChildObject(archive, L"img", iconRef.image); break;
        default: break;
        }
        return;
    }
    // No kind is stored, so the first name that is not empty decides: an item with both
    // "icon_theme" and "icon_file" becomes Themed. Without a name the embedded picture is tried,
    // and if that has no source the reference stays a default one.
    String theme, resource, file;
    Archive::serializeNamed(archive, L"icon_theme", theme);
    Archive::serializeNamed(archive, L"icon_name", resource);
    Archive::serializeNamed(archive, L"icon_file", file);
    if (!theme.empty()) {
        iconRef = IconDialogItem(IconDialogItem::Themed, theme);
    } else if (!resource.empty()) {
        iconRef = IconDialogItem(IconDialogItem::Resource, resource);
    } else if (!file.empty()) {
        iconRef = IconDialogItem(IconDialogItem::CustomFile, file);
    } else {
        iconRef = IconDialogItem();
        vorn::gui::wx::Icon image;
        if (Archive::serializeChildObject(archive, L"img", image) && image.hasSource()) {
            iconRef.kind = IconDialogItem::Embedded;
            iconRef.image = image;
        }
    }
    // Must come last, when iconRef has its final value.
    icon = vorn::resolveIcon(iconRef, vorn::IconSizeSmall);
}

TabButtonItemTraits::TabButtonItemTraits() {
    auto& icon = addColumn(vorn::tr("Icon"));
    icon.displayTextFunction = [](const TabButtonItem&) { return String(); };
    // The traits renderer draws the row's icon.
    icon.showIcon = true;
    icon.roleData[vorn::IconRole] = [](const TabButtonItem& item) { return vorn::Variant(item.icon); };
    auto& name = addColumn(vorn::tr("Name"));
    name.displayTextFunction = [](const TabButtonItem& item) { return tabButtonLabel(item.path); };
    auto& path = addColumn(vorn::tr("Path"));
    path.displayTextFunction = [](const TabButtonItem& item) { return item.path; };
}

String tabButtonLabel(const String& path) {
    // wxFileName's name stops at the last dot only.
    const String name = wxFileName(path).GetFullName();
    // Cuts at the first dot: a name without a dot stays whole, and ".tab" gives an empty label.
    const size_t dot = name.find('.');
    return dot == String::npos ? name : String(name.substr(0, dot));
}

void TabButtons::serialize(Archive& archive) {
    // Comes before the root is looked up, so that a file without it still empties the list;
    // ecuName and ecuVersion then keep their former values.
    if (archive.isLoading()) buttons.clear();
    vorn::ArchiveElement root(archive, L"tab_buttons");
    if (!root) return;
    Archive::serializeNamed(archive, L"ecu_name", ecuName);
    Archive::serializeNamed(archive, L"ecu_version", ecuVersion);
    vorn::ArchiveElement list(archive, L"buttons");
    if (!list) return;
    if (archive.isLoading()) {
        vorn::ArchiveElementIterator items(archive, String("item"));
        while (items.next()) {
            TabButtonItem item;
            item.serialize(archive);
            buttons.insert(buttons.count(), item);
        }
        return;
    }
    vorn::ArchiveElementIterator items(archive, String("item"));
    for (TabButtonItem& item : buttons.items) {
        if (!items.next()) break;
        item.serialize(archive);
    }
}

bool TabButtons::save(const String& fileName) {
    try {
        vorn::ArchiveXml archive(fileName, Archive::Save);
        serialize(archive);
        // Called inside the try, so that an exception thrown while finishing also makes save
        // return false.
        archive.finish();
        return true;
    } catch (const vorn::Exception&) {
        return false;
    }
}

// The list is filled in place: an exception from opening the archive leaves it as it was, one
// thrown during reading leaves the items read so far.
bool TabButtons::load(const String& fileName) {
    try {
        vorn::ArchiveXml archive(fileName, Archive::Load);
        serialize(archive);
        return true;
    } catch (const vorn::Exception&) {
        return false;
    }
}
