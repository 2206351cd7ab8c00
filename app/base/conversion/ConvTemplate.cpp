/*
 * Keeps a conversion template as a live Corvane5 document: create() builds one from two
 * definitions, open() reads one from a file, and the assign methods write into it where each To
 * item gets its value. Side 0 is From and side 1 is To, and an item is known by its position
 * within its group, so an assignment is an index into the other side. Assignments have no copy
 * outside the document; the getters read them from it on each call. Children are looked up through
 * live(), which gives an empty item for anything absent or detached, so callers test the item they
 * get. Encoding, decoding and formula evaluation come from ConversionTemplates, whose converter
 * reads the same layout.
 */
#include "app/base/conversion/ConvTemplate.h"

#include "app/base/conversion/ConversionTemplates.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"

#include <exception>

using vorn::String;
using vorncom::Var;
using vorncom::Vyn;

namespace qvcore {

namespace {

// The same kind number serves at two levels: directly under the root it is one of the two sides,
// under a table or map item it is the value of one site. The parent tells them apart.
constexpr uint16_t kSide = 110;
constexpr uint16_t kSiteValue = 110;
constexpr uint16_t kDescriptionItem = 170;
constexpr uint16_t kEmbedded = 174;
// These ids must stay equal to the ones in ConversionTemplates.cpp, which reads the same
// documents; a change on one side alone makes stored assignments unreadable to the other.
constexpr int kName = 1002;
constexpr int kDescription = 1007;
constexpr int kIdentity = 1135;
constexpr int kBlock = 1063;
constexpr int kBlockSize = 1066;
constexpr int kTableSites = 1166;
constexpr int kMapFirstSites = 1167;
constexpr int kMapSecondSites = 1168;
constexpr int kRawFrom = 10000;
constexpr int kScaledFrom = 10009;
constexpr int kFunctionUpon = 10010;
constexpr int kFunctionText = 2002;
constexpr int kFixedLow = 1089;
constexpr int kFixedType = 6056;
constexpr int kFixedPayload = 13502;
// An embedded definition larger than this is a damaged count.
constexpr uint32_t kMaxEmbeddedBytes = 256u << 20;

// An empty parent is accepted and gives an empty child, so nested lookups need just one test at
// the end.
Corvane5::Item live(const Corvane5::Item& parent, uint16_t kind, uint32_t index) {
    if (!parent || index >= parent.childCount(kind)) return {};
    Corvane5::Item child = parent.childAt(kind, index);
    if (!child || child.isDetached()) return {};
    return child;
}

// Gives 0 for a null item or a missing axis. The count is taken without a calibration, so it is
// what the definition alone says.
int sitesOf(const vorncom::MetaObject* item, int axis) {
    const vorncom::MetaObject* a = item ? item->axis(axis) : nullptr;
    return a ? vorncom::intSites(a->siteCount()) : 0;
}

String withoutSpaces(String text) {
    text.Replace(wxT(" "), wxT(""));
    return text;
}

// The value goes in twice: as type code plus 64-bit payload, and as its low 16 bits for readers
// that find no payload. For 70000 the low word holds 4464, so only the payload carries the full
// number.
void writeFixed(Corvane5::Item& item, const Var& value) {
    item.setValue<uint16_t>(kFixedLow, uint16_t(value.toInt()));
    item.setValue<uint8_t>(kFixedType, vorncom::toStoreValueType(value.type(), false));
    item.setValue<uint64_t>(kFixedPayload, value.payload());
}

// Type and payload count only together. A type code left behind by clearAssignment() therefore
// falls through to the low word, and with that gone too the result is undefined, meaning there is
// no fixed value.
Var fixedOf(const Corvane5::Item& item) {
    bool typed = false, paid = false;
    const uint8_t type = item.getValue<uint8_t>(kFixedType, uint8_t(0), &typed);
    const uint64_t payload = item.getValue<uint64_t>(kFixedPayload, uint64_t(0), &paid);
    if (typed && paid) return Var::fromStore(type, payload);
    bool low = false;
    const uint16_t value = item.getValue<uint16_t>(kFixedLow, uint16_t(0), &low);
    return low ? Var::fromPayload(vorncom::kTypeUInt16, value) : Var();
}

}  // namespace

ConvTemplate::ConvTemplate(DefinitionSource definitions) : m_definitions(std::move(definitions)) {}

// Defined here because the header only declares Session, and the unique_ptr needs the complete
// type to delete it.
ConvTemplate::~ConvTemplate() = default;

std::string ConvTemplate::shortText(const String& text, bool* cut) {
    std::string utf8 = text.utf8_str().data();
    if (cut) *cut = utf8.size() > kMaxTextBytes;
    if (utf8.size() <= kMaxTextBytes) return utf8;
    // The text is longer than the limit here, so the byte at this index exists. With 253 ASCII
    // bytes followed by a two-byte character, index 254 is that character's second byte; the loop
    // steps back to 253 and the whole character is dropped.
    std::size_t end = kMaxTextBytes;
    // Back to the first byte of the character the limit falls in.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    utf8.resize(end);
    return utf8;
}

// Tries the text once with the variable at 10. Acceptance means that it evaluates there; a formula
// that fails for another value is dealt with by the converter when it gets to that value.
bool ConvTemplate::isValidFunction(const String& text) {
    bool ok = false;
    evaluateTemplateFormula(text, 10.0, ok);
    return ok;
}

// The shortened text is stored in any case and the warning quotes it. Warnings pile up over later
// edits until create() empties the list.
void ConvTemplate::writeText(Corvane5::Item& item, int vid, const String& text) {
    bool cut = false;
    const std::string stored = shortText(text, &cut);
    if (cut)
        warnings.push_back(vorn::tr("A text longer than 254 bytes was shortened to \"%1\".").arg(stored));
    item.setUtf8(vid, stored);
}

// A file name without a parent leaves folder at its previous value, so it keeps naming the last
// known folder.
void ConvTemplate::setPath(const String& file) {
    path = file;
    const String parent = vorn::parentPath(file);
    if (!parent.isEmpty()) folder = parent;
}

// Leaves folder, errorText and warnings alone; create() has to empty the warnings itself.
void ConvTemplate::reset() {
    m_session.reset();
    fromDefinition = {};
    toDefinition = {};
    hasTemplate = false;
    modified = false;
    path.clear();
}

Corvane5::Item ConvTemplate::sideItem(int side) const {
    if (!m_session || side < 0 || side > 1) return {};
    return live(m_session->root(), kSide, uint32_t(side));
}

// Negative indexes are refused before the cast, which would turn -1 into a huge unsigned number.
Corvane5::Item ConvTemplate::toItem(uint16_t kind, int index) const {
    if (index < 0) return {};
    return live(sideItem(1), kind, uint32_t(index));
}

// ---- creating ------------------------------------------------------------------

void ConvTemplate::writeSide(Corvane5::Item& side, Vyn& definition) {
    // The identity is kept as full text beside the name and version. readTemplateIdentity() tries
    // the text first and falls back on the other two.
    const vorncom::EcuIdentity identity = vorncom::definitionIdentity(&definition);
    writeText(side, kName, definition.name());
    side.setVersion(String::FromUTF8(identity.version().c_str()).Left(5));
    side.setUtf8(kIdentity, identity.toJson());
    // A customer definition is never embedded, so loadDefinition() can find such a side only
    // through its identity.
    if (!definition.isCustomerDefinition()) {
        std::vector<uint8_t> bytes;
        // prepareForEmbedding() strips the definition it is given, so it works on a copy and the
        // caller's definition keeps its descriptions and pin configuration.
        vorn::RefCountedGuardedPtr<Vyn> copy(new Vyn(definition));
        prepareForEmbedding(*copy);
        // When encoding fails, a size of 0 is stored without a block. loadDefinition() rejects
        // that size and goes by the identity instead.
        if (!encodeDefinition(*copy, bytes)) bytes.clear();
        Corvane5::Item embedded = side.appendChild(kEmbedded);
        embedded.setValue<uint32_t>(kBlockSize, uint32_t(bytes.size()));
        if (!bytes.empty()) embedded.setValue(kBlock, bytes.data(), uint32_t(bytes.size()));
    }
    // Items are appended in definition order without leaving any out, because the child index must
    // equal the index in the definition. Skipping one would shift every assignment behind it.
    for (int i = 0; i < definition.options().count(); ++i) {
        Corvane5::Item item = side.appendChild(kOptions);
        writeText(item, kName, definition.options().at(i)->name());
    }
    for (int i = 0; i < definition.tables().count(); ++i) {
        const vorncom::MetaObject* table = definition.tables().at(i);
        Corvane5::Item item = side.appendChild(kTables);
        writeText(item, kName, table->name());
        item.setValue<uint32_t>(kTableSites, uint32_t(sitesOf(table, 0)));
    }
    for (int i = 0; i < definition.maps().count(); ++i) {
        const vorncom::MetaObject* map = definition.maps().at(i);
        Corvane5::Item item = side.appendChild(kMaps);
        writeText(item, kName, map->name());
        item.setValue<uint32_t>(kMapFirstSites, uint32_t(sitesOf(map, 0)));
        item.setValue<uint32_t>(kMapSecondSites, uint32_t(sitesOf(map, 1)));
    }
}

// Pairs From and To items by name, each used at most once. With From "A B", "AB" and To "ab", "a
// b", From 0 takes To 0 and From 1, finding that one taken, takes To 1.
void ConvTemplate::autoAssign(uint16_t kind) {
    const Corvane5::Item from = sideItem(0);
    const Corvane5::Item to = sideItem(1);
    const uint16_t fromCount = from.childCount(kind);
    const uint16_t toCount = to.childCount(kind);
    std::vector<bool> taken(toCount, false);
    std::vector<String> toNames(toCount);
    for (uint16_t j = 0; j < toCount; ++j) toNames[j] = withoutSpaces(live(to, kind, j).getUtf16(kName));
    for (uint16_t i = 0; i < fromCount; ++i) {
        const String name = withoutSpaces(live(from, kind, i).getUtf16(kName));
        for (uint16_t j = 0; j < toCount; ++j) {
            if (taken[j] || toNames[j].CmpNoCase(name) != 0) continue;
            // Written without clearing first, since create() calls this on items it has just made.
            live(to, kind, j).setValue<uint32_t>(kRawFrom, i);
            taken[j] = true;
            break;
        }
    }
}

void ConvTemplate::create(Vyn* from, Vyn* to) {
    reset();
    warnings.clear();
    m_session = std::make_unique<Corvane5::Session>();
    Corvane5::Item root = m_session->root();
    // Both sides must exist even when a definition is null, because open() refuses a document that
    // lacks one. The side of a null definition simply stays without items.
    root.appendChildren(kSide, 2);
    fromDefinition = vorn::RefCountedGuardedPtr<Vyn>(from);
    toDefinition = vorn::RefCountedGuardedPtr<Vyn>(to);
    for (int side = 0; side < 2; ++side) {
        Vyn* definition = side == 0 ? from : to;
        Corvane5::Item item = sideItem(side);
        if (definition) writeSide(item, *definition);
    }
    // Needs both sides written, as it compares the names stored in the document, which are the
    // shortened ones.
    for (uint16_t kind : {kOptions, kTables, kMaps}) autoAssign(kind);
    hasTemplate = true;
    modified = true;
}

// ---- files ---------------------------------------------------------------------

bool ConvTemplate::open(const String& file) {
    errorText.clear();
    // Read into a local session, which becomes the member only after both checks. A failure still
    // resets the object, so the template that was open before is gone as well.
    auto session = std::make_unique<Corvane5::Session>();
    int code = 0;
    try {
        code = session->open(file);
    } catch (const std::exception&) {
        code = -1;
    }
    if (code != 0) {
        reset();
        errorText = vorn::tr("The conversion template \"%1\" cannot be read (store error %2).").arg(file).arg(code);
        return false;
    }
    if (!live(session->root(), kSide, 0) || !live(session->root(), kSide, 1)) {
        reset();
        errorText = vorn::tr("The conversion template \"%1\" is damaged: it does not name a From and a To definition.")
                        .arg(file);
        return false;
    }
    m_session = std::move(session);
    hasTemplate = true;
    setPath(file);
    // Must follow the move into m_session, through which the sides are read. Either definition may
    // come back null; the template still counts as open.
    fromDefinition = loadDefinition(0);
    toDefinition = loadDefinition(1);
    return true;
}

bool ConvTemplate::saveAs(const String& file) {
    if (!m_session) return false;
    int code = 0;
    try {
        code = m_session->save(file);
    } catch (const std::exception&) {
        code = -1;
    }
    if (code != 0) return false;
    // Reached only after the store has written the file, so a failed save leaves the document
    // marked as modified.
    modified = false;
    setPath(file);
    return true;
}

String ConvTemplate::description() const {
    if (!m_session) return String();
    const Corvane5::Item item = live(m_session->root(), kDescriptionItem, 0);
    return item ? item.getUtf16(kDescription) : String();
}

void ConvTemplate::setDescription(const String& text) {
    if (text.empty() || !m_session) return;
    Corvane5::Item root = m_session->root();
    // The one description item is reused and appended only on first use, because description()
    // reads child 0 alone.
    Corvane5::Item item = live(root, kDescriptionItem, 0);
    if (!item) item = root.appendChild(kDescriptionItem);
    writeText(item, kDescription, text);
}

// ---- assignments -----------------------------------------------------------------

void ConvTemplate::clearAssignment(uint16_t kind, int toIndex) {
    Corvane5::Item item = toItem(kind, toIndex);
    if (!item) return;
    // The type code stays: without its payload readers pass over it.
    item.deleteValue(kFixedLow);
    item.deleteValue(kFixedPayload);
    // Per-site values are children, not values of the item, so they have to be removed separately.
    item.deleteChildren(kSiteValue);
    if (item.hasValue(kRawFrom)) item.deleteValue(kRawFrom);
    if (item.hasValue(kScaledFrom)) item.deleteValue(kScaledFrom);
    if (item.hasValue(kFunctionUpon)) {
        item.deleteValue(kFunctionUpon);
        item.deleteValue(kFunctionText);
    }
    // Set whenever the item exists, even if it had no assignment. The assign methods rely on this
    // and do not set the flag themselves.
    modified = true;
}

// fromIndex is not checked. A -1 is stored as 0xFFFFFFFF and reads back as -1, which the converter
// passes over.
void ConvTemplate::assignRawFrom(uint16_t kind, int toIndex, int fromIndex) {
    clearAssignment(kind, toIndex);
    if (Corvane5::Item item = toItem(kind, toIndex)) item.setValue<uint32_t>(kRawFrom, uint32_t(fromIndex));
}

void ConvTemplate::assignScaledFrom(uint16_t kind, int toIndex, int fromIndex) {
    clearAssignment(kind, toIndex);
    if (Corvane5::Item item = toItem(kind, toIndex)) item.setValue<uint32_t>(kScaledFrom, uint32_t(fromIndex));
}

void ConvTemplate::assignFunction(uint16_t kind, int toIndex, int fromIndex, const String& text) {
    clearAssignment(kind, toIndex);
    if (Corvane5::Item item = toItem(kind, toIndex)) {
        item.setValue<uint32_t>(kFunctionUpon, uint32_t(fromIndex));
        writeText(item, kFunctionText, text);
    }
}

void ConvTemplate::assignValue(uint16_t kind, int toIndex, const Var& value) {
    clearAssignment(kind, toIndex);
    if (Corvane5::Item item = toItem(kind, toIndex)) writeFixed(item, value);
}

void ConvTemplate::assignSiteValues(uint16_t kind, int toIndex, const std::vector<Var>& values) {
    clearAssignment(kind, toIndex);
    Corvane5::Item item = toItem(kind, toIndex);
    // The old assignment is already cleared at this point. An option has no sites and so ends up
    // unassigned, as does an item given an empty list.
    if (!item || kind == kOptions) return;
    for (const Var& value : values) {
        Corvane5::Item site = item.appendChild(kSiteValue);
        writeFixed(site, value);
    }
}

// The first form found wins, in the order scaled, raw, function, fixed, per site. The converter's
// readInstruction() tries raw before scaled, so both agree only while an item carries a single
// form, which clearing before each assignment ensures.
ConvTemplate::Assignment ConvTemplate::assignment(uint16_t kind, int toIndex) const {
    Assignment out;
    const Corvane5::Item item = toItem(kind, toIndex);
    if (!item) return out;
    bool found = false;
    if (const uint32_t from = item.getValue<uint32_t>(kScaledFrom, 0u, &found); found) {
        out.kind = Assignment::ScaledFrom;
        out.fromIndex = int(from);
    } else if (const uint32_t raw = item.getValue<uint32_t>(kRawFrom, 0u, &found); found) {
        out.kind = Assignment::RawFrom;
        out.fromIndex = int(raw);
    } else if (const uint32_t upon = item.getValue<uint32_t>(kFunctionUpon, 0u, &found); found) {
        out.kind = Assignment::Function;
        out.fromIndex = int(upon);
        bool hasText = false;
        out.function = item.getUtf16(kFunctionText, &hasText);
        // Only a missing text is bad here; whether the text evaluates is not tested.
        out.badFunction = !hasText;
    } else if (fixedOf(item).isDefined()) {
        out.kind = Assignment::Fixed;
    } else if (kind != kOptions && item.childCount(kSiteValue) > 0) {
        out.kind = Assignment::PerSite;
    }
    return out;
}

Var ConvTemplate::readValue(uint16_t kind, int toIndex) const {
    const Corvane5::Item item = toItem(kind, toIndex);
    return item ? fixedOf(item) : Var();
}

Var ConvTemplate::siteValue(uint16_t kind, int toIndex, int site) const {
    const Corvane5::Item item = toItem(kind, toIndex);
    if (!item || site < 0) return Var();
    const Corvane5::Item child = live(item, kSiteValue, uint32_t(site));
    return child ? fixedOf(child) : Var();
}

std::vector<Var> ConvTemplate::gridValues(uint16_t kind, int toIndex, int count) const {
    const Corvane5::Item item = toItem(kind, toIndex);
    if (!item || count <= 0) return {};
    std::vector<Var> out;
    const int entries = kind == kOptions ? 0 : int(item.childCount(kSiteValue));
    if (entries > 0) {
        Var last;
        for (int k = 0; k < count; ++k) {
            // With entries 5, 7, 9 and a count of 5 the result is 5, 7, 9, 9, 9; with a count of 2
            // it is 5, 7.
            if (k < entries) {
                const Corvane5::Item child = live(item, kSiteValue, uint32_t(k));
                last = child ? fixedOf(child) : Var();
                if (!last.isDefined()) last = Var::fromPayload(vorncom::kTypeUInt16, 0);
            }
            out.push_back(last);
        }
        return out;
    }
    const Var fixed = fixedOf(item);
    if (fixed.isDefined()) out.assign(std::size_t(count), fixed);
    return out;
}

// With 4 sites on the second axis, entry 6 is site (1, 2). The converter walks per-site constants
// in this same order, last axis fastest.
std::vector<uint32_t> ConvTemplate::entrySite(int k, int secondAxisSites) {
    if (k < 0) return {};
    if (secondAxisSites <= 0) return {uint32_t(k)};
    return {uint32_t(k / secondAxisSites), uint32_t(k % secondAxisSites)};
}

String ConvTemplate::itemName(int side, uint16_t kind, int index) const {
    if (index < 0) return String();
    const Corvane5::Item item = live(sideItem(side), kind, uint32_t(index));
    return item ? item.getUtf16(kName) : String();
}

int ConvTemplate::itemCount(int side, uint16_t kind) const {
    const Corvane5::Item item = sideItem(side);
    return item ? item.childCount(kind) : 0;
}

// ---- definitions -------------------------------------------------------------------

bool ConvTemplate::readIdentity(int side, vorncom::EcuIdentity& identity) const {
    // False only when the side is missing; a side without a readable identity text still gets an
    // identity from its name and version.
    const Corvane5::Item item = sideItem(side);
    return item && readTemplateIdentity(item, identity);
}

vorn::RefCountedGuardedPtr<Vyn> ConvTemplate::loadDefinition(int side) {
    vorncom::EcuIdentity identity;
    readIdentity(side, identity);
    const Corvane5::Item embedded = live(sideItem(side), kEmbedded, 0);
    if (embedded) {
        // The count comes from the file: it must agree with the block
        // before anything is allocated for it.
        bool found = false;
        const uint32_t count = embedded.getValue<uint32_t>(kBlockSize, 0u, &found);
        if (found && count > 0 && count <= kMaxEmbeddedBytes && embedded.valueSize(kBlock) == count) {
            std::vector<uint8_t> bytes(count);
            uint32_t got = 0;
            if (embedded.getValue(kBlock, bytes.data(), count, &got) && got == count) {
                vorn::RefCountedGuardedPtr<Vyn> decoded(new Vyn());
                // A block that does not decode is no error: control falls through to the lookup by
                // identity below.
                if (decodeDefinition(*decoded, bytes)) return decoded;
            }
        }
    }
    return m_definitions ? m_definitions(identity) : vorn::RefCountedGuardedPtr<Vyn>();
}

}  // namespace qvcore
