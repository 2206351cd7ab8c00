#include "app/base/conversion/CalibrationProcessor.h"

#include "app/base/browser/ItemMatching.h"
#include "app/base/conversion/SiteConverters.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/session/CalibrationAspect.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/String.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cwctype>
#include <tuple>
#include <utility>

namespace vorncom {

int itemCount(ItemKind kind, const Vyn* definition) {
    if (!definition) return 0;
    switch (kind) {
    case ItemKind::Options: return definition->options().count();
    case ItemKind::Tables: return definition->tables().count();
    case ItemKind::Maps: return definition->maps().count();
    case ItemKind::DataStream: return definition->dataStream() ? 1 : 0;
    }
    return 0;
}

MetaObject* itemAt(ItemKind kind, const Vyn* definition, int index) {
    if (!definition) return nullptr;
    switch (kind) {
    case ItemKind::Options: return definition->options().at(index);
    case ItemKind::Tables: return definition->tables().at(index);
    case ItemKind::Maps: return definition->maps().at(index);
    case ItemKind::DataStream: return index == 0 ? definition->dataStream() : nullptr;
    }
    return nullptr;
}

vorn::String itemText(const MetaObject& item) {
    return typeDisplayName(item) + vorn::String(L" \"") + item.name() + vorn::String(L"\"");
}

void ConversionContext::remark(const vorn::String& text) const {
    if (processor) processor->messages(text);
}

namespace {

// A calibration's aspects when they select anything.
CalibrationAspectSet* aspectOf(ICalibration* calibration) {
    CalibrationAspectSet* set = calibration ? calibration->aspects() : nullptr;
    if (!set) return nullptr;
    for (const CalibrationAspect& aspect : set->aspects())
        if (!aspect.empty()) return set;
    return nullptr;
}

bool inAspect(const CalibrationAspectSet* aspect, const MetaObject* item) { return !aspect || aspect->contains(item); }

void setUserScalarsActive(Vyn* definition, bool active) {
    if (!definition) return;
    EcuItemCollection& scalars = definition->userScalars();
    for (int i = 0; i < scalars.count(); ++i) scalars.at(i)->setEnabled(active);
}

bool switchNamesOff(Vyn* definition) {
    if (!definition || !definition->dynamicNames()) return false;
    definition->setDynamicNames(false);
    return true;
}

}  // namespace

// ---- the switches of a run -----------------------------------------------------

DefinitionSwitches::DefinitionSwitches(Vyn* dest, Vyn* source, bool userScalars)
    : m_dest(dest), m_source(source), m_userScalars(userScalars) {
    if (m_userScalars) {
        setUserScalarsActive(m_dest, false);
        setUserScalarsActive(m_source, false);
    }
    m_destNames = switchNamesOff(m_dest);
    m_sourceNames = switchNamesOff(m_source);
}

DefinitionSwitches::~DefinitionSwitches() {
    if (m_sourceNames) m_source->setDynamicNames(true);
    if (m_destNames) m_dest->setDynamicNames(true);
    if (m_userScalars) {
        setUserScalarsActive(m_source, true);
        setUserScalarsActive(m_dest, true);
    }
}

// ---- the lists -------------------------------------------------------------------

CalibrationProcessor::~CalibrationProcessor() = default;

bool CalibrationProcessor::holds(const ItemList& list, const MetaObject* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

void CalibrationProcessor::add(ItemList& list, MetaObject* item) {
    if (!holds(list, item)) list.push_back(item);
}

void CalibrationProcessor::remove(ItemList& list, const MetaObject* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

int CalibrationProcessor::slotOf(const ItemList& list) const {
    const ItemList* lists[6] = {&usedSource, &unusedSource, &skippedSource, &convertedDest, &unassignedDest, &skippedDest};
    for (int i = 0; i < 6; ++i)
        if (lists[i] == &list) return i;
    return -1;
}

void CalibrationProcessor::syncMembership() {
    const ItemList* lists[6] = {&usedSource, &unusedSource, &skippedSource, &convertedDest, &unassignedDest, &skippedDest};
    // Owners add and remove whole items between runs, which changes a
    // list's size; a set of the same size is kept.
    for (int i = 0; i < 6; ++i)
        if (m_members[i].size() != lists[i]->size())
            m_members[i] = std::unordered_set<const MetaObject*>(lists[i]->begin(), lists[i]->end());
}

bool CalibrationProcessor::has(const ItemList& list, const MetaObject* item) const {
    const int slot = slotOf(list);
    return slot < 0 ? holds(list, item) : m_members[slot].count(item) != 0;
}

void CalibrationProcessor::put(ItemList& list, MetaObject* item) {
    const int slot = slotOf(list);
    if (slot < 0) return add(list, item);
    if (m_members[slot].insert(item).second) list.push_back(item);
}

void CalibrationProcessor::drop(ItemList& list, const MetaObject* item) {
    const int slot = slotOf(list);
    if (slot < 0) return remove(list, item);
    if (m_members[slot].erase(item)) remove(list, item);
}

void CalibrationProcessor::markUnassigned(MetaObject* item) {
    if (!isConverted(item)) put(unassignedDest, item);
}

void CalibrationProcessor::skipPair(MetaObject* dest, MetaObject* source) {
    put(skippedSource, source);
    drop(unusedSource, source);
    put(skippedDest, dest);
    drop(unassignedDest, dest);
}

void CalibrationProcessor::donePair(MetaObject* dest, MetaObject* source) {
    put(usedSource, source);
    drop(unusedSource, source);
    put(convertedDest, dest);
    drop(unassignedDest, dest);
}

void CalibrationProcessor::collectUnused(ItemKind kind, const Vyn* sourceDefinition) {
    const int n = itemCount(kind, sourceDefinition);
    for (int i = 0; i < n; ++i)
        if (MetaObject* item = itemAt(kind, sourceDefinition, i);
            item && !has(usedSource, item) && !has(skippedSource, item))
            put(unusedSource, item);
}

void CalibrationProcessor::reset() {
    for (ItemList* list : {&usedSource, &unusedSource, &skippedSource, &convertedDest, &unassignedDest, &skippedDest})
        list->clear();
    for (auto& members : m_members) members.clear();
}

// ---- lookups -----------------------------------------------------------------------

namespace {

std::wstring keyOf(const vorn::String& name) {
    std::wstring key;
    key.reserve(name.length());
    for (auto c : name) key.push_back(wchar_t(std::towlower(wint_t(wchar_t(c)))));
    return key;
}

// Whether every pair the matcher accepts has matching names.
bool pairsByName(const VynItemMatcher& matcher) {
    if (dynamic_cast<const VynNameMatcher*>(&matcher) || dynamic_cast<const VynNameAndProfileMatcher*>(&matcher))
        return true;
    if (auto* binary = dynamic_cast<const BinaryCompatibleVynItemMatcher*>(&matcher)) return pairsByName(binary->inner());
    return false;
}

}  // namespace

MatchIndex::MatchIndex(ItemKind kind, const Vyn* source, const VynItemMatcher& matcher)
    : m_kind(kind), m_source(source), m_matcher(matcher) {
    const int n = itemCount(kind, source);
    // A handful of items is searched faster than indexed.
    if (n < 16) return;
    if (pairsByName(matcher)) {
        m_key = Key::Name;
        for (int i = 0; i < n; ++i) {
            const MetaObject* item = itemAt(kind, source, i);
            if (!item) continue;
            m_names[keyOf(item->name())].push_back(i);
            for (int k = 0; k < item->oldNameCount(); ++k) m_oldNames[keyOf(item->oldName(k))].push_back(i);
        }
    } else if (dynamic_cast<const VynIndexMatcher*>(&matcher)) {
        m_key = Key::Index;
        for (int i = 0; i < n; ++i)
            if (const MetaObject* item = itemAt(kind, source, i)) m_positions[item->vynIndex()].push_back(i);
    } else if (dynamic_cast<const VynDataRefMatcher*>(&matcher)) {
        m_key = Key::Memory;
        for (int i = 0; i < n; ++i)
            if (const MetaObject* item = itemAt(kind, source, i)) {
                const EcuDataRef ref = item->dataRef();
                m_memory[MemoryKey(ref.address, ref.size, ref.extension)].push_back(i);
            }
    }
}

void MatchIndex::tryIn(const std::vector<int>* positions, std::vector<int>& out) const {
    if (positions) out.insert(out.end(), positions->begin(), positions->end());
}

MetaObject* MatchIndex::find(const MetaObject* destItem) const {
    if (m_key == Key::None) return CalibrationProcessor::findMatch(m_kind, destItem, m_source, m_matcher);
    const auto in = [](const auto& map, const auto& key) -> const std::vector<int>* {
        const auto found = map.find(key);
        return found == map.end() ? nullptr : &found->second;
    };
    std::vector<int>& candidates = m_candidates;
    candidates.clear();
    switch (m_key) {
    case Key::Name: {
        const std::wstring name = keyOf(destItem->name());
        tryIn(in(m_names, name), candidates);
        tryIn(in(m_oldNames, name), candidates);
        for (int k = 0; k < destItem->oldNameCount(); ++k) tryIn(in(m_names, keyOf(destItem->oldName(k))), candidates);
        break;
    }
    case Key::Index: tryIn(in(m_positions, destItem->vynIndex()), candidates); break;
    case Key::Memory: {
        const EcuDataRef ref = destItem->dataRef();
        tryIn(in(m_memory, MemoryKey(ref.address, ref.size, ref.extension)), candidates);
        break;
    }
    case Key::None: break;
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (int i : candidates)
        if (MetaObject* candidate = itemAt(m_kind, m_source, i); candidate && m_matcher.matches(destItem, candidate))
            return candidate;
    return nullptr;
}

void OverlapIndex::build(ItemKind kind, const Vyn* definition, ICalibration* calibration) {
    m_spans.clear();
    m_longest = 0;
    const int n = itemCount(kind, definition);
    for (int i = 0; i < n; ++i) {
        const MetaObject* item = itemAt(kind, definition, i);
        if (!item) continue;
        const EcuDataRef ref = item->fullDataRef(calibration);
        if (ref.size == 0 || ref.address == kNoEcuAddress) continue;
        m_spans.push_back({ref.extension, ref.address, uint64_t(ref.address) + ref.size, i});
        m_longest = std::max<uint64_t>(m_longest, ref.size);
    }
    std::sort(m_spans.begin(), m_spans.end(), [](const Span& a, const Span& b) {
        return std::tie(a.extension, a.start) < std::tie(b.extension, b.start);
    });
    m_built = true;
}

void OverlapIndex::overlapping(const EcuDataRef& range, std::vector<int>& out) const {
    out.clear();
    if (range.size == 0 || range.address == kNoEcuAddress) return;
    const uint64_t start = range.address, end = uint64_t(range.address) + range.size;
    const uint64_t from = start > m_longest ? start - m_longest : 0;
    auto it = std::lower_bound(m_spans.begin(), m_spans.end(), std::make_pair(range.extension, from),
                               [](const Span& span, const std::pair<uint16_t, uint64_t>& key) {
                                   return std::tie(span.extension, span.start) < std::tie(key.first, key.second);
                               });
    for (; it != m_spans.end() && it->extension == range.extension && it->start < end; ++it)
        if (it->end > start) out.push_back(it->position);
    std::sort(out.begin(), out.end());
}

bool CalibrationProcessor::isSkipped(const ConversionContext& c) const {
    if (!inAspect(c.sourceAspect, c.sourceItem) || !inAspect(c.destAspect, c.destItem)) return true;
    return skipIgnoredItems && (c.sourceItem->isIgnoredInCompareAndConvert() || c.destItem->isIgnoredInCompareAndConvert());
}

MetaObject* CalibrationProcessor::findMatch(ItemKind kind, const MetaObject* destItem, const Vyn* sourceDefinition,
                                            const VynItemMatcher& matcher) {
    const int n = itemCount(kind, sourceDefinition);
    for (int i = 0; i < n; ++i)
        if (MetaObject* candidate = itemAt(kind, sourceDefinition, i); candidate && matcher.matches(destItem, candidate))
            return candidate;
    return nullptr;
}

ConversionContext CalibrationProcessor::makeContext(ICalibration* dest, ICalibration* source,
                                                    const VynItemMatcher* matcher) {
    ConversionContext c;
    c.processor = this;
    c.destCalibration = dest;
    c.sourceCalibration = source;
    c.destDefinition = dest ? dest->vyn() : nullptr;
    c.sourceDefinition = source ? source->vyn() : nullptr;
    c.matcher = matcher;
    c.sameEcu = c.destDefinition && c.sourceDefinition &&
                definitionIdentity(c.destDefinition).matches(definitionIdentity(c.sourceDefinition));
    c.destAspect = aspectOf(dest);
    c.sourceAspect = aspectOf(source);
    return c;
}

bool CalibrationProcessor::isAliasedWith(const MetaObject* o, const MetaObject* s, ICalibration* calibration) {
    if (!o || !s || o == s) return false;
    if (!o->fullDataRef(calibration).overlaps(s->fullDataRef(calibration))) return false;
    auto* eo = dynamic_cast<const EcuObject*>(o);
    auto* es = dynamic_cast<const EcuObject*>(s);
    // Masks that share no bit keep their values apart in the shared bytes.
    if (eo && es && !eo->sharesData(*es)) return false;
    if (!eo || !es || eo->profileList().empty() || es->profileList().empty()) return true;
    for (int32_t profile : eo->profileList())
        if (std::find(es->profileList().begin(), es->profileList().end(), profile) != es->profileList().end())
            return true;
    return false;
}

// ---- conversion --------------------------------------------------------------------

void CalibrationProcessor::convertWith(ICalibration* dest, ICalibration* source, const VynItemMatcher& matcher) {
    if (!dest || !source || !dest->vyn() || !source->vyn()) return;
    const BinaryCompatibleVynItemMatcher binary(matcher);
    const VynItemMatcher& used = optionA ? static_cast<const VynItemMatcher&>(binary) : matcher;
    ConversionContext context = makeContext(dest, source, &used);
    context.writeOption = 0;
    {
        DefinitionSwitches switches(context.destDefinition, context.sourceDefinition, true);
        ConversionRule rule;
        rule.rawCopy = context.sameEcu || optionA;
        for (ItemKind kind : kPassKinds) convertPass(kind, rule, context);
    }
    dest->updateChecksums();
}

void CalibrationProcessor::aliasRemarks(ItemKind kind, const MetaObject* item, const ConversionContext& c,
                                        OverlapIndex& overlaps) {
    if (!overlaps.isBuilt()) overlaps.build(kind, c.destDefinition, c.destCalibration);
    std::vector<int> positions;
    overlaps.overlapping(item->fullDataRef(c.destCalibration), positions);
    for (int k : positions) {
        MetaObject* other = itemAt(kind, c.destDefinition, k);
        if (other && other != item && skipIgnoredItems && !other->isIgnoredInCompareAndConvert() &&
            isAliasedWith(other, item, c.destCalibration) && isConverted(other))
            c.remark(vorn::tr("Alias conflict: %1 \"%2\" is aliased with %3 \"%4\", which had different "
                              "conversion results.")
                         .arg(typeDisplayName(*item))
                         .arg(item->name())
                         .arg(typeDisplayName(*other))
                         .arg(other->name()));
    }
}

void CalibrationProcessor::convertPass(ItemKind kind, const ConversionRule& rule, ConversionContext c) {
    vorn::SignalConnection counting(c.destCalibration->dataChanged.connect([this](const ICalibration::Changes&) { count(); }));
    syncMembership();
    const MatchIndex partners(kind, c.sourceDefinition, *c.matcher);
    OverlapIndex overlaps;
    const int n = itemCount(kind, c.destDefinition);
    for (int i = 0; i < n; ++i) {
        MetaObject* item = itemAt(kind, c.destDefinition, i);
        if (!item || isConverted(item) || has(skippedDest, item)) continue;
        MetaObject* partner = partners.find(item);
        if (!partner) {
            markUnassigned(item);
            continue;
        }
        const uint32_t before = changeCount;
        c.destItem = item;
        c.sourceItem = partner;
        if (isSkipped(c)) {
            skipPair(item, partner);
            continue;
        }
        checkDimensions(c);
        {
            // One batch per item: the calibration tells its changes once,
            // when the item is done, which is when the alias check asks.
            struct Batch {
                ICalibration* calibration;
                explicit Batch(ICalibration* c) : calibration(c) { calibration->beginChanges(); }
                ~Batch() { calibration->endChanges(); }
                Batch(const Batch&) = delete;
                Batch& operator=(const Batch&) = delete;
            } batch(c.destCalibration);
            if (rule.rawCopy)
                convertItemRaw(c);
            else
                convertItem(rule, c);
        }
        donePair(item, partner);
        if (c.aliasCheck && changeCount != before) aliasRemarks(kind, item, c, overlaps);
    }
    collectUnused(kind, c.sourceDefinition);
}

}  // namespace vorncom
