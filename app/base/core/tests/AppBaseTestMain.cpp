// The toolkit for the tests of the application's base layer (views, the
// clipboard, theme colours, message boxes), started once for the program
// with the framework's pictures registered, as start-up registers them.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT("app_base_tests");
