#pragma once
// Connecting to an ECU: open the comms on the chosen port, identify the
// ECU, select (and if needed install) its definition, enable ISP access,
// read the security status and unlock a secured ECU, then read the serial
// number and the co-processor version and set the comms optimisations
// that version allows.

#include "ecu/operations/EcuTransaction.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorncom {

class VEthernetBroadcastListener;
struct VEthernetBroadcast;

class EcuConnect : public EcuTransaction {
public:
    // state bits
    static constexpr int kIdentified = 0x01;
    static constexpr int kSecurityRead = 0x02;
    static constexpr int kBlankPasswordTried = 0x04;
    static constexpr int kStoredPasswordTried = 0x08;
    static constexpr int kIspEnabled = 0x10;
    // option bits
    static constexpr int kOptEnableIsp = 0x01;
    static constexpr int kOptReadSecurity = 0x02;
    static constexpr int kOptAcceptIspRestricted = 0x08;
    static constexpr int kOptAlwaysResolve = 0x10;

    explicit EcuConnect(int connectReason);
    ~EcuConnect() override;

    bool onStart() override;
    void finish(EcuError code) override;

    int identifyAttempts = 0;
    int state = 0;
    int options = kOptEnableIsp | kOptReadSecurity;
    int connectReason = 0;
    std::vector<vorn::String> passwords;
    int passwordIndex = 0;
    std::vector<uint8_t> serialNumber;
    std::unique_ptr<VEthernetBroadcastListener> broadcastListener;
    uint32_t expectedSerial = 0;
    EcuIdentity expectedIdentity;

    // The comms read optimisation thresholds of the co-processor version;
    // public for the tests of the version rules.
    struct Optimisations {
        bool read = true;
        bool write = true;
        bool packets = true;
        std::vector<std::string> messages;
    };
    static Optimisations optimisationsFor(int commsReadOptimize, const std::string& identityName,
                                          const std::string& coProVersionText);

    void onBroadcast(const VEthernetBroadcast& broadcast);

private:
    void identify();
    void onIdentified(EcuError code);
    void retryIdentify();
    void afterIdentify();
    bool ispEnableNeeded() const;
    bool securityReadNeeded() const;
    void enableIsp();
    void onIspEnabled(EcuError code);
    void securityOrContinue();
    void readSecurity();
    void onSecurity(EcuError code);
    void unlock();
    bool sendPassword(const std::string& text);
    // Starts a request whose end, whatever it reports, leads to a new
    // security read; false when it did not start.
    bool requestThenReadSecurity(const std::function<uint64_t(IEcuComms&)>& start);
    void continueConnect();

    void readSerialNumber(int index);
    void onSerialElement(const EcuOperation& op, int index);
    void coProStep();
    bool readCoProVersion();
    void onCoProVersion(const EcuOperation& op);
    void finishCoProChecks();
    void checkCoProOutdated();
    void applyCommsOptimisations();
};

}  // namespace vorncom
