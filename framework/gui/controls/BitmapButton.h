#pragma once
// Image-only buttons on the toolkit's bitmap button: the small borderless
// buttons of panels, with icons for the normal, hover and disabled states,
// and a toggle form that cycles through a list of values, each with its own
// icons. GTK draws the button itself (its background cannot be owner-drawn
// there), so the state bitmaps are shown on GTK's own button.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Icon.h"

#include <wx/bmpbuttn.h>

#include <vector>

namespace vorn::gui::wx {

class BitmapButton : public wxBitmapButton, public GuardedObject {
public:
    // One image set: the icons for the normal, current (under the pointer)
    // and pressed states; value is what a toggle reports for it.
    struct Item : RCObject {
        int value = 0;
        Icon normal;
        Icon hover;
        Icon pressed;
    };

    BitmapButton(wxWindow* parent, const Icon& icon, long style = 0);

    // Renders the item's three icons at the button's scale and shows them as
    // its normal, current and pressed bitmaps; an icon without a source
    // clears its state's bitmap. The icons are kept, so refreshBitmaps()
    // renders them again.
    void setImages(const Item& item);

    void setNormalIcon(const Icon& icon);
    void setHoverIcon(const Icon& icon);
    void setDisabledIcon(const Icon& icon);
    const Icon& normalIcon() const { return m_normalIcon; }
    const Icon& hoverIcon() const { return m_hoverIcon; }
    const Icon& disabledIcon() const { return m_disabledIcon; }

    // Renders the icons again for the button's scale.
    virtual void refreshBitmaps();

    // Emitted for a click when a slot is connected (the event then stops);
    // otherwise the click reaches the parents as a button event.
    Signal<> clicked;

protected:
    virtual void onClick(wxCommandEvent& event);

    Icon m_normalIcon;
    Icon m_hoverIcon;
    Icon m_disabledIcon;
    Icon m_pressedIcon;
};

class BitmapToggleButton : public BitmapButton {
public:
    explicit BitmapToggleButton(wxWindow* parent);

    // An item without a hover icon gets its normal icon on a light plate.
    void addItem(int value, const Icon& normal, const Icon& hover = Icon(), const Icon& pressed = Icon());
    // Shows the first item with the value; nothing is emitted.
    void selectValue(int value);
    // -1 without a current item.
    int currentValue() const;
    int currentIndex() const { return m_index; }
    const std::vector<RCPtr<Item>>& items() const { return m_items; }

    // Shows the images of the current item; nothing without items.
    void applyCurrentItem();

    void refreshBitmaps() override;

    Signal<> changed;
    // The new value after each click.
    Signal<int> valueChanged;

protected:
    void onClick(wxCommandEvent& event) override;

private:
    int m_index = 0;
    std::vector<RCPtr<Item>> m_items;
};

}  // namespace vorn::gui::wx
