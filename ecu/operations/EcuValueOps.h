#pragma once
// The smaller ECU operations: writing a list of values into one object,
// storing the calibration in the ECU's non-volatile memory, erasing and
// downloading the internal log, and securing then disconnecting.

#include "ecu/definition/Var.h"
#include "ecu/operations/EcuTransaction.h"

#include <deque>
#include <functional>
#include <vector>

namespace vorncom {

class EcuObject;

class EcuWriteValues : public EcuTransaction {
public:
    EcuWriteValues(EcuObject* object, const std::vector<Var>& values);
    bool onStart() override;

    EcuObject* object = nullptr;
    std::deque<Var> values;
    int writeFlags = 2;
    int writeOrigin = 2;

private:
    void writeNext();
    void onValueWritten(EcuError code);
};

class EcuProgramChecksum : public EcuTransaction {
public:
    EcuProgramChecksum();
    bool onStart() override;

private:
    void onStored(EcuError code);
};

class EcuEraseLog : public EcuTransaction {
public:
    EcuEraseLog();
    bool onStart() override;
};

class EcuSecureAndDisconnect : public EcuTransaction {
public:
    EcuSecureAndDisconnect();
    bool onStart() override;
};

// What the download dialog decides a rate switch from: the transfer-rate
// object, the rate the definition was loaded at, and the rate (the current
// one on entry, the one to switch to on return).
struct TransferRateSwitchRequest {
    EcuObject* object = nullptr;
    unsigned definitionRate = 0;
    unsigned rate = 0;
};

class EcuDownloadLog : public EcuTransaction {
public:
    explicit EcuDownloadLog(const vorn::String& logPath);
    bool onStart() override;

    void setPrepareFile(std::function<void(vorn::String&)> callback, vorn::GuardedObject* owner);
    void setChooseTransferRate(std::function<bool(TransferRateSwitchRequest&)> callback) {
        chooseTransferRate = std::move(callback);
    }
    void setAskErase(std::function<int()> callback) { askErase = std::move(callback); }
    // A download was started and left a file that changed and is not empty.
    bool hasPartialFile() const;

    bool synchroniseChecked = false;
    bool notRunningChecked = false;
    vorn::String logPath;
    bool resume = false;
    int64_t fileStamp = 0;
    bool downloading = false;
    bool rateSwitched = false;
    unsigned savedRate = 0;
    unsigned newRate = 0;
    std::function<void(vorn::String&)> prepareFile;
    vorn::GuardedPtr<vorn::GuardedObject> prepareFileOwner;
    bool hasPrepareFileOwner = false;
    vorn::String durationText;
    std::function<bool(TransferRateSwitchRequest&)> chooseTransferRate;
    std::function<int()> askErase;

private:
    void switchRate(const TransferRateSwitchRequest& request);
    void onRateSwitched(EcuError code);
    void startDownload();
    void onDownloaded(EcuError code);
    void revertAndWait();
    void revertWithoutWaiting();
    void afterDownload(EcuError code);
    void erase();
    uint64_t requestRate(unsigned rate);
};

// The last-write time of the file in milliseconds since the epoch; 0 when
// it does not exist.
int64_t fileWriteStamp(const vorn::String& path);

}  // namespace vorncom
