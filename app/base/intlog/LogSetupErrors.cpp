/*
 * Sets up the three text columns that show one import error per row, and keeps those errors in a
 * list that announces its changes.
 */
#include "app/base/intlog/LogSetupErrors.h"

#include "framework/core/Translator.h"

#include <wx/string.h>

LogSetupChannelErrorTraits::LogSetupChannelErrorTraits() {
    auto& row = addColumn(vorn::tr("Row"));
    row.displayTextFunction = [](const LogSetupChannelError& e) {
        return vorn::String(wxString::Format("%u", unsigned(e.row)));
    };
    auto& entry = addColumn(vorn::tr("Entry"));
    entry.displayTextFunction = [](const LogSetupChannelError& e) { return e.entry; };
    auto& error = addColumn(vorn::tr("Error"));
    error.displayTextFunction = [](const LogSetupChannelError& e) { return e.error; };
}

LogSetupChannelErrorList::LogSetupChannelErrorList(const LogSetupChannelErrorList& other)
    : vorn::DequeModel<LogSetupChannelError, LogSetupChannelErrorTraits>() {
    // The base starts out fresh; only the rows are taken over from the other list.
    items = other.items;
}

void LogSetupChannelErrorList::append(const LogSetupChannelError& error) {
    insert(count(), error);
    notifyReset();
}
