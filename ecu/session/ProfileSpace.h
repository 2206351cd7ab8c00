#pragma once
// A profile file loaded into a calibration of its own, bound to the
// installed definition of the file's ECU identity, with the definition's
// profiles the file names. Calibration comparison reads from it; the value
// operations are valid only after a successful open.

#include "ecu/session/Calibration.h"

#include <vector>

namespace vorncom {

class ProfileSpace : public NullCalibration {
public:
    ProfileSpace() = default;

    // The name that stands for the items of no profile (profile number -1).
    static constexpr const wchar_t* kGlobalProfileName = L"__GLOBAL_PROFILE__";

    // False (path stays empty) when the file cannot be read or no
    // definition matches its identity; missing items are skipped and
    // unknown profile names only add a message.
    bool open(const vorn::String& path);
    // -1 for "__GLOBAL_PROFILE__", the index of the profile with exactly
    // that display name, else -3.
    static int profileIndexOf(const Vyn* definition, const vorn::String& name);

    const std::vector<vorn::String>& messages() const { return m_messages; }
    Calibration* loadedCalibration() const { return m_calibration.get(); }

    Vyn* vyn() const override;
    int loadFile(const vorn::String& path, int flags) override { return kCalibrationNotSupported; }
    int saveToMemory(std::vector<uint8_t>& out, int flags) override { return kCalibrationNotSupported; }
    EcuRaw readBytes(EcuRaw& out, const EcuDataRef& ref, uint8_t* status) override;
    EcuRaw read(EcuRaw& out, const EcuDataRef& ref) override;
    bool writeMasked(const EcuDataRef& ref, const EcuRaw& value, const EcuRaw& mask, int flags, int origin) override;
    void beginChanges() override;
    void endChanges() override;
    void updateChecksums() override;
    bool peek(const EcuDataRef& ref, uint8_t* data, uint8_t* state) const override;
    bool write(const EcuDataRef& ref, const EcuRaw& value, int flags, int origin) override;
    bool writeWithState(const EcuDataRef& ref, const uint8_t* bytes, const uint8_t* states, int origin) override;
    vorn::String fileName() const override { return m_path; }
    void setFileName(const vorn::String& name) override { m_path = name; }
    void profiles(std::vector<int>& out) const override { out = m_profiles; }
    bool setNotes(const vorn::String& notes) override {
        m_notes = notes;
        return true;
    }
    vorn::String notes() const override { return m_notes; }
    EcuRaw readStored(EcuRaw& out, const EcuDataRef& ref, bool* found) override;
    vorn::String getCalDataHash() override;
    SwitchModel* switchModel() override;
    PwmPinModel* pwmPinModel() override;
    OutPinModel* outPinModel() override;
    A2DPinModel* a2dPinModel() override;
    EcuDefExtension* extension() override;
    const vorn::String* systemConstant(const vorn::String& name) const override;
    const SystemConstants& systemConstants() const override;

private:
    vorn::RefCountedGuardedPtr<Calibration> m_calibration;
    // Keeps the definition the calibration is bound to alive.
    vorn::RefCountedGuardedPtr<Vyn> m_definition;
    vorn::String m_notes;
    std::vector<int> m_profiles;
    std::vector<vorn::String> m_messages;
    vorn::String m_path;
};

}  // namespace vorncom
