/*
 * Keeps one replaceable factory for selector controls; makeObjectSelector returns null while none
 * is set.
 */
#include "app/editors/tables/ObjectSelectorControl.h"

namespace {

// A function-local static is built on first use, so a maker can be set even during static
// initialisation.
ObjectSelectorMaker& selectorMaker() {
    static ObjectSelectorMaker m;
    return m;
}

}  // namespace

void setObjectSelectorMaker(ObjectSelectorMaker m) { selectorMaker() = std::move(m); }

bool hasObjectSelectorMaker() { return bool(selectorMaker()); }

ObjectSelectorControl* makeObjectSelector(wxWindow* parent, long style) {
    return selectorMaker() ? selectorMaker()(parent, style) : nullptr;
}
