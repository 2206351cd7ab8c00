// One toolkit for the lane configuration tests.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT("log_view_lane_config_tests");
