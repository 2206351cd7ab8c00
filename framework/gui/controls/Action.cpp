/*
 * Holds the look and state of a user command and writes them onto menu items and AUI tools.
 * Setters store a value, raise the changed bits in m_flags and ask the action handler for an
 * update; the applyTo methods then bring an item or tool into line, skipping texts it shows
 * already. Label forms and bitmap bundles are cached, and the setters they depend on empty them.
 * Shortcut text is put together here as well, and a plain-character shortcut is kept out of the
 * menu label's text and drawn beside it instead.
 */
#include "framework/gui/controls/Action.h"

#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/Menu.h"

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/translation.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <array>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace vorn::gui::wx {

namespace {

// Shows the shortcut beside the item's label without making it a GTK
// accelerator of the menu: the action handler's character route runs it.
// A key code of 0 takes such a shown shortcut away again.
void showShortcutOnly(wxMenuItem& item, int keyCode) {
#ifdef __WXGTK__
    // The native widget can be absent, and its child need not be an accelerator label; in both
    // cases there is nothing to write on.
    GtkWidget* widget = item.GetMenuItem();
    if (!widget || !GTK_IS_BIN(widget)) return;
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (!child || !GTK_IS_ACCEL_LABEL(child)) return;
    const guint keyval = keyCode != 0 ? gdk_unicode_to_keyval(guint32(keyCode)) : 0;
    guint shown = 0;
    GdkModifierType mods = GdkModifierType(0);
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(child), &shown, &mods);
    // Written only on a difference. An item that never had a shown shortcut reads 0, so clearing
    // it again costs no native call.
    if (shown != keyval) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), keyval, GdkModifierType(0));
#else
    (void)item;
    (void)keyCode;
#endif
}

// The three flags are the bits 1, 2 and 4, so the mask is 7 and each number from 0 to 7 is one
// combination. That lets the flags index an array of eight.
constexpr int kModifierFlags = wxACCEL_ALT | wxACCEL_CTRL | wxACCEL_SHIFT;

// The words the toolkit writes shortcuts with: the modifiers of each
// combination of Ctrl, Alt and Shift, and the function keys. They are read
// from the toolkit's own writing, and again when the translations change.
struct ShortcutWords {
    // Only compared by address, to notice that another translations object is in place.
    const wxTranslations* translations = nullptr;
    bool taken = false;
    // False when the toolkit's text does not have the form of modifiers followed by the key;
    // callers then let the toolkit write the whole text.
    bool usable = false;
    // Indexed by the flags, each with its trailing separator: Ctrl with Shift gives "Ctrl+Shift+"
    // in English.
    std::array<wxString, kModifierFlags + 1> modifiers;
    std::array<wxString, 12> functionKeys;
};

// Fills the one shared table on first use and again when the translations object changes. The
// returned reference is to that table, so a later refill changes what it shows.
const ShortcutWords& shortcutWords() {
    static ShortcutWords words;
    const wxTranslations* translations = wxTranslations::Get();
    if (words.taken && words.translations == translations) return words;
    words.taken = true;
    words.translations = translations;
    words.usable = true;
    for (int flags = 0; flags <= kModifierFlags; ++flags) {
        // The modifiers are written before the key, which adds itself.
        wxString text = wxAcceleratorEntry(flags, 'A').ToString();
        // For Ctrl the toolkit writes "Ctrl+A" in English; without the last letter "Ctrl+"
        // remains. A text that does not end in the key cannot be cut this way.
        if (text.empty() || text.Last() != L'A') words.usable = false;
        if (!text.empty()) text.RemoveLast();
        words.modifiers[std::size_t(flags)] = text;
    }
    const wxString& bare = words.modifiers[0];
    // Without modifiers nothing may remain in front of the key, or that text would be put before
    // every bare key.
    if (!bare.empty()) words.usable = false;
    for (int key = 0; key < 12; ++key) words.functionKeys[std::size_t(key)] = wxAcceleratorEntry(0, WXK_F1 + key).ToString();
    return words;
}

}  // namespace

