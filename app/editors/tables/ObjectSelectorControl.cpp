#include "app/editors/tables/ObjectSelectorControl.h"

namespace {

ObjectSelectorMaker& maker() {
    static ObjectSelectorMaker m;
    return m;
}

}  // namespace

void setObjectSelectorMaker(ObjectSelectorMaker m) { maker() = std::move(m); }

bool hasObjectSelectorMaker() { return bool(maker()); }

ObjectSelectorControl* makeObjectSelector(wxWindow* parent, long style) {
    return maker() ? maker()(parent, style) : nullptr;
}
