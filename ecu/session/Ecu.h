#pragma once
// The ECU session object: a calibration interface that stands for the ECU,
// delegating its data operations to its current calibration (a stored
// calibration, or none) and owning the definition in use. It reaches the
// ECU through the comms it was made with (the comms facade, IEcuComms),
// which it holds for its whole life; a session made without comms changes
// only its calibration, and its comms operations throw.

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/EcuComms.h"
#include "framework/core/Signal.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
class UndoHandler;
}

namespace vorncom {

class Calibration;

class Ecu : public ICalibration {
public:
    // Write flag: change the calibration only, never the ECU (every other
    // write goes on to the ECU while the link is ready).
    static constexpr int kWriteCalibrationOnly = 0x20;

    Ecu();
    // A session that reaches the ECU through the comms (the facade).
    explicit Ecu(std::unique_ptr<IEcuComms> comms);
    ~Ecu() override;

    // The definition is about to be replaced, and has been.
    vorn::Signal<> definitionAboutToReset;
    vorn::Signal<> definitionReset;
    // The calibration was replaced or dropped ("calReset").
    vorn::Signal<> calibrationReset;
    // Definition or calibration replaced.
    vorn::Signal<> replaced;
    // Beside every change signal, without its list.
    vorn::Signal<> changed;

    // Attaches the definition (null detaches). With rebind, a calibration
    // whose definition does not match the new one is dropped.
    void setVyn(Vyn* definition, bool rebind = false);
    // Attaches a calibration (null detaches).
    void setCalibration(ICalibration* calibration);
    vorn::RefCountedGuardedPtr<ICalibration> currentCalibration() const { return m_calibration; }
    vorn::RefCountedGuardedPtr<ICalibration> calibration() const { return m_calibration; }
    vorn::RefCountedGuardedPtr<Vyn> definition() const { return m_vyn; }
    // A new, empty calibration for the session's definition, attached;
    // throws NullVynException "Ecu object VYN pointer expired" when the
    // definition is gone.
    vorn::RefCountedGuardedPtr<Calibration> newCalibration();
    // Saves the attached stored calibration; false without one or on failure.
    bool saveToFile(const vorn::String& path);

    // Where recorded writes keep their undo steps (not owned; null: none).
    void setUndoHandler(vorn::UndoHandler* handler) { m_undo = handler; }
    vorn::UndoHandler* undoHandler() const { return m_undo; }

    // Writes bytes and states into the calibration and records nothing;
    // false without a calibration. While the link is ready the bytes the
    // write changed go on to the ECU.
    bool writeWithStateUnrecorded(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states) override;

    // Whether edits of the session go on to the ECU: comms connected with
    // the definition bound. While the link is unstable the engine's write
    // cache holds them until it works again.
    bool isLinkReady() const;
    // Stores bytes read from the ECU (live data of a watched range) into
    // the calibration, keeping their states: nothing is recorded and
    // nothing is sent back. Bytes of an edit still waiting to reach the ECU
    // keep the session's value, since the read is older than the edit.
    // Only bytes that differ are written. False without a calibration.
    bool storeReadBytes(const EcuDataRef& ref, const uint8_t* bytes);
    // Bytes that came from the ECU (checksum and array reads); never sent
    // back.
    bool storeEcuData(const EcuDataRef& ref, const uint8_t* bytes, int flags, int origin) override;

    bool freeze = false;

    // ---- comms ----
    // Retries of readRaw, and the chunk limit of the one-byte writes.
    static constexpr int32_t kRawReadRetries = 16;
    static constexpr int32_t kSmallWriteChunk = 16;