namespace {

// Appends the shortcut's text to out, growing it once.
void appendShortcutText(wxString& out, int flags, int keyCode) {
    // Lower-case letters are not included; they take the toolkit's way at the end.
    const bool letterOrDigit = (keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9');
    const bool functionKey = keyCode >= WXK_F1 && keyCode <= WXK_F12;
    // Flags outside the mask are ruled out before they index the table, where they would reach
    // past its end.
    if ((flags & ~kModifierFlags) == 0 && (letterOrDigit || functionKey)) {
        const ShortcutWords& words = shortcutWords();
        if (words.usable) {
            const wxString& modifiers = words.modifiers[std::size_t(flags)];
            if (letterOrDigit) {
                out.reserve(out.length() + modifiers.length() + 1);
                out.append(modifiers).append(1, wchar_t(keyCode));
            } else {
                // WXK_F5 minus WXK_F1 is 4, the fifth entry.
                const wxString& key = words.functionKeys[std::size_t(keyCode - WXK_F1)];
                out.reserve(out.length() + modifiers.length() + key.length());
                out.append(modifiers).append(key);
            }
            return;
        }
    }
    // Reached for other keys, for other modifier flags and when the words could not be taken
    // apart.
    out.append(wxAcceleratorEntry(flags, keyCode).ToString());
}

}  // namespace

String shortcutText(int flags, int keyCode) {
    String text;
    appendShortcutText(text, flags, keyCode);
    return text;
}

// Translates the key code to a GDK key value and lets GTK write the label. Keys without a
// translation, an empty GTK label and other platforms fall back to shortcutText.
String toolkitShortcutText(int flags, int keyCode) {
    if (keyCode == 0) return String();
#ifdef __WXGTK__
    guint keyval = 0;
    if (keyCode >= WXK_F1 && keyCode <= WXK_F24) {
        // Function keys are consecutive in both numberings, so F13 is offset 12 in each.
        keyval = GDK_KEY_F1 + guint(keyCode - WXK_F1);
    } else {
        switch (keyCode) {
            case WXK_ESCAPE: keyval = GDK_KEY_Escape; break;
            case WXK_RETURN: keyval = GDK_KEY_Return; break;
            case WXK_TAB: keyval = GDK_KEY_Tab; break;
            case WXK_BACK: keyval = GDK_KEY_BackSpace; break;
            case WXK_SPACE: keyval = GDK_KEY_space; break;
            case WXK_DELETE: keyval = GDK_KEY_Delete; break;
            case WXK_INSERT: keyval = GDK_KEY_Insert; break;
            case WXK_HOME: keyval = GDK_KEY_Home; break;
            case WXK_END: keyval = GDK_KEY_End; break;
            case WXK_PAGEUP: keyval = GDK_KEY_Page_Up; break;
            case WXK_PAGEDOWN: keyval = GDK_KEY_Page_Down; break;
            case WXK_LEFT: keyval = GDK_KEY_Left; break;
            case WXK_RIGHT: keyval = GDK_KEY_Right; break;
            case WXK_UP: keyval = GDK_KEY_Up; break;
            case WXK_DOWN: keyval = GDK_KEY_Down; break;
            default:
                // The printable ASCII characters after the space, 33 to 126. Lowering the key
                // value makes 'S' and 's' read alike, so Shift appears only when the flags hold
                // it.
                if (keyCode > WXK_SPACE && keyCode < WXK_DELETE)
                    keyval = gdk_keyval_to_lower(gdk_unicode_to_keyval(guint32(keyCode)));
        }
    }
    if (keyval != 0) {
        guint mods = 0;
        if (flags & wxACCEL_SHIFT) mods |= GDK_SHIFT_MASK;
        if (flags & wxACCEL_CTRL) mods |= GDK_CONTROL_MASK;
        if (flags & wxACCEL_ALT) mods |= GDK_MOD1_MASK;
        // GTK allocates the label for the caller: it is copied into the String first and then
        // freed.
        gchar* label = gtk_accelerator_get_label(keyval, GdkModifierType(mods));
        const String text = String::FromUTF8(label ? label : "");
        g_free(label);
        if (!text.IsEmpty()) return text;
    }
#endif
    return shortcutText(flags, keyCode);
}

namespace {

#ifdef __WXGTK__
// Search predicate for the accelerator group: picks the entry whose closure is the very one asked
// for.
gboolean isClosure(GtkAccelKey*, GClosure* closure, gpointer wanted) { return closure == wanted; }
#endif

}  // namespace

// Looks first at the shortcut set on the label itself, then at the accelerators registered for the
// widget. Elsewhere than on GTK it is the label's text after its tab.
String shownShortcutText(wxMenuItem& item) {
#ifdef __WXGTK__
    GtkWidget* widget = item.GetMenuItem();
    if (!widget || !GTK_IS_BIN(widget)) return String();
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget));
    if (!child || !GTK_IS_ACCEL_LABEL(child)) return String();
    guint key = 0;
    GdkModifierType mods = GdkModifierType(0);
    // A shortcut shown only is set on the label itself.
    gtk_accel_label_get_accel(GTK_ACCEL_LABEL(child), &key, &mods);
    if (key == 0) {
        // The list belongs to the caller but the closures in it do not, so only the list is freed
        // below.
        GList* closures = gtk_widget_list_accel_closures(widget);
        for (GList* at = closures; at && key == 0; at = at->next) {
            auto* closure = static_cast<GClosure*>(at->data);
            GtkAccelGroup* group = gtk_accel_group_from_accel_closure(closure);
            GtkAccelKey* found = group ? gtk_accel_group_find(group, &isClosure, closure) : nullptr;
            // Accelerators registered as hidden are passed over. The first visible one sets key,
            // which also ends the loop.
            if (found && (found->accel_flags & GTK_ACCEL_VISIBLE)) {
                key = found->accel_key;
                mods = GdkModifierType(found->accel_mods);
            }
        }
        g_list_free(closures);
    }
    if (key == 0) return String();
    gchar* label = gtk_accelerator_get_label(key, mods);
    const String text = String::FromUTF8(label ? label : "");
    g_free(label);
    return text;
