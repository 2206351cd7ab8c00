#pragma once
// The whole-calibration transfers between the program and the ECU: read,
// write, verify (read and compare with the open calibration) and clear.
// Each connects first when needed and, on ECUs that move the calibration by
// block transfer, first checks once that the engine is not running. Write
// and clear end with the EE commit.

#include "ecu/operations/EcuTransaction.h"

#include <functional>

namespace vorncom {

class Calibration;

// The definition has security data and one of the six password characters
// of the session's calibration reads neither 0 nor 255.
bool sessionHasPassword(Ecu& session);

class EcuCalXfer : public EcuTransaction {
public:
    explicit EcuCalXfer(const vorn::String& title) : EcuTransaction(title) {}

    bool onStart() override;
    virtual bool beginTransfer() = 0;
    virtual bool isWrite() = 0;

    bool blockTransferChecked = false;

protected:
    // The not-running check for block-transfer ECUs, else the transfer.
    bool prepareTransfer();
    // The session, with a definition, for a new read; null, the transaction
    // ended, while a read is under way or without one.
    Ecu* sessionForRead(bool readUnderWay);
    // Reads the ECU's calibration into `into`, `done` told at the end; when
    // the request cannot start, drops `into` and ends the transaction.
    bool startRead(Ecu& session, vorn::RefCountedGuardedPtr<Calibration>& into, std::function<void(EcuError)> done);
    // Attaches the transfer's request; without one, ends the transaction.
    bool attachOrFinish(uint64_t id);
    // Says how long the transfer took (the text takes the seconds as %1);
    // false when the transaction went meanwhile.
    bool postDuration(const vorn::String& text, double seconds);
};

class EcuDownloadCal : public EcuCalXfer {
public:
    explicit EcuDownloadCal(int options = 0);
    EcuDownloadCal(const vorn::String& filePath, int options);

    bool beginTransfer() override;
    bool isWrite() override { return false; }
    virtual void onReadDone(EcuError code);

    vorn::RefCountedGuardedPtr<Calibration> readCalibration;
    vorn::String filePath;
    int options = 0;

protected:
    EcuDownloadCal(const vorn::String& title, int options, bool);
};

class EcuUploadCal : public EcuCalXfer {
public:
    explicit EcuUploadCal(const vorn::String& filePath);
    explicit EcuUploadCal(const vorn::RefCountedGuardedPtr<ICalibration>& calibration);

    bool beginTransfer() override;
    bool isWrite() override { return true; }
    void onEeCommitDone(EcuError code) override;

    vorn::RefCountedGuardedPtr<ICalibration> calibration;
    EcuError writeResult = 0;
    bool secureAfterWrite = false;
    vorn::String filePath;
    vorn::RefCountedGuardedPtr<ICalibration> converted;

private:
    void onWritten(EcuError code);
    void onSecured(EcuError code);
};

class EcuVerifyCal : public EcuCalXfer {
public:
    EcuVerifyCal();

    bool onStart() override;
    bool beginTransfer() override;
    bool isWrite() override { return false; }

    vorn::RefCountedGuardedPtr<Calibration> readCalibration;

private:
    void onVerifyRead(EcuError code);
    vorn::RefCountedGuardedPtr<Vyn> m_copy;
};

class EcuClearCal : public EcuCalXfer {
public:
    EcuClearCal(bool writeDefinitionDefaults, int resetKind);

    bool beginTransfer() override;
    bool isWrite() override { return true; }
    void onEeCommitDone(EcuError code) override;

    bool writeDefinitionDefaults = false;
    int resetKind = 0;
    EcuError clearResult = 0;

private:
    void onCleared(EcuError code);
};

}  // namespace vorncom
