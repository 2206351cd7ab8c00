#pragma once
// The package records moved below the application core, beside the package
// container that throws them; kept here for the includes that name this
// place.
#include "app/install/base/PackageSupport.h"