#else
    const wxString label = item.GetItemLabel();
    const int tab = label.Find(L'\t');
    return tab == wxNOT_FOUND ? String() : String(label.Mid(size_t(tab) + 1));
#endif
}

// Accepts codes from the space, 32, up to 126. 'M' without flags passes; 'M' with Shift, F5 and a
// key code of 0 do not.
bool isPlainCharacterKey(int flags, int keyCode) {
    // Shift is left to the accelerator tables: a declined Shift shortcut
    // still reaches the focused field there.
    return (flags & (wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT | wxACCEL_RAW_CTRL)) == 0 && keyCode >= WXK_SPACE &&
           keyCode < WXK_DELETE;
}

bool Action::hasPlainCharacterShortcut() const {
    return isPlainCharacterKey(m_accelerator.GetFlags(), m_accelerator.GetKeyCode());
}

// The new id goes into both accelerators because it is the command their key sends. The handler
// receives this object's address, which is one reason an action cannot be copied.
Action::Action() : m_id(wxNewId()), m_accelerator(0, 0, 0), m_defaultAccelerator(0, 0, 0) {
    m_accelerator.Set(0, 0, m_id);
    m_defaultAccelerator.Set(0, 0, m_id);
    ActionHandler::instance().registerAction(this);
    markAppearanceChanged();
}

// The address given to registerAction ends with this object, so it must be withdrawn here.
Action::~Action() { ActionHandler::instance().unregisterAction(this); }

