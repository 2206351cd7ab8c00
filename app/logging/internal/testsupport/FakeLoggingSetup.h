/*
 * Gives logging code a complete set-up to work on: slot codes, rates, the log rate and the flag
 * bits are read afresh from the calibration, while channels, slot names and the logging size live
 * in the object. Value edits end in one helper, which writes and, when an undo handler is set,
 * adds a command holding the old and new bytes. A slot's code and its channel name are stored
 * apart, so channels are added first and then bound, which sets both. The object lists describe
 * the same values as ranges and masks for code that compares or copies calibrations.
 */
#pragma once
// A set-up over a small definition built in code, its values in a
// calibration the test owns: channel slot i is an 8-byte comm code at
// 0x1000 + 8 i (address little-endian, then the kind byte), rate slot i one
// byte at 0x2000 + i (default data 10), the log rate one byte at 0x3000, and
// the bit fields "log wrap" (bit 0), "log always" (bit 1) and "log reset"
// (bit 7) share the byte at 0x3001.

#include "app/logging/internal/base/IInternalLoggingChannel.h"

#include "ecu/definition/ICalibration.h"
#include "framework/core/Command.h"
#include "framework/core/Exception.h"

#include <wx/string.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace intlog::test {

class FakeLoggingSetup : public IInternalLoggingChannel {
public:
    static constexpr uint32_t kSlots = 0x1000, kRates = 0x2000, kLogRate = 0x3000, kFlags = 0x3001;
    static constexpr uint8_t kDefaultRate = 10;

    // The log type decides the fast and medium channel counts and whether validation checks
    // anything. Rate slots exist for all channel slots or for none.
    FakeLoggingSetup(vorncom::ICalibration& calibration, int slots, int logType = 0, bool rateSlots = false)
        : m_calibration(calibration), m_slotCount(slots), m_logType(logType), m_rateSlots(rateSlots) {
        // Sized once and never resized, so the pointers that slot() returns into this vector stay
        // valid as long as the set-up does.
        m_codes.resize(std::size_t(slots));
    }

    // Names are not checked for duplicates; a lookup returns the one added first.
    void addChannel(const vorn::String& name, uint32_t address, uint32_t size, bool parameter = true,
                    uint16_t extension = 0) {
        m_channels.push_back({name, {address, size, extension}, parameter});
    }
    void setLoggingSize(uint64_t bytes) { m_loggingSize = bytes; }
    // Sets a slot as a user's binding would, for fixtures.
    void bind(int index, const vorn::String& channel) {
        // An unknown name leaves the slot untouched. Otherwise code and name are set together,
        // because itemSize() goes by the code while usedSlotCount() and validate() go by the name.
        if (auto info = findChannel(channel)) {
            setSlotCode(index, vorncom::EcuComCode::fromDataRef(info->ref));
            setSlotReference(index, channel);
        }
    }
    // Counts rate writes with a valid index, including resets and writes of an unchanged value. It
    // is raised before the write, so a refused write counts too.
    int writesOfRate = 0;
    // The definition objects of the cells, when a test gives them.
    std::vector<vorncom::ComType*> slotObjects, rateObjects;
    // What an empty slot shows.
    vorn::String emptySlotText;
    // When set, every value write is recorded there, as the working copy's
    // calibration records its edits.
    vorn::UndoHandler* undo = nullptr;

