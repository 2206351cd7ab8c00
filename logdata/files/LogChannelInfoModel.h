#pragma once
// Item models over lists of shared channel informations: one column, the
// information's name as its text.

#include "framework/core/ListModel.h"
#include "logdata/files/LogChannelInfo.h"

namespace yev {

struct LogChannelInfoModelTraits : vorn::FieldTraits<LogChannelInfoModelTraits, LogChannelInfoPtr> {
    LogChannelInfoModelTraits() {
        auto& column = addColumn(vorn::String());
        column.displayTextFunction = [](const LogChannelInfoPtr& info) { return info ? info->name : vorn::String(); };
        // Every other role shows nothing.
        column.toolTipFunction = [](const LogChannelInfoPtr&) { return vorn::String(); };
    }
    vorn::String getDisplayText(const LogChannelInfoPtr& info, int) const { return info ? info->name : vorn::String(); }
};

}  // namespace yev
