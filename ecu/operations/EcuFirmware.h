#pragma once
// Programming firmware: a firmware file into the main processor (with the
// co-processor version rule, the ISP enable and the wait for the new
// identity), a firmware package in one request, a firmware binary into the
// co-processor (through its bootloader when the image is too large), and
// the recovery of an ECU that cannot be connected the normal way.

#include "ecu/operations/EcuTransaction.h"
#include "framework/services/threads/Timer.h"

#include <functional>
#include <string>

namespace vorncom {

// "1023 B", "1.00 KiB", "1.00 MiB", ... (two decimals above bytes).
vorn::String formatByteCount(uint64_t bytes);

class EcuUploadFirmwareBase : public EcuTransaction {
public:
    EcuUploadFirmwareBase(const vorn::String& title, const vorn::String& path);

    virtual void verifyName(EcuError code);
    void identifyAgain();
    void scheduleIdentify();
    bool checkCoProVersion(const std::string& current);

    EcuIdentity targetIdentity;
    uint64_t waitStart = 0;
    bool resetPrompted = false;
    vorn::String path;
    uint32_t restoreBaudRate = 0;
    bool skipIfSameBaseType = false;
    bool verifyIdentity = true;

    // The identity of a firmware file; empty when it cannot be read. By
    // default the package's identity for "finx", the embedded one for any
    // other file; the application installs the definition files' fuller
    // reader (identity texts at the standard offsets of a "fin").
    static EcuIdentity readIdentityFromFile(const vorn::String& path);
    static void setIdentityReader(std::function<bool(const vorn::String&, EcuIdentity&)> reader);

protected:
    // The clock of the identity wait and the single-shot timers; tests
    // drive both.
    virtual uint64_t nowMs();
    virtual void startSingleShot(uint32_t milliseconds, std::function<void()> fired);

private:
    vorn::MonotonicMs m_clock;
};

class EcuUploadFirmware : public EcuUploadFirmwareBase {
public:
    explicit EcuUploadFirmware(const vorn::String& path);
    EcuUploadFirmware(const vorn::String& path, const EcuIdentity& identity);
    bool onStart() override;

private:
    void readCoProVersion();
    void onCoProVersion(const EcuOperation& op);
    void enableIsp();
    void onIspEnabled(EcuError code);
    void programImage();
    void onUploaded(EcuError code);
};

class EcuProgramPGM : public EcuTransaction {
public:
    explicit EcuProgramPGM(const vorn::String& path);
    bool onStart() override;

    vorn::String path;
};

class EcuUploadCoProcessorFirmware : public EcuUploadFirmwareBase {
public:
    // What the co-processor must find in "CoProResetBoot" before it resets
    // into its bootloader (the simulated ECU checks the same value).
    static constexpr uint64_t kBootloaderResetCode = 0xB007;
    // Largest image sent while the co-processor's application runs.
    static constexpr uint64_t kDefaultMaxImageSize = 0x62000;

    explicit EcuUploadCoProcessorFirmware(const vorn::String& path);
    bool onStart() override;

    void begin();
    void onResetBootValue(const EcuOperation& op);
    void onResetWritten(EcuError code);
    void checkBootloader();
    void onBootloaderIdentified(EcuError code);
    void sendBinary();
    void onBinarySent(EcuError code);

private:
    vorn::String displayName() const;
};

class EcuBriskoRecoverECU : public EcuTransaction {
public:
    EcuBriskoRecoverECU(const vorn::String& path, const EcuIdentity& identity);
    bool onStart() override;

    vorn::String path;
    EcuIdentity identity;

private:
    void onRecoveryDone(EcuError code);
};

// The definition is one for the co-processor's bootloader: its name ends
// in "CPB" or it carries "COPRO_BOOTLOADER".
bool isCoProBootloader(const Vyn* definition);

}  // namespace vorncom
