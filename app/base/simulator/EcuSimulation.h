#pragma once
// An ECU that exists only inside the program. The comms engine writes
// request frames into its port-adapter side and reads the replies, exactly
// as from a serial line; the worker thread "EcuSimulation Thread" parses the
// requests with the protocol objects the engine encodes with and answers
// from the simulated memory image (EcuSimCal).
//
// Lock order: the simulation lock first, then the image lock, never the
// reverse. Signals reach the GUI thread only as posted message delegates.

#include "app/base/simulator/EcuSimCal.h"
#include "app/base/simulator/InternalLoggingSetup.h"
#include "app/base/simulator/RawLogGenerator.h"
#include "ecu/comms/ports/PortAdapter.h"
#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/FunctionTable.h"
#include "ecu/definition/RationalFunction.h"
#include "ecu/protocol/IProtocol.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/threads/Thread.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vorncom {

class EcuObject;
class EcuSimEthernetListener;
class SimLogSource;
class Vyn;

namespace sim {

// The value the simulated ECU expects in its "ISP Enable Code" before it
// accepts a firmware image; the programming operation writes this value.
inline constexpr uint8_t kIspEnableValue = 0xA5;
// The value "EHL Edit Enable" must hold before an engine-history-log write.
inline constexpr int32_t kEhlEditEnableValue = 4281;

// Identification record at 0x1F00 (21 bytes).
inline constexpr uint32_t kHeaderAddress = 0x1F00;
inline constexpr uint32_t kHeaderAreaEnd = 0x1F1E;  // inclusive
inline constexpr std::size_t kHeaderSize = 21;
inline constexpr std::size_t kHeaderBlockSizeByte = 18;
inline constexpr std::size_t kHeaderFlagsByte = 20;
inline constexpr uint8_t kHeaderValidNibble = 0x90;
inline constexpr uint8_t kHeaderCrcFlag = 0x02;
inline constexpr uint8_t kHeaderBlockSizeFlag = 0x04;

// The comok count a refusal or a start sets.
inline constexpr int kComokReset = 31;
inline constexpr std::size_t kMaxIspImage = 64u * 1024u * 1024u;
inline constexpr std::size_t kDefaultLoggerImageSize = 32768;

// Block handshake bytes.
inline constexpr uint8_t kBlockGo = 0x47;
inline constexpr uint8_t kBlockRepeat = 0x66;
inline constexpr uint8_t kBlockEnd = 0x5A;
inline constexpr uint8_t kBlockAbort = 0x58;

}  // namespace sim

struct EcuSimHeader {
    std::array<uint8_t, sim::kHeaderSize> bytes{};
};

// What the simulated ECU recorded of the reads it served at one address:
// how many, and when it served the first and the last of them.
struct SimServedReads {
    uint64_t count = 0;
    std::chrono::steady_clock::time_point first{};
    std::chrono::steady_clock::time_point last{};

    // The mean time between two served reads; zero below two reads.
    std::chrono::microseconds meanInterval() const;
};

enum class SimState : int {
    Idle = 0,
    ReceiveCalibrationBlocks = 1,
    ReceiveIspImage = 2,
    SendCalibrationBlocks = 3,
    ServeLoggerMemory = 4,
    SendBootloader = 5,
    SendFirmware = 6,
};

// The simulation's snapshot of one definition object: its reference and
// codec, read and written through the image.
struct SimChannelRef {
    EcuDataRef ref{kNoEcuAddress, 0, 0};
    ByteCodec codec;

    void take(const EcuObject* object);
    void reset() { ref = EcuDataRef{kNoEcuAddress, 0, 0}; }
    bool isValid() const { return ref.address != kNoEcuAddress && ref.size != 0; }
    bool overlaps(const EcuDataRef& range) const;
    // 0 when invalid.
    uint64_t read(EcuSimCal& image) const;
    void write(EcuSimCal& image, uint64_t value) const;
};

class EcuSimulation : public vorn::Thread, public comms::PortAdapter {
public:
    enum FilePath {
        kPlaybackLog,
        kRawSetup,
        kRawLog,
        kEngineHistoryLog,
        kFirmware,
        kBootloader,
        kCoProFirmware,
        kCoProBootloader,
        kLoggerSetup,
        kLoggerRawData,
        kLoggerInfo,
        kLogRuns,
        kBaseLoggerSetup,
        kFilePathCount
    };

