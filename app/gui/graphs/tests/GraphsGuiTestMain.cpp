// The toolkit for the graph windows' tests, started once for the program, with the
// user's folders in a temporary home so that saved settings land there.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("graphs_gui_tests");
