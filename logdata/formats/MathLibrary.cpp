#include "logdata/formats/MathLibrary.h"

#include <algorithm>

namespace yev {

MathLibrary::MathLibrary() : libraryId(vorn::Uuid::Create) {}

MathLibrary::~MathLibrary() = default;

void MathLibrary::assign(const MathLibrary& other) {
    if (&other == this) return;
    name = other.name;
    channels = other.channels;
    functions = other.functions;
}

void MathLibrary::assignDeep(const MathLibrary& other) {
    if (&other == this) {
        // Copies of our own list, taken before it grows.
        const std::vector<LogChannelInfoPtr> own = channels;
        for (const LogChannelInfoPtr& info : own)
            if (info) channels.push_back(LogChannelInfo::cloneDeep(*info));
        return;
    }
    name = other.name;
    for (const LogChannelInfoPtr& info : other.channels)
        if (info) channels.push_back(LogChannelInfo::cloneDeep(*info));
    functions = other.functions;
}

void MathLibrary::appendDeepCopiesTo(std::vector<LogChannelInfoPtr>& list) const {
    for (const LogChannelInfoPtr& info : channels)
        if (info) list.push_back(LogChannelInfo::cloneDeep(*info));
}

bool MathLibrary::containsChannel(const LogChannelInfo* info) const {
    return std::any_of(channels.begin(), channels.end(), [info](const LogChannelInfoPtr& c) { return c.get() == info; });
}

void MathLibrary::removeChannel(const LogChannelInfo* info) {
    channels.erase(std::remove_if(channels.begin(), channels.end(),
                                  [info](const LogChannelInfoPtr& c) { return c.get() == info; }),
                   channels.end());
}

bool MathLibrary::addChannel(const LogChannelInfoPtr& info) {
    if (containsChannel(info.get())) return false;
    channels.push_back(info);
    return true;
}

LogChannelInfoPtr MathLibrary::channelById(const vorn::Uuid& id) const {
    for (const LogChannelInfoPtr& info : channels)
        if (info && info->channelId == id) return info;
    return LogChannelInfoPtr();
}

bool MathLibrary::updateChannel(const LogChannelInfo& info) {
    for (const LogChannelInfoPtr& entry : channels) {
        if (!entry || entry->channelId != info.channelId) continue;
        if (entry.get() != &info) entry->copySettingsFrom(info);
        return true;
    }
    return false;
}

void MathLibrary::addFunctionsTo(ConstMathFunctionModel& model) const {
    for (const MathFunctionPtr& f : functions)
        if (f) model.addFunction(MathFunctionPtr(new MathFunction(*f)));
}

}  // namespace yev
