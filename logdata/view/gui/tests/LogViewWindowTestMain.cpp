// One toolkit for the log view's window tests, with a home of its own and
// the image handlers its screenshots need.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("log_view_window_tests");
