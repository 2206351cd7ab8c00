/*
 * Two scoped guards that act in their constructors and undo it in their destructors. The window
 * lock shares one nesting count and one weak window reference across the process; the calibration
 * batch finds its target through the mediator and keeps a guarded reference to it until the end.
 */
#include "app/core/FrameHandOffs.h"

#include "ecu/comms/engine/IEcuMediator.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"

#include <wx/window.h>

namespace {

int g_depth = 0;
wxWeakRef<wxWindow> g_locked;

}  // namespace

WindowUpdateLock::WindowUpdateLock(wxWindow* window) {
    if (!window) return;
    // Only the outermost guard freezes, and only its own window; nested guards, even for another
    // window, just raise the count.
    if (g_depth == 0) {
        window->Freeze();
        g_locked = window;
    }
    ++g_depth;
    m_held = true;
}

WindowUpdateLock::~WindowUpdateLock() {
    // The order matters: a guard that took no window returns before the decrement, so it cannot
    // release someone else's lock.
    if (!m_held || --g_depth > 0) return;
    // The weak reference reads null when the window was destroyed during the lock.
    if (wxWindow* window = g_locked.get(); window && window->IsFrozen()) window->Thaw();
    g_locked = nullptr;
}

int WindowUpdateLock::depth() { return g_depth; }

CalibrationChangeBatch::CalibrationChangeBatch(vorncom::IEcuMediator* mediator) {
    vorncom::Ecu* ecu = mediator ? mediator->calibration() : nullptr;
    if (!ecu) return;
    // The stored calibration itself, not the session object around it.
    vorncom::ICalibration* attached = ecu->calibration().get();
    if (!attached) return;
    vorncom::Calibration* stored = attached->storage();
    // Without stored data behind it, the attached calibration itself takes the batch.
    m_calibration = stored ? static_cast<vorncom::ICalibration*>(stored) : attached;
    m_calibration->beginChanges();
}

CalibrationChangeBatch::~CalibrationChangeBatch() {
    if (vorncom::ICalibration* calibration = m_calibration.get()) calibration->endChanges();
}