    // ---- channel slots ----
    int slotCount() const override { return m_slotCount; }
    // Decodes the slot on each call, low byte first: 00 01 00 00 gives address 0x100, and the
    // fifth byte is the kind. The result goes into a per-slot cache, so a pointer kept from an
    // earlier call shows the new code after the next call for that index. An index out of range
    // gives null.
    const vorncom::EcuComCode* slot(int index) const override {
        if (index < 0 || index >= m_slotCount) return nullptr;
        uint8_t bytes[8] = {};
        m_calibration.peek(slotRef(index), bytes, nullptr);
        const uint32_t address = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                 uint32_t(bytes[3]) << 24;
        m_codes[std::size_t(index)] = vorncom::EcuComCode(address, bytes[4]);
        return &m_codes[std::size_t(index)];
    }
    // Only type 1 follows the slot count. The other numbers are fixed and not limited by it: two
    // slots with type 0 still report 7.
    int fastChannelCount() const override {
        switch (m_logType) {
        case 1: return m_slotCount;
        case 2: return 6;
        case 3: return 24;
        default: return 7;
        }
    }
    int mediumChannelCount() const override { return m_logType == 2 ? 8 : 0; }
    int logType() const override { return m_logType; }
    // Zero stands for both an index out of range and an empty slot, which is one whose size code
    // is 0.
    uint32_t itemSize(int index) const override {
        const vorncom::EcuComCode* code = slot(index);
        return code && code->sizeCode() != 0 ? uint32_t(code->size()) : 0;
    }
    // Goes by the name alone: a slot whose code was set without a reference to a known channel
    // does not count as used.
    int usedSlotCount() const override {
        int used = 0;
        for (int i = 0; i < m_slotCount; ++i) used += findChannel(referencedName(i)) ? 1 : 0;
        return used;
    }
    vorn::String referencedName(int index) const override {
        const auto it = m_references.find(index);
        return it == m_references.end() ? vorn::String() : it->second;
    }
    // The order of the checks matters: an empty code wins over a name still stored for the slot. A
    // code without a name shows its address and size, so 2 bytes at 0x100 read "0x00000100:2".
    vorn::String slotText(int index) const override {
        const vorncom::EcuComCode* code = slot(index);
        if (!code) return vorn::String();
        if (code->sizeCode() == 0) return emptySlotText;
        const vorn::String name = referencedName(index);
        if (!name.empty()) return name;
        return vorn::String(wxString::Format("0x%08X:%d", unsigned(code->address()), code->size()));
    }
    vorn::String slotToolTip(int index) const override {
        const vorn::String name = referencedName(index);
        return name.empty() ? vorn::String() : vorn::String("Channel " + name);
    }
    // The reverse of slot(): address 0x1234 is stored as 34 12 00 00, then the kind and three zero
    // bytes. The channel name is not touched, so a caller that changes the channel must also call
    // setSlotReference().
    bool setSlotCode(int index, const vorncom::EcuComCode& code) override {
        if (index < 0 || index >= m_slotCount) return false;
        const uint32_t a = code.address();
        const uint8_t bytes[8] = {uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), uint8_t(a >> 24), code.kind(), 0, 0, 0};
        return record(slotRef(index), vorncom::EcuRaw::fromBytes(bytes, 8));
    }
    // Stores the name without looking it up, and an empty name removes the entry. Names are not
    // part of the calibration, so undo commands do not cover them.
    bool setSlotReference(int index, const vorn::String& channel) override {
        if (index < 0 || index >= m_slotCount) return false;
        if (channel.empty())
            m_references.erase(index);
        else
            m_references[index] = channel;
        return true;
    }
    // An empty name never matches. Unbound slots rely on this, since referencedName() returns an
    // empty string for them.
    std::optional<LogChannelInfo> findChannel(const vorn::String& name) const override {
        for (const LogChannelInfo& channel : m_channels)
            if (!name.empty() && channel.name == name) return channel;
        return std::nullopt;
    }

    vorncom::ComType* slotObject(int index) const override { return objectAt(slotObjects, index); }
    vorncom::ComType* rateObject(int index) const override {
        return hasRateSlot(index) ? objectAt(rateObjects, index) : nullptr;
    }

    // ---- rate slots ----
    bool hasRateSlots() const override { return m_rateSlots; }
    bool hasRateSlot(int index) const override { return m_rateSlots && index >= 0 && index < m_slotCount; }
    vorn::String rateText(int index) const override {
        return hasRateSlot(index) ? vorn::String(wxString::Format("%u", unsigned(rateRaw(index)))) : vorn::String();
    }
    // A rate slot is one byte, so "300" is refused before anything is written, as is text that is
    // not a number.
    bool setRateText(int index, const vorn::String& text) override {
        unsigned long value = 0;
        if (!hasRateSlot(index) || !text.ToULong(&value) || value > 255) return false;
        return setRateRaw(index, value);
    }
    double rateValue(int index) const override { return double(rateRaw(index)); }
    uint64_t rateRaw(int index) const override { return byteAt(kRates + uint32_t(index)); }
    bool setRateRaw(int index, uint64_t raw) override {
        if (!hasRateSlot(index)) return false;
        ++writesOfRate;
        return record({kRates + uint32_t(index), 1, 0}, vorncom::EcuRaw(raw, 1));
    }
    bool rateIsDefault(int index) const override { return rateRaw(index) == kDefaultRate; }
    // Goes through the normal setter, so a reset is counted and can be undone like any other edit.
    void resetRate(int index) override { setRateRaw(index, kDefaultRate); }
    std::vector<vorn::String> rateChoices() const override {
        if (!m_rateSlots) return {};
        return {"1", "2", "5", "10"};
    }

    // ---- log rate ----
    bool hasLogRateObject() const override { return true; }
    double logRateValue() const override { return double(byteAt(kLogRate)); }
    // Limits the result to what one byte holds: 250 plus 10 steps gives 255, and 3 minus 5 gives
    // 0. A step at the limit still writes, but adds no undo command.
    bool stepLogRate(int steps) override {
        const int value = std::clamp(int(byteAt(kLogRate)) + steps, 0, 255);
        return record({kLogRate, 1, 0}, vorncom::EcuRaw(uint64_t(value), 1));
    }
    uint64_t loggingSize() const override { return m_loggingSize; }

    // ---- object sets ----
    std::vector<LogSetupObject> conditionObjects() const override {
        return {{"log always", {kFlags, 1, 0}, 0x02}, {"log rate", {kLogRate, 1, 0}, 0},
                {"log wrap", {kFlags, 1, 0}, 0x01}};
    }
    // "log always" is left out because changing it keeps the log; the slots and, where present,
    // the rates are included.
    std::vector<LogSetupObject> erasingObjects() const override {
        std::vector<LogSetupObject> out{{"log rate", {kLogRate, 1, 0}, 0}, {"log wrap", {kFlags, 1, 0}, 0x01}};
        appendSlots(out);
        return out;
    }
    std::vector<LogSetupObject> allObjects() const override {
        std::vector<LogSetupObject> out = conditionObjects();
        appendSlots(out);
        return out;
    }
    // Kept out of the lists above, so comparing or copying a set-up never carries the reset bit
    // along.
    std::optional<LogSetupObject> resetObject() const override {
        return LogSetupObject{"log reset", {kFlags, 1, 0}, 0x80};
    }
    // Already in its place within the byte, matching the mask of the reset object, so it needs no
    // shift.
    vorncom::EcuRaw resetValue() const override { return vorncom::EcuRaw(0x80, 1); }
    // The bit fields read "Off" and "On", the log rate as its number.
    vorn::String objectText(const vorn::String& name) const override {
        if (name == "log rate") return vorn::String(wxString::Format("%u", unsigned(byteAt(kLogRate))));
        // Mask 0 marks a name that is no readable flag, which gives an empty text.
        const uint8_t mask = flagMask(name);
        if (!mask) return vorn::String();
        return (byteAt(kFlags) & mask) ? vorn::String("On") : vorn::String("Off");
    }
    std::vector<vorn::String> objectChoices(const vorn::String& name) const override {
        if (flagMask(name)) return {"Off", "On"};
        return {};
    }
    bool setObjectText(const vorn::String& name, const vorn::String& text) override {
        if (name == "log rate") {
            unsigned long value = 0;
            if (!text.ToULong(&value) || value > 255) return false;
            return record({kLogRate, 1, 0}, vorncom::EcuRaw(value, 1));
        }
        const uint8_t mask = flagMask(name);
        if (!mask || (text != "On" && text != "Off")) return false;
        // The flags are written as a whole byte, so the other bits must be carried over. From
        // 0x42, turning "log always" off gives 0x40, and turning "log wrap" on gives 0x43.
        const uint8_t byte = uint8_t(text == "On" ? (byteAt(kFlags) | mask) : (byteAt(kFlags) & ~mask));
        return record({kFlags, 1, 0}, vorncom::EcuRaw(byte, 1));
    }

    // ---- whole set-up ----
    vorncom::ICalibration* calibration() const override { return &m_calibration; }
    // The result tells the state found, not the state left behind: a call that repairs slots still
    // returns false, and the next one returns true if there were enough channels. Repairs hand out
    // channels in the order they were added. Log type 3 and a set-up without slots count as valid.
    bool validate(bool fix) override {
        if (m_logType == 3 || m_slotCount == 0) return true;
        bool valid = true;
        std::size_t next = 0;
        for (int i = 0; i < m_slotCount; ++i) {
            if (findChannel(referencedName(i))) continue;
            valid = false;
            if (fix && next < m_channels.size()) bind(i, m_channels[next++].name);
        }
        return valid;
    }
    // One line per slot: its index and the channel's name.
    void importSetup(const vorn::String& path, LogSetupChannelErrorList& errors) override {
        std::ifstream in(vorn::toStdString(path));
        // Thrown before any slot is changed.
        if (!in) throw vorn::Exception(vorn::String("Failed to open file"));
        int index = 0;
        std::string name;
        // Names end at white space, so each must be a single word. Reading stops at the first row
        // that does not begin with a number, and slots the file does not mention keep their
        // binding.
        while (in >> index >> name) {
            const vorn::String channel = vorn::String(wxString::FromUTF8(name));
            if (findChannel(channel) && index >= 0 && index < m_slotCount) {
                bind(index, channel);
                continue;
            }
            // An unknown channel and a slot index out of range are reported alike, and the
            // remaining rows are still read.
            LogSetupChannelError error;
            error.row = uint32_t(index);
            error.name = channel;
            error.entry = channel;
            error.error = "Missing";
            errors.append(error);
        }
    }
    // Writes rows such as "1 RPM", the form importSetup() reads. Slots without a name are left
    // out.
    void exportSetup(const vorn::String& path) override {
        std::ofstream out(vorn::toStdString(path));
        for (int i = 0; i < m_slotCount; ++i)
            if (!referencedName(i).empty()) out << i << ' ' << vorn::toStdString(referencedName(i)) << '\n';
    }

