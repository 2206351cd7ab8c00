#pragma once
// The class object of the coclass Application: every client reaches the one
// live application object through it, or creates it when none lives. One
// static instance for the life of the process. The registration runs write
// and remove a per-user record of the server (the executable, the socket and
// the library's identifiers) instead of registry keys: no elevation.

#include "app/gui/automation/ComApplication.h"
#include "app/gui/automation/ComObject.h"
#include "framework/core/GuardedPtr.h"

#include <atomic>
#include <iosfwd>
#include <string>

namespace vorn::automation {

class ComApplicationFactory final : public ComObject<com::IClassFactory> {
public:
    HRESULT QueryInterface(const com::Guid& iid, void** object) override;
    HRESULT CreateInstance(com::IUnknown* outer, const com::Guid& iid, void** object) override;
    HRESULT LockServer(bool lock) override;

    int32_t lockCount() const { return m_locks.load(); }
    // The live application object, or null.
    ComApplication* application() const { return m_application.get(); }

    // The process's factory.
    static ComApplicationFactory& instance();

private:
    std::atomic<int32_t> m_locks{0};
    GuardedPtr<ComApplication> m_application;
};

// Where the per-user record of the server lives: "$XDG_CONFIG_HOME/Calvix"
// (or "~/.config/Calvix"), files "automation-server.json" and
// "automation-typelib.json".
std::string serverRecordFolder();

// The registration runs: their lines on out and err, and the result.
HRESULT comRegisterServer(const std::string& executable, const std::string& socketPath, std::ostream& out,
                          std::ostream& err);
HRESULT comUnregisterServer(std::ostream& out, std::ostream& err);

}  // namespace vorn::automation