// The setters run first, then the shortcut is read: "E&xit\tCtrl+Q" gives Ctrl and 'Q'. Without a
// tab, or with text that does not parse, the present accelerator stays and becomes the default.
void Action::set(wxWindow* owner, const String& label, const String& statusText, const Icon& icon) {
    m_owner = owner;
    setLabel(label);
    setStatusText(statusText);
    setIcon(icon);
    const int tab = label.Find(L'\t');
    if (tab != wxNOT_FOUND) {
        wxAcceleratorEntry parsed;
        // The parsed entry does not carry this action's id, so its flags and key are copied with
        // m_id.
        if (parsed.FromString(label.Mid(size_t(tab) + 1))) m_accelerator.Set(parsed.GetFlags(), parsed.GetKeyCode(), m_id);
    }
    m_defaultAccelerator = m_accelerator;
}

// Both cached forms come from the label; emptying them makes the next read build them again. An
// equal label requests no update.
void Action::setLabel(const String& label) {
    if (label == m_label) return;
    m_label = label;
    m_plainLabel.clear();
    m_decoratedLabel.clear();
    markAppearanceChanged();
}

void Action::setStatusText(const String& text) {
    if (text == m_statusText) return;
    m_statusText = text;
    markAppearanceChanged();
}

void Action::setTip(const String& tip) {
    if (tip == m_tip) return;
    m_tip = tip;
    markAppearanceChanged();
}

void Action::setToolTipOverride(const String& text) {
    if (text == m_toolTipOverride) return;
    m_toolTipOverride = text;
    markAppearanceChanged();
}

// Only the decorated label contains the shortcut, so the plain one stays cached. The default
// accelerator is untouched and still tells what set established.
void Action::setAccelerator(int modifierFlags, int keyCode) {
    m_accelerator.Set(modifierFlags, keyCode, m_id);
    m_decoratedLabel.clear();
    markAppearanceChanged();
}

// Fills the caller's cache on first use and returns a reference to it. The cache cannot tell that
// the icon changed, so whoever replaces an icon must also reset its bundle.
const wxBitmapBundle& Action::bundleOf(const Icon& icon, wxBitmapBundle& cache) {
    if (!cache.IsOk() && icon.hasSource()) cache = icon.bundle();
    return cache;
}

void Action::setIcon(const Icon& icon) {
    m_icon = icon;
    // The disabled icon is derived from the normal one, so both bundles are reset with it.
    m_disabledIcon = makeDisabledIcon(icon);
    m_iconBundle = wxBitmapBundle();
    m_disabledBundle = wxBitmapBundle();
    markAppearanceChanged();
}

void Action::setCheckedIcon(const Icon& icon) {
    m_checkedIcon = icon;
    m_checkedBundle = wxBitmapBundle();
    markAppearanceChanged();
}

// One way only: no method takes the Checkable flag off again. setDropDown works alike.
void Action::setCheckable() {
    if (m_flags & Checkable) return;
    m_flags |= Checkable;
    markAppearanceChanged();
}

void Action::setDropDown() {
    if (m_flags & DropDown) return;
    m_flags |= DropDown;
    markAppearanceChanged();
}

void Action::setEnabled(bool enabled) {
    if (enabled == isEnabled()) return;
    m_flags = enabled ? (m_flags | Enabled) : (m_flags & ~Enabled);
    // Enabling changes no text or icon, so the smaller state update is enough.
    markStateChanged();
}

// Also raises the signal when code, not the user, makes the change. The flag is stored first, so a
// slot that sets the same value again returns at once instead of recursing.
void Action::setChecked(bool checked) {
    if (checked == isChecked()) return;
    m_flags = checked ? (m_flags | Checked) : (m_flags & ~Checked);
    markAppearanceChanged();
    // Lives only for this call; slots must not keep its address.
    ActionEventArgs args;
    args.action = this;
    triggered(checked, args);
}

void Action::setHelpId(const std::string& helpId) {
    m_helpId = helpId;
    m_helpIdText = wxString::FromUTF8(helpId.data(), helpId.size());
    markAppearanceChanged();
}

