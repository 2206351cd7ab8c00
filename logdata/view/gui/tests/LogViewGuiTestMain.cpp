// One toolkit for the log view's window tests.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT("log_view_gui_panel_tests");
