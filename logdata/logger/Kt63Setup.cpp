/*
 * Builds a KT63 device document from a base fragment and the user's choices. Selecting a base
 * loads its document, lists the template screens, alarms and offered outputs it holds, and brings
 * userOutputs into line with them. The build then copies that document into a session and changes
 * the copy step by step. The order of the steps matters, since later ones read what earlier ones
 * wrote: rates must be set before the logging sequence is gathered, and the pages must exist
 * before their keys are chained.
 */
#include "logdata/logger/Kt63Setup.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/streams/ZipWriter.h"
#include "logdata/formats/StfFile.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace yev {

using vorn::String;
using Corvane5::Item;

namespace {

constexpr uint16_t kTidComms = 9;
constexpr uint16_t kTidSource = 100;
constexpr uint16_t kTidScalar = 101;
constexpr uint16_t kTidGearFunction = 102;
constexpr uint16_t kTidScreen = 105;
// The same number as kTidOutput. Under the device it is an output of the document, under the
// summary it records what the user chose for one.
constexpr uint16_t kTidUserOutput = 107;
constexpr uint16_t kTidGearPoint = 108;
constexpr uint16_t kTidElement = 109;
constexpr uint16_t kTidAlarmDetail = 110;
constexpr uint16_t kTidInput = 112;
constexpr uint16_t kTidAlarm = 131;
constexpr uint16_t kTidUserText = 138;
constexpr uint16_t kTidSummary = 178;
// The set-up record under the root and the base fragment inside it share this type, so the nesting
// level tells them apart.
constexpr uint16_t kTidSetupRecord = 226;
constexpr uint16_t kTidBaseFragment = 226;
constexpr uint16_t kTidOutput = 107;

constexpr int kVidName = 1002;
constexpr int kVidKind = 1019;
constexpr int kVidNumber = 1029;
constexpr int kVidOffered = 1040;
constexpr int kVidRate = 1050;
constexpr int kVidInputRef = 1052;
constexpr int kVidThreshold = 1056;
constexpr int kVidAlarmKind = 1057;
constexpr int kVidAlarmByte = 1058;
constexpr int kVidOutputFlag = 1104;
constexpr int kVidText = 1135;
constexpr int kVidCanShort = 1124;
constexpr int kVidCanLong = 1144;
constexpr int kVidCanLogIndex = 6006;
constexpr int kVidFlag = 6013;
constexpr int kVidGearRaw = 1025;
constexpr int kVidGear = 1031;
constexpr int kVidGain = 1011;
constexpr int kVidOffset = 1012;

// Deeper input chains than this are taken for loops in a damaged fragment.
constexpr int kMaxDepth = 64;

String trimmed(const String& text) { return text.trimmed(); }

String lower(const String& text) { return vorn::toLower(text); }

bool startsWithNoCase(const String& text, const char* prefix) {
    const String p(prefix);
    return text.length() >= p.length() && text.mid(0, p.length()).CmpNoCase(p) == 0;
}

String nameOf(const Item& item) { return item.getUtf16(kVidName); }

Item findNamed(const Item& parent, uint16_t tid, const String& name, bool noCase) {
    for (const Item& child : parent.children(tid)) {
        const String n = nameOf(child);
        if (noCase ? n.CmpNoCase(name) == 0 : n == name) return child;
    }
    return Item();
}

// A screen without a number reads as 0xFFFF, so it is not mistaken for screen 0, which the logging
// steps look up.
Item screenNumbered(const Item& device, int number) {
    for (const Item& screen : device.children(kTidScreen))
        if (screen.getValue<uint16_t>(kVidNumber, uint16_t(0xFFFF)) == number) return screen;
    return Item();
}

// A source with a short or a long CAN identifier counts as CAN. visitSequence treats the other
// sources as serial ones.
bool isCanSource(const Item& item) {
    return item.tid() == kTidSource && (item.hasValue(kVidCanShort) || item.hasValue(kVidCanLong));
}

// The inputs of an item: its children 112 naming a reference below 65.
std::vector<Item> inputsOf(const Item& item) {
    std::vector<Item> inputs;
    for (const Item& child : item.children(kTidInput)) {
        bool found = false;
        const uint16_t ref = child.getValue<uint16_t>(kVidInputRef, uint16_t(0), &found);
        // References from 65 up are not inputs: 65 leads to an output's sensor or alarm, for one.
        // A child that names no reference, or one that leads nowhere, is passed over as well.
        if (!found || ref >= 65) continue;
        if (const Item target = item.reference(ref)) inputs.push_back(target);
    }
    return inputs;
}

// The extension includes its dot and must match in case. A folder that is missing or can't be read
// gives an empty list and no error, so an installation without fragments just offers none.
std::vector<std::filesystem::path> filesMatching(const String& folder, const char* extension) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    const std::filesystem::path root = vorn::toFsPath(folder);
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && it->path().extension() == extension) files.push_back(it->path());
    // A stable order whatever the file system lists first.
    std::sort(files.begin(), files.end());
    return files;
}

String fragmentFolder(const char* relative) {
    std::filesystem::path path = vorn::toFsPath(vorn::appFolder(3, false));
    path /= relative;
    return vorn::fromFsPath(path);
}

