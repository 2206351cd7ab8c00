// Log maps get their live handlers and their builder from here: the
// program's logging layer is the one that reaches both the models and the
// session's live data and logs.
#include "app/editors/browser/base/LogMapHandler.h"
#include "app/editors/tables/MetaModelViewTools.h"
#include "app/logging/pc/LogMapBuilderDialog.h"
#include "app/logging/pc/base/LiveLogMapHandler.h"
#include "framework/core/ClassRegistry.h"

CALVIX_REGISTER(setLogMapHandlerFactory(&vorn::makeLiveLogMapHandler));
CALVIX_REGISTER(setLogMapBuilderMaker([](wxWindow* parent, vorncom::LogMap* logMap,
                                         vorncom::ICalibration* calibration) -> wxWindow* {
    return new vorn::LogMapBuilderDialog(parent, logMap, calibration);
}));
