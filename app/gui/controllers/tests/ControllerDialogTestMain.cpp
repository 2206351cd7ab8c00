// The toolkit for the controller dialog tests, started once for the program.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("controller_dialog_tests");
