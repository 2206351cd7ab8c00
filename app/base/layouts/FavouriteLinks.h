#pragma once
// The favourite folders of one file browser: one shortcut file per
// favourite, named by a new UUID, in a folder of their own (the layout
// browser's "favourites/tabs", the calibration browser's "favourites/cal",
// below the user's application data folder). The files are the only record
// of the favourites. GUI thread only.

#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/services/shell/ShellPath.h"

namespace vorn::layouts {

// One column: the favourite's name, or its folder's path when the name is
// empty (display text and tool tip alike).
struct ShellLinkTraits : FieldTraits<ShellLinkTraits, ShellLink> {
    ShellLinkTraits();
    static String textOf(const ShellLink& link);
    String getDisplayText(const ShellLink& link, int) const { return textOf(link); }
};

class FavouriteLinks : public DequeModel<ShellLink, ShellLinkTraits> {
public:
    // Replaces the favourites by the readable links of folder, which is
    // created when missing; a link that cannot be read is left out.
    void load(const String& folder);
    // Writes a new link file for the folder and appends the favourite; false
    // (nothing added) when the link cannot be written.
    bool add(const ShellPath& folder, const String& name);
    bool addLink(ShellLink link);

    const String& folder() const { return m_folder; }

private:
    String m_folder;
};

// The favourites folder of a browser ("tabs", "cal") below the user's
// application data folder, created when missing.
String favouritesFolder(const String& browser);

}  // namespace vorn::layouts
