// The toolkit for the preferences windows' tests.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT("user_settings_gui_tests");
