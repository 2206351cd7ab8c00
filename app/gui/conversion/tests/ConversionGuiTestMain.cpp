// The toolkit for the comparison windows' tests, started once.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT("conversion_gui_tests");
