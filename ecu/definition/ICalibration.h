#pragma once
// The interface through which the definition objects read and write
// calibration data: the bytes of ECU memory that a definition's objects
// describe, the cells of log maps, checksums, texts and settings kept with a
// calibration, and the change signals that views, scripts and the ECU
// session listen to. Every operation has a body here, the answer of a
// calibration without data (NullCalibration); implementations override what
// they hold.
//
// Change delivery: writes queue their ranges (calibration regions and
// volatile memory apart); outside a batch, or when the outermost batch
// closes, the calibration list (generation + 1, calibrationDataChanged, then
// dataChanged) and then the volatile list (volatileDataChanged, then
// dataChanged) are published. ChangeBatch and publishChanges carry that
// contract for implementations.
//
// Per-byte state: beside every calibration byte a state byte. A write's
// flags are the state it stores (31 keeps the state, bit 5 is cleared before
// storing, bit 7 locks); while the site-locking switch is on, locked bytes
// are not overwritten. applyCalibrationWrite carries these rules.

#include "ecu/definition/EcuRaw.h"
#include "ecu/definition/LimitsValidation.h"
#include "ecu/definition/Var.h"
#include "ecu/session/base/ChangeDetail.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Settings.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace vorncom {

class A2DPinModel;
class Calibration;
class CalibrationAspectSet;
class Ecu;
class EcuDefExtension;
class LogMap;
class OutPinModel;
class PwmPinModel;
class SwitchModel;
class Vyn;

// Load and save results of a calibration.
enum CalibrationStatus : int {
    kCalibrationOk = 0,
    kCalibrationReadOnlyFile = 3,
    kCalibrationLoadFailed = 4,
    kCalibrationNoFile = 5,
    kCalibrationNoCalibration = 9,
    kCalibrationNotSupported = 10,
};

// State bytes of written calibration bytes.
inline constexpr uint8_t kStateKeep = 31;
inline constexpr uint8_t kStateClearedBit = 0x20;
inline constexpr uint8_t kStateLocked = 0x80;
// The state a read of nothing reports.
inline constexpr uint8_t kStateNoCalibration = 7;

class ICalibration : public vorn::RefCountedGuardedObject, public vorn::ISettings {
public:
    // Told of every readBytes: the range and whether it lies in a
    // calibration region.
    class ReadListener {
    public:
        virtual ~ReadListener() = default;
        virtual void rangeRead(const EcuDataRef& range, bool inRegion) = 0;
    };
    using Executor = std::function<void(std::function<void()>)>;
    using SystemConstants = std::map<vorn::String, vorn::String>;
    using Changes = std::vector<ChangeDetail>;

    // Emitted first by the destructor, with the calibration.
    vorn::Signal<ICalibration*> aboutToBeDestroyed;
    // Changes inside calibration regions (also text and property changes,
    // with an empty list).
    vorn::Signal<const Changes&> calibrationDataChanged;
    // Changes outside calibration regions.
    vorn::Signal<const Changes&> volatileDataChanged;
    // Every change, after the specific signal.
    vorn::Signal<const Changes&> dataChanged;
    // A log map's cell (x, y) changed; -1, -1 for the whole map.
    vorn::Signal<LogMap*, int, int> logMapChanged;
    // Notes or a keyed setting changed.
    vorn::Signal<ICalibration*> settingsChanged;
    // The calibration rebuilt its definition-extension state.
    vorn::Signal<> extensionChanged;

    ICalibration() = default;
    // The copy's signals start with the source's slots, so the source's
    // listeners listen to the copy too; word, generation and executor are
    // copied.
    ICalibration(const ICalibration& other);
    ICalibration& operator=(const ICalibration&) = delete;
    // Emits aboutToBeDestroyed unless a derived destructor did already.
    ~ICalibration() override;

    // Counts deliveries of calibration-data changes, fills and text changes;
    // 1 for a new calibration. Definition items compare it to notice a
    // changed calibration.
    int generation() const { return m_generation; }
    int32_t word() const { return m_word; }

    // ---- virtual operations, in slot order ----

