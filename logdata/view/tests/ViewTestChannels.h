#pragma once
// The log view's in-memory test channels live with the log tests' shared
// fixtures.
#include "logdata/testsupport/ViewTestChannels.h"