// The rate numbers run against the frequency. Of the ten slots that sequenceWords writes, an entry
// of rate 3 is in all ten, one of rate 4 in five, one of rate 5 in two and one of rate 6 in one.
struct RateOfName {
    const char* name;
    uint8_t rate;
};
// Names here must be in lower case, because build compares them with the display name after
// lowering that. A logged output that is not in the table is recorded at rate 5.
const RateOfName kRates[] = {
    {"rpm", 4},        {"water temp", 6}, {"oil temp", 6},        {"fuel prs", 6},        {"throttle", 4},
    {"steer angle", 5}, {"gear pos", 6},  {"brake prs front", 5}, {"brake prs rear", 5}, {"exhaust temp", 6},
    {"fr speed", 5},   {"fl speed", 5},   {"rr speed", 5},        {"rl speed", 5},        {"road speed", 5},
    {"boost", 4},      {"internal temp", 6},
};

// The record of an item and, below it, its inputs. An item already on the
// path is not entered again, and the records of one output are limited, so
// that a damaged fragment's loops and shared inputs end.
Kt63Output outputRecord(Corvane5::Session& document, const Item& item, int kind, std::vector<QX5_Item*>& path,
                        int& budget) {
    Kt63Output out;
    out.name = nameOf(item);
    out.kind = kind;
    // The count is shared by the whole recursion below one output, so it limits the size of the
    // tree and not just its depth.
    --budget;
    if (item.tid() == kTidOutput) {
        if (const Item sensorItem = item.reference(65)) {
            vorn::RCPtr<LogSensorInformation> sensor(new LogSensorInformation);
            if (stf::readSensorItem(document, sensorItem, *sensor)) out.sensor = sensor;
        }
    } else if (kind == 2) {
        out.serialId = item.getValue<uint16_t>(kVidNumber, uint16_t(0), nullptr);
        if (!item.hasValue(kVidNumber)) out.serialId = -1;
    } else if (kind >= 3) {
        out.canId = item.getValue<uint16_t>(kVidCanShort, uint16_t(0));
        out.flag = item.getValue<uint8_t>(kVidFlag, uint8_t(0));
        out.mask = item.getValue<uint64_t>(1090, uint64_t(0));
        // Counting the trailing zeros of 0 is undefined, so an empty mask leaves both fields
        // alone. A mask of 0x0FF0 gives lowest bit 4 and a bit count of 8.
        if (out.mask != 0) {
            out.lowestBit = __builtin_ctzll(out.mask);
            out.bitCount = __builtin_popcountll(out.mask);
        }
    }
    path.push_back(item.storeItem());
    for (int ref = 1; ref <= 64 && budget > 0; ++ref) {
        const Item target = item.reference(ref);
        // References are taken to be numbered without gaps from 1, so the first missing one ends
        // the inputs.
        if (!target) break;
        // Items are compared by their place in the store, as an Item is just a handle. The path
        // holds the ancestors alone, so an input used by two branches is recorded under both.
        if (std::find(path.begin(), path.end(), target.storeItem()) != path.end()) continue;
        out.inputs.push_back(outputRecord(document, target, kind, path, budget));
    }
    path.pop_back();
    return out;
}

}  // namespace

// Splits a name into its parts. "Max Oil Temp (KT63)" gives the display name "Max Oil Temp", the
// qualifier "KT63", minMax 2 and the base name "Oil Temp". A missing closing bracket lets the
// qualifier run to the end of the name. The primary mark is not decided here, because it depends
// on the other outputs; collectOutputs sets it.
Kt63UserOutput Kt63UserOutput::fromName(const String& name, int kind) {
    Kt63UserOutput out;
    out.name = name;
    out.kind = kind;
    const int open = name.indexOf(String("("));
    if (open < 0) {
        out.displayName = name;
    } else {
        String before = name.mid(0, open);
        before.trimRight();
        out.displayName = before;
        const int close = name.indexOf(String(")"), open + 1);
        out.qualifier = trimmed(close < 0 ? name.mid(open + 1) : name.mid(open + 1, close - open - 1));
    }
    out.baseName = out.displayName;
    // The blank belongs to the prefix, so a name like "Minor" is not taken for a minimum. The
    // prefix and its blank are the four characters cut off below.
    if (startsWithNoCase(out.displayName, "min ")) {
        out.minMax = 1;
        out.baseName = out.displayName.mid(4);
    } else if (startsWithNoCase(out.displayName, "max ")) {
        out.minMax = 2;
        out.baseName = out.displayName.mid(4);
    }
    // Logging is on from the start for a name with a qualifier and off for one without.
    out.logged = !out.qualifier.empty();
    return out;
}

Kt63Setup::Kt63Setup() = default;
Kt63Setup::~Kt63Setup() = default;

// The base fragment changed last is taken as the starting choice. When two have the same time, the
// first in file order stays. With no fragment found nothing is selected, and without a base
// document build reports an error.
void Kt63Setup::create() {
    listFragments();
    const Kt63Fragment* newest = nullptr;
    for (const Kt63Fragment& fragment : baseFragments)
        if (!newest || fragment.modified > newest->modified) newest = &fragment;
    if (newest) selectBase(*newest);
}

