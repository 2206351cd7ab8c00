#pragma once
// Item models over lists of shared channel and sensor informations, as a
// logger set-up shows each group of them: one column, the record's name.
// A row is the reference it holds; one record may sit in several lists.

#include "framework/core/ListModel.h"
#include "logdata/files/LogChannelInfo.h"

#include <algorithm>

namespace yev {

struct LogChannelInfoModelTraits : vorn::FieldTraits<LogChannelInfoModelTraits, LogChannelInfoPtr> {
    LogChannelInfoModelTraits() {
        auto& column = addColumn(vorn::String());
        column.displayTextFunction = [](const LogChannelInfoPtr& info) { return nameOf(info); };
        // Every other role shows nothing.
        column.toolTipFunction = [](const LogChannelInfoPtr&) { return vorn::String(); };
    }
    static vorn::String nameOf(const LogChannelInfoPtr& info) { return info ? info->name : vorn::String(); }
    vorn::String getDisplayText(const LogChannelInfoPtr& info, int) const { return nameOf(info); }
};

struct LogSensorInfoModelTraits : vorn::FieldTraits<LogSensorInfoModelTraits, vorn::RCPtr<LogSensorInfo>> {
    LogSensorInfoModelTraits() {
        auto& column = addColumn(vorn::String());
        column.displayTextFunction = [](const vorn::RCPtr<LogSensorInfo>& sensor) { return nameOf(sensor); };
        column.toolTipFunction = [](const vorn::RCPtr<LogSensorInfo>&) { return vorn::String(); };
    }
    static vorn::String nameOf(const vorn::RCPtr<LogSensorInfo>& sensor) {
        return sensor ? sensor->sensorName() : vorn::String();
    }
    vorn::String getDisplayText(const vorn::RCPtr<LogSensorInfo>& sensor, int) const { return nameOf(sensor); }
};

enum LogInfoListOrder : int { LogInfoAscending = 1, LogInfoDescending = 2 };

template <class Ptr, class Traits>
class LogInfoListModel : public vorn::DequeModel<Ptr, Traits> {
public:
    // A new last row: its insertion, then the change.
    void append(const Ptr& record) { this->insert(this->count(), record); }

    // Every row that refers to the record goes, announced as one removed
    // range; nothing happens when none does.
    void removeRecord(const Ptr& record) {
        auto& rows = this->items;
        int first = -1;
        for (int row = 0; row < this->count() && first < 0; ++row)
            if (rows[std::size_t(row)].get() == record.get()) first = row;
        if (first < 0) return;
        const int before = this->count();
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Ptr& p) { return p.get() == record.get(); }),
                   rows.end());
        // One range as long as the rows removed, from the first of them; rows
        // that stayed between matches moved up, which the change announces.
        this->rowsRemoved(vorn::rootIndex(), first, first + (before - this->count()) - 1);
        this->notifyAllChanged();
    }

    void clear() override {
        this->items.clear();
        this->notifyReset();
    }

    // By name without regard to case, in the order; not stable. A list of
    // fewer than two rows stays as it is, unannounced.
    void sortByName(int order) {
        if (this->count() < 2 || (order != LogInfoAscending && order != LogInfoDescending)) return;
        this->layoutAboutToChange();
        std::sort(this->items.begin(), this->items.end(), [order](const Ptr& a, const Ptr& b) {
            const int c = Traits::nameOf(a).CmpNoCase(Traits::nameOf(b));
            return order == LogInfoAscending ? c < 0 : c > 0;
        });
        this->notifyReset();
    }
};

using LogChannelInfoListModel = LogInfoListModel<LogChannelInfoPtr, LogChannelInfoModelTraits>;
using LogSensorInfoListModel = LogInfoListModel<vorn::RCPtr<LogSensorInfo>, LogSensorInfoModelTraits>;

}  // namespace yev
