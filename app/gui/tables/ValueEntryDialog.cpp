/*
 * Keeps one program-wide dialog function, which setValueEntryDialog() replaces and askValue()
 * calls. With none installed, askValue() returns false and leaves value unchanged.
 */
#include "app/gui/tables/ValueEntryDialog.h"
#include "framework/core/HookSlots.h"

#include <utility>

namespace {

ValueEntryDialog& installedValueEntry() {
    // Created on first use, so other static initialisers can already install a dialog.
    static ValueEntryDialog dialog;
    return dialog;
}

}  // namespace

void setValueEntryDialog(ValueEntryDialog dialog) { installedValueEntry() = std::move(dialog); }

namespace {
const vorn::HookSlot kHookSlotValueEntryDialog("ValueEntryDialog", [] { return bool(installedValueEntry()); });
}  // namespace

bool askValue(wxWindow* parent, const ValueEntryRequest& request, double& value) {
    return installedValueEntry() ? installedValueEntry()(parent, request, value) : false;
}
