// One toolkit for the tests of the strips above the log view's lanes.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("log_view_strip_tests");