// Drops a marker and keeps whatever follows it, even another '&'. "Save && E&xit\tCtrl+Q" becomes
// "Save & Exit"; a single '&' at the end vanishes.
String Action::stripMnemonics(const String& label) {
    const int tab = label.Find(L'\t');
    const size_t end = tab == wxNOT_FOUND ? label.size() : size_t(tab);
    std::wstring out;
    out.reserve(end);
    bool dropped = false;
    for (size_t i = 0; i < end; ++i) {
        const wchar_t c = label[i];
        if (c == L'&' && !dropped) {
            dropped = true;
            continue;
        }
        dropped = false;
        out.push_back(c);
    }
    return String(out);
}

const String& Action::plainLabel() const {
    // Empty stands for not yet built, so an empty label is simply worked out again on each call.
    if (m_plainLabel.empty()) m_plainLabel = stripMnemonics(m_label);
    return m_plainLabel;
}

// "E&xit" with Ctrl+Q becomes "Exit (Ctrl+Q)". If either part is empty the result is the plain
// label alone, so a shortcut without a label shows nothing.
const String& Action::decoratedLabel() const {
    if (m_decoratedLabel.empty()) {
        const String& plain = plainLabel();
        const String shortcut = acceleratorText();
        if (!plain.empty() && !shortcut.empty()) {
            // Grown once.
            m_decoratedLabel.reserve(plain.length() + shortcut.length() + 3);
            m_decoratedLabel.append(plain);
            m_decoratedLabel.append(L" (");
            m_decoratedLabel.append(shortcut);
            m_decoratedLabel.append(L")");
        } else
            m_decoratedLabel = plain;
    }
    return m_decoratedLabel;
}

String Action::acceleratorText() const {
    if (m_accelerator.GetKeyCode() == 0) return String();
    return shortcutText(m_accelerator.GetFlags(), m_accelerator.GetKeyCode());
}

String Action::acceleratorSuffix() const {
    const String text = acceleratorText();
    return text.empty() ? String() : String(L"\t") + text;
}

// Returns a reference to a member, which a later change of label, shortcut or override alters.
const String& Action::toolTip() const { return m_toolTipOverride.empty() ? decoratedLabel() : m_toolTipOverride; }

// The toggle comes before the signal, so slots see the new state. The args are the caller's own,
// which is how a slot's handled or refused gets back.
void Action::trigger(ActionEventArgs& args) {
    if (isCheckable()) {
        m_flags ^= Checked;
        markAppearanceChanged();
    }
    triggered(isChecked(), args);
}

MenuItem* Action::appendTo(MenuPopup& menu) {
    // Without an owner the item is still appended; only the registration is left out.
    if (m_owner) ActionHandler::instance().registerMenu(&menu, m_owner);
    return appendTo(menu, {});
}

MenuItem* Action::appendTo(MenuPopup& menu, std::function<void()> callback) {
    if (!callback) {
        // Captures this, so the action has to outlive the item. The command goes through the
        // handler instead of straight to trigger.
        callback = [this] {
            ActionEventArgs args;
            args.action = this;
            ActionHandler::instance().invoke(args);
        };
    }
    MenuItem* item = menu.append(m_id, m_label, m_tip, std::move(callback));
    item->setHelpId(m_helpId);
    // The label just appended may still name an old shortcut. This writes the current one, along
    // with icon, kind and state.
    applyTo(*item);
    return item;
}

void Action::removeFrom(wxMenu& menu) {
    if (wxMenuItem* item = findMenuItem(menu, m_id)) {
        // The item is destroyed through the menu that holds it, which need not be the one passed
        // in. Destroy deletes the item; Remove would only detach it.
        if (wxMenu* parent = item->GetMenu()) parent->Destroy(item);
    }
}

void Action::addTo(wxAuiToolBar& toolbar) {
    if (!m_owner) return;
    ActionHandler::instance().registerAuiToolBar(&toolbar, m_owner);
    toolbar.AddTool(m_id, decoratedLabel(), bundleOf(m_icon, m_iconBundle), toolTip(), isCheckable() ? wxITEM_CHECK : wxITEM_NORMAL);
    // Adds what AddTool was not given: the long help, the disabled bitmap, the drop-down arrow and
    // the checked state.
    if (wxAuiToolBarItem* item = toolbar.FindTool(m_id)) applyTo(*item, toolbar);
}

