// One toolkit for the channel properties dialog's tests.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT("log_view_gui_properties_tests");
