#pragma once
// An internal logging set-up read by the program's own channel from a small
// definition built in code, its values in a working ECU whose calibration
// lies in one region, so that its undo handler records every edit. Channel
// slot i is the 4-byte option "log code <i+1>" at 0x1000 + 8 i, rate slot i
// the byte "lograte<i+1>" at 0x2000 + i (default data 10), the log rate one
// byte at 0x3000, and the bit fields "log wrap" (bit 0), "log always"
// (bit 1) and "log reset" (bit 7) share the byte at 0x3001; the two
// conditions read "Off" and "On".

#include "app/base/intlog/InternalLoggingChannel.h"

#include "ecu/definition/Enumeration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"

#include <wx/string.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace intlog::test {

class LoggingSetupFixture {
public:
    static constexpr uint32_t kSlots = 0x1000, kRates = 0x2000, kLogRate = 0x3000, kFlags = 0x3001;
    static constexpr uint8_t kDefaultRate = 10;

    // logType 0 normal, 1 linear, 2 "v0.06", 3 "RX36_00v01". With rateSlots,
    // every slot but those in withoutRate has its rate option. widths gives
    // the first slots' byte sizes (2 holds a literal), the rest take 4.
    explicit LoggingSetupFixture(int slots, int logType = 0, bool rateSlots = false,
                                 const std::vector<int>& withoutRate = {}, const std::vector<uint32_t>& widths = {}) {
        vorncom::Vyn* d = m_definition.get();
        d->setName(vorn::String("Logging Bench"));
        auto* region = new vorncom::Region(d, 0x2100, {kSlots, 1, 0}, {vorncom::kNoEcuAddress, 1, 0},
                                           vorn::String("CAL"), 0);
        region->setLayout(vorncom::Region::kLayoutNoChecksum);
        d->regions().append(region);
        static const char* const kTypes[] = {"normal", "linear", "v0.06", "RX36_00v01"};
        if (logType >= 0 && logType < 4)
            d->systemConstants().push_back({vorn::String("LOG_TYPE"), vorn::String(kTypes[logType])});

        for (int i = 0; i < slots; ++i)
            option(wxString::Format("log code %d", i + 1), kSlots + 8 * uint32_t(i),
                   std::size_t(i) < widths.size() ? widths[std::size_t(i)] : 4);
        if (rateSlots)
            for (int i = 0; i < slots; ++i)
                if (std::find(withoutRate.begin(), withoutRate.end(), i) == withoutRate.end())
                    option(wxString::Format("lograte%d", i + 1), kRates + uint32_t(i), 1)->setDefaults({kDefaultRate});
        option("log rate", kLogRate, 1);
        option("log wrap", kFlags, 1, 0x01)->setEnumerationIndex(onOff(0x01));
        option("log always", kFlags, 1, 0x02)->setEnumerationIndex(onOff(0x02));
        option("log reset", kFlags, 1, 0x80);

        working.setVyn(d);
        m_calibration = working.newCalibration();
        // The objects' own editors write where the channel does.
        d->setCalibration(&working);
        // The set-up starts all zero, its defaults unapplied.
        const std::vector<uint8_t> zeros(0x2100, 0);
        m_calibration->writeWithState({kSlots, uint32_t(zeros.size()), 0}, zeros.data(), nullptr, 1);
        m_channel = std::make_unique<InternalLoggingChannel>(0, d, &working);
    }
    ~LoggingSetupFixture() {
        m_channel.reset();
        m_definition->setCalibration(nullptr);
        working.setUndoHandler(nullptr);
        working.setCalibration(nullptr);
        working.setVyn(nullptr);
    }
    LoggingSetupFixture(const LoggingSetupFixture&) = delete;
    LoggingSetupFixture& operator=(const LoggingSetupFixture&) = delete;