    virtual Vyn* vyn() const { return nullptr; }
    virtual Calibration* asCalibration() { return nullptr; }
    virtual Ecu* asEcu() { return nullptr; }
    // Queues every non-empty region as a calibration change and delivers at
    // once, also inside a batch.
    virtual void touchAll() {}
    virtual int loadFile(const vorn::String& path, int flags) { return kCalibrationNotSupported; }
    virtual int saveToMemory(std::vector<uint8_t>& out, int flags) { return kCalibrationNotSupported; }
    // Tells the read listeners, then returns the current bytes of the range
    // (also in out) and in *status the state byte of its first byte.
    virtual EcuRaw readBytes(EcuRaw& out, const EcuDataRef& ref, uint8_t* status);
    virtual EcuRaw read(EcuRaw& out, const EcuDataRef& ref);
    // With an empty mask a write; otherwise (value AND mask) OR (current AND
    // NOT mask), with the value's length.
    virtual bool writeMasked(const EcuDataRef& ref, const EcuRaw& value, const EcuRaw& mask, int flags, int origin) {
        return false;
    }
    // The value an object's write stores in place of the requested one;
    // without a validator the requested value itself.
    virtual LimitsValidatorResult validateLimits(const Var& requested, const EcuObject&, const SiteIndex&) {
        return LimitsValidatorResult{requested, false, false};
    }
    virtual void beginChanges() {}
    virtual void endChanges() {}
    virtual void updateChecksums() {}
    // The bytes of the range (and their states when state is given) without
    // any notification.
    virtual bool peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const;
    virtual bool write(const EcuDataRef& ref, const EcuRaw& value, int flags, int origin) { return false; }
    // ref.size bytes and as many states.
    virtual bool writeWithState(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, int origin) {
        return false;
    }
    virtual vorn::String fileName() const { return vorn::String(); }
    virtual void setFileName(const vorn::String& name) {}
    // The definition profiles the calibration covers; an empty list is all.
    virtual void profiles(std::vector<int>& out) const { out.clear(); }
    virtual bool getLogMapCell(LogMap* map, int x, int y, float* value, int* count, uint8_t* state) const {
        return false;
    }
    virtual bool getLogMapTarget(LogMap* map, int x, int y, Var* out) const { return false; }
    virtual bool getLogMapAux(LogMap* map, int x, int y, float* out) const { return false; }
    virtual bool setLogMapCell(LogMap* map, int x, int y, float value, int count, uint8_t state) { return false; }
    virtual bool setLogMapTarget(LogMap* map, int x, int y, const Var& value) { return false; }
    virtual bool setLogMapAux(LogMap* map, int x, int y, float value) { return false; }
    // Sets every state byte of every region and log-map cell.
    virtual void fill(uint8_t state) {}
    virtual CalibrationAspectSet* aspects() { return nullptr; }
    virtual vorn::String userText() const { return vorn::String(); }
    virtual void setUserText(const vorn::String& text) {}
    virtual vorn::String textProperty(const vorn::String& key) const { return vorn::String(); }
    virtual vorn::String textPropertyKey(int index) const { return vorn::String(); }
    virtual vorn::String textPropertyValue(int index) const { return vorn::String(); }
    virtual int textPropertyCount() const { return 0; }
    virtual void setTextProperty(const vorn::String& key, const vorn::String& value) {}
    virtual void removeTextProperty(const vorn::String& key) {}
    virtual void clearTextProperties() {}
    virtual bool setNotes(const vorn::String& notes) { return false; }
    virtual vorn::String notes() const { return vorn::String(); }
    virtual void applyUserScalars() {}
    virtual bool checksumsValid() { return true; }
    // Queues the range as a calibration change (inside a region of the
    // definition) or a volatile one; delivers at once outside a batch.
    virtual void notifyChanged(const EcuDataRef& range) {}
    virtual bool computeChecksum(int region, int* out) { return false; }
    // The bytes of a range inside a stored region from the second image,
    // found = true; otherwise zero bytes of the range's size, found = false.
    virtual EcuRaw readStored(EcuRaw& out, const EcuDataRef& ref, bool* found);
    // Adds a read listener once; removes every occurrence.
    virtual void addListener(ReadListener* listener) {}
    virtual void removeListener(ReadListener* listener) {}
    virtual Calibration* storage() { return nullptr; }
    // 64 lower-case hexadecimal characters of the SHA-256 over all region
    // data in region order.
    virtual vorn::String getCalDataHash() { return vorn::String(); }
    virtual SwitchModel* switchModel() { return nullptr; }
    virtual PwmPinModel* pwmPinModel() { return nullptr; }
    virtual OutPinModel* outPinModel() { return nullptr; }
    virtual A2DPinModel* a2dPinModel() { return nullptr; }
    virtual EcuDefExtension* extension() { return nullptr; }
    virtual const vorn::String* systemConstant(const vorn::String& name) const { return nullptr; }
    // Hands the callable to the executor; without one it runs at once.
    virtual void post(std::function<void()> work);
    virtual Executor& executor() { return m_executor; }
    virtual const SystemConstants& systemConstants() const;

