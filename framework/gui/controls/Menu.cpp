#include "framework/gui/controls/Menu.h"

#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconEffects.h"

#include <wx/accel.h>
#include <wx/frame.h>
#include <wx/settings.h>

#include <algorithm>
#include <vector>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace vorn::gui::wx {

namespace {

// Whether two labels have the same text before their shortcuts (the tab).
[[maybe_unused]] bool sameText(const wxString& a, const wxString& b) {
    const std::size_t aEnd = std::min(a.find(L'\t'), a.length());
    const std::size_t bEnd = std::min(b.find(L'\t'), b.length());
    return aEnd == bEnd && a.compare(0, aEnd, b, 0, bEnd) == 0;
}

#ifdef __WXGTK__
// Takes every key GTK has registered for the item off it, as the toolkit's
// own removal does (the accelerator label follows the item's keys).
void removeNativeKeys(GtkWidget* widget) {
    struct Key {
        GtkAccelGroup* group;
        guint key;
        GdkModifierType modifiers;
    };
    std::vector<Key> keys;
    GList* closures = gtk_widget_list_accel_closures(widget);
    for (GList* at = closures; at; at = at->next) {
        GtkAccelGroup* group = gtk_accel_group_from_accel_closure(static_cast<GClosure*>(at->data));
        if (!group) continue;
        const GtkAccelKey* key = gtk_accel_group_find(
            group, [](GtkAccelKey*, GClosure* closure, gpointer wanted) -> gboolean { return closure == wanted; },
            at->data);
        if (key) keys.push_back({group, key->accel_key, key->accel_mods});
    }
    g_list_free(closures);
    for (const Key& key : keys) gtk_widget_remove_accelerator(widget, key.group, key.key, key.modifiers);
}

// The key as GTK shows it once registered: letters (in lower case, as GTK
// keeps them), digits and function keys under Ctrl, Alt and Shift. Other
// keys are not shown this way (false).
bool shownKey(int flags, int keyCode, guint& keyval, GdkModifierType& modifiers) {
    if (flags & ~(wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT)) return false;
    int mask = 0;
    if (flags & wxACCEL_CTRL) mask |= GDK_CONTROL_MASK;
    if (flags & wxACCEL_ALT) mask |= GDK_MOD1_MASK;
    if (flags & wxACCEL_SHIFT) mask |= GDK_SHIFT_MASK;
    modifiers = GdkModifierType(mask);
    if (keyCode == 0) {
        keyval = 0;
        return true;
    }
    if (mask == 0) return false;
    if (keyCode >= 'A' && keyCode <= 'Z')
        keyval = gdk_keyval_to_lower(GDK_KEY_A + guint(keyCode - 'A'));
    else if (keyCode >= '0' && keyCode <= '9')
        keyval = GDK_KEY_0 + guint(keyCode - '0');
    else if (keyCode >= WXK_F1 && keyCode <= WXK_F12)
        keyval = GDK_KEY_F1 + guint(keyCode - WXK_F1);
    else
        return false;
    return true;
}
#endif

}  // namespace

// ------------------------------------------------------------------ MenuItem

MenuItem::MenuItem(wxMenu* menu, int id, const String& label, const String& help)
    : wxMenuItem(menu, id, label, help, wxITEM_NORMAL, nullptr) {}

void MenuItem::setShortcutLater(const String& label, int flags, int keyCode) {
#ifdef __WXGTK__
    GtkWidget* widget = GetMenuItem();
    wxMenu* menu = GetMenu();
    GtkWidget* child = widget ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    guint keyval = 0;
    GdkModifierType modifiers = GdkModifierType(0);
    if (!child || !GTK_IS_ACCEL_LABEL(child) || !menu || !menu->m_menu || gtk_widget_get_mapped(menu->m_menu) ||
        !sameText(label, m_text) || !shownKey(flags, keyCode, keyval, modifiers)) {
        SetItemLabel(label);
        return;
    }
    if (!m_labelPending) {
        removeNativeKeys(widget);
        m_labelPending = true;
    }
    // Shown as GTK shows a registered key, so the menu measures alike.
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), keyval, modifiers);
    // The text alone: GTK's side is written when a menu opens.
    wxMenuItemBase::SetItemLabel(label);
#else
    (void)flags;
    (void)keyCode;
    SetItemLabel(label);
#endif
}

void MenuItem::finishLabel() {
    if (!m_labelPending) return;
    m_labelPending = false;
#ifdef __WXGTK__
    if (GtkWidget* widget = GetMenuItem()) {
        // A native item made again meanwhile already carries the key.
        removeNativeKeys(widget);
        SetGtkLabel();
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
        if (child && GTK_IS_ACCEL_LABEL(child)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), 0, GdkModifierType(0));
    }
#endif
}

void MenuItem::SetItemLabel(const wxString& label) {
    // The toolkit takes the key of the text it last wrote off the item
    // first: that text must be the one it holds.
    finishLabel();
    wxMenuItem::SetItemLabel(label);
}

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
