#pragma once
// The CAN receive channels of a definition: per message an identifier and
// an acceptance mask made of option bit-fields ("can" N " rxid" MM and
// " rxidm" MM, see CanIdTable), the options that mark each extended
// ("CAN" N " RXID Extended" MM, " RXIDM Extended" MM) and the four channels
// "CAN" N " RX" m " W1" to " W4" through which the received words are read.
// Holds only pointers into the definition; must not outlive it. GUI thread
// only.

#include "app/base/intlog/CanIdTable.h"
#include "app/base/intlog/CanRxModel.h"

#include <array>
#include <memory>
#include <vector>

namespace vorncom {
class ICalibration;
class MetaObject;
class Option;
class Vyn;
}  // namespace vorncom

// An identifier or mask field seen as the receive set-up edits it.
class CanIdFieldObject : public CANRxIdObject {
public:
    explicit CanIdFieldObject(const CanIdField* field) : m_field(field) {}
    uint32_t value() const override { return m_field->id(); }
    bool write(uint32_t value) override { return m_field->setId(value); }

private:
    const CanIdField* m_field;
};

class CanRxMessageModel : public CANRxMessage {
public:
    CanRxMessageModel(int channel, int index, const vorncom::Vyn& definition, const CanIdTable& ids,
                      vorncom::ICalibration* cal = nullptr);

    CanIdField* standardId() const { return m_standardId; }
    CanIdField* standardMask() const { return m_standardMask; }
    CanIdField* extendedId() const { return m_extendedId; }
    CanIdField* extendedMask() const { return m_extendedMask; }
    vorncom::Option* extendedIdOption() const { return m_idExtended; }
    vorncom::Option* extendedMaskOption() const { return m_maskExtended; }
    // The "RXID Extended" option exists and is non-zero.
    bool isExtended() const;
    // The extended identifier field when extended and present, else the
    // standard one; null when neither.
    CanIdField* canIdField() const;
    // Word channel 0 to 3; null for any other index.
    vorncom::MetaObject* wordChannel(int index) const;

    // ---- CANRxMessage ----
    int index() const override { return m_index; }
    CANRxIdObject* identifier() override;
    bool hasExtendedFlag() const override { return m_idExtended != nullptr; }
    uint64_t extendedFlag() const override;
    void setExtendedFlag(uint32_t value) override;
    std::optional<CANRxWord> word(int i) const override;
    uint64_t wordValue(int i) const override;

private:
    vorncom::ICalibration* calibration() const;

    const vorncom::Vyn& m_definition;
    vorncom::ICalibration* m_calibration;
    int m_index;
    CanIdField *m_standardId, *m_standardMask, *m_extendedId, *m_extendedMask;
    vorncom::Option* m_idExtended = nullptr;
    vorncom::Option* m_maskExtended = nullptr;
    std::array<vorncom::MetaObject*, kWords> m_words{};
    std::unique_ptr<CanIdFieldObject> m_identifier;
};

class CanRxChannelModel : public CANRxChannel {
public:
    // One message for every number from 1 to the highest that has a
    // standard identifier bit-field; values go through cal (null: the
    // definition's calibration).
    CanRxChannelModel(int channel, const vorncom::Vyn& definition, vorncom::ICalibration* cal = nullptr);

    int number() const { return m_number; }
    const CanIdTable& ids() const { return m_ids; }
    CanRxMessageModel* message(int index) const;

    const std::vector<std::shared_ptr<CANRxMessage>>& messages() const override { return m_messages; }

private:
    int m_number;
    CanIdTable m_ids;
    std::vector<std::shared_ptr<CANRxMessage>> m_messages;
};

// Channels 1, 2, 3 ... ending before the first without messages, after
// channel 255 at the latest.
std::vector<std::shared_ptr<CanRxChannelModel>> buildCanRxChannels(const vorncom::Vyn& definition,
                                                                   vorncom::ICalibration* cal = nullptr);
