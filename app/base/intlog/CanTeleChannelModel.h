#pragma once
// The CAN telemetry channels of a definition, read from its specially named
// options: "ctele" N " m" MM ("w" or "b") P slot options whose raw values
// are comm codes, per-byte byte-order options, identifier bit-fields (see
// CanIdTable) and the message's rate, byte count, extended and disable
// options. The model holds only pointers to the definition's options; every
// read and write goes through them, so editing the model edits the
// calibration. Rebuilt whenever needed; must not outlive the definition.
// GUI thread only.

#include "app/base/intlog/CanIdTable.h"
#include "app/base/intlog/CanTelemetryModel.h"

#include "ecu/definition/EcuComCode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vorncom {
class ICalibration;
class Option;
class Vyn;
}  // namespace vorncom

// A CAN message seen as a row of byte slots, as grids and exporters see it.
class IVynItemStream {
public:
    virtual ~IVynItemStream() = default;
    // 1 or 2: the bytes the value in this slot occupies.
    virtual int itemWidth(int index) const = 0;
    virtual int size() const = 0;
    // The bytes the message sends.
    virtual int byteCount() const = 0;
    // The slot option (null for an empty slot); callers stay below size.
    virtual vorncom::Option* item(int index) const = 0;
    virtual bool isLsb(int index) const = 0;
    virtual bool hasByteOrder() const = 0;
    virtual void setLsb(int index, bool lsb) = 0;
    virtual bool fixedValue(int index, uint64_t& value) const = 0;
    virtual bool fixedByte(int index, uint8_t& value) const = 0;
    virtual bool fixedValuesAllowed() const = 0;
    // The message as XML text (the clipboard form, element "ctele_msg").
    virtual vorn::String toXml() const = 0;
    // Applies XML text of that form; false, changing nothing, when the
    // text does not parse or holds no "ctele_msg".
    virtual bool fromXml(const vorn::String& text) = 0;
};

// The slots, byte-order options and calibration of a message.
class TelemetryStream : public IVynItemStream {
public:
    // Values go through cal (null: the definition's calibration), normally
    // the session, so that edits reach a connected ECU.
    explicit TelemetryStream(const vorncom::Vyn& definition, vorncom::ICalibration* cal = nullptr);

    const vorncom::Vyn& definition() const { return m_definition; }
    vorncom::ICalibration* calibration() const;

    int size() const override { return int(m_slots.size()); }
    vorncom::Option* item(int index) const override;
    bool isLsb(int index) const override;
    bool hasByteOrder() const override { return !m_byteOrder.empty(); }
    void setLsb(int index, bool lsb) override;
    bool fixedValue(int index, uint64_t& value) const override;
    bool fixedByte(int index, uint8_t& value) const override;

    // The slot option's raw value (0 for none) and its comm code.
    uint64_t rawAt(int index) const;
    vorncom::EcuComCode codeAt(int index) const;
    // The byte-order option of byte index + 1; null when absent.
    vorncom::Option* byteOrderOption(int index) const;

protected:
    const vorncom::Vyn& m_definition;
    vorncom::ICalibration* m_calibration;
    std::vector<vorncom::Option*> m_slots;
    // Eight entries once any byte-order option was found.
    std::vector<vorncom::Option*> m_byteOrder;
};

// The options of a channel whose name or old name is one a message looks
// for (its identifier's extended flag, rate, byte count, disable flag and
// byte orders), read in one walk over the definition and filed by message
// number and name, the case of names ignored.
struct CanTeleNamedOptions {
    enum Name {
        IdExt,          // "ctele" N " id" M " ext"
        Extended,       // " Extended" MM
        IdExtTwoDigits, // " id" MM " ext"
        Rate,           // " m" MM " rate"
        RateShort,      // " rate" M
        Bytes,          // " m" MM " bytes"
        Disable,        // " m" MM " disable"
        BigEnd1,        // " m" MM "." B " bigend", B 1 to 8
        Lsb1 = BigEnd1 + 8,  // " m" MM "." B " lsb"
        Count = Lsb1 + 8
    };
    struct Entry {
        vorncom::Option* option = nullptr;
        // Several options carry the name: the definition's lookup decides.
        bool shared = false;
    };
    // Entry number: message number (1 to 99).
    std::vector<std::array<Entry, Count>> messages;

    const Entry* find(int message, int name) const {
        if (message < 0 || std::size_t(message) >= messages.size()) return nullptr;
        return &messages[std::size_t(message)][std::size_t(name)];
    }
};

class CanTeleMessage : public CANTeleMsg, public TelemetryStream {
public:
    static constexpr int kMaxMessage = 99;
    static constexpr int kByteOrderBytes = 8;

    // Message number of channel N, its identifier fields taken from the
    // channel's table. When named is given it holds every option of the
    // definition that carries a name the message looks for (the rest are
    // absent); else each is looked up in the definition.
    CanTeleMessage(int channel, int number, const vorncom::Vyn& definition, const CanIdTable& ids,
                   vorncom::ICalibration* cal = nullptr, const CanTeleNamedOptions* named = nullptr);

    // Adds the option at the byte offset; false when the offset is taken.
    bool place(int offset, vorncom::Option* option);
    vorncom::Option* occupant(int offset) const { return item(offset); }

