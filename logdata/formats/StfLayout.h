#pragma once
// The encodings of an STF document's values: where the logger item is, how
// rates, CAN identifiers, run records and identifiers are stored, and the
// rules by which they are read back. The ids are those of
// ecu/session/base/StfIds.h.

#include "ecu/session/base/Corvane5.h"
#include "framework/core/CanId.h"
#include "framework/core/Rational64.h"
#include "framework/core/String.h"
#include "framework/services/system/Uuid.h"
#include "logdata/files/SampleRate.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace yev::stf {

// The seconds per tick of a file that stores none.
inline const vorn::Rational kDefaultTimeBase{1, 1000};

// The root's first child of kind 1, 2, ... 32 (9 skipped) that exists and
// is attached; null when there is none.
Corvane5::Item findLoggerItem(const Corvane5::Item& root);

// The rate stored on an item; throws vorn::Exception "Unknown log rate %0"
// for a stored negative rate without meaning.
SampleRate readRate(const Corvane5::Item& item, const vorn::Rational& timeBase);
// Throws vorn::Exception "stf::File::writeRate: Log rate type not handled."
// for a kind without a stored form, and "stf::File::writeRate: Log rate out
// of range." for a period whose microseconds do not fit the stored 32 bits.
void writeRate(Corvane5::Item& item, const SampleRate& rate, const vorn::Rational& timeBase);
// The index of the period in the rate table, or -1.
int rateIndexOfPeriod(const SampleRate& rate);

// A CAN identifier stored in a short and a long form value; none when
// neither is there.
std::optional<vorn::CanId> readCanId(const Corvane5::Item& item, int shortVid, int longVid);
// Writes the form the identifier needs and deletes the other; a none
// identifier deletes both.
void writeCanId(Corvane5::Item& item, vorn::CanId id, int shortVid, int longVid);

// A stored marker kind without override, normalised.
uint8_t normaliseMarkerKind(uint8_t kind);

// One run record (marker) of a log.
struct RunRecord {
    uint32_t timeMs = 0;
    uint8_t kind = 0;  // normalised unless overridden
    bool overridden = false;
    bool enabled = false;
    uint8_t active = 1;
    bool split = false;
    vorn::String name;
    vorn::String note;
    // The wall-clock date; a year of 0 means none.
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    uint16_t millisecond = 0;
    // Made fresh when the record is read or made; never stored. It matches
    // records to the markers made of them.
    vorn::Uuid id{vorn::Uuid::Create};
    // The bookmark of the record's item; -1 none.
    int32_t bookmark = -1;
};

RunRecord readRunRecord(const Corvane5::Item& item);
// A record without a date is written with the date 2000-01-01.
void writeRunRecord(Corvane5::Item& item, const RunRecord& record);
// The records under the logger item, sorted by time.
std::vector<RunRecord> readRunRecords(const Corvane5::Item& logger);
// The stored lap marker kind, or the kind of the first record in time order
// above 2 without override; 32 without one.
uint8_t lapMarkerKind(const Corvane5::Item& logger, const std::vector<RunRecord>& records);

// Identifier texts: 32 upper-case hexadecimal digits in storage order.
void writeUuid(Corvane5::Item& item, const vorn::Uuid& id);
// The null identifier when the value is missing or does not parse; a text
// of more than 32 characters is read as the dashed form.
vorn::Uuid readUuid(const Corvane5::Item& item);

}  // namespace yev::stf