    // The process-wide simulation of kind 0 (serial) or 1 (Ethernet),
    // made on first use; null for any other kind.
    static EcuSimulation* instance(int kind);
    // Stops and deletes both (process exit).
    static void destroyInstances();
    // Stops both threads and keeps the objects, which windows may still
    // show: a thread left running would post to an application that is
    // going away.
    static void stopInstances();

    explicit EcuSimulation(int kind);
    ~EcuSimulation() override;

    int kind() const { return m_kind; }

    // ---- signals (raised on the GUI thread) ----
    vorn::Signal<> ispImageReceived;
    vorn::Signal<> coProImageReceived;
    vorn::Signal<bool> securedChanged;
    vorn::Signal<> stopped;
    // Texts for the main frame's message line ("Simulator baud rate set to
    // 115200").
    vorn::Signal<vorn::String> statusText;

    // ---- set-up (GUI thread) ----
    // The protocol is the one the definition gives for the port name.
    void setDefinition(const std::string& portName, Vyn* definition, const ConnectionProtocol& protocol);
    Vyn* definition() const;
    void setHeader(const EcuSimHeader& header);
    EcuSimHeader header() const;
    void setSerialNumber(uint32_t low, uint32_t high);
    void setFilePath(FilePath which, const vorn::String& path);
    vorn::String filePath(FilePath which) const;
    EcuSimCal& image() { return m_image; }
    // Copies the regions of a calibration file of the same definition
    // layout into the image; files of another definition change nothing.
    void loadCalibration(const vorn::String& path);
    // Saves the image's regions as a calibration file of the definition.
    void saveCalibration(const vorn::String& path);
    // Takes the port (null detaches) that a real host reaches the simulated
    // ECU through; a running thread is stopped and started again.
    void setExternalPort(std::unique_ptr<comms::Port> port);
    // Quiet time after which an external port returns to the configured
    // baud rate (10 s).
    void setBaudResetIdleTime(std::chrono::milliseconds time) { m_baudResetIdle = time; }
    int lastAppliedBaudRate() const { return m_lastBaud.load(); }

    // ---- fault injection; the window sets these directly ----
    std::atomic<uint8_t> dropNextByte{0};
    std::atomic<uint8_t> repeatNextByte{0};
    std::atomic<uint8_t> slowComms{0};
    std::atomic<uint8_t> readOnly{0};
    // Block transfers: the next blocks sent go out with a wrong check byte;
    // the next blocks received are answered 'f' (send again) though sound;
    // a received image ends with 'Z' after this many blocks (0: at its end).
    std::atomic<uint32_t> corruptSentBlocks{0};
    std::atomic<uint32_t> repeatReceivedBlocks{0};
    std::atomic<uint32_t> endReceiveAfter{0};
    // A line that goes dead in the middle of a transfer, at a point that
    // does not hang on timing: from now on the bytes of the reads served
    // from inside the range are counted, the read that would take the count
    // past the given number gets no answer, and from then on the ECU sends
    // nothing at all until its thread starts again. Reads outside the range
    // (polls, live data) are served and not counted until then. Any thread.
    void cutAfterServing(const EcuDataRef& range, uint64_t bytes);
    // Whether such a cut has silenced the ECU.
    bool isSilenced() const { return m_silenced.load(); }

    // ---- security ----
    bool isSecured();
    void setSecured(bool secured);

    // ---- block transfers ----
    // Block size and block checksum from the header copy; kinds 7, 9 and 10
    // of the comms side (firmware in, bootloader and firmware out) use 64
    // when the header gives no size.
    uint32_t blockSize(bool programmingKind) const;
    uint8_t blockChecksum(const uint8_t* bytes, std::size_t n) const;
    std::vector<uint8_t> ispImage() const;
    // The logger memory image from the raw setup and raw log files.
    std::vector<uint8_t> loggerImage() const;
    SimState state() const { return m_state.load(); }
    // Slot of ispImageReceived (GUI thread): stops the thread, stores the
    // image as "SimISP.fin" in the application's data folder and starts the
    // thread again.
    void onIspImageReceived();

