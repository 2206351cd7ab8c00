#pragma once
// The entries of an imported internal logging set-up file that the importer
// could not take over, one record each, and the list model the set-up
// window collects them in.

#include "framework/core/ListModel.h"
#include "framework/core/String.h"

#include <cstdint>

struct LogSetupChannelError {
    // The entry's index in the file, which is the slot it was written from.
    uint32_t row = 0;
    vorn::String name;
    vorn::String entry;
    uint32_t address = 0;
    uint32_t size = 0;
    uint32_t addressExtension = 0;
    vorn::String error;
};

// "Row", "Entry" and "Error", read-only.
struct LogSetupChannelErrorTraits : vorn::FieldTraits<LogSetupChannelErrorTraits, LogSetupChannelError> {
    LogSetupChannelErrorTraits();
};

class LogSetupChannelErrorList : public vorn::DequeModel<LogSetupChannelError, LogSetupChannelErrorTraits> {
public:
    LogSetupChannelErrorList() = default;
    LogSetupChannelErrorList(const LogSetupChannelErrorList& other);

    // Appends at the end, announcing the row and then a reset.
    void append(const LogSetupChannelError& error);
};
