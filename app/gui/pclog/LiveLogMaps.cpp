// Log maps get their live handlers and their builder from here: the
// program's logging layer is the one that reaches both the models and the
// session's live data and logs.
#include "app/base/browser/LogMapHandler.h"
#include "app/base/pclog/LiveLogMapHandler.h"
#include "app/gui/pclog/LogMapBuilderDialog.h"
#include "app/gui/tables/MetaModelViewTools.h"
#include "framework/core/ClassRegistry.h"

CALVIX_REGISTER(setLogMapHandlerFactory(&vorn::makeLiveLogMapHandler));
CALVIX_REGISTER(setLogMapBuilderMaker([](wxWindow* parent, vorncom::LogMap* logMap,
                                         vorncom::ICalibration* calibration) -> wxWindow* {
    return new vorn::LogMapBuilderDialog(parent, logMap, calibration);
}));
