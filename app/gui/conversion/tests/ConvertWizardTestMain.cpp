// The toolkit for the conversion wizard's tests, started once, in a
// temporary home.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("conversion_wizard_tests");
