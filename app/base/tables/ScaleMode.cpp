/*
 * Supplies the help text for the views' scale mode and the limits they show, passing the user's
 * preferred mode to the model's display range.
 */
#include "app/base/tables/ScaleMode.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/settings/AppSettings.h"

const vorn::String& scaleModeHelpText() {
    // Built once on first use and kept, since callers receive a reference.
    static const vorn::String text(
        L"Changes the axis scale limits:\n\n"
        L"Preferred: Like 'Fixed', switches to 'Auto' if there are out of range values.\n"
        L"None: Uses the full range.\n"
        L"Auto: Scales to fit.\n"
        L"Fixed: The default value, fixed at the range defined in the VYN file, or the full range if not defined.\n"
        L"User: User defined minimum and maximum.\n");
    return text;
}

int userRangeMode() { return int(appSettings().user.rangeMode); }

RangePair scaleLimits(const IMetaObjectModel* model) {
    if (!model) return RangePair{};
    return model->displayRange().shown(userRangeMode());
}
