#pragma once
// The base of the calibration converter and the comparer: the six item
// lists of one or more runs, the ignore switch, the destination's change
// counter and the remark signal; the record of one run (ConversionContext)
// and the conversion passes over options, tables, maps and the data stream.
// Item pairs are always (destination or current item, source item).
//
// GUI thread, except that a comparer may run on a worker that owns both
// calibrations and definitions for the duration of the call.

#include "ecu/definition/VynItemMatcher.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include "framework/services/records/EcuValueRecords.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorncom {

class CalibrationAspectSet;
class CalibrationProcessor;
class ICalibration;
class MetaObject;
class Vyn;

// The kinds of item the passes walk, in the order they run.
enum class ItemKind { Options, Tables, Maps, DataStream };
inline constexpr ItemKind kPassKinds[4] = {ItemKind::Options, ItemKind::Tables, ItemKind::Maps,
                                           ItemKind::DataStream};
int itemCount(ItemKind kind, const Vyn* definition);
MetaObject* itemAt(ItemKind kind, const Vyn* definition, int index);

// What the site converters of one conversion share.
struct ConversionContext {
    CalibrationProcessor* processor = nullptr;
    ICalibration* destCalibration = nullptr;
    ICalibration* sourceCalibration = nullptr;
    Vyn* destDefinition = nullptr;
    Vyn* sourceDefinition = nullptr;
    MetaObject* destItem = nullptr;
    MetaObject* sourceItem = nullptr;
    const VynItemMatcher* matcher = nullptr;
    uint8_t writeFlags = 0x1f;
    uint8_t writeOption = 0;
    bool contextOptionA = false;
    bool aliasCheck = true;
    bool sameEcu = false;
    // Each calibration's aspect when it selects anything, else null.
    CalibrationAspectSet* destAspect = nullptr;
    CalibrationAspectSet* sourceAspect = nullptr;

    // Emits a remark on the processor's signal.
    void remark(const vorn::String& text) const;
};

// How a pass converts: raw copies, or values through an optional function
// of one variable.
struct ConversionRule {
    bool rawCopy = false;
    vorn::String function;
};

// The source items a matcher may pair with a destination item: looked up
// by name, position or memory for the matchers that pair by these, else
// every item; tried in list order, so the first match is findMatch's.
class MatchIndex {
public:
    MatchIndex(ItemKind kind, const Vyn* source, const VynItemMatcher& matcher);
    MetaObject* find(const MetaObject* destItem) const;

private:
    enum class Key { None, Name, Index, Memory };
    using MemoryKey = std::tuple<uint32_t, uint32_t, uint16_t>;
    void tryIn(const std::vector<int>* positions, std::vector<int>& out) const;

    ItemKind m_kind;
    const Vyn* m_source;
    const VynItemMatcher& m_matcher;
    Key m_key = Key::None;
    std::unordered_map<std::wstring, std::vector<int>> m_names;
    std::unordered_map<std::wstring, std::vector<int>> m_oldNames;
    std::unordered_map<int, std::vector<int>> m_positions;
    std::map<MemoryKey, std::vector<int>> m_memory;
    mutable std::vector<int> m_candidates;
};

// The destination items of a kind by the memory they cover, for the alias
// check: which of them a range overlaps.
class OverlapIndex {
public:
    void build(ItemKind kind, const Vyn* definition, ICalibration* calibration);
    bool isBuilt() const { return m_built; }
    // Positions of the items whose memory overlaps the range, ascending.
    void overlapping(const EcuDataRef& range, std::vector<int>& out) const;

private:
    struct Span {
        uint16_t extension;
        uint64_t start;
        uint64_t end;
        int position;
    };
    std::vector<Span> m_spans;
    uint64_t m_longest = 0;
    bool m_built = false;
};

class CalibrationProcessor : public vorn::GuardedObject {
public:
    using ItemList = std::vector<MetaObject*>;

    CalibrationProcessor() = default;
    CalibrationProcessor(const CalibrationProcessor&) = delete;
    CalibrationProcessor& operator=(const CalibrationProcessor&) = delete;
    ~CalibrationProcessor() override;