    // ---- raw internal logs ----
    // The definition's internal-logging setups (none: no internal logging).
    void setLoggingSetups(std::shared_ptr<const IInternalLoggingSetups> setups);
    // Where the raw-log writers make their temporary files (empty: the
    // system's temporary folder).
    void setTemporaryFileNamer(TemporaryFileNamer namer);
    // Snapshots the setups and the logged objects' values under the
    // simulation lock, writes the log on a task of its own and returns when
    // it is done; the request's completion then runs on the GUI thread.
    CreateRawLogResult createLog(const CreateRawLogRequest& request);

    // ---- log playback ----
    // Loads a recorded logger file, bound to the definition; playback is
    // stopped. False (the previous log kept) when it cannot be used.
    bool openLog(const vorn::String& path);
    // Plays from time 0; false when no log is loaded.
    bool playLog();
    void stopLog();
    bool isPlaying() const;
    // Writes every bound output's sample at the playback time into the
    // image, at most once per millisecond. Every transport's reads run it.
    void playbackTick();

    // ---- Ethernet kind ----
    // Four decimal parts; any other text binds the loopback address.
    void setListenAddress(const vorn::String& text);
    vorn::String listenAddress() const;
    // The port the announcements go to (37372; tests pick another).
    void setAnnouncementPort(uint16_t port) { m_announcementPort = port; }
    // The file the definition was loaded from, served by the file service.
    void setDefinitionFile(const vorn::String& path);
    // The listener of a started Ethernet simulation (null otherwise); only
    // for reading its port and identity.
    const EcuSimEthernetListener* ethernetListener() const { return m_listener.get(); }
    // Whether engine-history-log writes pass the edit-enable gate.
    bool engineHistoryWriteEnabled();

    // ---- the record of served reads ----
    // Starts recording the reads served from now on, dropping what was
    // recorded, or stops; off by default. A single read counts under the
    // address it reads, a stream read once under the address of each value
    // it brings. Any thread.
    void recordServedReads(bool on);
    bool recordsServedReads() const { return m_recordReads.load(); }
    // What was recorded at an address (empty when nothing was).
    SimServedReads servedReads(uint32_t address, uint16_t extension = 0) const;

    // ---- thread ----
    void start() override;

    // ---- port-adapter side ----
    EcuError open() override;
    EcuError reopen() override;
    EcuError close() override;
    int baudRate() const override;
    void setBaudRate(int rate) override;
    std::string typeName() const override;
    int typeCode() const override;
    int portSetting() const { return m_portSetting; }
    void setPortSetting(int value) { m_portSetting = value; }
    void onTransmit() override {}
    void onReceive() override;
    bool takeTransmitted(std::vector<uint8_t>& bytes, uint32_t count) override;
    bool putReceived(const std::vector<uint8_t>& bytes) override;
    void clearTransmitted(uint32_t ms, bool flag, vorn::PortCanRunChecker& canRun) override;

protected:
    void run() override;
    void stopRequest() override;

private:
    // The request loop's steps.
    void idleState();
    bool handleRequest(const CommsMessage& header);
    void handleMemoryRequest(const CommsMessage& header);
    void handleAddressSpace(const CommsMessage& header);
    bool handleControlByte();
    bool handleSecurityGate(uint32_t address, bool write, bool checksummed);
    void serveLogBuffer(int entry);

    void receiveCalibrationBlocks();
    void receiveIspImage();
    void sendCalibrationBlocks();
    std::vector<EcuDataRef> transferRegions() const;
    // Writes n bytes at a position of the transfer regions' byte stream.
    void writeTransferBytes(const std::vector<EcuDataRef>& regions, uint64_t position, const uint8_t* bytes,
                            uint64_t n);
    void sendImage(const std::vector<uint8_t>& image, bool programmingKind);
    // Waits for 'G' and echoes it; false (after the refusal) on any other
    // byte or when the thread stops.
    bool waitForGo(bool refuseWhenQuiet);