    // The session's comms; null for a session made without.
    IEcuComms* comms() const { return m_comms.get(); }
    // Empties the serial number, stores the port description, then makes
    // and connects the comms engine for the port: 0, or the failure code.
    EcuError open(void* transaction, IEcuMediator* mediator, const EcuPortDescription& port);
    const EcuPortDescription& portDescription() const { return m_portDescription; }
    // The pending request's signals record, or null (IEcuComms).
    EcuCommsSignals* attachSignals(uint64_t id, const EcuCommsSignals& signals);
    // Completes the pending request with 0x01000000; nothing without comms.
    void cancelRequest(uint64_t id);
    // Request ids; 0 when no request was made.
    // A read of the reference with 16 retries.
    uint64_t readRaw(const EcuDataRef& ref, int32_t chunkLimit);
    // A read of the STAT1 register with the default retries and chunk
    // limit; 0 without a definition, when the definition clears by writing,
    // or when the register has no address.
    uint64_t readStat1();
    // The one-byte write of 0x80 to "secstat"; 0 when the object is
    // missing or the definition clears by writing.
    uint64_t secure();
    // The one-byte write of the value to "isp enable code"; 0 likewise.
    uint64_t writeIspEnable(uint8_t value);
    // With a definition and a calibration: writes the value into the
    // calibration (flags and origin as ICalibration::write) and queues the
    // write of its bytes to the ECU, in one request without chunk limit.
    uint64_t writeObjectValue(const EcuDataRef& ref, const EcuRaw& value, int flags = 2, int origin = 2);
    // Whether the definition clears the ECU by writing a blank calibration
    // (then secure and writeIspEnable queue nothing). The definition model
    // has no such flag yet: false.
    bool definitionFlagClearByWrite() const { return false; }
    // Queues the erase of the ECU file of the type (the comms' control
    // command).
    uint64_t eraseEcuFile(int fileType);
    // Reads every active region into the calibration; 0 without a
    // definition, without a calibration or when it is the session itself.
    uint64_t readCalibration(ICalibration* calibration);
    // Throws vorn::Exception "Calibration is not for the same type of ECU
    // as the connected ECU" when the calibration's definition does not
    // match the session's; otherwise brings its checksums up to date,
    // installs it and writes it. 0 without a calibration.
    uint64_t writeCalibration(ICalibration* calibration, bool afterClear);
    // Clears the ECU's calibration by the clear transfer of a blank
    // calibration of the definition; 0 without a definition.
    uint64_t clearCalibration();
    // Reads the memory that stays readable while the ECU is secured into
    // the session's calibration (made and installed when there is none); 0
    // without a definition.
    uint64_t readUnsecureData();
    // Recovery of an ECU that cannot be connected the normal way: empties
    // the serial number, stores the port description, and has the comms
    // make an engine on the port that programs the firmware file at once.
    // The identity is the one the caller recovers with; the engine learns
    // the ECU's own when it identifies it.
    uint64_t recover(const vorn::String& path, IEcuMediator* mediator, const EcuPortDescription& port,
                     const EcuIdentity& identity);
    const std::vector<uint8_t>& serialNumber() const { return m_serialNumber; }
    void setSerialNumber(const std::vector<uint8_t>& bytes) { m_serialNumber = bytes; }

    // Set when the user chose to go on without unlocking; cleared by the
    // synchronisation before it connects.
    bool continueSecured = false;
    bool calibrationSynchronised = false;
    // The co-processor version text as read (8-bit).
    std::string coProVersionText;

