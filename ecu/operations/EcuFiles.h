#pragma once
// Moving ECU files between the PC and the ECU (read, write, erase by file
// type, passed through to the transport unchanged) and sending the GPS
// beacon's start/finish line for lap timing.

#include "ecu/operations/EcuTransaction.h"
#include "framework/services/records/EcuValueRecords.h"

namespace vorncom {

// A start/finish line, radians; copied as it is, its geometry unchecked.
struct GpsBeaconStartLine {
    double start_longitude = 0;
    double start_latitude = 0;
    double end_longitude = 0;
    double end_latitude = 0;
    double heading_radians = 0;
};

// The start line as the payload of the beacon message (type 38).
class GpsBeaconPayload : public comms::CommandPayload {
public:
    explicit GpsBeaconPayload(const GpsBeaconStartLine& line) : line(line) {}
    std::unique_ptr<comms::CommandPayload> clone() const override { return std::make_unique<GpsBeaconPayload>(line); }
    GpsBeaconStartLine line;
};

// Shared by the three file transactions: the synchronisation first, then
// one request, then the done message.
class EcuFileTransaction : public EcuTransaction {
public:
    EcuFileTransaction(const vorn::String& title, int fileType, const vorn::String& doneText);
    bool onStart() override;

    int32_t fileType = 0;

protected:
    // The request; 0 when none was made.
    virtual uint64_t request() = 0;

private:
    void onDone(EcuError code);
    vorn::String m_doneText;
};

class EcuReadEcuFile : public EcuFileTransaction {
public:
    EcuReadEcuFile(int fileType, const vorn::String& path);
    vorn::String path;

protected:
    uint64_t request() override;
};

class EcuWriteEcuFile : public EcuFileTransaction {
public:
    EcuWriteEcuFile(int fileType, const vorn::String& path);
    vorn::String path;

protected:
    uint64_t request() override;
};

class EcuEraseEcuFile : public EcuFileTransaction {
public:
    explicit EcuEraseEcuFile(int fileType);

protected:
    uint64_t request() override;
};

class EcuProgramGpsBeaconStartLine : public EcuTransaction {
public:
    static constexpr uint16_t kMessageType = 38;

    explicit EcuProgramGpsBeaconStartLine(const GpsBeaconStartLine& line);
    bool onStart() override;

    GpsBeaconStartLine startLine;

private:
    void onDone(EcuError code);
};

}  // namespace vorncom
