#include "app/editors/tables/ValueEntryDialog.h"

#include <utility>

namespace {

ValueEntryDialog& installed() {
    static ValueEntryDialog dialog;
    return dialog;
}

}  // namespace

void setValueEntryDialog(ValueEntryDialog dialog) { installed() = std::move(dialog); }

bool askValue(wxWindow* parent, const ValueEntryRequest& request, double& value) {
    return installed() ? installed()(parent, request, value) : false;
}
