#pragma once
// Which parts of the main frame stay visible in full screen: one bit per
// part, each with a registered name. The names are the text form of the set
// ("StatusBar|MenuBar|DockedWindows" for 11) in text archives; binary
// archives keep the 32-bit value.

#include "framework/core/String.h"

#include <cstdint>

namespace vorn {
class Archive;
}

namespace full_screen {

enum Option : uint32_t {
    StatusBar = 1,
    MenuBar = 2,
    ToolBar = 4,
    DockedWindows = 8,
};

// Status bar, menu bar and docked windows kept; tool bar hidden.
constexpr uint32_t kDefaultOptions = StatusBar | MenuBar | DockedWindows;

// The registered name of one bit; empty for a bit without one.
vorn::String optionName(uint32_t bit);
// The bit of a registered name, compared without regard to case; 0 when
// none.
uint32_t optionOfName(const vorn::String& name);

// The names of the set bits, lowest first, joined by "|".
vorn::String toText(uint32_t options);
// Names split at "|", blanks around each removed; unregistered names are
// ignored.
uint32_t fromText(const vorn::String& text);

// The element "fullscreenopt": the value in a binary archive, the names in a
// text archive. An element absent from a file being read leaves options
// alone; answers whether the element was entered.
bool archiveOptions(vorn::Archive& archive, uint32_t& options);

}  // namespace full_screen
