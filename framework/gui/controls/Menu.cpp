#include "framework/gui/controls/Menu.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconEffects.h"

#include <wx/frame.h>
#include <wx/settings.h>

#include <algorithm>

namespace vorn::gui::wx {

// ------------------------------------------------------------------ MenuItem

MenuItem::MenuItem(wxMenu* menu, int id, const String& label, const String& help)
    : wxMenuItem(menu, id, label, help, wxITEM_NORMAL, nullptr) {}

void MenuItem::setIcon(const Icon& icon) {
    m_icon = icon;
    m_disabledIcon = makeDisabledIcon(icon);
    updateBitmap();
}

void MenuItem::setCheckedIcon(const Icon& icon) {
    m_checkedIcon = icon;
    m_disabledCheckedIcon = makeDisabledIcon(icon);
    updateBitmap();
}

const Icon& MenuItem::iconForState(bool checked, bool disabled) const {
    if (checked) return disabled ? m_disabledCheckedIcon : m_checkedIcon;
    return disabled ? m_disabledIcon : m_icon;
}

void MenuItem::measure(int scalePercent, int& width, int& height) const {
    auto size = [scalePercent](const Icon& icon) {
        if (!icon.hasSource()) return wxSize(0, 0);
        const wxBitmap bitmap = icon.bitmap(scalePercent);
        if (!bitmap.IsOk()) return wxSize(0, 0);
        return wxSize(std::max(bitmap.GetWidth(), 0), std::max(bitmap.GetHeight(), 0));
    };
    const wxSize a = size(m_icon);
    const wxSize b = size(m_checkedIcon);
    width += std::max(a.x, b.x);
    height = std::max(height, std::max(a.y, b.y));
}

void MenuItem::updateBitmap() {
    // GTK shows a bitmap on normal items only (a check item has GTK's check
    // mark) and greys it itself while the item is disabled.
    if (GetKind() != wxITEM_NORMAL) return;
    const Icon& shown = m_icon.hasSource() ? m_icon : m_checkedIcon;
    if (!shown.hasSource()) return;
    // GTK makes an item that can show a picture only when the item joins its
    // menu with one; a plain item already in its menu goes out and in again,
    // else the picture is set on an item that cannot hold one.
    wxMenu* menu = GetMenu();
    if (menu && GetMenuItem() && !GetBitmapBundle().IsOk()) {
        const int position = menu->GetMenuItems().IndexOf(this);
        if (position != wxNOT_FOUND) {
            const bool enabled = IsEnabled();
            menu->Remove(this);
            SetBitmap(shown.bundle());
            menu->Insert(size_t(position), this);
            Enable(enabled);
            return;
        }
    }
    SetBitmap(shown.bundle());
}

// ----------------------------------------------------------------- MenuPopup

wxBEGIN_EVENT_TABLE(MenuPopup, wxMenu)
    EVT_MENU(wxID_ANY, MenuPopup::onMenu)
wxEND_EVENT_TABLE()

MenuPopup::MenuPopup(const String& title) : wxMenu(title, 0) {}

MenuItem* MenuPopup::appendItem(MenuItem* item) {
    wxMenu::Append(item);
    return item;
}

MenuItem* MenuPopup::append(int id, const String& label, const String& help, std::function<void()> callback) {
    auto* item = new MenuItem(this, id, label, help);
    item->setCallback(std::move(callback));
    return appendItem(item);
}

MenuItem* MenuPopup::append(const String& label, std::function<void()> callback) {
    return append(wxID_ANY, label, String(), std::move(callback));
}

MenuItem* MenuPopup::append(const String& label, const Icon& icon, std::function<void()> callback) {
    return append(label, String(), icon, std::move(callback));
}

MenuItem* MenuPopup::append(const String& label, const String& help, const Icon& icon,
                            std::function<void()> callback) {
    auto* item = new MenuItem(this, wxID_ANY, label, help);
    item->setCallback(std::move(callback));
    // Before it enters the menu: GTK takes the bitmap when it makes the item.
    if (icon.hasSource()) item->setIcon(icon);
    return appendItem(item);
}

wxMenuItem* MenuPopup::appendSeparator() { return wxMenu::AppendSeparator(); }

MenuPopup* MenuPopup::appendSubMenu(const String& label, const Icon& icon, MenuItem** itemOut) {
    auto* sub = new MenuPopup();
    auto* item = new MenuItem(this, wxID_ANY, label, String());
    if (icon.hasSource()) item->setIcon(icon);
    item->SetSubMenu(sub);
    appendItem(item);
    if (itemOut) *itemOut = item;
    return sub;
}

void MenuPopup::setTitle(const String& text) {
    if (m_titleItem) {
        if (!text.empty()) {
            m_titleItem->SetItemLabel(text);
            return;
        }
        // The separator follows the title item.
        const wxMenuItemList& items = GetMenuItems();
        auto node = items.Find(m_titleItem);
        wxMenuItem* separator = node && node->GetNext() ? node->GetNext()->GetData() : nullptr;
        Destroy(m_titleItem);
        if (separator && separator->IsSeparator()) Destroy(separator);
        m_titleItem = nullptr;
        return;
    }
    if (text.empty()) return;
    // GTK menu items take no font of their own, so the title is not bold here.
    auto* title = new MenuItem(this, wxID_ANY, text, text);
    if (GetMenuItemCount() > 0)
        wxMenu::InsertSeparator(0);
    else
        wxMenu::AppendSeparator();
    wxMenu::Insert(0, title);
    m_titleItem = title;
}

void MenuPopup::onMenu(wxCommandEvent& event) {
    m_selectedId = event.GetId();
    auto* item = dynamic_cast<MenuItem*>(FindItem(event.GetId()));
    if (item && item->callback()) {
        // A copy: the callback may destroy the menu.
        const std::function<void()> callback = item->callback();
        callback();
        return;
    }
    event.Skip();
}

wxMenuItem* findMenuItem(wxMenu& menu, int id) { return menu.FindItem(id); }

void dispatchMenuBarCallback(wxFrame& frame, wxCommandEvent& event) {
    wxMenuBar* bar = frame.GetMenuBar();
    auto* item = bar ? dynamic_cast<MenuItem*>(bar->FindItem(event.GetId())) : nullptr;
    if (item && item->callback()) {
        const std::function<void()> callback = item->callback();
        callback();
        return;
    }
    event.Skip();
}

// --------------------------------------------------------------- MenuMetrics

MenuMetrics MenuMetrics::classic(int scalePercent, int dpi) {
    MenuMetrics m;
    const int edge = detail::scaleByPercent(scalePercent, 2);
    m.checkMargin = {edge, edge, edge, edge};
    const int check = detail::scaleByPercent(scalePercent, 15);
    m.checkSize = wxSize(check, check);
    m.arrowSize = m.checkSize;
    const int separatorGap = scalePercent * 32 / 400 - 1;
    m.separatorMargin = {1, 1, separatorGap, separatorGap};
    m.separatorSize = wxSize(1, 2 + ((scalePercent * 32 / 200) & 1));
    m.textBorder = 0;
    m.acceleratorBorder = 8;
    m.arrowBorder = 6;
    m.offset = -12;
    m.themed = false;
    m.alwaysShowCues = true;
    m.dpi = dpi;
    return m;
}

const MenuMetrics& MenuMetrics::forWindow(wxWindow* window) {
    static MenuMetrics metrics;
    static bool built = false;
    const int dpi = windowDpi(window);
    if (!built || metrics.dpi != dpi) {
        metrics = classic(dpiScalePercent(window), dpi);
        built = true;
    }
    return metrics;
}

wxPoint MenuMetrics::iconPosition(const wxRect& itemRect, const wxSize& iconSize) const {
    const int centredTop = itemRect.y + (itemRect.height - iconSize.y) / 2;
    return wxPoint(itemRect.x + itemMargin.left + checkMargin.left + checkBackgroundMargin.left,
                   centredTop + itemMargin.top + checkMargin.top + checkBackgroundMargin.top);
}

}  // namespace vorn::gui::wx
