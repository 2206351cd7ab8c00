/*
 * Keeps one program-wide maker of selector controls, empty until installed, which
 * makeObjectSelector calls.
 */
#include "app/gui/tables/ObjectSelectorControl.h"
#include "framework/core/HookSlots.h"

namespace {

// Function-local, so it is constructed on first use, even when that happens during another file's
// static initialisation.
ObjectSelectorMaker& selectorMaker() {
    static ObjectSelectorMaker m;
    return m;
}

}  // namespace

void setObjectSelectorMaker(ObjectSelectorMaker m) { selectorMaker() = std::move(m); }

namespace {
const vorn::HookSlot kHookSlotObjectSelectorMaker("ObjectSelectorMaker", [] { return bool(selectorMaker()); });
}  // namespace

bool hasObjectSelectorMaker() { return bool(selectorMaker()); }

ObjectSelectorControl* makeObjectSelector(wxWindow* parent, long style) {
    return selectorMaker() ? selectorMaker()(parent, style) : nullptr;
}
