#pragma once
// The log download of an automated help-generation run: it needs no ECU and
// completes one timer tick after it starts, with the messages and progress
// of a real download but no log data.

#include "ecu/operations/EcuTransaction.h"
#include "framework/core/GuardedPtr.h"
#include "framework/services/threads/Timer.h"

namespace qvcore {

class FakeDownloadLogTransaction : public vorncom::EcuTransaction {
public:
    FakeDownloadLogTransaction();

    bool onStart() override;

private:
    void onTimer();

    // Destroying the transaction drops its connection to the shot, so a
    // shot that has not fired yet does not call it.
    vorn::RefCountedGuardedPtr<vorn::TimerSingleShot> m_timer;
};

}  // namespace qvcore
