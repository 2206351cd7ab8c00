#pragma once
// The application's one undo history. The main frame's Undo and Redo, the
// ECU session mediator (which hands it to the ECU session as its undo
// handler), the undo-history panel, the script engine's undo scopes and the
// value editors all record into and step through this history.

#include "framework/core/Command.h"

namespace vorn {

// Made on first use (thread-safe) and destroyed at the end of the process.
CommandHistory& commandHistory();

}  // namespace vorn