// Takes one of two ways: an item that stays in place gets its label and state written directly,
// while one with a new kind or icon is removed, changed and inserted at the same position.
void Action::applyTo(MenuItem& item, bool nativeLabelLater) {
    const bool plainShortcut = hasPlainCharacterShortcut();
    // GTK makes the native item by its kind and bitmap when it enters the
    // menu, so an item whose kind or icon changes goes out and in again;
    // any other item keeps its place (taking it out and in again costs more
    // than everything else here together).
    // Icons the item has already are not derived and drawn again.
    const bool newIcon = m_icon.hasSource() && !(item.icon() == m_icon);
    // Without a checked icon of its own the action derives one from the normal icon, so it is new
    // whenever that is.
    const bool newCheckedIcon =
        isCheckable() && (m_checkedIcon.hasSource() ? !(item.checkedIcon() == m_checkedIcon) : newIcon);
    const wxItemKind kind = isCheckable() ? wxITEM_CHECK : wxITEM_NORMAL;
    wxMenu* menu = item.GetMenu();
    const bool staysInPlace = menu && item.GetKind() == kind && !newIcon && !newCheckedIcon;

    // The label and its accelerator in one setting, and none when they are
    // as shown: each setting re-registers the item's key with GTK.
    const std::size_t tab = m_label.find(L'\t');
    // Only the text before the tab is used; the shortcut comes from m_accelerator. "Open\tCtrl+O"
    // rebound to F3 is written as "Open\tF3".
    const std::size_t textLength = tab == wxString::npos ? m_label.length() : tab;
    // Written into one string that keeps its room from item to item (menus
    // are the GUI thread's alone).
    static String label;
    label.clear();
    label.reserve(textLength + 24);
    label.append(m_label, 0, textLength);
    // A plain character after the tab would become a real menu accelerator, so it is left out and
    // shown separately.
    if (m_accelerator.GetKeyCode() != 0 && !plainShortcut) {
        label.append(1, L'\t');
        appendShortcutText(label, m_accelerator.GetFlags(), m_accelerator.GetKeyCode());
    }
    // Lengths first: a new shortcut mostly changes the label's length.
    if (!item.labelText().IsSameAs(label)) {
        // A plain shortcut is not postponed, because it is shown on the native label right below.
        if (nativeLabelLater && staysInPlace && !plainShortcut)
            item.setShortcutLater(label, m_accelerator.GetFlags(), m_accelerator.GetKeyCode());
        else
            item.SetItemLabel(label);
    }
    if (item.GetHelp().compare(m_statusText) != 0) item.SetHelp(m_statusText);

    if (staysInPlace) {
        item.Enable(isEnabled());
        // Check is valid only for checkable items, hence the question first.
        if (item.IsCheckable()) item.Check(isChecked());
        // A shortcut shown only is written with a label left for later.
        if (!item.labelPending()) showShortcutOnly(item, plainShortcut ? m_accelerator.GetKeyCode() : 0);
        return;
    }

    item.SetCheckable(false);
    item.Enable(isEnabled());
    // Counts the items passed before the match. The third item stops at 2, and after its removal 2
    // is where it goes back in.
    size_t position = 0;
    bool removed = false;
    if (menu) {
        const wxMenuItemList& items = menu->GetMenuItems();
        for (auto node = items.GetFirst(); node; node = node->GetNext(), ++position) {
            if (node->GetData() == &item) {
                // Remove detaches the item without deleting it, so the reference stays valid for
                // the changes below.
                menu->Remove(&item);
                removed = true;
                break;
            }
        }
    }
    if (isCheckable()) {
        item.SetCheckable(true);
        if (newIcon) item.setIcon(m_icon);
        if (m_checkedIcon.hasSource()) {
            // An own checked icon is used as it is; otherwise the normal icon is put on a coloured
            // background, and only when that icon is new.
            if (newCheckedIcon) item.setCheckedIcon(m_checkedIcon);
        } else if (newIcon) {
            item.setCheckedIcon(makeBackgroundIcon(m_icon, themeColour(13)));
        }
    } else {
        if (newIcon) item.setIcon(m_icon);
        item.SetCheckable(false);
    }
    if (removed) {
        menu->Insert(position, &item);
        // The native item is made afresh by the insertion. Going through true first makes the
        // second call a real change for a disabled action, even where Enable ignores a repeated
        // value.
        item.Enable(true);
        item.Enable(isEnabled());
        if (item.IsCheckable() || item.IsRadio()) item.Check(isChecked());
    }
    // Comes after the insertion, since it writes on the native label that the insertion made.
    if (plainShortcut) showShortcutOnly(item, m_accelerator.GetKeyCode());
}