// Reads the fragment lists anew from their folders. Each file is opened to see whether it is
// usable; one that won't open, has no name or, for a base, holds no device is left out without a
// message.
void Kt63Setup::listFragments() {
    baseFragments.clear();
    serialFragments.clear();
    canFragments.clear();
    canAuxFragments.clear();
    for (const std::filesystem::path& file : filesMatching(fragmentFolder("setup/kt63frags/kt63"), ".kt63df")) {
        const String path = vorn::fromFsPath(file);
        Corvane5::LegacySession document;
        if (document.open(path) != 0) continue;
        if (!document.root().childAt(uint16_t(deviceItemType), 0)) continue;
        // A base fragment is named after its file, while the serial and CAN fragments below take
        // the name stored in their first communications item.
        const String name = vorn::fromFsPath(file.stem());
        if (name.empty()) continue;
        baseFragments.push_back({name, path, vorn::lastWriteTime(path), 0});
    }
    const struct {
        const char* folder;
        std::vector<Kt63Fragment>* list;
    } comms[] = {{"setup/kt63frags/comms/serial", &serialFragments},
                 {"setup/kt63frags/comms/can", &canFragments},
                 {"setup/kt63frags/comms/can_aux", &canAuxFragments}};
    for (const auto& c : comms)
        for (const std::filesystem::path& file : filesMatching(fragmentFolder(c.folder), ".kt63cf")) {
            const String path = vorn::fromFsPath(file);
            Corvane5::LegacySession document;
            if (document.open(path) != 0) continue;
            const Item comm = document.root().childAt(kTidComms, 0);
            const String name = comm ? nameOf(comm) : String();
            if (name.empty()) continue;
            c.list->push_back({name, path, vorn::lastWriteTime(path), 0});
        }
}

// Choosing the loaded base again does nothing, so a file changed on disk is not read again that
// way. After a failed load there is no document, and the same choice makes a new attempt.
void Kt63Setup::selectBase(const Kt63Fragment& fragment) {
    if (fragment.name == m_base.name && fragment.path == m_base.path && m_baseDocument) return;
    m_base = fragment;
    m_baseDocument.reset();
    loadBase();
}

// Fills the lists that depend on the base. The alarm thresholds are deliberately not cleared with
// the others: values already held stay across a change of base, and the new base supplies just
// those that are missing.
void Kt63Setup::loadBase() {
    templateScreens.clear();
    alarms.clear();
    auto document = std::make_unique<Corvane5::LegacySession>();
    if (m_base.path.empty() || document->open(m_base.path) != 0) {
        // With no document this empties outputs and with it userOutputs, so nothing of the
        // previous base stays on offer.
        collectOutputs();
        return;
    }
    m_baseDocument = std::move(document);
    const Item device = m_baseDocument->root().childAt(uint16_t(deviceItemType), 0);
    if (device) {
        for (const Item& screen : device.children(kTidScreen)) {
            const int number = screen.getValue<uint16_t>(kVidNumber, uint16_t(0));
            // Screens 128 to 252 are the optional ones a user can choose from. build removes the
            // same range after it has renumbered the chosen ones, so the two limits must stay
            // alike.
            if (number < 128 || number > 252) continue;
            String name = nameOf(screen);
            if (name.empty()) name = vorn::tr("Screen %0").arg(unsigned(number));
            templateScreens.push_back({name, number});
        }
        for (const Item& alarm : device.children(kTidAlarm)) {
            const Item detail = alarm.childAt(kTidAlarmDetail, 0);
            const String name = nameOf(alarm);
            alarms.push_back({name, detail ? detail.getValue<uint8_t>(kVidAlarmKind, uint8_t(0)) : uint8_t(0)});
            if (detail && !alarmThresholds.count(name))
                alarmThresholds[name] = detail.getValue<double>(kVidThreshold, 0.0);
        }
    }
    collectOutputs();
}

// Lists what the base offers and matches the user's entries to it. Entries whose name is still
// offered keep their settings, new names get default ones and the rest are dropped. This can move
// or remove elements of userOutputs, so pointers from userOutputOf must not be kept across a call.
void Kt63Setup::collectOutputs() {
    outputs.clear();
    if (m_baseDocument)
        if (const Item device = m_baseDocument->root().childAt(uint16_t(deviceItemType), 0))
            for (const Item& output : device.children(kTidOutput))
                if (output.getValue<uint16_t>(kVidOffered, uint16_t(0)) == 1) {
                    std::vector<QX5_Item*> path;
                    // Each output starts with a fresh allowance of 4096 records.
                    int budget = 4096;
                    outputs.push_back(outputRecord(*m_baseDocument, output, 1, path, budget));
                }
    std::stable_sort(outputs.begin(), outputs.end(),
                     [](const Kt63Output& a, const Kt63Output& b) { return a.name.CmpNoCase(b.name) < 0; });
    for (const Kt63Output& output : outputs) {
        if (userOutputOf(output.name)) continue;
        Kt63UserOutput user = Kt63UserOutput::fromName(output.name, output.kind);
        // One output per display name becomes primary, and minimum and maximum values never do
        // here. If "Oil Temp (CAN)" and "Oil Temp (KT63)" are both new, the sort puts the CAN one
        // first and it gets the mark.
        user.primary = user.minMax == 0 && std::none_of(userOutputs.begin(), userOutputs.end(), [&](const auto& u) {
                           return u.primary && u.displayName == user.displayName;
                       });
        userOutputs.push_back(user);
    }
    userOutputs.erase(std::remove_if(userOutputs.begin(), userOutputs.end(),
                                     [&](const Kt63UserOutput& u) {
                                         return std::none_of(outputs.begin(), outputs.end(),
                                                             [&](const Kt63Output& o) { return o.name == u.name; });
                                     }),
                      userOutputs.end());
}

