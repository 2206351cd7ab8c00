#pragma once
// The observer of the ECU memory a running script touches: the ECU item
// script classes report every read and write of an object's value to the
// snoop installed while the script runs, so that its owner (a control's
// value script) can watch what was read and send on what was written.
// GUI thread only; at most one is installed at a time.

#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"

class IAddrSnoop {
public:
    virtual ~IAddrSnoop() = default;
    // A write is reported after the session took it.
    virtual void snoop(const vorncom::EcuDataRef& reference, bool isWrite) = 0;
    // A write the item refused (a value it cannot hold, no such site): what
    // names the call, as "setReal of \"Fuel\"". Nothing was written.
    virtual void writeRefused(const vorn::String& what) {}
};

IAddrSnoop* installedAddrSnoop();
// Returns the one installed before.
IAddrSnoop* installAddrSnoop(IAddrSnoop* snoop);
