#pragma once
// The text a failed log-map build shows its user: the message of one of
// the program's exceptions, the description of any other standard
// exception (UTF-8), else "Unspecified Exception".

#include "framework/core/String.h"

#include <exception>

vorn::String logMapBuildErrorText(std::exception_ptr error);