// Compares the full name with its qualifier, in exact case. The pointer leads into userOutputs and
// is null when the name is unknown.
const Kt63UserOutput* Kt63Setup::userOutputOf(const String& name) const {
    for (const Kt63UserOutput& user : userOutputs)
        if (user.name == name) return &user;
    return nullptr;
}

// Turns the raw reading of each used gear into a table of steps that change halfway between
// neighbours. Gears 1, 2 and 3 at 100, 200 and 300 give (0, 1), (150, 1), (151, 2), (250, 2),
// (251, 3) and (65535, 3). With no gear in use the table is empty, which build takes as a sign to
// leave the function alone.
std::vector<std::pair<uint32_t, double>> Kt63Setup::gearPoints(const std::array<uint32_t, 9>& raw,
                                                                const std::array<bool, 9>& used) {
    std::vector<std::pair<int, uint32_t>> pairs;  // (gear, raw)
    for (int gear = 0; gear < 9; ++gear)
        if (used[size_t(gear)]) pairs.emplace_back(gear, raw[size_t(gear)]);
    std::vector<std::pair<uint32_t, double>> points;
    if (pairs.empty()) return points;
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const size_t j = pairs.size();
    points.emplace_back(0u, double(pairs[0].first));
    for (size_t k = 0; k + 1 < j; ++k) {
        // The sum is formed in 64 bits, since two large 32-bit readings would overflow before the
        // halving.
        const uint32_t mid = uint32_t((uint64_t(pairs[k].second) + pairs[k + 1].second) / 2);
        points.emplace_back(mid, double(pairs[k].first));
        points.emplace_back(mid + 1, double(pairs[k + 1].first));
    }
    const int first = pairs.front().first, last = pairs.back().first;
    // If the gears with the lowest and the highest reading are one apart, the end of the table
    // goes back to the first of them. Gear 1 at 100 and gear 2 at 200 end with (250, 1) and
    // (65535, 1).
    if (j > 1 && (first - last == 1 || last - first == 1)) {
        const int64_t rawLast = pairs[j - 1].second, rawPrevious = pairs[j - 2].second;
        points.emplace_back(uint32_t(rawLast + (rawLast - rawPrevious) / 2), double(first));
        points.emplace_back(65535u, double(first));
    } else {
        points.emplace_back(65535u, double(last));
    }
    return points;
}

// Lays the entries out over ten slots according to their rate group. Groups 3 to 6 are the ones
// read. Even with no entries the result has eleven words: ten slot ends and the final mark.
std::vector<uint16_t> Kt63Setup::sequenceWords(const std::array<std::vector<SequenceEntry>, 7>& groups) {
    // The kind goes into the high byte and the low eight bits of the index into the other: kind 3
    // with index 7 becomes 0x0307.
    const auto word = [](const SequenceEntry& e) { return uint16_t(e.kind * 256 + (e.index & 0xFF)); };
    // Part p of n entries split into parts pieces, the first n % parts one longer.
    const auto share = [](size_t n, size_t parts, size_t p) {
        // Seven entries over five parts give sizes 2, 2, 1, 1 and 1. Part 2 then begins at 2 * 1 +
        // 2 = 4, right behind the two longer ones.
        const size_t base = n / parts, extra = n % parts;
        const size_t begin = p * base + std::min(p, extra);
        return std::make_pair(begin, begin + base + (p < extra ? 1 : 0));
    };
    std::vector<uint16_t> words;
    for (size_t slot = 0; slot < 10; ++slot) {
        for (const SequenceEntry& e : groups[3]) words.push_back(word(e));
        // Rate 4 entries alternate: the first part goes into even slots, the rest into odd ones.
        // Five entries split into 3 and 2. A single entry is in the even slots alone, as the
        // minimum keeps the split within the group.
        const size_t n4 = groups[4].size(), half = std::min(n4, n4 / 2 + 1);
        for (size_t k = slot % 2 == 0 ? 0 : half; k < (slot % 2 == 0 ? half : n4); ++k)
            words.push_back(word(groups[4][k]));
        const auto [b5, e5] = share(groups[5].size(), 5, slot % 5);
        for (size_t k = b5; k < e5; ++k) words.push_back(word(groups[5][k]));
        const auto [b6, e6] = share(groups[6].size(), 10, slot);
        for (size_t k = b6; k < e6; ++k) words.push_back(word(groups[6][k]));
        // This word closes a slot, while 0xFFFF below closes the whole sequence.
        words.push_back(0x00FF);
    }
    words.push_back(0xFFFF);
    return words;
}

