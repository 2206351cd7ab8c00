#pragma once
// Scoped guards of the main frame's long steps: the nested window-update
// lock and the calibration change-batch guard of undo and redo.

#include "ecu/definition/ICalibration.h"
#include "framework/core/GuardedPtr.h"

#include <wx/weakref.h>

class wxWindow;

namespace vorncom {
class IEcuMediator;
}  // namespace vorncom

// Stops a window drawing while the outermost of nested guards lives: one
// process-wide nesting counter over wxWindow::Freeze and Thaw. GUI thread
// only. A guard taken with no window does nothing.
class WindowUpdateLock {
public:
    explicit WindowUpdateLock(wxWindow* window);
    ~WindowUpdateLock();
    WindowUpdateLock(const WindowUpdateLock&) = delete;
    WindowUpdateLock& operator=(const WindowUpdateLock&) = delete;

    // Guards now held.
    static int depth();

private:
    bool m_held = false;
};

// Holds back the change notifications of the mediator's current stored
// calibration while it lives; the calibration announces them together when
// the outermost batch ends, also when an exception passes. Without a
// calibration (or when the stored calibration is gone) it does nothing.
class CalibrationChangeBatch {
public:
    explicit CalibrationChangeBatch(vorncom::IEcuMediator* mediator);
    ~CalibrationChangeBatch();
    CalibrationChangeBatch(const CalibrationChangeBatch&) = delete;
    CalibrationChangeBatch& operator=(const CalibrationChangeBatch&) = delete;

    bool active() const { return m_calibration.get() != nullptr; }

private:
    vorn::RefCountedGuardedPtr<vorncom::ICalibration> m_calibration;
};
