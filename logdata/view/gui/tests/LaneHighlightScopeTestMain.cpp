// One toolkit for the lane highlight tests.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("lane_highlight_tests");