// Gives an output its rate and hands it down to everything it is computed from, so that inputs are
// recorded at least as often as the output needs. On the way CAN sources get their log index,
// which visitSequence reads later. The walk uses its own list of pending items and no recursion.
void Kt63Setup::setRate(Item output, uint8_t rate, Item& device) {
    struct Step {
        Item item;
        uint8_t rate;
        int depth;
    };
    output.setValue<uint8_t>(kVidRate, rate);
    std::vector<Step> pending{{output, rate, 0}};
    // Passing the same rate through an item twice changes nothing; shared
    // inputs of a damaged fragment would otherwise multiply the walk.
    std::set<std::pair<QX5_Item*, uint8_t>> passed;
    while (!pending.empty()) {
        Step step = pending.back();
        pending.pop_back();
        if (step.depth > kMaxDepth || !passed.insert({step.item.storeItem(), step.rate}).second) continue;
        for (Item input : inputsOf(step.item)) {
            bool has = false;
            const uint8_t own = input.getValue<uint8_t>(kVidRate, uint8_t(0), &has);
            // A smaller number means more frequent, so an input's rate is lowered but not raised.
            // Reached with rate 4, an input at 6 becomes 4, while one at 3 stays at 3 and passes
            // that 3 on to its own inputs.
            if (!has || own > step.rate) input.setValue<uint8_t>(kVidRate, step.rate);
            const uint8_t held = input.getValue<uint8_t>(kVidRate, step.rate);
            if (input.tid() != kTidSource) {
                pending.push_back({input, held, step.depth + 1});
                continue;
            }
            if (!isCanSource(input)) continue;
            bool indexed = false;
            uint8_t index = input.getValue<uint8_t>(kVidCanLogIndex, uint8_t(0), &indexed);
            // A CAN source is numbered the first time it is reached and keeps that number for
            // later outputs. Each new number also adds one LOG element to screen 0, if there is
            // such a screen.
            if (!indexed) {
                index = canLogIndex++;
                input.setValue<uint8_t>(kVidCanLogIndex, index);
                if (Item screen0 = screenNumbered(device, 0)) {
                    Item marker = screen0.appendChild(kTidElement);
                    if (marker) {
                        marker.setUtf16(kVidName, String("LOG"));
                        marker.setValue<uint16_t>(kVidKind, 10);
                    }
                }
            }
            // The item that reads the CAN source carries the same index as the source.
            step.item.setValue<uint8_t>(kVidCanLogIndex, index);
        }
    }
}

// Collects the sources behind an output into the group of the rate they are recorded at. setRate
// must have run before, since both the rates and the CAN log indexes are read here. The rate is
// passed by reference: an input with a larger number raises it, and the inputs after that one are
// entered at the raised rate.
void Kt63Setup::visitSequence(const Item& output, uint8_t& rateInUse, std::array<std::vector<SequenceEntry>, 7>& groups,
                              std::set<std::pair<QX5_Item*, uint8_t>>& visited, int depth) {
    // A second visit at the same rate enters nothing new.
    if (depth > kMaxDepth || !visited.insert({output.storeItem(), rateInUse}).second) return;
    for (Item input : inputsOf(output)) {
        bool has = false;
        const uint8_t own = input.getValue<uint8_t>(kVidRate, uint8_t(0), &has);
        const bool isOutput = input.tid() == kTidOutput;
        if (!has && !isOutput)
            input.setValue<uint8_t>(kVidRate, rateInUse);
        else if (has && own > rateInUse)
            rateInUse = own;
        if (isOutput) {
            // The nested output works on a copy, so a rate raised among its inputs does not carry
            // over to the remaining inputs of this one.
            uint8_t nested = rateInUse;
            visitSequence(input, nested, groups, visited, depth + 1);
            continue;
        }
        const String name = nameOf(input);
        // The groups end at 6, so a larger rate would index past the array. Nameless inputs are
        // skipped because the name is what tells duplicates apart below.
        if (name.empty() || rateInUse > 6) continue;
        // Kind 0 and the item's own position are the defaults; the branches below replace them for
        // sources and set the kind for types 161 and 205. A negative position becomes 0.
        SequenceEntry entry{name, 0, uint32_t(std::max(0, input.index()))};
        if (isCanSource(input)) {
            bool found = false;
            entry.kind = 3;
            entry.index = input.getValue<uint8_t>(kVidCanLogIndex, uint8_t(0), &found);
            // The problem is reported, but the entry still goes in with index 0 and the build
            // carries on.
            if (!found) errorSignal(vorn::tr("Failed to get CAN log index"));
        } else if (input.tid() == kTidSource) {
            bool found = false;
            entry.kind = 5;
            entry.index = input.getValue<uint16_t>(kVidNumber, uint16_t(0), &found);
            if (!found) errorSignal(vorn::tr("Failed to get serial IDNUM"));
        } else if (input.tid() == 161) {
            entry.kind = 1;
        } else if (input.tid() == 205) {
            entry.kind = 2;
        }
        std::vector<SequenceEntry>& group = groups[rateInUse];
        // A source shared by several outputs is entered once in its group. The same name may still
        // stand in another group.
        if (std::none_of(group.begin(), group.end(), [&](const SequenceEntry& e) { return e.name == name; }))
            group.push_back(entry);
    }
}

