// One toolkit for the whole program, with a temporary home: the view's
// configuration file and the dialogs' settings land there.

#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("pclog_gui_tests");
