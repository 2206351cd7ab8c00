#pragma once
// A named set of maths channel definitions with its list of maths
// functions. Each definition is a channel information whose script holds
// the expression; compiling them belongs to the maths engine.
//
// A library is a value: a shallow assign shares the information objects,
// so a settings change published through updateChannel reaches every
// library that holds the object; assignDeep gives independent copies.

#include "framework/core/String.h"
#include "framework/services/system/Uuid.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/MathInfo.h"

#include <cstddef>
#include <vector>

namespace yev {

class MathLibrary {
public:
    MathLibrary();
    MathLibrary(const MathLibrary&) = delete;
    MathLibrary& operator=(const MathLibrary&) = delete;
    virtual ~MathLibrary();

    // Name, channels (the same objects) and functions of other; the
    // identifier stays this library's own.
    void assign(const MathLibrary& other);
    // Name and functions of other, and a deep copy of each of its channels
    // appended to this library's channels.
    void assignDeep(const MathLibrary& other);
    void clearChannels() { channels.clear(); }
    void appendDeepCopiesTo(std::vector<LogChannelInfoPtr>& list) const;

    // By identity of the object, not by equal content.
    bool containsChannel(const LogChannelInfo* info) const;
    void removeChannel(const LogChannelInfo* info);
    // False when this very object is already listed.
    bool addChannel(const LogChannelInfoPtr& info);
    // The caller keeps index within the list.
    const LogChannelInfoPtr& channelAt(std::size_t index) const { return channels[index]; }
    // The first definition with that identifier; null when none has it.
    LogChannelInfoPtr channelById(const vorn::Uuid& id) const;
    // The definition with the given one's identifier takes its settings;
    // false (and nothing changes) when none has it.
    bool updateChannel(const LogChannelInfo& info);
    // A copy of each function, in order (the copies keep their identity).
    void addFunctionsTo(ConstMathFunctionModel& model) const;

    vorn::String name;
    std::vector<LogChannelInfoPtr> channels;
    std::vector<MathFunctionPtr> functions;
    vorn::Uuid libraryId;
};

}  // namespace yev