// Runs the whole conversion into the session. The session is emptied before the check for a base,
// so after a failure it holds nothing of its earlier content. Items that the base lacks are mostly
// skipped without a message, so true does not mean that every setting found its place.
bool Kt63Setup::build(Corvane5::LegacySession& session) {
    // The CAN numbering starts at 0 for each build, in step with the fresh copy, in which setRate
    // hands out the indexes.
    canLogIndex = 0;
    collectOutputs();
    session.reset();
    if (!m_baseDocument) {
        errorSignal(vorn::tr("No base KT63 fragment"));
        return false;
    }
    Item root = session.root();
    const Item baseRoot = m_baseDocument->root();
    // A root copies into the root itself: its values and all its children.
    baseRoot.copyInto(root);
    Item device = root.childAt(uint16_t(deviceItemType), 0);
    if (!device) device = root.appendChild(uint16_t(deviceItemType));

    // Gear.
    if (!gearSource.empty()) {
        const Kt63UserOutput* source = userOutputOf(gearSource);
        const String sourceQualifier = source ? source->qualifier : String();
        String enabled;
        // The chosen source becomes the logged primary and the others with its display name are
        // switched off. The computed gear follows the same qualifier: with "Gear Pos Raw (CAN)" as
        // the source, "Gear Pos (CAN)" is switched on and "Gear Pos (KT63)" off. These changes are
        // made in userOutputs itself, so they last beyond this build.
        for (Kt63UserOutput& user : userOutputs) {
            if (user.name == gearSource) {
                user.logged = user.primary = true;
            } else if (source && user.displayName == source->displayName) {
                user.logged = user.primary = false;
            }
            if (user.displayName.CmpNoCase(String("gear pos")) == 0) {
                user.logged = user.primary = user.qualifier == sourceQualifier;
                if (user.logged) enabled = user.name;
            }
        }
        if (!enabled.empty())
            if (Item gear = findNamed(device, kTidOutput, String("gear"), true))
                if (const Item target = findNamed(device, kTidOutput, enabled, true))
                    gear.createReference(1, kVidName, target);
    }
    if (Item function = findNamed(device, kTidGearFunction, String("Gear Pos Function"), false)) {
        const auto points = gearPoints(gearRaw, gearUsed);
        if (!points.empty()) {
            // The base's points go just when there are new ones to put in their place; with no
            // gear in use its table stays.
            function.deleteChildren(kTidGearPoint);
            for (const auto& [raw, gear] : points) {
                Item point = function.appendChild(kTidGearPoint);
                if (!point) continue;
                point.setValue<uint16_t>(kVidGearRaw, uint16_t(std::min<uint32_t>(raw, 65535u)));
                point.setValue<double>(kVidGear, gear);
            }
        }
    }

    linkScreenElements(device);

    // Screen selection: the chosen optional screens take the display
    // positions, the rest go.
    for (size_t p = 0; p < selectedScreens.size(); ++p)
        if (selectedScreens[p] >= 0)
            if (Item screen = screenNumbered(device, selectedScreens[p]))
                screen.setValue<uint16_t>(kVidNumber, uint16_t(p + 1));
    // After a removal the list of screens is fetched again, so no loop runs on over children that
    // have just changed. The chosen screens now have low numbers and stay.
    for (bool removed = true; removed;) {
        removed = false;
        for (Item screen : device.children(kTidScreen)) {
            const int number = screen.getValue<uint16_t>(kVidNumber, uint16_t(0));
            if (number >= 128 && number <= 252) {
                screen.remove();
                removed = true;
                break;
            }
        }
    }

    // Recording rates.
    const RateOfName fixedRates[] = {{"battery (kt63)", 6}, {"lateral g", 5}, {"longitudinal g", 5}, {"vertical g", 5}};
    // These four are recorded whatever the user chose. They come first because setRate overwrites
    // an output's own rate: if one of them is also logged by the user, the loop below has the last
    // word.
    for (const RateOfName& r : fixedRates)
        if (Item output = findNamed(device, kTidOutput, String(r.name), true)) setRate(output, r.rate, device);
    for (const Kt63UserOutput& user : userOutputs) {
        if (!user.logged) continue;
        uint8_t rate = 5;
        for (const RateOfName& r : kRates)
            if (lower(user.displayName) == String(r.name)) rate = r.rate;
        if (Item output = findNamed(device, kTidOutput, user.name, true)) setRate(output, rate, device);
    }

    // Logging control.
    Item screen0 = screenNumbered(device, 0);
    Item logger = screen0 ? findNamed(screen0, kTidElement, String("LOGGER"), false) : Item();
    if (logger) {
        // A name the device does not have leaves the reference unset.
        const auto refer = [&](Item& from, int ref, const String& name) {
            if (const Item target = findNamed(device, kTidOutput, name, true)) from.createReference(ref, kVidName, target);
        };
        if (logControl == 1) {
            logger.deleteValue(kVidFlag);
            refer(logger, 1, logControlOutput);
        } else if (logControl == 2) {
            // Separate start and stop outputs need a helper: an alarm and an output that computes
            // it from the chosen stop output. Both must exist with their names set before the
            // logger refers to the stop output, because refer finds it by name.
            Item alarm = device.appendChild(kTidAlarm);
            Item stop = device.appendChild(kTidOutput);
            if (alarm && stop) {
                alarm.setUtf16(kVidName, String("_LOG_STOP_ALARM"));
                if (Item detail = alarm.appendChild(kTidAlarmDetail)) {
                    detail.setValue<uint8_t>(kVidAlarmByte, 0);
                    detail.setValue<uint8_t>(kVidAlarmKind, 3);
                    detail.setValue<double>(kVidThreshold, 0.0);
                }
                stop.setUtf16(kVidName, String("_LOG_STOP_OUTPUT"));
                stop.setValue<uint16_t>(kVidOffered, 1);
                stop.createReference(65, kVidName, alarm);
                refer(stop, 1, logStopOutput);
            }
            logger.deleteValue(kVidFlag);
            refer(logger, 2, logStartOutput);
            refer(logger, 3, String("_LOG_STOP_OUTPUT"));
        } else {
            // For other values of logControl the flag is set and no output is referred to. The two
            // branches above delete the flag because an output governs logging there.
            logger.setValue<uint8_t>(kVidFlag, 1);
        }
    }

    // Alarms: thresholds, and an output named like an alarm computes it
    // from the outputs its name gives.
    const auto outputOfDisplayName = [&](const String& display) {
        for (const Kt63UserOutput& user : userOutputs)
            if (user.primary && user.displayName.CmpNoCase(display) == 0)
                return findNamed(device, kTidOutput, user.name, true);
        return Item();
    };
    for (Item alarm : device.children(kTidAlarm)) {
        const String name = nameOf(alarm);
        // Alarms that did not come from the base's list, such as the stop alarm added above, keep
        // the threshold they were given.
        if (std::none_of(alarms.begin(), alarms.end(), [&](const Alarm& a) { return a.name == name; })) continue;
        Item detail = alarm.childAt(kTidAlarmDetail, 0);
        if (!detail) detail = alarm.appendChild(kTidAlarmDetail);
        const auto found = alarmThresholds.find(name);
        if (detail) detail.setValue<double>(kVidThreshold, found == alarmThresholds.end() ? 0.0 : found->second);
        Item computing = findNamed(device, kTidOutput, name, true);
        if (!computing) continue;
        std::vector<String> sources;
        // This alarm takes two sources, the pressure and the engine speed. For the others the name
        // is the clue: "Water Temp Alarm" is computed from the primary output with the display
        // name "Water Temp".
        if (name == String("oil prs alarm")) {
            sources = {String("oil prs"), String("rpm")};
        } else {
            String base = trimmed(name);
            if (base.length() > 5 && base.mid(base.length() - 5).CmpNoCase(String("alarm")) == 0)
                base = base.mid(0, base.length() - 5);
            sources = {trimmed(base)};
        }
        for (size_t i = 0; i < sources.size(); ++i)
            if (const Item target = outputOfDisplayName(sources[i])) {
                const uint16_t ref = uint16_t(i + 1);
                // The reference alone is not enough. inputsOf goes by the children of type 112, so
                // without this link the sequence walk would not see the source.
                if (computing.createReference(ref, kVidName, target))
                    if (Item link = computing.appendChild(kTidInput)) link.setValue<uint16_t>(kVidInputRef, ref);
            }
    }

    // Scalars.
    const auto scalar = [&](const char* name, double gain, const double* offset) {
        if (Item item = findNamed(device, kTidScalar, String(name), false)) {
            item.setValue<double>(kVidGain, gain);
            if (offset) item.setValue<double>(kVidOffset, *offset);
        }
    };
    // Equal end positions would divide by zero, so the base's scaling is kept then. The values are
    // converted before subtracting because a sensor may run backwards. Closed at 200 and open at
    // 1000 gives a gain of 0.125 and an offset of 25.
    if (throttleClosed != throttleOpen) {
        const double g = 100.0 / (double(throttleOpen) - double(throttleClosed));
        const double offset = double(throttleClosed) * g;
        scalar("Throttle Scalar (KT63)", g, &offset);
    }
    if (steerLeft != steerRight) {
        const double h = 100.0 / (double(steerRight) - double(steerLeft));
        // The offset is fixed at 100 and its sign depends on which way the sensor turns: left at
        // 1000 and right at 3000 gives a gain of 0.05 with -100.
        const double offset = h >= 0 ? -100.0 : 100.0;
        scalar("Steer Angle Scalar (KT63)", h, &offset);
    }
    if (rpmPulses != 0) scalar("RPM Scalar (KT63)", 60.0 / rpmPulses, nullptr);
    // The factor 3.6 turns metres per second into kilometres per hour. A circumference of 2 with
    // 40 pulses gives 2 * 3.6 / 40 = 0.18. No pulses means no change to the scalar.
    if (frontPulses != 0) scalar("Front WSpd Scalar (KT63)", frontCircumference * 3.6 / frontPulses, nullptr);
    if (rearPulses != 0) scalar("Rear WSpd Scalar (KT63)", rearCircumference * 3.6 / rearPulses, nullptr);

    // The logging sequence.
    std::array<std::vector<SequenceEntry>, 7> groups;
    // Shared by all the outputs, so a nested output already walked at some rate is not walked
    // again at that rate for the next one.
    std::set<std::pair<QX5_Item*, uint8_t>> visited;
    for (const Item& output : device.children(kTidOutput)) {
        bool has = false;
        uint8_t rate = output.getValue<uint8_t>(kVidRate, uint8_t(0), &has);
        const Kt63UserOutput* user = userOutputOf(nameOf(output));
        // Minimum and maximum outputs stay out of the sequence even when they are logged.
        if (!has || !user || !user->logged || user->minMax != 0) continue;
        visitSequence(output, rate, groups, visited, 0);
    }
    const std::vector<uint16_t> words = sequenceWords(groups);
    if (logger) {
        logger.setValue<uint16_t>(kVidKind, 30);
        std::vector<uint8_t> bytes;
        for (const uint16_t w : words) {
            // The low byte comes first, so 0x0307 is stored as 07 03.
            bytes.push_back(uint8_t(w & 0xFF));
            bytes.push_back(uint8_t(w >> 8));
        }
        logger.setData(bytes);
    }

    // Output flags.
    for (Item output : device.children(kTidOutput)) {
        // A flag that the base already carries is kept; the rule below is for outputs without one.
        if (output.hasValue(kVidOutputFlag)) continue;
        const Kt63UserOutput* user = userOutputOf(nameOf(output));
        const bool flag = user && user->logged && user->minMax == 0 && !user->qualifier.empty() &&
                          user->displayName.CmpNoCase(String("gear pos raw")) != 0 &&
                          (gearEnabled || user->displayName.CmpNoCase(String("gear pos")) != 0);
        output.setValue<uint8_t>(kVidOutputFlag, flag ? 1 : 0);
    }

    // The pages come after the template screens have been renumbered or removed, since their
    // numbers continue from the highest shown screen. Chaining follows last so that its ring takes
    // them in.
    addDiagnosticsScreens(device);
    addMinMaxScreens(device);
    chainScreenKeys(device);

    writeSummary(root);
    return true;
}

