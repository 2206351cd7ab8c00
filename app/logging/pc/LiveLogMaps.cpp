// The object models of log maps get live handlers from here: the program's
// logging layer is the one that reaches both the models and the session's
// live data.
#include "app/editors/browser/base/LogMapHandler.h"
#include "app/logging/pc/base/LiveLogMapHandler.h"
#include "framework/core/ClassRegistry.h"

CALVIX_REGISTER(setLogMapHandlerFactory(&vorn::makeLiveLogMapHandler));