    // The keyed settings. setValueForKey answers false when the value is
    // already stored; a null value removes the key. Here each throws
    // vorn::Exception "ICalibration::... Not implemented".
    virtual bool setValueForKey(const vorn::String& key, const vorn::Variant& value);
    virtual vorn::Variant valueForKey(const vorn::String& key, const vorn::Variant& defaultValue) const;
    virtual void clearValueForKey(const vorn::String& key);
    // Writes bytes and states without recording an undo step (undo and redo
    // of raw writes use it). A calibration that records nothing writes them
    // as writeWithState with origin 1.
    virtual bool writeWithStateUnrecorded(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states) {
        return writeWithState(ref, bytes, states, 1);
    }

    // vorn::ISettings through the keyed settings.
    bool setValue(const vorn::String& key, const vorn::Variant& value) override { return setValueForKey(key, value); }
    vorn::Variant value(const vorn::String& key, const vorn::Variant& defaultValue = vorn::Variant()) const override {
        return valueForKey(key, defaultValue);
    }
    void remove(const vorn::String& key) override { clearValueForKey(key); }

    // Bulk transfers with the ECU. rawData copies the bytes at the reference
    // into out (and the stored second image into second when given), at most
    // to the end of the region that holds the reference; the rest of the
    // buffers is left as it was. storeEcuData stores bytes that came from the
    // ECU: flags 31 keeps each byte's state, any other value becomes the
    // state of every byte written. Both work through peek, readStored and
    // writeWithState, so every calibration answers them.
    bool rawData(const EcuDataRef& ref, uint8_t* out, uint8_t* second);
    virtual bool storeEcuData(const EcuDataRef& ref, const uint8_t* bytes, int flags, int origin);

    // Batch brackets under the names other code uses (vorn::BatchScope).
    void beginBatch() { beginChanges(); }
    void endBatch() { endChanges(); }
    void beginChangeBatch() { beginChanges(); }
    void endChangeBatch() { endChanges(); }
    void beginUpdate() { beginChanges(); }
    void endUpdate() { endChanges(); }

protected:
    // Emits aboutToBeDestroyed once; a derived destructor calls it first so
    // that listeners let go while the derived object is whole.
    void announceDestruction();
    void bumpGeneration() { ++m_generation; }
    // Publishes taken change lists: the calibration list (generation + 1,
    // calibrationDataChanged, dataChanged) when not empty, then the volatile
    // list (volatileDataChanged, dataChanged) when not empty.
    void publishChanges(const Changes& calibrationChanges, const Changes& volatileChanges);
    // The notification of a text or property change: generation + 1,
    // calibrationDataChanged and dataChanged with an empty list.
    void publishTextChange();

private:
    int32_t m_word = 0;
    int32_t m_generation = 1;
    Executor m_executor;
    bool m_announced = false;
};

// The change lists and batch depth of a calibration that delivers changes.
class ChangeBatch {
public:
    // Appends to the calibration list or the volatile list.
    void queue(const EcuDataRef& range, bool calibrationRange);
    void begin() { ++m_depth; }
    // Closes one level; true when the outermost batch closed (time to
    // deliver). An unmatched end is ignored.
    bool end();
    bool isOpen() const { return m_depth > 0; }
    int depth() const { return m_depth; }
    bool hasQueued() const { return !m_calibration.empty() || !m_volatile.empty(); }
    // Moves the lists out, leaving them empty.
    void take(ICalibration::Changes& calibrationChanges, ICalibration::Changes& volatileChanges);

private:
    ICalibration::Changes m_calibration;
    ICalibration::Changes m_volatile;
    int m_depth = 0;
};

// Writes count bytes into a calibration image with their state bytes. Each
// byte i takes bytes[i]; its state takes states[i], or stateForAll when
// states is null, unless that state is 31 (kept); bit 5 of a stored state
// is cleared. While site locking is on, bytes whose state has bit 7 are
// skipped. Answers whether any byte or state changed.
bool applyCalibrationWrite(uint8_t* data, uint8_t* state, const uint8_t* bytes, const uint8_t* states,
                           uint8_t stateForAll, uint32_t count);

// The calibration of a definition that holds no data: its definition query
// answers the definition it was given (so that formulas compiled against it
// resolve names); everything else is the interface's empty answer.
class NullCalibration : public ICalibration {
public:
    explicit NullCalibration(Vyn* definition = nullptr) : m_vyn(definition) {}
    Vyn* vyn() const override { return m_vyn; }

private:
    Vyn* m_vyn;
};

}  // namespace vorncom
