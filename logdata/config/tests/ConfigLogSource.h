#pragma once
// The in-memory log of the configuration's tests lives with the log tests'
// shared fixtures.
#include "logdata/testsupport/ConfigLogSource.h"
