#pragma once
// Brackets the recorded writes of one user action into one step of the
// calibration's undo history, so that undo takes them back together.
// Nothing is grouped when the calibration has no history.

#include "ecu/session/Ecu.h"
#include "framework/core/Command.h"
#include "framework/core/String.h"

class UndoGroup {
public:
    UndoGroup(vorncom::Ecu* calibration, const vorn::String& name)
        : m_handler(calibration ? calibration->undoHandler() : nullptr) {
        if (m_handler) m_handler->beginUndoMacro(name);
    }
    ~UndoGroup() {
        if (m_handler) m_handler->endUndoMacro();
    }
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

private:
    vorn::UndoHandler* m_handler;
};