private:
    // Writes straight to the calibration and not through record(), so undo and redo create no
    // further commands. It keeps a reference, so the calibration must outlive the commands.
    class ByteWrite : public vorn::Command {
    public:
        ByteWrite(vorncom::ICalibration& c, vorncom::EcuDataRef ref, vorncom::EcuRaw before, vorncom::EcuRaw after)
            : m_c(c), m_ref(ref), m_before(before), m_after(after) {}
        void redo() override { m_c.write(m_ref, m_after, 2, 1); }
        void undo() override { m_c.write(m_ref, m_before, 2, 1); }
        vorn::String text() const override { return "Edit"; }

    private:
        vorncom::ICalibration& m_c;
        vorncom::EcuDataRef m_ref;
        vorncom::EcuRaw m_before, m_after;
    };

    // The old bytes must be read before the write, or undo would have nothing to restore. A
    // refused write returns false and adds no command. None is added either while the handler is
    // executing or when the value stays the same. The buffer limits a range to 8 bytes.
    bool record(const vorncom::EcuDataRef& ref, const vorncom::EcuRaw& value) {
        uint8_t before[8] = {};
        m_calibration.peek(ref, before, nullptr);
        const vorncom::EcuRaw old = vorncom::EcuRaw::fromBytes(before, int(ref.size));
        if (!m_calibration.write(ref, value, 2, 1)) return false;
        if (undo && !undo->isExecuting() && !(old == value)) {
            std::unique_ptr<vorn::Command> command = std::make_unique<ByteWrite>(m_calibration, ref, old, value);
            undo->addCommand(command);
        }
        return true;
    }
    static vorncom::ComType* objectAt(const std::vector<vorncom::ComType*>& objects, int index) {
        return index >= 0 && std::size_t(index) < objects.size() ? objects[std::size_t(index)] : nullptr;
    }
    // "log rate" and "log reset" give 0, so the reset bit can be neither read nor set through the
    // text methods.
    static uint8_t flagMask(const vorn::String& name) {
        if (name == "log always") return 0x02;
        if (name == "log wrap") return 0x01;
        return 0;
    }
    static vorncom::EcuDataRef slotRef(int index) { return {kSlots + 8 * uint32_t(index), 8, 0}; }
    uint8_t byteAt(uint32_t address) const {
        uint8_t byte = 0;
        m_calibration.peek({address, 1, 0}, &byte, nullptr);
        return byte;
    }
    // Two slots with rates add four objects: "log code 0", "log code 1", "lograte0" and
    // "lograte1". Without rate slots their bytes stay out of the comparison.
    void appendSlots(std::vector<LogSetupObject>& out) const {
        for (int i = 0; i < m_slotCount; ++i)
            out.push_back({vorn::String(wxString::Format("log code %d", i)), slotRef(i), 0});
        if (m_rateSlots)
            for (int i = 0; i < m_slotCount; ++i)
                out.push_back({vorn::String(wxString::Format("lograte%d", i)), {kRates + uint32_t(i), 1, 0}, 0});
    }

    // Not owned; it must outlive the set-up.
    vorncom::ICalibration& m_calibration;
    int m_slotCount;
    int m_logType;
    bool m_rateSlots;
    uint64_t m_loggingSize = 0;
    std::vector<LogChannelInfo> m_channels;
    // Holds only slots that have a name; a missing entry means no reference.
    std::map<int, vorn::String> m_references;
    // Mutable because slot() is const but refreshes its entry on each call.
    mutable std::vector<vorncom::EcuComCode> m_codes;
};

}  // namespace intlog::test
