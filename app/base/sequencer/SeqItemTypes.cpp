/*
 * Turns step states, fail modes and script result codes into text, and fail-mode names back into
 * values. Both fail-mode conversions go through one enum table, built on first use, so the two
 * directions cannot drift apart.
 */
#include "app/base/sequencer/SeqItemTypes.h"

#include "framework/core/Translator.h"

#include <array>

namespace vorn {

template <>
EnumTable<SeqItemFailMode>& EnumRegistry<SeqItemFailMode>::instance() {
    static EnumTable<SeqItemFailMode> table = [] {
        EnumTable<SeqItemFailMode> made;
        made.add(SeqItemFailMode::FailSequence, "Fail Sequence");
        made.add(SeqItemFailMode::Continue, "Continue");
        made.add(SeqItemFailMode::Goto, "Goto");
        made.setDefault(SeqItemFailMode::FailSequence);
        return made;
    }();
    return table;
}

String seqItemStateText(SeqItemState value) {
    // The state's number is the index into the texts, so their order must follow the enumerators:
    // Passed is 4 and picks the fifth entry. The texts keep the language that was active at the
    // first call.
    const int state = static_cast<int>(value);
    // Translated once, on first use, as the grid asks for them per cell.
    static const std::array<String, 7> texts = {tr("Stopped"), tr("Running"), tr("Canceling"), tr("Canceled"),
                                                tr("Passed"),  tr("Failed"),  tr("Skipped")};
    // A value cast from outside the enumeration, such as -1 or 7, gives an empty text instead of
    // an index past the array.
    if (state < 0 || state >= static_cast<int>(texts.size())) return String();
    return texts[static_cast<std::size_t>(state)];
}

String seqItemFailModeName(SeqItemFailMode mode) {
    return EnumRegistry<SeqItemFailMode>::instance().text(mode);
}

SeqItemFailMode seqItemFailModeFromName(const String& name) {
    return EnumRegistry<SeqItemFailMode>::instance().parse(name);
}

String scriptErrorText(int code) {
    switch (code) {
    case 0: return tr("OK");
    case 1: return tr("Script compilation failed.");
    case 2: return tr("Script execution failed.");
    case 3: return tr("Script does not have a 'run' function.");
    case 4: return tr("Script run() call failed.");
    case 5: return tr("Canceled.");
    default: return tr("Internal Error.");
    }
}

}  // namespace vorn