// Does nothing unless a label is waiting. The shown shortcut is written second because it sits on
// the same native label.
void Action::finishLabel(MenuItem& item) const {
    if (!item.labelPending()) return;
    item.finishLabel();
    showShortcutOnly(item, hasPlainCharacterShortcut() ? m_accelerator.GetKeyCode() : 0);
}

void Action::applyTo(wxAuiToolBarItem& item, wxAuiToolBar& toolbar) {
    item.SetWindow(&toolbar);
    // Texts the tool has already are not copied again.
    const auto setText = [](const wxString& now, const wxString& wanted, auto set) {
        if (!now.IsSameAs(wanted)) set(wanted);
    };
    setText(item.GetLabel(), decoratedLabel(), [&](const wxString& text) { item.SetLabel(text); });
    setText(item.GetShortHelp(), toolTip(), [&](const wxString& text) { item.SetShortHelp(text); });
    setText(item.GetLongHelp(), m_statusText, [&](const wxString& text) { item.SetLongHelp(text); });
    item.SetKind(isCheckable() ? wxITEM_CHECK : wxITEM_NORMAL);
    item.SetHasDropDown(hasDropDown());
    bool checkedLook = false;
    // Starts from the tool's present state, so bits the tool bar keeps there, such as hover,
    // survive. Only the checked and disabled bits are changed.
    int state = item.GetState();
    if (isCheckable()) {
        if (isChecked()) {
            // A checked action without a checked icon keeps its normal one, and the state bit
            // alone marks it.
            checkedLook = m_checkedIcon.hasSource();
            state |= wxAUI_BUTTON_STATE_CHECKED;
        } else {
            state &= ~wxAUI_BUTTON_STATE_CHECKED;
        }
    }
    item.SetBitmap(checkedLook ? bundleOf(m_checkedIcon, m_checkedBundle) : bundleOf(m_icon, m_iconBundle));
    item.SetDisabledBitmap(bundleOf(m_disabledIcon, m_disabledBundle));
    if (isEnabled())
        state &= ~wxAUI_BUTTON_STATE_DISABLED;
    else
        state |= wxAUI_BUTTON_STATE_DISABLED;
    item.SetState(state);
}

// A full update covers the state too, so both bits are raised together, and clearAppearanceChanged
// clears both.
void Action::markAppearanceChanged() {
    m_flags |= AppearanceChanged | StateChanged;
    ActionHandler::instance().requestFullUpdate();
}

// Leaves AppearanceChanged as it is, so a full change already waiting is not lost.
void Action::markStateChanged() {
    m_flags |= StateChanged;
    ActionHandler::instance().requestStateUpdate();
}

Icon iconOnHighlight(const Icon& icon) {
    // The theme colours are turned into RGBA values at this point, so the icon has to be made
    // again to follow a theme change.
    const SmartColour fill(toRgba(blendThemeColours(15, 13, 0.5)));
    const SmartColour border(toRgba(themeColour(13)));
    return Icon(std::make_shared<IconSourceBackground>(icon.source(), fill, border, 0));
}

}  // namespace vorn::gui::wx
