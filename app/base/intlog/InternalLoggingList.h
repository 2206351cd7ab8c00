#pragma once
// The log list's operations that need no window: row labels and colours,
// the clipboard's JSON "logged" form both ways, insertion, clearing
// duplicates and the stable sort by rate. Each operation that writes runs in
// one change batch of the working copy, so its changes are announced once.

#include "app/base/intlog/IInternalLoggingChannel.h"

#include "framework/core/String.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace intlog {

// "Channel %0", "Fast %0", "Medium %0" or "Slow %0" by the slot's class.
vorn::String rowLabel(const IInternalLoggingChannel& setup, int row);

// What colours column 0 of a row.
enum class RateColumnTint {
    DefaultRate,  // the grey-text colour
    Rate,         // window text towards (255, 127, 0)
    Fast,         // towards red
    Medium,       // towards (236, 88, 0)
    Slow,         // towards blue
};
RateColumnTint rateColumnTint(const IInternalLoggingChannel& setup, int row);
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};
// 20 % of the window-text colour plus 80 % of the tint's colour, per
// channel, truncated. Not for DefaultRate, which takes the grey-text colour.
Rgba tintedColour(const Rgba& windowText, RateColumnTint tint);

// The copied rows as the clipboard holds them.
struct LogListCopy {
    vorn::String json;                 // {"logged": [...]}
    std::vector<vorn::String> names;   // the objects the copied slots refer to
};
// rows in any order, repeats allowed: they are sorted and taken once.
LogListCopy copyRows(const IInternalLoggingChannel& setup, std::vector<int> rows);

// One element of "logged", read and checked before anything is written.
struct PastedSlot {
    enum Kind { Empty, Code, Ignored } kind = Ignored;
    vorncom::EcuComCode code;
    vorn::String name;                // the channel to bind, when named
    std::optional<vorn::String> rate;  // the rate text, when given
};

struct LoggedPaste {
    // False when the text is not JSON or has no array "logged"; the other
    // clipboard sources are tried then.
    bool recognised = false;
    // Set when an element cannot be taken over (a number that does not fit
    // its key): nothing is pasted and this says why.
    vorn::String error;
    std::vector<PastedSlot> slots;
};

// Reads clipboard text (UTF-8). Never throws; at most one element per
// array entry of the text.
LoggedPaste readLoggedPaste(const std::string& utf8);

// Writes the elements to rows first, first + 1, ...; elements past the last
// row are dropped. Returns the number of rows written.
int pasteSlots(IInternalLoggingChannel& setup, const std::vector<PastedSlot>& slots, int first);

// Binds a parameter to the slot (or, for other objects, takes only their
// place). False when row has no slot or the channel is unknown.
bool insertChannel(IInternalLoggingChannel& setup, int row, const vorn::String& channel);

// Unbinds the slots and sets them to the empty code.
void clearRows(IInternalLoggingChannel& setup, const std::vector<int>& rows);
void setRateOfRows(IInternalLoggingChannel& setup, const std::vector<int>& rows, const vorn::String& text);

// Empties every slot whose {extension, address, size} an earlier slot holds.
void clearDuplicates(IInternalLoggingChannel& setup);

// Orders the rows that have a rate slot by rate, stably; empty slots get
// their rate reset first. Set-ups without rate slots are left alone.
void sortByRate(IInternalLoggingChannel& setup);

// The first row whose slot is empty, or -1.
int firstEmptyRow(const IInternalLoggingChannel& setup);

}  // namespace intlog