    bool take(uint32_t count);
    uint8_t takeOne(bool& got);
    void send(const std::vector<uint8_t>& bytes);
    void sendByte(uint8_t byte);
    // Sends the byte that ends a block transfer, back in the idle state.
    void endTransfer(uint8_t byte);
    void refuse();
    void requestDone();
    void discardPending();
    void raiseSecuredChanged(bool secured);
    void showStatus(const vorn::String& text);
    void handleQvBaudEx();
    void resetQvBaudEx();
    void writeSerialNumberLocked();
    void refreshListenerIdentityLocked();
    void noteServedRead(const EcuDataRef& ref);
    // True when an armed cut stops at this read, which then goes unanswered.
    bool cutsRead(const EcuDataRef& read);

    const int m_kind;
    std::atomic<SimState> m_state{SimState::Idle};
    int32_t m_baudRate = 38400;
    EcuSimCal m_image;
    // The table a stream read (control bytes 0x60 to 0x7F) is served from:
    // the definition's "Data Stream" object, where the engine writes its com
    // codes, or the log buffer when the definition has no stream table.
    struct StreamTableRef {
        EcuDataRef base{kNoEcuAddress, 0, 0};
        int entries = 0;
        uint32_t elementSize = 2;
        int byteOrder = 0;
    };
    StreamTableRef m_streamTable;
    uint8_t m_passwordPosition = 0;
    bool m_passwordMatched = false;
    bool m_secured = false;
    vorn::GuardedPtr<Vyn> m_definition;
    SimChannelRef m_secstat, m_comok, m_fixed0, m_fixed1, m_runTime, m_featureCtrl, m_ftrAck, m_ispEnable,
        m_qvBaudEx, m_ehlEditEnable, m_serialNumberRef;
    std::chrono::steady_clock::time_point m_runTimeStart;
    double m_runTimeFactor = 1.0;
    double m_runTimeOffset = 0.0;
    std::map<int32_t, int32_t> m_baudMap;
    RationalFunction m_baudFunction;
    vorn::RCPtr<FunctionTable> m_baudTable;
    std::atomic<int32_t> m_lastBaud{0};
    std::unique_ptr<comms::Port> m_externalPort;
    std::chrono::steady_clock::time_point m_idleMark;
    std::chrono::milliseconds m_baudResetIdle{10000};
    std::vector<EcuDataRef> m_regions;
    // The regions a calibration block transfer moves, in order, as one byte
    // stream: those the host's calibration stream moves too.
    std::vector<EcuDataRef> m_transferRegions;
    std::array<EcuDataRef, 6> m_passwordChars{};
    struct AddressSpace {
        uint32_t size = 0;
        std::vector<uint8_t> bytes;
        bool used = false;
    };
    std::vector<AddressSpace> m_spaces;
    EcuSimHeader m_header;
    mutable std::recursive_mutex m_lock;  // the simulation lock
    int m_portSetting = 150;
    std::string m_portName;
    ConnectionProtocol m_protocol;
    std::vector<uint8_t> m_ispImage;
    std::vector<uint8_t> m_request;
    uint64_t m_serialNumber = 0;
    std::array<vorn::String, kFilePathCount> m_paths;
    std::chrono::steady_clock::time_point m_paceMark;
    std::shared_ptr<const IInternalLoggingSetups> m_loggingSetups;
    TemporaryFileNamer m_temporaryFileNamer;
    std::unique_ptr<SimLogSource> m_log;
    bool m_playing = false;
    std::chrono::steady_clock::time_point m_playStart;
    int64_t m_lastPlayMs = -1;
    std::unique_ptr<EcuSimEthernetListener> m_listener;
    vorn::String m_listenAddress;
    uint16_t m_announcementPort = 37372;
    vorn::String m_definitionFile;
    std::atomic<bool> m_recordReads{false};
    // The armed cut (under the simulation lock) and whether it fired.
    std::optional<EcuDataRef> m_cutRange;
    uint64_t m_cutLeft = 0;
    std::atomic<bool> m_silenced{false};
    // Taken last, holding no other lock while held.
    mutable std::mutex m_servedLock;
    std::map<uint64_t, SimServedReads> m_served;  // by extension << 32 | address
};

}  // namespace vorncom
