// The toolkit for the table graph's window tests, started once for the
// program, with the user's folders in a temporary home so that saved
// settings land there.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT_WITH_HOME("table_graph_gui_tests");
