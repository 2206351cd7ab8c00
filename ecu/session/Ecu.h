#pragma once
// The ECU session object: a calibration interface that stands for the ECU,
// delegating its data operations to its current calibration (a stored
// calibration, or none) and owning the definition in use. Communication with
// the ECU is added by the comms layer; without it the session changes only
// its calibration.

#include "ecu/definition/ICalibration.h"
#include "framework/core/Signal.h"

#include <vector>

namespace vorn {
class UndoHandler;
}

namespace vorncom {

class Calibration;

class Ecu : public ICalibration {
public:
    // Write flag: change the calibration only, never the ECU.
    static constexpr int kWriteCalibrationOnly = 0x20;

    Ecu();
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
    // false without a calibration.
    bool writeWithStateUnrecorded(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states) override;

    bool freeze = false;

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
    void beginChanges() override;
    void endChanges() override;
    void updateChecksums() override;
    bool peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const override;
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
    int m_batchDepth = 0;
};

}  // namespace vorncom
