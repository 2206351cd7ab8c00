// One toolkit for the maths editors' test program, with a home of its own
// for the screenshots' image handlers.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("log_maths_gui_tests");