// Stores the choices the document was built from next to the device, together with a packed copy
// of the base document. It relies on that document being loaded, which build has checked by then.
void Kt63Setup::writeSummary(Item& root) {
    Item record = root.appendChild(kTidSetupRecord);
    if (!record) return;
    if (Item base = record.appendChild(kTidBaseFragment)) {
        base.setUtf16(kVidName, m_base.name);
        const uint64_t size = m_baseDocument->saveSize();
        std::vector<uint8_t> document(size_t(size), 0);
        std::vector<uint8_t> packed;
        // The data is attached if both saving and packing succeed. Otherwise the item still tells
        // the name of the base, without its content.
        if (size > 0 && m_baseDocument->save(document.data(), size) == 0 &&
            vorn::deflateBuffer(document.data(), document.size(), packed))
            base.setData(packed);
    }
    Item summary = record.appendChild(kTidSummary);
    if (summary) {
        if (Item rpm = summary.appendChild(109)) {
            rpm.setUtf16(kVidName, String("rpm"));
            rpm.setValue<double>(1005, rpmMin);
            rpm.setValue<double>(1006, rpmMax);
            rpm.setValue<uint8_t>(kVidFlag, rpmFlag ? 1 : 0);
            rpm.setValue<double>(1045, shiftStart);
            // Here 1046 holds the end of the shift range itself. In a kind 8 screen element the
            // same number holds the step between lights.
            rpm.setValue<double>(1046, shiftEnd);
        }
        // An empty position also gets an item, without a number, so that an item's place in the
        // row still tells which display position it stands for.
        for (const int screen : selectedScreens)
            if (Item item = summary.appendChild(kTidScreen))
                if (screen >= 0) item.setValue<uint16_t>(kVidNumber, uint16_t(screen));
        for (const Alarm& alarm : alarms)
            if (Item item = summary.appendChild(kTidAlarm)) {
                item.setUtf16(kVidName, alarm.name);
                const auto found = alarmThresholds.find(alarm.name);
                item.setValue<double>(kVidThreshold, found == alarmThresholds.end() ? 0.0 : found->second);
            }
        const String controls[3] = {logControlOutput, logStartOutput, logStopOutput};
        // The three items go by their order: control output, start output, stop output. The first
        // one also carries the logging mode.
        for (int i = 0; i < 3; ++i)
            if (Item item = summary.appendChild(103)) {
                if (i == 0) item.setValue<uint8_t>(1089, uint8_t(logControl));
                item.setUtf16(kVidName, controls[i]);
            }
        const auto scalarRecord = [&](const char* name, int vidA, uint32_t a, int vidB, uint32_t b, bool hasB) {
            if (Item item = summary.appendChild(kTidScalar)) {
                item.setUtf16(kVidName, String(name));
                item.setValue<uint32_t>(vidA, a);
                if (hasB) item.setValue<uint32_t>(vidB, b);
            }
        };
        scalarRecord("throttle", 1022, throttleClosed, 1023, throttleOpen, true);
        scalarRecord("steer", 1022, steerLeft, 1023, steerRight, true);
        scalarRecord("rpm", 1041, rpmPulses, 0, 0, false);
        const auto wheel = [&](const char* name, uint32_t pulses, double circumference) {
            if (Item item = summary.appendChild(kTidScalar)) {
                item.setUtf16(kVidName, String(name));
                item.setValue<uint32_t>(1041, pulses);
                item.setValue<double>(12000, circumference);
            }
        };
        wheel("wheelf", frontPulses, frontCircumference);
        wheel("wheelr", rearPulses, rearCircumference);
        if (Item gear = summary.appendChild(200)) {
            gear.setValue<uint8_t>(1097, gearEnabled ? 1 : 0);
            gear.setUtf16(kVidName, gearSource);
            // Nine items are written, one per gear from 0 to 8, with unused gears marked by the
            // flag, so the order gives the gear. Raw values are cut to 16 bits here.
            for (size_t i = 0; i < 9; ++i)
                if (Item g = gear.appendChild(200)) {
                    g.setValue<uint16_t>(1089, uint16_t(gearRaw[i] & 0xFFFF));
                    g.setValue<uint8_t>(kVidFlag, gearUsed[i] ? 1 : 0);
                }
        }
        for (const Kt63UserOutput& user : userOutputs)
            if (Item item = summary.appendChild(kTidUserOutput)) {
                item.setUtf16(kVidName, user.name);
                item.setValue<uint8_t>(kVidOutputFlag, user.primary ? 1 : 0);
                item.setValue<uint8_t>(1097, user.logged ? 1 : 0);
            }
    }
    // The copied base may already bring a user text item. It is written over then, so no second
    // one is added beside it.
    Item text = root.firstChild(kTidUserText);
    if (!text) text = root.appendChild(kTidUserText);
    if (text) text.setUtf16OrDelete(kVidText, userText);
}

}  // namespace yev
