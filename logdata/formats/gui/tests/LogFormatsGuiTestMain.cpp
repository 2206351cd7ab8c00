// The toolkit for the tests of the log formats' dialogs.
#include "framework/testsupport/GuiTestEnvironment.h"

VORN_GUI_TEST_ENVIRONMENT("log_formats_gui_tests");
