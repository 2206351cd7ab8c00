#pragma once
// The editor of an icon property (a button view's icon, a combo box item's,
// a script's notification's): a read-only field naming the icon with a
// "..." button that opens the icon dialog. Also the property cell's text of
// an icon and the icon a script value names. GUI thread.

#include "app/gui/workspace/IconDialogItem.h"

#include "framework/core/Signal.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/ButtonEdit.h"

namespace vorn {

// Empty for no icon; the icon's name, "{icon}" when it has none.
String iconPropertyText(const IconDialogItem& item);
String iconPropertyText(const gui::wx::Icon& icon, int size);
// A variant holding an icon gives that icon; any other gives the item its
// text names: a name ending in ".png" an image file, else a themed icon.
IconDialogItem iconFromVariant(const Variant& value, int size);

class IconPicker : public gui::wx::ButtonEdit {
public:
    IconPicker(wxWindow* parent, int size, long style, const IconDialogItem& item);

    const IconDialogItem& item() const { return m_item; }
    // Opens the icon dialog; a choice other than Cancel becomes the item and
    // is signalled.
    void chooseIcon();
    void updateText();

    Signal<const IconDialogItem&> changed;

private:
    IconDialogItem m_item;
    int m_size;
};

}  // namespace vorn