    // ---- ICalibration ----
    Vyn* vyn() const override { return m_vyn.get(); }
    Ecu* asEcu() override { return this; }
    void touchAll() override;
    // 9 without a calibration.
    int loadFile(const vorn::String& path, int flags) override;
    int saveToMemory(std::vector<uint8_t>& out, int flags) override;
    EcuRaw readBytes(EcuRaw& out, const EcuDataRef& ref, uint8_t* status) override;
    EcuRaw read(EcuRaw& out, const EcuDataRef& ref) override;
    bool writeMasked(const EcuDataRef& ref, const EcuRaw& value, const EcuRaw& mask, int flags, int origin) override;
    // The application's limits on the values written to objects through
    // this session; empty: none.
    void setLimitsValidator(LimitsValidator validator) { m_limitsValidator = std::move(validator); }
    LimitsValidatorResult validateLimits(const Var& requested, const EcuObject& object, const SiteIndex& site) override;
    void beginChanges() override;
    void endChanges() override;
    void updateChecksums() override;
    bool peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const override;
    // Value writes: every byte takes flags as its state, and the write is
    // recorded as writeWithState records it. A masked write is combined
    // with the current bytes first, then written the same way.
    bool write(const EcuDataRef& ref, const EcuRaw& value, int flags, int origin) override;
    // Recorded: false without a definition. Writes outside every region, or
    // into a region of kind 5 or 8, and sessions without an undo handler,
    // record nothing; an origin whose low byte is 0 first clears the undo
    // history. Otherwise the write's undo step (a WriteRawCommand) goes to
    // the undo handler when the write succeeded.
    bool writeWithState(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, int origin) override;
    vorn::String fileName() const override { return vorn::String(L"Current ECU"); }
    void profiles(std::vector<int>& out) const override;
    bool getLogMapCell(LogMap* map, int x, int y, float* value, int* count, uint8_t* state) const override;
    bool getLogMapTarget(LogMap* map, int x, int y, Var* out) const override;
    bool getLogMapAux(LogMap* map, int x, int y, float* out) const override;
    bool setLogMapCell(LogMap* map, int x, int y, float value, int count, uint8_t state) override;
    bool setLogMapTarget(LogMap* map, int x, int y, const Var& value) override;
    bool setLogMapAux(LogMap* map, int x, int y, float value) override;
    void fill(uint8_t state) override;
    CalibrationAspectSet* aspects() override { return nullptr; }
    vorn::String userText() const override;
    void setUserText(const vorn::String& text) override;
    vorn::String textProperty(const vorn::String& key) const override;
    vorn::String textPropertyKey(int index) const override;
    vorn::String textPropertyValue(int index) const override;
    int textPropertyCount() const override;
    void setTextProperty(const vorn::String& key, const vorn::String& value) override;
    void removeTextProperty(const vorn::String& key) override;
    void clearTextProperties() override;
    bool setNotes(const vorn::String& notes) override;
    vorn::String notes() const override;
    void applyUserScalars() override;
    bool checksumsValid() override;
    void notifyChanged(const EcuDataRef& range) override;
    bool computeChecksum(int region, int* out) override;
    EcuRaw readStored(EcuRaw& out, const EcuDataRef& ref, bool* found) override;
    void addListener(ReadListener* listener) override;
    void removeListener(ReadListener* listener) override;
    Calibration* storage() override;
    vorn::String getCalDataHash() override;
    EcuDefExtension* extension() override;
    const vorn::String* systemConstant(const vorn::String& name) const override;
    const SystemConstants& systemConstants() const override;
    bool setValueForKey(const vorn::String& key, const vorn::Variant& value) override;
    vorn::Variant valueForKey(const vorn::String& key, const vorn::Variant& defaultValue) const override;
    void clearValueForKey(const vorn::String& key) override;

private:
    ICalibration* cal() const { return m_calibration.get(); }
    void connectCalibration();
    void forward(vorn::Signal<const Changes&>& signal, const Changes& changes);

    vorn::RefCountedGuardedPtr<Vyn> m_vyn;
    vorn::RefCountedGuardedPtr<ICalibration> m_calibration;
    std::vector<vorn::SignalConnection> m_connections;
    vorn::UndoHandler* m_undo = nullptr;
    LimitsValidator m_limitsValidator;
    int m_batchDepth = 0;
    // Above 0 while bytes read from the ECU are stored, or a write keeps to
    // the calibration (kWriteCalibrationOnly): those bytes are not sent.
    int m_unsent = 0;
    // A batch sent bytes: its group of writes ends when it closes.
    bool m_flushAtBatchEnd = false;
    // Runs the write, then hands the bytes it changed to the write cache
    // while the link is ready.
    bool writeAndSend(const EcuDataRef& ref, const std::function<bool()>& write);
    IEcuComms& checkedComms() const;
    uint64_t writeByte(const vorn::String& objectName, uint8_t value);

    std::unique_ptr<IEcuComms> m_comms;
    EcuPortDescription m_portDescription;
    std::vector<uint8_t> m_serialNumber;
};

}  // namespace vorncom
