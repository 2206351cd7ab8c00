#pragma once
// The state of a sequence step (and of a whole run), its fail mode and the
// texts users see for them and for a step script's result code.

#include "framework/core/EnumPolicy.h"
#include "framework/core/String.h"

namespace vorn {

enum class SeqItemState : int {
    Stopped = 0,
    Running = 1,
    Canceling = 2,
    Canceled = 3,
    Passed = 4,
    Failed = 5,
    Skipped = 6,
};

// What a run does when a step fails. The enumerators' names are what the
// fail-mode property shows, archives and exchanges with scripts.
enum class SeqItemFailMode : int {
    FailSequence = 0,
    Continue = 1,
    Goto = 2,
};

template <>
EnumTable<SeqItemFailMode>& EnumRegistry<SeqItemFailMode>::instance();

// The "Status" column's text of a state, translated; empty for a value
// outside the enumeration.
String seqItemStateText(SeqItemState state);
// The fail mode's name ("Fail Sequence", ...), empty for a value outside the
// enumeration; an unknown name reads as FailSequence.
String seqItemFailModeName(SeqItemFailMode mode);
SeqItemFailMode seqItemFailModeFromName(const String& name);
// The text of an asynchronous script's result code, translated; any code it
// does not know is "Internal Error.".
String scriptErrorText(int code);

}  // namespace vorn
