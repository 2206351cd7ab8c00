#include "framework/gui/controls/BitmapButton.h"

#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconEffects.h"

namespace vorn::gui::wx {

BitmapButton::BitmapButton(wxWindow* parent, const Icon& icon, long style)
    : wxBitmapButton(parent, wxID_ANY, icon.bitmap(parent), wxDefaultPosition, wxDefaultSize, style,
                     wxDefaultValidator, "button"),
      m_normalIcon(icon) {
    SetBackgroundColour(themeColour(15));
    SetForegroundColour(themeColour(18));
    Bind(wxEVT_BUTTON, &BitmapButton::onClick, this);
}

void BitmapButton::setNormalIcon(const Icon& icon) {
    m_normalIcon = icon;
    SetBitmap(icon.bitmap(static_cast<wxWindow*>(this)));
}

void BitmapButton::setHoverIcon(const Icon& icon) {
    m_hoverIcon = icon;
    SetBitmapCurrent(icon.bitmap(static_cast<wxWindow*>(this)));
}

void BitmapButton::setDisabledIcon(const Icon& icon) {
    m_disabledIcon = icon;
    SetBitmapDisabled(icon.bitmap(static_cast<wxWindow*>(this)));
}

void BitmapButton::setImages(const Item& item) {
    m_normalIcon = item.normal;
    m_hoverIcon = item.hover;
    m_pressedIcon = item.pressed;
    wxWindow* self = this;
    SetBitmap(item.normal.bitmap(self));
    SetBitmapCurrent(item.hover.bitmap(self));
    SetBitmapPressed(item.pressed.bitmap(self));
}

void BitmapButton::refreshBitmaps() {
    SetBitmap(m_normalIcon.bitmap(static_cast<wxWindow*>(this)), wxLEFT);
    if (m_hoverIcon.hasSource()) SetBitmapCurrent(m_hoverIcon.bitmap(static_cast<wxWindow*>(this)));
    if (m_pressedIcon.hasSource()) SetBitmapPressed(m_pressedIcon.bitmap(static_cast<wxWindow*>(this)));
    if (m_disabledIcon.hasSource()) SetBitmapDisabled(m_disabledIcon.bitmap(static_cast<wxWindow*>(this)));
}

void BitmapButton::onClick(wxCommandEvent& event) {
    if (!clicked.hasLiveSlots()) {
        event.Skip();
        return;
    }
    clicked();
}

// ---- BitmapToggleButton --------------------------------------------------------

BitmapToggleButton::BitmapToggleButton(wxWindow* parent) : BitmapButton(parent, Icon(), wxBORDER_NONE) {}

void BitmapToggleButton::addItem(int value, const Icon& normal, const Icon& hover, const Icon& pressed) {
    RCPtr<Item> item(new Item);
    item->value = value;
    item->normal = normal;
    item->hover = hover;
    item->pressed = pressed;
    if (!item->hover.hasSource() && normal.hasSource())
        item->hover = Icon(std::make_shared<IconSourceBackground>(normal.source(), SmartColour("#E2E5EE"),
                                                                  SmartColour("#335EA8"), 1));
    m_items.push_back(item);
    if (m_items.size() == 1) {
        m_index = 0;
        setImages(*item);
    }
}

void BitmapToggleButton::selectValue(int value) {
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->value != value) continue;
        m_index = static_cast<int>(i);
        setImages(*m_items[i]);
        return;
    }
}

int BitmapToggleButton::currentValue() const {
    if (m_index < 0 || m_index >= static_cast<int>(m_items.size())) return -1;
    return m_items[static_cast<std::size_t>(m_index)]->value;
}

void BitmapToggleButton::applyCurrentItem() {
    if (currentValue() == -1) return;
    setImages(*m_items[static_cast<std::size_t>(m_index)]);
}

void BitmapToggleButton::refreshBitmaps() { applyCurrentItem(); }

void BitmapToggleButton::onClick(wxCommandEvent& event) {
    if (!m_items.empty()) {
        m_index = (m_index + 1) % static_cast<int>(m_items.size());
        applyCurrentItem();
        valueChanged(currentValue());
    }
    BitmapButton::onClick(event);
}

}  // namespace vorn::gui::wx
