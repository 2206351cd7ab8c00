#pragma once
// Raised while a definition's internal logging set-up is read, when the set-up
// itself is invalid (two objects claiming one slot, for one).

#include "framework/core/Exception.h"

class InvalidInternalLoggingSetup : public vorn::Exception {
public:
    explicit InvalidInternalLoggingSetup(const vorn::String& message) : vorn::Exception(message) {}
};
