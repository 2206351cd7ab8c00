// One toolkit, with a temporary home, for the unit windows' tests.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("log_config_units_gui_tests");
