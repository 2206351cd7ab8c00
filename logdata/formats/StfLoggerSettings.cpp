/*
 * Moves a logger's settings and triggers between its item and m_settings. The logger type selects
 * one of two layouts, one with a value per setting and one with packed flags; for a type in
 * neither group loading leaves the defaults and writing does nothing. Both layouts share the
 * trigger functions, which handle a trigger as two terms. Reading a term looks its channel up in
 * m_outputs, so the outputs and their bookmarks must be in place before the settings are loaded.
 */
#include "logdata/formats/StfLoggerSettings.h"

#include "ecu/session/base/StfIds.h"
#include "logdata/files/LogSensorInformation.h"
#include "logdata/formats/StfFile.h"
#include "logdata/formats/StfLayout.h"

#include <algorithm>

namespace yev::stf {

namespace ids = vorncom::stf;
using vorn::String;

namespace {

uint8_t byteOf(const Corvane5::Item& item, int vid, uint8_t fallback = 0) {
    return item.getValue<uint8_t>(vid, fallback);
}

bool flagOf(const Corvane5::Item& item, int vid) { return byteOf(item, vid) != 0; }

// Gives 0 for a term without a channel and for a channel whose sensor information is missing or of
// another type.
uint8_t sensorNarrowing(const TriggerTerm& term) {
    if (!term.channel) return 0;
    const auto* sensor = dynamic_cast<const LogSensorInformation*>(term.channel->sensorInfoRef().get());
    return sensor ? sensor->narrowing : 0;
}

}  // namespace

// Selects the layout in both loadLoggerSettings and writeLoggerSettings, and decides whether
// writeTriggerTerm stores a slot. A type added here must not also be in isOlderSettingsLoggerType,
// whose branch would then never be reached.
bool isQfLoggerType(uint16_t type) { return type == 25 || type == 28 || type == 30 || type == 31; }

bool isOlderSettingsLoggerType(uint16_t type) { return type == 3 || type == 12 || type == 15 || type == 16; }

// Packs a trigger into one byte: 4 for combination 2, then 1, 8 and 16 for the first term and 2,
// 32 and 64 for the second. With combination 2, a first term of comparison 2 and narrowing 1, and
// a second of comparison 0 and narrowing 9, the code is 4 + 1 + 8 + 64 = 77.
uint8_t triggerCode(const Trigger& trigger) {
    uint8_t code = trigger.combination == 2 ? 4 : 0;
    const auto termCode = [](const TriggerTerm& term, uint8_t compare, uint8_t byte, uint8_t bits) {
        uint8_t part = term.comparison == 2 ? compare : 0;
        const uint8_t narrowing = sensorNarrowing(term);
        if (narrowing == 1) part |= byte;
        if (narrowing == 9) part |= bits;
        return part;
    };
    code |= termCode(trigger.terms[0], 1, 8, 16);
    code |= termCode(trigger.terms[1], 2, 32, 64);
    return code;
}

TriggerTerm File::readTriggerTerm(const Corvane5::Item& item) const {
    TriggerTerm term;
    term.comparison = byteOf(item, ids::VID_TRIGGER_COMPARISON);
    // NaN marks a threshold that is not stored, as 0 would be a valid one; writeLoggerSettings
    // tests for it before creating a condition item.
    term.threshold = item.getValue<double>(ids::VID_TRIGGER_THRESHOLD, std::nan(""));
    term.bitmask = item.getValue<uint64_t>(ids::VID_BITMASK, uint64_t(0));
    term.elementType = item.getValue<uint16_t>(ids::VID_TRIGGER_ELEMENT_TYPE, uint16_t(0));
    term.channelName = item.getUtf16(ids::VID_NAME);
    bool hasSlot = false;
    term.slot = item.getValue<uint8_t>(ids::VID_TRIGGER_SLOT, uint8_t(0), &hasSlot);
    // Slot 255 means the beacon, which is not an output. The term takes the beacon's name and
    // returns before any channel is looked up.
    if (hasSlot && term.slot == 255) {
        term.beacon = true;
        term.channelName = m_beaconName;
        return term;
    }
    // The reference is tried first and the stored name only when no output matches it, so a term
    // still finds its channel when the name no longer agrees.
    const Corvane5::Item target = item.reference(ids::REF_SOURCE);
    if (target && !target.isDetached())
        for (const vorn::RCPtr<Output>& output : m_outputs)
            if (bookmarked(output->info()->logger.loggerBookmarks[1]) == target) {
                term.channel = output->info();
                break;
            }
    // Among outputs of the same name the first in m_outputs is taken.
    if (!term.channel && !term.channelName.empty())
        for (const vorn::RCPtr<Output>& output : m_outputs)
            if (output->info()->name == term.channelName) {
                term.channel = output->info();
                break;
            }
    // A resolved term takes the channel's current name. An unresolved one keeps the stored name,
    // so writing it back does not lose it.
    if (term.channel) term.channelName = term.channel->name;
    return term;
}

void File::writeTriggerTerm(Corvane5::Item& item, const TriggerTerm& term) {
    item.setValue<uint8_t>(ids::VID_TRIGGER_COMPARISON, term.comparison);
    item.setValue<double>(ids::VID_TRIGGER_THRESHOLD, term.threshold);
    item.setValue<uint64_t>(ids::VID_BITMASK, term.bitmask);
    item.setValue<uint16_t>(ids::VID_TRIGGER_ELEMENT_TYPE, term.elementType);
    const String name = term.beacon ? m_beaconName : term.channel ? term.channel->name : term.channelName;
    item.setUtf16OrDelete(ids::VID_NAME, name);
    if (isQfLoggerType(m_loggerType)) item.setValue<uint8_t>(ids::VID_TRIGGER_SLOT, term.beacon ? 255 : term.slot);
    // The beacon and an unresolved channel have no target, which leads to the removal of an
    // existing reference below.
    const Corvane5::Item target =
        term.channel && !term.beacon ? bookmarked(term.channel->logger.loggerBookmarks[1]) : Corvane5::Item();
    if (target) {
        // A reference that already points to the target is left alone rather than created again.
        if (!(item.reference(ids::REF_SOURCE) == target)) item.createReference(ids::REF_SOURCE, ids::VID_NAME, target);
    } else if (item.reference(ids::REF_SOURCE)) {
        // A reference left behind would take precedence over the name in readTriggerTerm and tie
        // the term to its former channel.
        item.removeReference(ids::REF_SOURCE);
    }
}

Trigger File::readTrigger(const Corvane5::Item& item) const {
    Trigger trigger;
    uint32_t k = 0;
    for (const Corvane5::Item& term : item.children(ids::TID_TRIGGER_TERM)) {
        // The combination belongs to the whole trigger but is stored on its first term, and is
        // read even when that term is detached.
        if (k == 0) trigger.combination = byteOf(term, ids::VID_TRIGGER_COMBINE);
        if (!term.isDetached()) trigger.terms[k] = readTriggerTerm(term);
        // Detached terms are counted too, so the second term stays the second. Stopping at two
        // keeps the index within the terms a trigger has.
        if (++k == 2) break;
    }
    return trigger;
}

void File::writeTrigger(Corvane5::Item& item, const Trigger& trigger) {
    // Both terms are given an item, even an empty one, because they are told apart by position
    // alone.
    while (item.childCount(ids::TID_TRIGGER_TERM) < 2)
        if (!item.appendChild(ids::TID_TRIGGER_TERM)) return;
    for (uint32_t k = 0; k < 2; ++k) {
        Corvane5::Item term = item.child(ids::TID_TRIGGER_TERM, k);
        if (!term) continue;
        if (k == 0) term.setValue<uint8_t>(ids::VID_TRIGGER_COMBINE, trigger.combination);
        writeTriggerTerm(term, trigger.terms[k]);
    }
    // Here the id is set on the trigger item and holds the packed code, unlike the combination
    // stored under the same id on the first term. readTrigger does not read it back; it is derived
    // from the terms on each write. Type 25 is the one type of isQfLoggerType that gets no code.
    if (m_loggerType == 28 || m_loggerType == 30 || m_loggerType == 31)
        item.setValue<uint8_t>(ids::VID_TRIGGER_COMBINE, triggerCode(trigger));
}

void File::loadLoggerSettings() {
    // Starting from defaults keeps settings of an earlier load, or of the other layout, from
    // surviving.
    m_settings = LoggerSettings();
    const Corvane5::Item& l = m_logger;
    if (isQfLoggerType(m_loggerType)) {
        m_settings.canId = readCanId(l, ids::VID_LOGGER_CAN_ID, ids::VID_LOGGER_CAN_ID_EXT);
        m_settings.v6013 = flagOf(l, ids::VID_LOGGER_6013);
        m_settings.v6003 = byteOf(l, ids::VID_LOGGER_6003);
        m_settings.v10011 = l.getValue<uint32_t>(ids::VID_LOGGER_10011, 9600u);
        m_settings.v6026 = byteOf(l, ids::VID_LOGGER_6026);
        m_settings.v6008 = byteOf(l, ids::VID_LOGGER_6008);
        m_settings.v6009 = byteOf(l, ids::VID_LOGGER_6009);
        m_settings.v6063 = byteOf(l, ids::VID_LOGGER_6063);
        m_settings.v6064 = byteOf(l, ids::VID_LOGGER_6064);
        m_settings.v6045 = flagOf(l, ids::VID_LOGGER_6045);
        m_settings.v6066 = flagOf(l, ids::VID_LOGGER_6066);
        m_settings.v6067 = flagOf(l, ids::VID_LOGGER_6067);
        m_settings.v6069 = flagOf(l, ids::VID_LOGGER_6069);
        m_settings.v6114 = flagOf(l, ids::VID_LOGGER_6114);
        m_settings.v8033 = l.getValue<uint16_t>(ids::VID_LOGGER_8033, uint16_t(5000));
        m_settings.v6123 = byteOf(l, ids::VID_LOGGER_6123);
        // Two bytes share one value: 0x0302 gives 2 for v10054Low and 3 for v10054High. The upper
        // 16 bits are ignored.
        const uint32_t pair = l.getValue<uint32_t>(ids::VID_LOGGER_10054, 0u);
        m_settings.v10054Low = uint8_t(pair);
        m_settings.v10054High = uint8_t(pair >> 8);
        const Corvane5::Item condition = l.firstChild(ids::TID_LOGGER_SETTINGS);
        if (condition && !condition.isDetached()) m_settings.condition = readTriggerTerm(condition);
        // The index counts detached items as well, so a detached first trigger leaves first unset
        // and the next item still goes to second.
        for (auto item = l.children(ids::TID_TRIGGER); item != std::default_sentinel && item.index() < 2; ++item) {
            if (item->isDetached()) continue;
            (item.index() == 0 ? m_settings.first : m_settings.second) = readTrigger(*item);
        }
    } else if (isOlderSettingsLoggerType(m_loggerType)) {
        // Bits 0 to 3 are plain flags, while bit 7 is inverted: 0x85 gives v6008 = 1, v6063 = 0,
        // v6013 true, oldFlag3 false and oldFlagOn false. When the value is missing, 0 is read and
        // oldFlagOn is true.
        const uint8_t flags = byteOf(l, ids::VID_OLD_LOGGER_FLAGS);
        m_settings.v6008 = flags & 1;
        m_settings.v6063 = (flags >> 1) & 1;
        m_settings.v6013 = (flags & 4) != 0;
        m_settings.oldFlag3 = (flags & 8) != 0;
        m_settings.oldFlagOn = (flags & 0x80) == 0;
        m_settings.v6009 = m_settings.v6064 = 0;
        m_settings.oldFlags2 = uint8_t(l.getValue<uint32_t>(ids::VID_OLD_LOGGER_FLAGS2, 0u) & 0x3F);
        m_settings.v10017 = uint16_t(l.getValue<uint32_t>(ids::VID_OLD_LOGGER_10017, 0u));
        m_settings.v10018 = uint16_t(l.getValue<uint32_t>(ids::VID_OLD_LOGGER_10018, 0u));
        m_settings.v10026 = uint16_t(l.getValue<uint32_t>(ids::VID_OLD_LOGGER_10026, 1408u));
        m_settings.v10027 = uint16_t(l.getValue<uint32_t>(ids::VID_OLD_LOGGER_10027, 1408u));
        const uint32_t count = l.childCount(ids::TID_TRIGGER);
        // There are at least eight triggers: three stored ones give eight with five defaults, ten
        // stored ones give ten. A detached item leaves its place at the default instead of moving
        // the later ones up.
        m_settings.triggers.assign(std::max<uint32_t>(8, count), Trigger());
        for (auto item = l.children(ids::TID_TRIGGER); item != std::default_sentinel; ++item)
            if (item.index() < count && !item->isDetached()) m_settings.triggers[item.index()] = readTrigger(*item);
    }
}

void File::writeLoggerSettings() {
    Corvane5::Item& l = m_logger;
    const LoggerSettings& s = m_settings;
    if (isQfLoggerType(m_loggerType)) {
        if (s.canId)
            writeCanId(l, *s.canId, ids::VID_LOGGER_CAN_ID, ids::VID_LOGGER_CAN_ID_EXT);
        else
            writeCanId(l, vorn::CanId(), ids::VID_LOGGER_CAN_ID, ids::VID_LOGGER_CAN_ID_EXT);
        l.setValue<uint8_t>(ids::VID_LOGGER_6013, s.v6013 ? 1 : 0);
        l.setValue<uint8_t>(ids::VID_LOGGER_6003, s.v6003);
        l.setValue<uint32_t>(ids::VID_LOGGER_10011, s.v10011);
        l.setValue<uint8_t>(ids::VID_LOGGER_6026, s.v6026);
        l.setValue<uint8_t>(ids::VID_LOGGER_6008, s.v6008);
        l.setValue<uint8_t>(ids::VID_LOGGER_6009, s.v6009);
        l.setValue<uint8_t>(ids::VID_LOGGER_6063, s.v6063);
        l.setValue<uint8_t>(ids::VID_LOGGER_6064, s.v6064);
        l.setValue<uint8_t>(ids::VID_LOGGER_6045, s.v6045 ? 1 : 0);
        l.setValue<uint8_t>(ids::VID_LOGGER_6066, s.v6066 ? 1 : 0);
        l.setValue<uint8_t>(ids::VID_LOGGER_6067, s.v6067 ? 1 : 0);
        l.setValue<uint8_t>(ids::VID_LOGGER_6069, s.v6069 ? 1 : 0);
        l.setValue<uint8_t>(ids::VID_LOGGER_6114, s.v6114 ? 1 : 0);
        l.setValue<uint16_t>(ids::VID_LOGGER_8033, s.v8033);
        l.setValue<uint8_t>(ids::VID_LOGGER_6123, s.v6123);
        // The inverse of the split on loading: 2 and 3 become 0x0302.
        l.setValue<uint32_t>(ids::VID_LOGGER_10054, uint32_t(s.v10054Low) | uint32_t(s.v10054High) << 8);
        Corvane5::Item condition = l.firstChild(ids::TID_LOGGER_SETTINGS);
        // A new condition item is made only for a condition with a source and a threshold. An item
        // that already exists is written in any case, and is reset to a default term when there is
        // no condition.
        const bool complete = s.condition && (s.condition->channel || s.condition->beacon) &&
                              !std::isnan(s.condition->threshold);
        if (!condition && complete) condition = l.appendChild(ids::TID_LOGGER_SETTINGS);
        if (condition) writeTriggerTerm(condition, s.condition ? *s.condition : TriggerTerm());
        // Triggers are stored by position, so a second one counts only together with a first.
        const uint32_t wanted = s.first ? (s.second ? 2 : 1) : 0;
        while (l.childCount(ids::TID_TRIGGER) < wanted)
            if (!l.appendChild(ids::TID_TRIGGER)) break;
        // Surplus items are taken from the end, so the ones kept hold their positions and are
        // updated in place. Leaving the loop when a removal fails keeps it from running forever.
        while (l.childCount(ids::TID_TRIGGER) > wanted) {
            Corvane5::Item surplus = l.lastChild(ids::TID_TRIGGER);
            if (!surplus || surplus.remove() != 0) break;
        }
        if (wanted >= 1)
            if (Corvane5::Item item = l.child(ids::TID_TRIGGER, 0)) writeTrigger(item, *s.first);
        if (wanted == 2)
            if (Corvane5::Item item = l.child(ids::TID_TRIGGER, 1)) writeTrigger(item, *s.second);
    } else if (isOlderSettingsLoggerType(m_loggerType)) {
        // The byte is built anew with the bit positions of loadLoggerSettings, including the
        // inverted bit 7. Any nonzero v6008 or v6063 is stored as a single bit.
        uint8_t flags = 0;
        if (s.v6008 != 0) flags |= 1;
        if (s.v6063 != 0) flags |= 2;
        if (s.v6013) flags |= 4;
        if (s.oldFlag3) flags |= 8;
        if (!s.oldFlagOn) flags |= 0x80;
        l.setValue<uint8_t>(ids::VID_OLD_LOGGER_FLAGS, flags);
        l.setValue<uint32_t>(ids::VID_OLD_LOGGER_FLAGS2, s.oldFlags2 & 0x3Fu);
        l.setValue<uint32_t>(ids::VID_OLD_LOGGER_10017, s.v10017);
        l.setValue<uint32_t>(ids::VID_OLD_LOGGER_10018, s.v10018);
        l.setValue<uint32_t>(ids::VID_OLD_LOGGER_10026, s.v10026);
        l.setValue<uint32_t>(ids::VID_OLD_LOGGER_10027, s.v10027);
        // Unlike the other layout, this one replaces all trigger items. Appending them in vector
        // order makes each index the item's position, which is how loading assigns them again.
        l.deleteChildren(ids::TID_TRIGGER);
        for (const Trigger& trigger : s.triggers)
            if (Corvane5::Item item = l.appendChild(ids::TID_TRIGGER)) writeTrigger(item, trigger);
    }
}

}  // namespace yev::stf
