/*
 * Keeps one process-wide context of two callbacks and asks them anew on each query, so a view
 * command gets the session and page of the moment it runs.
 */
#include "app/gui/browser/AddViewActions.h"
#include "framework/core/HookSlots.h"

#include "ecu/session/LogMap.h"

namespace {

AddViewContext& context() {
    static AddViewContext value;
    return value;
}

}  // namespace

void setAddViewContext(AddViewContext value) { context() = std::move(value); }

namespace {
const vorn::HookSlot kHookSlotAddViewContext("AddViewContext", [] { return bool(context().session); });
}  // namespace

Session* addViewSession() { return context().session ? context().session() : nullptr; }

vorn::WorkPage* addViewCurrentPage() {
    // A set callback decides alone: its null is returned as it is, without trying the hooks.
    if (context().currentPage) return context().currentPage();
    const vorn::ViewCreationHooks& hooks = vorn::viewCreationHooks();
    return hooks.currentWorkPage ? hooks.currentWorkPage() : nullptr;
}

vorn::DockedViewPtr addLogMapControlView(Session* session, vorncom::LogMap* logMap, vorn::WorkPage* page) {
    return vorn::placeLogMapControlView(session, logMap, page);
}
