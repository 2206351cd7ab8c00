/*
 * Shows an icon reference as text in a read-only field and replaces it through the modal icon
 * dialog. chooseIcon stores the new item first, then refreshes the text and signals the change, so
 * a listener already finds the new item in the picker.
 */
#include "app/gui/workspace/IconPicker.h"

#include "app/gui/workspace/IconDialog.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/TextEdit.h"

namespace vorn {

String iconPropertyText(const IconDialogItem& item) {
    if (item.kind == IconDialogItem::None) return String();
    const String name = item.displayName();
    return name.empty() ? tr("{icon}") : name;
}

String iconPropertyText(const gui::wx::Icon& icon, int size) { return iconPropertyText(IconDialogItem(icon, size)); }

IconDialogItem iconFromVariant(const Variant& value, int size) {
    if (value.type() == Variant::Icon) return IconDialogItem(value.toIcon<gui::wx::Icon>(), size);
    const String name = value.toString();
    if (name.empty()) return IconDialogItem(size);
    // The suffix test ignores case but the name is kept as given: "Save.PNG" becomes a resource
    // named "Save.PNG", and "save" a themed icon.
    const bool file = endsWith(toLower(name), String(".png"));
    return IconDialogItem(file ? IconDialogItem::Resource : IconDialogItem::Themed, name, size);
}

IconPicker::IconPicker(wxWindow* parent, int size, long style, const IconDialogItem& item)
    : ButtonEdit(parent, String(), wxT("..."), style | wxTE_READONLY), m_item(item), m_size(size) {
    button()->clicked.connect([this] { chooseIcon(); }, this);
    updateText();
}

// ChangeValue sends no text event, unlike SetValue, so a refresh does not look like an edit.
void IconPicker::updateText() { textField()->ChangeValue(iconPropertyText(m_item)); }

void IconPicker::chooseIcon() {
    IconDialog* dialog = new IconDialog(this, tr("Button Icon"), m_size);
    dialog->select(m_item);
    const int answer = dialog->ShowModal();
    if (answer != wxID_CANCEL) {
        m_item = dialog->selected();
        updateText();
        changed(m_item);
    }
    dialog->Destroy();
}

}  // namespace vorn
