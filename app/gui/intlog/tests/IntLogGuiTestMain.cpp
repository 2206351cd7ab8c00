// One toolkit for the whole program, with a temporary home for the dialogs'
// settings and the image handlers the screenshots need.

#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("intlog_gui_tests");
