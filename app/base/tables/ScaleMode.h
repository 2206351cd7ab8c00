#pragma once
// The views' choice of how their colour gradient and value axis are
// scaled. The limits themselves are the object model's display range
// (DisplayRange, shared by every view of the object); a view's mode is the
// range's mode, and the user preference "range_mode" stands in for views
// that leave it at Default. The modes are vorn::RangeMode, whose text
// table lists them in the editor's order (Default, None, Auto, Preferred,
// Fixed, User). GUI thread only.

#include "app/base/browser/DisplayRange.h"
#include "framework/core/String.h"

class IMetaObjectModel;

// The description the views give their scale-mode property.
const vorn::String& scaleModeHelpText();

// The user preference "range_mode" (Default when unset).
int userRangeMode();

// The shown limits of the model's range, the user preference applied; the
// zero pair without a model.
RangePair scaleLimits(const IMetaObjectModel* model);
