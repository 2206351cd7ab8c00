/*
 * Holds the one installed observer, null at first and not owned; installing another hands the
 * previous one back.
 */
#include "app/base/scripting/AddrSnoop.h"

namespace {

IAddrSnoop*& installed() {
    static IAddrSnoop* snoop = nullptr;
    return snoop;
}

}  // namespace

IAddrSnoop* installedAddrSnoop() { return installed(); }

IAddrSnoop* installAddrSnoop(IAddrSnoop* snoop) {
    IAddrSnoop* previous = installed();
    installed() = snoop;
    return previous;
}
