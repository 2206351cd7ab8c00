// The toolkit for the wizard data tests: icons and menus need it started.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("wizards_tests");
