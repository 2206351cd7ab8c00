#pragma once
// Transactions that read or clear ECU memory element by element or check
// the ECU's state: the region checksums, an array read or cleared, the
// synchronisation of the session's calibration with the ECU, and the check
// that the engine is not running.

#include "ecu/definition/Var.h"
#include "ecu/operations/EcuCalXfer.h"

#include <vector>

namespace vorncom {

class EcuReadChecksums : public EcuTransaction {
public:
    EcuReadChecksums();
    bool onStart() override;

    std::vector<Var> values;

private:
    void readNext();
    void onChecksum(const EcuOperation& op, int index);
};

class EcuReadArray : public EcuTransaction {
public:
    EcuReadArray(const vorn::String& title, const EcuDataRef& element0, int count);
    bool onStart() override;

    std::vector<uint8_t> data;
    uint32_t address = 0;
    int32_t elementSize = 0;
    int count = 0;
    int index = 0;

private:
    void readNext();
    void onElement(const EcuOperation& op);
};

class EcuClearArray : public EcuTransaction {
public:
    EcuClearArray(const vorn::String& title, const EcuDataRef& element0, int count);
    bool onStart() override;

    uint32_t address = 0;
    int32_t elementSize = 0;
    int count = 0;
    int index = 0;

private:
    void clearNext();
    void onCleared(const EcuOperation& op);
};

class EcuSynchronizeCal : public EcuDownloadCal {
public:
    explicit EcuSynchronizeCal(int mode);
    bool onStart() override;
    void onReadDone(EcuError code) override;

    int32_t mode = 0;
    std::vector<int32_t> regionChecksums;

private:
    void begin();
    void onRegionChecksum(const EcuOperation& op, int index);
    void onChecksumReadDone(EcuError code);
    void readData();
    void readWholeCalibration();
    void readUnsecureData();
    void onUnsecureRead(EcuError code);
};

class EcuCheckNotRunning : public EcuTransaction {
public:
    static constexpr uint64_t kRunningBit = 0x20;

    EcuCheckNotRunning();
    bool onStart() override;

private:
    void checkFlag();
    void onStatus(const EcuOperation& op);
};

}  // namespace vorncom
