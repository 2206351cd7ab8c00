// The toolkit for the wizard window tests, with a temporary home for the
// settings the windows keep.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("wizards_gui_tests");
