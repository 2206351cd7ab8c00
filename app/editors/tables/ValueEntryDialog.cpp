#include "app/editors/tables/ValueEntryDialog.h"

#include <utility>

namespace {

ValueEntryDialog& installedValueEntry() {
    static ValueEntryDialog dialog;
    return dialog;
}

}  // namespace

void setValueEntryDialog(ValueEntryDialog dialog) { installedValueEntry() = std::move(dialog); }

bool askValue(wxWindow* parent, const ValueEntryRequest& request, double& value) {
    return installedValueEntry() ? installedValueEntry()(parent, request, value) : false;
}
