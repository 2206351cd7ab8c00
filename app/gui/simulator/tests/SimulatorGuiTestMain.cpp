// One toolkit for the whole program, with a temporary home: the windows'
// settings, registry hive and installed definitions land there.

#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("simulator_gui_tests");
