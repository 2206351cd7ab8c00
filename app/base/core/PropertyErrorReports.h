#pragma once
// The report of an exception thrown while a property is set from the GUI:
// shown in the application's error box (AutomationBoxes.h) once the program
// has a main window, otherwise only written to the log.

#include "framework/core/String.h"

#include <exception>

class wxWindow;

namespace vorn {

// With a toolkit application that has a top window, the exception's text
// (read as UTF-8; a vorn::Exception's message) in the error box with an OK
// button and no parent; otherwise "Property Exception:" and the text as an
// Error line of the log.
void reportPropertyException(const std::exception& error);

// Puts reportPropertyException in front of the installed property editor
// host, which keeps making the editors. Once per process; call after the
// controls installed their host.
void installPropertyErrorReports();

}  // namespace vorn
