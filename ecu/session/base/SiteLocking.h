#pragma once
// The process-wide switch that protects locked calibration values: while it
// is on, calibration writes leave bytes and log-map cells whose state has the
// lock bit unchanged. The map and table views toggle it ("Enable Site
// Locking"); writers that must reach locked values turn it off for their
// write under a SiteLockingRestore.

namespace vorncom {

bool siteLockingEnabled();
void setSiteLockingEnabled(bool on);

// Puts the switch back to the value it had when the guard was made, also
// when the guarded write throws.
class SiteLockingRestore {
public:
    SiteLockingRestore() : m_saved(siteLockingEnabled()) {}
    // Saves the switch, then sets it to the value for the guarded scope.
    explicit SiteLockingRestore(bool onDuringScope) : m_saved(siteLockingEnabled()) {
        setSiteLockingEnabled(onDuringScope);
    }
    ~SiteLockingRestore() { setSiteLockingEnabled(m_saved); }
    SiteLockingRestore(const SiteLockingRestore&) = delete;
    SiteLockingRestore& operator=(const SiteLockingRestore&) = delete;

private:
    bool m_saved;
};

}  // namespace vorncom
