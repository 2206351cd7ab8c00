// One toolkit for the whole program.

#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT("audit_gui_tests");
