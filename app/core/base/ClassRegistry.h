#pragma once
// The class registry moved down to the core, where window-free layers can
// use it; this name stays for the application's code.
#include "framework/core/ClassRegistry.h"
