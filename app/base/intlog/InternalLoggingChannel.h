#pragma once
// A definition's internal logging set-up gathered from its specially named
// options: the numbered log code slots (raw value: the comm code of the value
// logged), the log rate of each slot, the settings options and the log type
// of the definition's flags. Values are read from and written to one
// calibration, normally the definition's working copy. GUI thread only.

#include "app/base/intlog/IInternalLoggingChannel.h"
#include "app/base/intlog/InvalidInternalLoggingSetup.h"

#include "framework/core/GuardedPtr.h"

#include <array>
#include <map>
#include <vector>

namespace vorncom {
class ComType;
class ICalibration;
class MetaObject;
class Option;
class Parameter;
class Vyn;
}  // namespace vorncom

class InternalLoggingChannel : public IInternalLoggingChannel, public vorn::RCObject {
public:
    // The highest slot number an option name may give; a larger one is
    // rejected rather than sizing the slot vectors after it.
    static constexpr unsigned kMaxSlotNumber = 4096;
    // always, running, load, pbw, rate, speed, switch, switch input,
    // throttle, vss, wrap.
    static constexpr int kSettingCount = 11;
    static const std::array<const char*, kSettingCount> kSettingSuffixes;

    // Reads the options of definition; cal null: the definition's own
    // calibration. Throws InvalidInternalLoggingSetup on a slot conflict or a
    // slot number above kMaxSlotNumber.
    InternalLoggingChannel(int index, vorncom::Vyn* definition, vorncom::ICalibration* cal = nullptr);
    ~InternalLoggingChannel() override;

    vorncom::Vyn* definition() const { return m_definition; }
    int channelIndex() const { return m_index; }
    const std::vector<vorncom::Option*>& logCodes() const { return m_logCodes; }
    const std::vector<vorncom::Option*>& logRates() const { return m_logRates; }
    vorncom::Option* logCode(int index) const;
    vorncom::Option* logRate(int index) const;
    vorncom::ComType* logReset() const { return m_reset; }
    // A settings option by its table position; null when absent.
    vorncom::Option* setting(int position) const;
    const std::vector<vorncom::Option*>& settingsList() const { return m_settingsList; }
    const std::vector<vorncom::Option*>& rateAndSlotList() const { return m_rateAndSlotList; }
    const std::vector<vorncom::Option*>& allOptionsList() const { return m_allOptions; }
    int fastSlotCount() const;
    int mediumSlotCount() const;
    // The channel a slot's comm code refers to (or the one made its logged
    // object); null for none.
    vorncom::MetaObject* loggedObject(int index) const;
    uint32_t loggedSize(int index) const;
    int loggedCount() const;
    // The slot's comm code as read from its option (all-zero for none).
    vorncom::EcuComCode code(int index) const;
    // The channel of the definition with the name (any case); null for none.
    vorncom::Parameter* channelNamed(const vorn::String& name) const;

    // ---- IInternalLoggingChannel ----
    int slotCount() const override { return int(m_logCodes.size()); }
    const vorncom::EcuComCode* slot(int index) const override;
    int fastChannelCount() const override { return fastSlotCount(); }
    int mediumChannelCount() const override { return mediumSlotCount(); }
    int logType() const override { return m_logType; }
    uint32_t itemSize(int index) const override;
    int usedSlotCount() const override { return loggedCount(); }
    vorn::String referencedName(int index) const override;
    vorn::String slotText(int index) const override;
    vorn::String slotToolTip(int index) const override;
    bool setSlotCode(int index, const vorncom::EcuComCode& code) override;
    bool setSlotReference(int index, const vorn::String& channel) override;
    std::optional<LogChannelInfo> findChannel(const vorn::String& name) const override;
    vorncom::ComType* slotObject(int index) const override;
    vorncom::ComType* rateObject(int index) const override;
    bool hasRateSlots() const override;
    bool hasRateSlot(int index) const override { return logRate(index) != nullptr; }
    vorn::String rateText(int index) const override;
    bool setRateText(int index, const vorn::String& text) override;
    double rateValue(int index) const override;
    uint64_t rateRaw(int index) const override;
    bool setRateRaw(int index, uint64_t raw) override;
    bool rateIsDefault(int index) const override;
    void resetRate(int index) override;
    std::vector<vorn::String> rateChoices() const override;
    bool hasLogRateObject() const override { return setting(4) != nullptr; }
    double logRateValue() const override;
    bool stepLogRate(int steps) override;
    uint64_t loggingSize() const override;
    std::vector<LogSetupObject> conditionObjects() const override;
    std::vector<LogSetupObject> erasingObjects() const override;
    std::vector<LogSetupObject> allObjects() const override;
    std::optional<LogSetupObject> resetObject() const override;
    vorn::String objectText(const vorn::String& name) const override;
    std::vector<vorn::String> objectChoices(const vorn::String& name) const override;
    bool setObjectText(const vorn::String& name, const vorn::String& text) override;
    vorncom::EcuRaw resetValue() const override;
    vorncom::ICalibration* calibration() const override;
    // Valid when every slot's code refers to an object (always for type 3
    // or without slots); fill gives each such slot the next channel of the
    // definition, from channel 0; true only when nothing was filled.
    bool validate(bool fill) override;
    bool validate(vorncom::Vyn* definition, bool fill);
    void importSetup(const vorn::String& path, LogSetupChannelErrorList& errors) override;
    void exportSetup(const vorn::String& path) override;

private:
    static uint64_t rawOf(const vorncom::ComType* object, vorncom::ICalibration* cal);
    bool writeRaw(const vorncom::ComType* object, uint64_t raw) const;
    vorncom::Option* settingNamed(const vorn::String& name) const;

    vorncom::Vyn* m_definition;
    vorncom::ICalibration* m_calibration;
    int m_index;
    std::vector<vorncom::Option*> m_logCodes;
    std::vector<vorncom::Option*> m_logRates;
    vorncom::ComType* m_reset = nullptr;
    std::array<vorncom::Option*, kSettingCount> m_settings{};
    std::vector<vorncom::Option*> m_settingsList;
    std::vector<vorncom::Option*> m_rateAndSlotList;
    std::vector<vorncom::Option*> m_allOptions;
    int m_logType = 0;
    // Slots whose logged object was set by hand (a binding or a loaded
    // set-up), overriding what the code resolves to.
    std::map<int, vorncom::MetaObject*> m_bound;
    mutable std::vector<vorncom::EcuComCode> m_codes;
};

// The one channel of the definition; empty when it has no log code slot or
// there is no definition.
std::vector<vorn::RCPtr<InternalLoggingChannel>> buildInternalLoggingChannels(vorncom::Vyn* definition);
