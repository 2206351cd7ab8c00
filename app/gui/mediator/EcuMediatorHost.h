#pragma once
// What the ECU session mediator asks of the window that owns it (the main
// frame): refreshes after changes of the calibration, the connection and the
// running transactions, and the parent of the mediator's dialogs.

#include "framework/core/String.h"

#include <cstdint>

class wxWindow;

class IEcuMediatorHost {
public:
    virtual ~IEcuMediatorHost() = default;

    // The title rebuilt and the current work page repainted.
    virtual void refreshTitleAndPage() = 0;
    // The title alone (the unsaved-changes mark, the connection).
    virtual void refreshTitle() = 0;
    // The enabled and checked states of the commands evaluated again.
    virtual void updateActionStates() = 0;
    // The parent of the mediator's dialogs; null: the application's top window.
    virtual wxWindow* dialogParent() = 0;
    // The progress of the running ECU operation: from 0 up to 1 shows it,
    // any other value lets the display hide it.
    virtual void showProgress(double) {}
    // The ECU state panes (comms, auto store, EE) are drawn again.
    virtual void refreshEcuStatePanes() {}
    // The comms engine's new status word, for the session's followers.
    virtual void commsStatusChanged(uint32_t) {}
    // The documents of the calibration that is being replaced are closed,
    // without a further question.
    virtual void closeCalibrationDocuments() {}
    // A new calibration is attached: the calibration's views are made again.
    virtual void rebuildCalibrationViews() {}
    // The working calibration was replaced, closed or reloaded.
    virtual void calibrationReset() {}
    // The definition of the ECU session object was replaced.
    virtual void definitionReset() {}
    // A short note of what an operation that closed its window achieved,
    // where the window shows such notes (its status line).
    virtual void showStatusText(const vorn::String&) {}
};