    InternalLoggingChannel& setup() { return *m_channel; }
    // The channels "RPM" (0x100, 2 bytes), "Load" (0x104, 1) and "Lambda"
    // (0x108, 4).
    void addBenchChannels() {
        addChannel(vorn::String("RPM"), 0x100, 2);
        addChannel(vorn::String("Load"), 0x104, 1);
        addChannel(vorn::String("Lambda"), 0x108, 4);
    }
    vorncom::Vyn& definition() { return *m_definition; }

    vorncom::Parameter* addChannel(const vorn::String& name, uint32_t address, uint32_t size, uint16_t extension = 0) {
        return static_cast<vorncom::Parameter*>(m_definition->channels().append(
            new vorncom::Parameter(m_definition.get(), name, vorncom::EcuDataRef{address, size, extension})));
    }
    // Sets a slot as a user's binding would, for fixtures.
    void bind(int index, const vorn::String& channel) {
        if (auto info = m_channel->findChannel(channel)) {
            m_channel->setSlotCode(index, vorncom::EcuComCode::fromDataRef(info->ref));
            m_channel->setSlotReference(index, channel);
        }
    }
    // The rates' enumeration "1", "2", "5", "10" (raw values alike).
    void offerRateChoices() {
        vorncom::Vyn* d = m_definition.get();
        auto* rates = static_cast<vorncom::Enumeration*>(d->enumerations().append(new vorncom::Enumeration(d)));
        rates->setName(vorn::String("Rates"));
        for (uint8_t value : {1, 2, 5, 10})
            rates->addEntry(vorn::String(wxString::Format("%u", unsigned(value))), vorncom::Var(value));
        for (vorncom::Option* rate : m_channel->logRates())
            if (rate) rate->setEnumerationIndex(d->enumerations().count() - 1);
    }
    // A change the undo handler does not see, as from outside the window.
    void poke(uint32_t address, uint8_t value) {
        m_calibration->writeWithState({address, 1, 0}, &value, nullptr, 1);
    }
    uint8_t byteAt(uint32_t address) const {
        uint8_t byte = 0;
        m_calibration->peek({address, 1, 0}, &byte, nullptr);
        return byte;
    }

private:
    // "Off" and "On" of a bit field, whose values keep the bits in place.
    int onOff(uint8_t mask) {
        vorncom::Vyn* d = m_definition.get();
        auto* e = static_cast<vorncom::Enumeration*>(d->enumerations().append(new vorncom::Enumeration(d)));
        e->setName(vorn::String(wxString::Format("Off On %u", unsigned(mask))));
        e->addEntry(vorn::String("Off"), vorncom::Var(uint8_t(0)));
        e->addEntry(vorn::String("On"), vorncom::Var(mask));
        return d->enumerations().count() - 1;
    }
    vorncom::Option* option(const wxString& name, uint32_t address, uint32_t size, uint64_t mask = 0) {
        auto* o = new vorncom::Option(m_definition.get(), vorn::String(name), vorncom::EcuDataRef{address, size, 0});
        if (mask) o->setBitMask(mask);
        return static_cast<vorncom::Option*>(m_definition->options().append(o));
    }

    vorn::RefCountedGuardedPtr<vorncom::Vyn> m_definition{new vorncom::Vyn};

public:
    // The working copy: the ECU every value of the set-up is read from and
    // written to.
    vorncom::Ecu working;

private:
    vorn::RefCountedGuardedPtr<vorncom::Calibration> m_calibration;
    std::unique_ptr<InternalLoggingChannel> m_channel;
};

// A set-up file whose slots log the named channels in order, written from a
// bench that also has "Boost" (0x10C, 2 bytes).
inline void writeSetupFile(const vorn::String& path, const std::vector<const char*>& names) {
    LoggingSetupFixture source(int(names.size()));
    // Another definition: a name it lacks is reported, not kept.
    source.definition().setName(vorn::String("Other Bench"));
    source.definition().updateIdentity();
    source.addBenchChannels();
    source.addChannel(vorn::String("Boost"), 0x10C, 2);
    for (std::size_t i = 0; i < names.size(); ++i) source.bind(int(i), vorn::String(names[i]));
    source.setup().exportSetup(path);
}

}  // namespace intlog::test