    // The extended field when the extended option is non-zero and the field
    // exists, else the standard one (may be null).
    CanIdField* canIdField() const;
    CanIdField* standardField() const { return m_standard; }
    CanIdField* extendedField() const { return m_extended; }
    // From the slots: the last used slot's end.
    int computedByteCount() const;
    // Writes the computed count to the bytes option when it differs.
    void autoByteCount();

    // ---- IVynItemStream ----
    int itemWidth(int index) const override;
    int byteCount() const override;
    bool fixedValuesAllowed() const override { return m_fixedAllowed; }
    vorn::String toXml() const override;
    bool fromXml(const vorn::String& text) override;

    // ---- CANTeleMsg ----
    int number() const override { return m_number; }
    uint32_t identifier() const override;
    bool hasIdentifier() const override { return canIdField() != nullptr; }
    bool setIdentifier(uint32_t value) override;
    bool isExtended() const override;
    bool isEnabled() const override;
    vorncom::MetaObject* extendedObject() const override;
    vorncom::MetaObject* rateObject() const override;
    vorncom::MetaObject* byteCountObject() const override;
    vorncom::MetaObject* disableObject() const override;
    void updateAutoByteCount() override { autoByteCount(); }
    int slotCount() const override { return size(); }
    int slotWidth(int slot) const override { return itemWidth(slot); }
    // The first channel of the definition at the slot's comm code.
    vorncom::MetaObject* channelAt(int slot) const override;
    uint64_t commCodeValue(int slot) const override { return rawAt(slot); }

private:
    int m_number;
    CanIdField* m_standard = nullptr;
    CanIdField* m_extended = nullptr;
    vorncom::Option* m_extendedOption = nullptr;
    vorncom::Option* m_rate = nullptr;
    vorncom::Option* m_bytes = nullptr;
    vorncom::Option* m_disable = nullptr;
    bool m_fixedAllowed = true;
};

class CanTeleChannelModel : public CanTeleChannel {
public:
    // Slot positions stay within a frame of this many bytes; a name past
    // it is ignored.
    static constexpr int kMaxSlotBytes = 64;

    // Reads channel N of the definition; values go through cal (null: the
    // definition's calibration). Throws InvalidCTeleSetup when two options
    // claim the same offset of one message.
    CanTeleChannelModel(int channel, const vorncom::Vyn& definition, vorncom::ICalibration* cal = nullptr);

    // Channels 1, 2, 3 ... of the definition, as buildCanTeleChannels.
    static std::vector<std::shared_ptr<CanTeleChannelModel>> readAll(const vorncom::Vyn& definition,
                                                                     vorncom::ICalibration* cal = nullptr);

    const vorncom::Vyn& definition() const { return m_definition; }
    vorncom::ICalibration* calibration() const;
    const CanIdTable& ids() const { return m_ids; }
    // Entry number - 1; null where a number is not used.
    CanTeleMessage* message(int number) const;

    // ---- CanTeleChannel ----
    int number() const override { return m_number; }
    const std::vector<std::shared_ptr<CANTeleMsg>>& messages() const override { return m_messages; }
    vorncom::MetaObject* speedObject() const override;
    vorncom::MetaObject* bitRateObject() const override;
    vorncom::MetaObject* rateObject() const override;
    vorncom::MetaObject* enableObject() const override;
    bool exportDbc(const vorn::String& path) override;
    void importSetup(const vorn::String& path, std::vector<vorn::String>& missing) override;
    void exportSetup(const vorn::String& path) override;
    TeleInfoRow channelRow(const vorncom::MetaObject& channel, int width, int byteIndex) const override;
    TeleInfoRow fixedValueRow(uint64_t raw, int width, int byteIndex) const override;
    TeleInfoRow emptyRow(int byteIndex) const override;

private:
    // The options whose stored, shown or old names begin "ctele" N " ", in
    // definition order (only those can be the channel's), and whether any
    // option's name is computed from a value.
    struct Candidates {
        std::vector<vorncom::Option*> options;
        bool computedNames = false;
    };
    static Candidates candidatesOf(int channel, const vorncom::Vyn& definition);
    // Each name as the definition's findOption answers it when no name is
    // computed, looked for among options that hold every option it could
    // answer with; found has a place per name.
    static void findAmongCandidates(const std::vector<vorncom::Option*>& options,
                                    std::initializer_list<const vorn::String*> names, vorncom::Option** found);
    CanTeleChannelModel(int channel, const vorncom::Vyn& definition, vorncom::ICalibration* cal,
                        const Candidates& candidates);

    int m_number;
    const vorncom::Vyn& m_definition;
    vorncom::ICalibration* m_calibration;
    CanIdTable m_ids;
    std::vector<std::shared_ptr<CANTeleMsg>> m_messages;
    vorncom::Option* m_speed = nullptr;
    vorncom::Option* m_bitRate = nullptr;
    vorncom::Option* m_rate = nullptr;
    vorncom::Option* m_enable = nullptr;
};

// Channels 1, 2, 3 ... of the definition, ending before the first without a
// message, after channel 255 at the latest. Throws InvalidCTeleSetup.
std::vector<std::shared_ptr<CanTeleChannelModel>> buildCanTeleChannels(const vorncom::Vyn& definition,
                                                                     vorncom::ICalibration* cal = nullptr);