    ItemList usedSource;
    ItemList unusedSource;
    ItemList skippedSource;
    ItemList convertedDest;
    ItemList unassignedDest;
    ItemList skippedDest;
    bool skipIgnoredItems = true;
    uint32_t changeCount = 0;
    vorn::Signal<const vorn::String&> messages;
    // The converter reads optionA as binary-compatible matching; the
    // comparer reads it as snapping to the current item's resolution and
    // optionB as the alias check.
    bool optionA = false;
    bool optionB = true;

    // The four passes with the matcher (wrapped in the binary-compatible
    // matcher while optionA is set); keeps the lists, so a second run only
    // works on what the first left. Then brings the destination's checksum
    // words up to date.
    void convertWith(ICalibration* dest, ICalibration* source, const VynItemMatcher& matcher);
    // Empties the six lists.
    void reset();

    ConversionContext makeContext(ICalibration* dest, ICalibration* source, const VynItemMatcher* matcher);
    // The first source item of the kind, in list order, that the matcher
    // pairs with the destination item; null for none.
    static MetaObject* findMatch(ItemKind kind, const MetaObject* destItem, const Vyn* sourceDefinition,
                                 const VynItemMatcher& matcher);
    // One conversion pass over the destination items of the kind.
    void convertPass(ItemKind kind, const ConversionRule& rule, ConversionContext context);

    // Appends unless the list holds the item; removes every occurrence.
    static void add(ItemList& list, MetaObject* item);
    static void remove(ItemList& list, const MetaObject* item);
    static bool holds(const ItemList& list, const MetaObject* item);
    // Into unassignedDest unless converted.
    void markUnassigned(MetaObject* item);
    bool isConverted(const MetaObject* item) const { return has(convertedDest, item); }
    // The bookkeeping of a pair that is skipped, and of one that was done.
    void skipPair(MetaObject* dest, MetaObject* source);
    void donePair(MetaObject* dest, MetaObject* source);
    // Source items of the kind nobody took go to unusedSource.
    void collectUnused(ItemKind kind, const Vyn* sourceDefinition);
    // Whether the pair is left out: outside an aspect, or ignored.
    bool isSkipped(const ConversionContext& context) const;

    // Whether o and s are aliases in the calibration: different objects
    // whose memory overlaps, unless both name profiles and share none.
    static bool isAliasedWith(const MetaObject* o, const MetaObject* s, ICalibration* calibration);
    // The alias remarks for an item whose conversion changed the
    // destination: converted items of its kind that share its memory.
    void aliasRemarks(ItemKind kind, const MetaObject* item, const ConversionContext& context, OverlapIndex& overlaps);

    void count() { ++changeCount; }

protected:
    // The lists' membership, kept beside them so that big definitions do
    // not search the lists; rebuilt when a pass starts, since owners may
    // edit the lists between passes.
    void syncMembership();
    bool has(const ItemList& list, const MetaObject* item) const;
    void put(ItemList& list, MetaObject* item);
    void drop(ItemList& list, const MetaObject* item);

private:
    int slotOf(const ItemList& list) const;
    std::unordered_set<const MetaObject*> m_members[6];
};

// Switches the user scalars (when asked) and the dynamic names of two
// definitions off while it lives; dynamic names come back only where they
// were on, user scalars all come back on. Also when a pass throws.
class DefinitionSwitches {
public:
    DefinitionSwitches(Vyn* dest, Vyn* source, bool userScalars);
    ~DefinitionSwitches();
    DefinitionSwitches(const DefinitionSwitches&) = delete;
    DefinitionSwitches& operator=(const DefinitionSwitches&) = delete;

private:
    Vyn* m_dest;
    Vyn* m_source;
    bool m_userScalars;
    bool m_destNames = false;
    bool m_sourceNames = false;
};

// "Kind \"name\"": an item as remarks name it.
vorn::String itemText(const MetaObject& item);

}  // namespace vorncom
