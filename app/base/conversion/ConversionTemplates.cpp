/*
 * Lists the conversion templates found on disk and applies one of them to a calibration. Listing
 * reads just the identities and description of each file, while TemplateConverter::open() also
 * loads both definitions and keeps the session for apply(). apply() first compares identities and
 * memory layouts, then checks that no object it will touch overruns its region, and only after
 * that writes values, option by option, then tables, then maps. Instruction i of the target slot
 * belongs to object i of that kind in the target definition, and its source is an index of the
 * same kind in the source definition. Values are written through the template's target definition
 * and copied at the end into a calibration of the installed one.
 */
#include "app/base/conversion/ConversionTemplates.h"

#include "app/base/conversion/SiteConverters.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/Corvane5.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/services/crypto/Blowfish.h"
#include "framework/services/parsers/FormulaEvaluator.h"

#include <wx/dir.h>

#include <algorithm>
#include <cstring>
#include <optional>

using vorn::String;
using vorncom::Calibration;
using vorncom::EcuIdentity;
using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;
using vorncom::Vyn;

namespace qvcore {

namespace {

// Kinds and value ids of a template document.
constexpr uint16_t kSlotItem = 110;
// These numbers and the value ids below are the file format shared with ConvTemplate.cpp, which
// writes the documents read here.
constexpr uint16_t kEmbeddedItem = 174;
constexpr uint16_t kDescriptionItem = 170;
constexpr uint16_t kOptionInstruction = 179;
constexpr uint16_t kTableInstruction = 128;
constexpr uint16_t kMapInstruction = 129;
constexpr int kNameValue = 1002;
constexpr int kVersionValue = 1003;
constexpr int kIdentityTextValue = 1135;
constexpr int kBlobSizeValue = 1066;
constexpr int kBlobValue = 1063;
constexpr int kDescriptionValue = 1007;
// The three forms that name a source object, in the order readInstruction() tries them; the first
// one present decides.
constexpr int kCopyRawValue = 10000;
constexpr int kCopyRealValue = 10009;
constexpr int kFormulaSourceValue = 10010;
constexpr int kFormulaValue = 2002;
constexpr int kConstantValue = 13502;
constexpr int kConstantTypeValue = 6056;
constexpr int kConstantUInt16Value = 1089;

const String kTemplatesFolder(L"conversion templates");

// A present, attached child.
Corvane5::Item liveChild(const Corvane5::Item& parent, uint16_t kind, uint32_t index) {
    if (!parent || index >= parent.childCount(kind)) return {};
    Corvane5::Item child = parent.childAt(kind, index);
    if (!child || child.isDetached()) return {};
    return child;
}

// An integer of whatever width the value was stored with (little-endian).
std::optional<int64_t> integerValue(const Corvane5::Item& item, int vid) {
    if (!item.hasValue(vid)) return std::nullopt;
    const uint64_t size = item.valueSize(vid);
    // Other widths are refused, not padded, so a damaged value counts as absent.
    if (size != 1 && size != 2 && size != 4 && size != 8) return std::nullopt;
    uint8_t bytes[8] = {};
    uint32_t got = 0;
    if (!item.getValue(vid, bytes, 8, &got) || got != size) return std::nullopt;
    uint64_t raw = 0;
    // The bytes 34 12 become 0x1234, whatever the byte order of the machine.
    for (uint32_t i = 0; i < got; ++i) raw |= uint64_t(bytes[i]) << (8 * i);
    const unsigned bits = got * 8;
    // Extends the sign: a single byte FF becomes -1, and so does a four-byte FFFFFFFF, which is
    // how an index of -1 is stored. Eight-byte values are left out because they are already full
    // width and a shift by 64 is undefined.
    if (bits < 64 && (raw >> (bits - 1)) & 1) raw |= ~uint64_t(0) << bits;
    return int64_t(raw);
}

// The constant an instruction (or a per-site child) holds.
std::optional<Var> constantOf(const Corvane5::Item& item) {
    // The eight-byte payload goes first because it carries the whole value. A payload of any other
    // size is ignored and the 16-bit value is tried instead.
    if (item.hasValue(kConstantValue) && item.valueSize(kConstantValue) == 8) {
        uint8_t bytes[8] = {};
        uint32_t got = 0;
        if (item.getValue(kConstantValue, bytes, 8, &got) && got == 8) {
            uint64_t payload = 0;
            for (int i = 0; i < 8; ++i) payload |= uint64_t(bytes[i]) << (8 * i);
            // Used when the payload has no type code beside it.
            uint8_t type = 7;
            if (item.hasValue(kConstantTypeValue)) item.getByte(kConstantTypeValue, &type);
            return Var::fromStore(type, payload);
        }
    }
    // The mask undoes the sign extension of integerValue(): a stored FFFE comes back as -2 and is
    // masked to 65534 again.
    if (std::optional<int64_t> value = integerValue(item, kConstantUInt16Value))
        return Var::fromStore(2, uint64_t(*value) & 0xFFFF);
    return std::nullopt;
}

// One instruction of the template.
struct Instruction {
    // source is an index into the source definition, with -1 for none. When siteConstants is not
    // empty it replaces constant altogether, and an empty entry in it means that its site is left
    // as it is.
    enum Kind { None, CopyRaw, CopyReal, Formula, Constant } kind = None;
    int source = -1;
    String formula;
    std::optional<Var> constant;
    std::vector<std::optional<Var>> siteConstants;
};

// An item with none of the known values comes back as None, which apply() passes over without a
// message.
Instruction readInstruction(const Corvane5::Item& item) {
    Instruction out;
    if (std::optional<int64_t> s = integerValue(item, kCopyRawValue)) {
        out.kind = Instruction::CopyRaw;
        out.source = int(*s);
    } else if (std::optional<int64_t> s = integerValue(item, kCopyRealValue)) {
        out.kind = Instruction::CopyReal;
        out.source = int(*s);
    } else if (std::optional<int64_t> s = integerValue(item, kFormulaSourceValue)) {
        out.kind = Instruction::Formula;
        out.source = int(*s);
        // A missing text gives an empty formula, which evaluateTemplateFormula() refuses, so the
        // target value stays unchanged.
        out.formula = item.getUtf16(kFormulaValue);
    } else {
        out.constant = constantOf(item);
        if (out.constant) out.kind = Instruction::Constant;
        const uint16_t sites = item.childCount(kSlotItem);
        for (uint32_t i = 0; i < sites; ++i) {
            Corvane5::Item site = liveChild(item, kSlotItem, i);
            // A site child that is detached or holds no value still gets an entry. Leaving it out
            // would move every later constant to the site before its own.
            out.siteConstants.push_back(site ? constantOf(site) : std::nullopt);
        }
        if (!out.siteConstants.empty()) out.kind = Instruction::Constant;
    }
    return out;
}

// Encoding and decoding both get their cipher here, so key and starting vector are bound to agree.
// Changing either makes the definitions embedded in existing templates undecodable; the converter
// would then look them up by identity.
vorn::Blowfish definitionCipher() {
    vorn::Blowfish cipher;
    const std::string key(vorncom::vynCopyKey().utf8_str().data());
    const uint8_t zeroVector[8] = {};
    cipher.setKey(key.data(), key.size(), zeroVector);
    return cipher;
}

// Whether a definition may take part in a conversion.
bool usable(const vorn::RefCountedGuardedPtr<Vyn>& definition) {
    // Null counts as unusable too, so open() needs no separate test for a definition that was not
    // found.
    return definition && !definition->isCustomerDefinition();
}

// An unknown kind has no objects, so loops over it do nothing.
int countOf(const Vyn& definition, uint16_t kind) {
    switch (kind) {
    case kOptionInstruction: return definition.options().count();
    case kTableInstruction: return definition.tables().count();
    case kMapInstruction: return definition.maps().count();
    default: return 0;
    }
}

// The index must lie below countOf() for the same kind; the callers compare it before they ask.
MetaObject* objectOf(const Vyn& definition, uint16_t kind, int index) {
    switch (kind) {
    case kOptionInstruction: return definition.options().at(index);
    case kTableInstruction: return definition.tables().at(index);
    case kMapInstruction: return definition.maps().at(index);
    default: return nullptr;
    }
}

// The sites an object has along each of its axes (none for an option).
std::vector<uint32_t> extentsOf(const MetaObject& object, Calibration* calibration) {
    // The result has one entry per axis, so it is empty for an option, and a missing axis counts
    // as 0 sites. The counts depend on the calibration's current values, so they have to be read
    // again once options have been written.
    std::vector<uint32_t> out;
    for (int i = 0; i < object.axisCount(calibration); ++i) {
        const MetaObject* axis = object.axis(i, calibration);
        out.push_back(axis ? uint32_t(vorncom::intSites(axis->siteCount(calibration))) : 0u);
    }
    return out;
}

// Where an object's sites lie against the memory regions of its definition.
enum class Placement {
    // Also the answer for an object with no sites at all, provided it starts in a region.
    Inside,
    // No site in any region: the calibration holds none of its values.
    Outside,
    // Starting in a region but running beyond it, or more sites than the
    // region has bytes.
    Overrun,
};

Placement placementOf(const MetaObject& object, const Vyn& definition, Calibration* calibration) {
    const vorncom::EcuDataRef base = object.dataRef(SiteIndex::empty(), calibration);
    // Only the start address decides between Outside and the other two; an object that starts in a
    // region is either Inside or Overrun.
    if (base.address == vorncom::kNoEcuAddress) return Placement::Outside;
    const vorncom::Region* region = definition.regionContaining(base.address);
    if (!region) return Placement::Outside;
    // Counted without multiplying past the region: the axes' counts are the
    // definition's word and may be anything.
    uint64_t sites = 1;
    // An option has no extents and keeps the count of 1. For a 20 by 10 map in a region of 100
    // bytes the count goes to 20, then 200, and the second step returns Overrun. Testing after
    // each factor stops a huge count before it is multiplied again.
    for (const uint32_t extent : extentsOf(object, calibration)) {
        sites *= extent;
        if (sites > region->length()) return Placement::Overrun;
    }
    if (sites == 0) return Placement::Inside;
    // Padding lies between sites and not behind the last one. Four sites of 2 bytes with 2 bytes
    // of padding from 0x100 end at 0x100 + 3 * 4 + 2 = 0x10E, an exclusive end, so a region ending
    // at 0x10E still holds them.
    const uint64_t stride = uint64_t(base.size) + object.padding();
    const uint64_t end = uint64_t(base.address) + (sites - 1) * stride + base.size;
    // Computed in 64 bits, so a region that reaches the top of a 32-bit address space does not
    // wrap to a small end.
    const uint64_t regionEnd = uint64_t(region->start().address) + region->length();
    return end <= regionEnd ? Placement::Inside : Placement::Overrun;
}

String kindName(uint16_t kind) {
    switch (kind) {
    case kOptionInstruction: return vorn::tr("option");
    case kTableInstruction: return vorn::tr("table");
    default: return vorn::tr("map");
    }
}

// Why the values of a calibration cannot be read (or written) through the
// objects of the definition another calibration is of; empty when they can.
String misfit(const Calibration& calibration, const Calibration& shaped) {
    // The identity goes first because it gives the clearer reason. Equal identities do not prove
    // equal memory, so the layout is compared as well.
    const EcuIdentity have = vorncom::definitionIdentity(calibration.vyn());
    const EcuIdentity want = vorncom::definitionIdentity(shaped.vyn());
    if (have != want)
        return vorn::tr("it is a calibration of %0, not of %1")
            .arg(have.displayNameOrUnknown())
            .arg(want.displayNameOrUnknown());
    if (!calibration.hasLayoutOf(shaped))
        return vorn::tr("the memory regions of %0 differ from those the template was made for")
            .arg(want.displayNameOrUnknown());
    return String();
}

// The same before any calibration is made, from the definitions: a
// calibration holds every stored region of its definition, so a definition
// read from a template is held to the regions of one the program has before
// memory is taken for its own.
String misfit(const Vyn* have, const Vyn& want) {
    const EcuIdentity haveIdentity = vorncom::definitionIdentity(have);
    const EcuIdentity wantIdentity = vorncom::definitionIdentity(&want);
    if (haveIdentity != wantIdentity)
        return vorn::tr("it is a calibration of %0, not of %1")
            .arg(haveIdentity.displayNameOrUnknown())
            .arg(wantIdentity.displayNameOrUnknown());
    // Regions are compared by position, so the same regions in another order count as different. A
    // null definition never fits.
    bool same = have && have->regions().count() == want.regions().count();
    for (int i = 0; same && i < want.regions().count(); ++i) {
        const vorncom::Region* a = have->region(i);
        const vorncom::Region* b = want.region(i);
        // A region that is not stored holds nothing in a calibration. Two regions of 1024 bytes at
        // one address, one stored and one not, hold 1024 and 0 bytes and therefore differ.
        const auto held = [](const vorncom::Region* r) { return r && r->isStored() ? r->length() : 0u; };
        // Two null regions at the same position agree; a null against a present one does not.
        same = bool(a) == bool(b) && (!a || (a->start().address == b->start().address && a->length() == b->length() &&
                                             a->start().extension == b->start().extension && held(a) == held(b)));
    }
    if (!same)
        return vorn::tr("the memory regions of %0 differ from those the template was made for")
            .arg(wantIdentity.displayNameOrUnknown());
    return String();
}

// A calibration holds a copy of every stored region of its definition; a
// definition read from a template that no definition of the program
// matches gets one only within this bound.
constexpr uint64_t kMaxTemplateRegionBytes = uint64_t(64) << 20;

// Why no calibration of a definition read from a template is made; empty
// when one can be.
String oversized(const Vyn& definition) {
    // Only stored regions count, since only they take memory in a calibration. The 64-bit sum
    // keeps many large regions from wrapping to a small total, and a total of exactly the limit
    // still passes.
    uint64_t held = 0;
    for (int i = 0; i < definition.regions().count(); ++i)
        if (const vorncom::Region* r = definition.region(i); r && r->isStored()) held += r->length();
    if (held <= kMaxTemplateRegionBytes) return String();
    return vorn::tr("its memory regions hold more than %0 MiB").arg(int(kMaxTemplateRegionBytes >> 20));
}

}  // namespace

// ---- entries and the list -----------------------------------------------------

String ConversionTemplateEntry::listText() const { return name + L" (" + vorn::fileName(path) + L")"; }

// Starts from an empty list, so a repeated call does not pile up entries. They follow the order of
// templateFolders(), sorted by path within each folder.
void ConversionTemplateList::loadAll(const TemplateReadReports& reports) {
    entries.clear();
    for (const String& folder : templateFolders()) loadFolder(folder, *this, reports);
}

// Returns how many entries were removed, not how many remain: 10 entries with 3 that match give 7.
// Filters add up with keepTo(), in either order, until loadAll() fills the list again.
int ConversionTemplateList::keepFrom(const EcuIdentity& identity) {
    const std::size_t before = entries.size();
    std::erase_if(entries, [&](const ConversionTemplateEntry& e) { return !e.from.matches(identity); });
    return int(before - entries.size());
}

int ConversionTemplateList::keepTo(const EcuIdentity& identity) {
    const std::size_t before = entries.size();
    std::erase_if(entries, [&](const ConversionTemplateEntry& e) { return !e.to.matches(identity); });
    return int(before - entries.size());
}

String templatesFolderOfKind(int kind) { return vorn::joinPath(vorn::appFolder(kind, false), kTemplatesFolder); }

std::vector<String> templateFolders() {
    std::vector<String> out;
    // The folder is returned even if it could not be created; loadFolder() passes over a path that
    // is not a directory.
    const auto created = [](const String& folder) {
        if (!folder.isEmpty() && !vorn::isDirectory(folder)) vorn::createDirectories(folder);
        return folder;
    };
    out.push_back(created(vorn::joinPath(vorn::appFolder(3, true), kTemplatesFolder)));
    out.push_back(templatesFolderOfKind(1));
    out.push_back(vorn::appFolder(4, false));
    out.push_back(created(vorn::joinPath(vorn::appFolder(4, true), kTemplatesFolder)));
    // When the settings are of another type the cast gives null and the remembered folder is
    // simply left out.
    if (auto* settings = dynamic_cast<vorn::Settings*>(vorn::appSettings())) {
        try {
            const String last = settings->getLastFolder(String(L"conv"));
            if (!last.isEmpty()) out.push_back(last);
        } catch (const vorn::Exception&) {
            // A store without remembered folders.
        }
    }
    return out;
}

void loadFolder(const String& folder, ConversionTemplateList& list, const TemplateReadReports& reports) {
    if (folder.isEmpty() || !vorn::isDirectory(folder)) return;
    try {
        wxArrayString found;
        // Without the directory flag the search stays in this folder and does not go into
        // subfolders.
        wxDir::GetAllFiles(folder, &found, wxT("*.cvt"), wxDIR_FILES);
        std::vector<String> paths(found.begin(), found.end());
        // The order in which a directory is read is not fixed, so sorting keeps the list the same
        // from one load to the next.
        std::sort(paths.begin(), paths.end());
        String failed;
        for (const String& path : paths) {
            // One unreadable file does not stop the others. The failures are gathered and reported
            // in a single call after the loop.
            if (readTemplate(path, list)) continue;
            if (!failed.isEmpty()) failed += L"\n";
            failed += path;
        }
        if (!failed.isEmpty() && reports.unreadable)
            reports.unreadable(vorn::tr("Failed to open/read the following conversion templates:"), failed);
    } catch (const vorn::Exception& error) {
        if (reports.error) reports.error(error.message());
    } catch (const std::exception& error) {
        if (reports.error) reports.error(String::FromUTF8(error.what()));
    }
}

// False only for an empty slot. In every other case identity is overwritten, from the identity
// text if it parses, else from name and version.
bool readTemplateIdentity(const Corvane5::Item& slot, EcuIdentity& identity) {
    if (!slot) return false;
    bool hasText = false;
    const std::string text = slot.getUtf8(kIdentityTextValue, &hasText);
    if (hasText && !text.empty() && identity.fromText(text)) return true;
    identity = EcuIdentity::fromNameAndVersion(slot.getUtf16(kNameValue), slot.getUtf16(kVersionValue));
    return true;
}

// Adds an entry only when both slots are present, and leaves the embedded definitions undecoded.
bool readTemplate(const String& path, ConversionTemplateList& list) {
    try {
        Corvane5::Session session;
        if (session.open(path) != 0) return false;
        const Corvane5::Item root = session.root();
        const Corvane5::Item from = liveChild(root, kSlotItem, 0);
        const Corvane5::Item to = liveChild(root, kSlotItem, 1);
        if (!from || !to) return false;
        ConversionTemplateEntry entry;
        entry.path = path;
        readTemplateIdentity(from, entry.from);
        readTemplateIdentity(to, entry.to);
        if (const Corvane5::Item description = liveChild(root, kDescriptionItem, 0))
            entry.name = description.getUtf16(kDescriptionValue);
        // A template without a description is listed under the two ECU names, in the form 'A' to
        // 'B'.
        if (entry.name.isEmpty()) {
            entry.name = vorn::tr("'%0' to '%1'");
            entry.name.Replace(wxT("%0"), entry.from.displayName());
            entry.name.Replace(wxT("%1"), entry.to.displayName());
        }
        list.entries.push_back(entry);
        return true;
    } catch (const std::exception&) {
        // A damaged document is an unreadable template.
        return false;
    }
}

// ---- formulas and embedded definitions -----------------------------------------

double evaluateTemplateFormula(const String& text, double x, bool& ok) {
    // A failure returns 0.0, which is also a valid result, so callers have to look at ok. Blank
    // text is refused before the evaluator sees it.
    ok = false;
    if (String(text).Strip(wxString::both).IsEmpty()) return 0.0;
    double result = 0.0;
    ok = vorn::evaluateFormula(result, text.utf8_str().data(), x);
    return ok ? result : 0.0;
}

// False for an exception as well as for an empty result. The caller can then store the side
// without an embedded copy.
bool encodeDefinition(Vyn& definition, std::vector<uint8_t>& bytes) {
    try {
        std::vector<uint8_t> plain;
        plain.reserve(1u << 20);
        plain = vorncom::writeVyn(definition, vorncom::VynFileData());
        bytes = definitionCipher().encryptSalted(plain);
        return !bytes.empty();
    } catch (const std::exception&) {
        return false;
    }
}

// A failed read may stop halfway. The callers pass a new definition and drop it on false, so
// nothing half-filled is used.
bool decodeDefinition(Vyn& definition, const std::vector<uint8_t>& bytes) {
    try {
        const std::vector<uint8_t> plain = definitionCipher().decryptSalted(bytes);
        if (plain.empty()) return false;
        vorncom::VynFileData data;
        vorncom::readVyn(plain, definition, data);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Changes the definition in place, which is why ConvTemplate hands over a copy. Kinds without a
// list and empty list positions are passed over.
void prepareForEmbedding(Vyn& definition) {
    definition.removePinConfig();
    for (int kind = 0; kind <= 23; ++kind) {
        vorncom::EcuItemCollection* list = definition.listOfKind(kind);
        if (!list) continue;
        for (int i = 0; i < list->count(); ++i)
            if (vorncom::VynItem* item = list->at(i)) item->setDescription(String());
    }
}

// ---- the converter ----------------------------------------------------------------

TemplateConverter::TemplateConverter(DefinitionSource definitions) : m_definitions(std::move(definitions)) {}

TemplateConverter::~TemplateConverter() = default;

// The embedded copy goes first because it is the definition the template's indexes were made for.
// Whatever prevents its use, be it a wrong size, a short read or a failed decode, leads to the
// lookup by identity.
vorn::RefCountedGuardedPtr<Vyn> TemplateConverter::definitionOfSlot(const Corvane5::Item& slot) {
    if (const Corvane5::Item embedded = liveChild(slot, kEmbeddedItem, 0)) {
        std::optional<int64_t> size = integerValue(embedded, kBlobSizeValue);
        // The size is a claim made by the file, so it must be positive and equal to the length of
        // the stored block before a buffer of that size is allocated.
        if (size && *size > 0 && uint64_t(*size) == embedded.valueSize(kBlobValue)) {
            std::vector<uint8_t> blob(static_cast<std::size_t>(*size));
            uint32_t got = 0;
            if (embedded.getValue(kBlobValue, blob.data(), uint32_t(blob.size()), &got) && got == blob.size()) {
                vorn::RefCountedGuardedPtr<Vyn> decoded(new Vyn());
                if (decodeDefinition(*decoded, blob)) return decoded;
            }
        }
    }
    EcuIdentity identity;
    readTemplateIdentity(slot, identity);
    return m_definitions ? m_definitions(identity) : vorn::RefCountedGuardedPtr<Vyn>();
}

bool TemplateConverter::open(const String& file) {
    // Everything is cleared first, so after a failed open apply() finds no template and returns
    // null.
    m_session.reset();
    source = target = installedTarget = {};
    path.clear();
    try {
        auto session = std::make_unique<Corvane5::Session>();
        if (session->open(file) != 0) return false;
        const Corvane5::Item root = session->root();
        const Corvane5::Item from = liveChild(root, kSlotItem, 0);
        const Corvane5::Item to = liveChild(root, kSlotItem, 1);
        if (!from || !to) return false;
        vorn::RefCountedGuardedPtr<Vyn> s = definitionOfSlot(from);
        vorn::RefCountedGuardedPtr<Vyn> t = definitionOfSlot(to);
        // Looked up by the identity of the definition actually loaded, which may be an embedded
        // copy. Null is allowed here; apply() then uses the template's own target.
        if (t && m_definitions) installedTarget = m_definitions(vorncom::definitionIdentity(t.get()));
        if (!usable(s) || !usable(t)) {
            // The only member set before this test, so it has to be undone when a definition is
            // missing or unusable.
            installedTarget = {};
            return false;
        }
        source = s;
        target = t;
        m_session = std::move(session);
        path = file;
        return true;
    } catch (const std::exception&) {
        source = target = installedTarget = {};
        return false;
    }
}

vorn::RefCountedGuardedPtr<Calibration> TemplateConverter::apply(Calibration* sourceCalibration,
                                                                 Calibration* targetCalibration) {
    // This return leaves messages and error as the previous call set them; they are emptied only
    // once there is something to convert.
    if (!source || !target || !m_session || !sourceCalibration) return {};
    messages.clear();
    error.clear();
    // Without an installed definition the template's own target takes its place, and the
    // comparison of the two below passes trivially. The bound of oversized() is then what limits
    // the memory taken.
    vorn::RefCountedGuardedPtr<Vyn> installed = installedTarget ? installedTarget : target;
    // This round looks at definitions only, before any calibration is created from them. The
    // source needs no size bound of its own, because the first entry holds it to the regions of a
    // calibration that already exists.
    const std::pair<String, String> layouts[] = {
        {vorn::tr("the calibration to convert"), misfit(sourceCalibration->vyn(), *source)},
        {vorn::tr("the calibration to convert into"),
         targetCalibration ? misfit(targetCalibration->vyn(), *target) : String()},
        {vorn::tr("the installed target definition"), misfit(installed.get(), *target)},
        {vorn::tr("a calibration"), oversized(*target)},
    };
    // The first reason found ends the call, so error names one misfit even if there are several.
    for (const auto& [what, why] : layouts) {
        if (why.empty()) continue;
        error = vorn::tr("The conversion template '%0' does not fit %1: %2.").arg(path).arg(what).arg(why);
        return {};
    }
    // The working calibrations are not attached to their definitions: those
    // may be the installed ones a connected ECU is using, and every access
    // here names its calibration.
    vorn::RefCountedGuardedPtr<Calibration> from = Calibration::create(source.get());
    // shapedTarget receives no values; it serves only as the pattern of the target layout for the
    // checks below.
    vorn::RefCountedGuardedPtr<Calibration> shapedTarget = Calibration::create(target.get());
    vorn::RefCountedGuardedPtr<Calibration> result = Calibration::create(installed.get());
    // Read or written through objects of another layout, every value would
    // land at the wrong bytes: nothing is converted.
    const std::pair<String, String> checks[] = {
        {vorn::tr("the calibration to convert"), misfit(*sourceCalibration, *from)},
        {vorn::tr("the calibration to convert into"),
         targetCalibration ? misfit(*targetCalibration, *shapedTarget) : String()},
        {vorn::tr("the installed target definition"), misfit(*result, *shapedTarget)},
    };
    for (const auto& [what, why] : checks) {
        if (why.empty()) continue;
        error = vorn::tr("The conversion template '%0' does not fit %1: %2.").arg(path).arg(what).arg(why);
        return {};
    }
    // All reading is done from this copy, so the caller's source calibration is not written to.
    from->copyFromCompatible(*sourceCalibration);
    from->setNotes(sourceCalibration->notes());
    // A target calibration that is passed in is itself written to, not a copy of it. Values that
    // no instruction covers stay as they are in it and reach the result; without one, they come
    // from the definition's defaults.
    vorn::RefCountedGuardedPtr<Calibration> to(targetCalibration);
    if (!to) {
        to = Calibration::create(target.get());
        vorncom::applyDefinitionDefaults(to.get(), 4);
    }

    const Corvane5::Item slot = liveChild(m_session->root(), kSlotItem, 1);
    // An object that runs past its region would have the walk below write
    // (or read) every site it claims, outside the memory any calibration
    // keeps: such a definition is refused before anything is written.
    const auto overrun = [&](const Vyn& definition, uint16_t kind, const MetaObject* object, Calibration* calibration) {
        // A missing object or one outside all regions is no reason to refuse the template; the
        // conversion below skips it.
        if (!object || placementOf(*object, definition, calibration) != Placement::Overrun) return false;
        error = vorn::tr("The conversion template '%0' cannot be used: the %1 '%2' of %3 has more sites than its "
                         "memory region holds.")
                    .arg(path)
                    .arg(kindName(kind))
                    .arg(object->name())
                    .arg(vorncom::definitionIdentity(&definition).displayNameOrUnknown());
        return true;
    };
    // A dry run over every instruction before the first write. A refusal in the middle of the
    // conversion would leave the caller's target calibration half converted.
    for (uint16_t kind : {kOptionInstruction, kTableInstruction, kMapInstruction}) {
        const uint32_t steps = slot.childCount(kind);
        // Bounded by both counts: instructions beyond the definition's objects are ignored, and
        // objects beyond the instructions keep their values.
        for (uint32_t i = 0; i < steps && int(i) < countOf(*target, kind); ++i) {
            const Corvane5::Item item = liveChild(slot, kind, i);
            if (!item) continue;
            if (overrun(*target, kind, objectOf(*target, kind, int(i)), to.get())) return {};
            const Instruction step = readInstruction(item);
            // Such a step reads nothing from the source, so there is no source object to measure.
            if (step.kind == Instruction::None || step.kind == Instruction::Constant || step.source < 0 ||
                step.source >= countOf(*source, kind))
                continue;
            if (overrun(*source, kind, objectOf(*source, kind, step.source), from.get())) return {};
        }
    }
    // The target's own notes are replaced by those of the source; the line about the conversion is
    // added after the walk.
    to->setNotes(from->notes());

    // An empty result means that the site is left alone. The flag in the pair tells write()
    // whether the value is already raw or still has to be turned from a real value into a raw one.
    const auto valueOf = [&](const Instruction& step, const MetaObject& sourceObject, const MetaObject& targetObject,
                             const SiteIndex& fromSite) -> std::optional<std::pair<bool, Var>> {
        // first: whether the value is raw.
        switch (step.kind) {
        case Instruction::CopyRaw: return std::make_pair(true, sourceObject.getRaw(fromSite, nullptr, from.get()));
        case Instruction::CopyReal: {
            Var real;
            sourceObject.getReal(real, fromSite, nullptr, from.get());
            return std::make_pair(false, real);
        }
        case Instruction::Formula: {
            Var real;
            sourceObject.getReal(real, fromSite, nullptr, from.get());
            bool ok = false;
            // The formula works on the real value, and its result is a real value of the target:
            // one that doubles its variable turns 12.5 into 25, which is then scaled the target's
            // way.
            const double result = evaluateTemplateFormula(step.formula, real.toDouble(), ok);
            // A formula that gives no number must not write a made-up 0 into
            // the calibration.
            if (!ok) {
                String line = vorn::tr("The formula of '%0' does not evaluate; its value is left unchanged.");
                line.Replace(wxT("%0"), targetObject.name());
                // The formula runs for each site, so a 16 by 16 map could fail 256 times; the
                // search keeps it to one line per object.
                if (std::find(messages.begin(), messages.end(), line) == messages.end()) messages.push_back(line);
                return std::nullopt;
            }
            return std::make_pair(false, Var(result));
        }
        default: return std::nullopt;
        }
    };
    // A value the target cannot hold, or one outside its limits, is written
    // as it can be and said.
    const auto write = [&](const MetaObject& object, const SiteIndex& site, bool raw, const Var& value) {
        const vorncom::FittedValue fitted = raw ? vorncom::fitRaw(object, value, site, to.get())
                                                : vorncom::fitReal(object, value, site, site, to.get());
        if (!fitted.remark.empty()) messages.push_back(fitted.remark);
        // Both fitting functions give a raw value, so there is a single way of writing whichever
        // scale the value came in.
        object.setRaw(fitted.raw, site, MetaObject::kSetterMode, to.get());
    };

    // Options come first so that a table or map whose axis count depends on one is measured with
    // the converted option.
    for (uint16_t kind : {kOptionInstruction, kTableInstruction, kMapInstruction}) {
        const int targets = countOf(*target, kind);
        const uint32_t steps = slot.childCount(kind);
        for (uint32_t i = 0; i < steps && int(i) < targets; ++i) {
            const Corvane5::Item item = liveChild(slot, kind, i);
            // A detached instruction is skipped but keeps its position, so the ones behind it
            // still meet their own objects.
            if (!item) continue;
            const MetaObject* targetObject = objectOf(*target, kind, int(i));
            if (!targetObject) continue;
            // Only the sites the target calibration holds are walked: the
            // values written elsewhere would not reach the result. (Earlier
            // steps may have changed the count an axis takes from an option.)
            switch (placementOf(*targetObject, *target, to.get())) {
            // This break leaves only the switch and goes on with the object, while the continue in
            // the other cases moves on to the next instruction.
            case Placement::Inside: break;
            case Placement::Outside:
                messages.push_back(vorn::tr("'%0' lies outside the calibration's memory; its value is not converted.")
                                       .arg(targetObject->name()));
                continue;
            case Placement::Overrun:
                messages.push_back(
                    vorn::tr("'%0' has more sites than its memory region holds; its value is not converted.")
                        .arg(targetObject->name()));
                continue;
            }
            const Instruction step = readInstruction(item);
            const std::vector<uint32_t> toExtents = extentsOf(*targetObject, to.get());
            if (step.kind == Instruction::Constant) {
                // One constant for every site, or one per site in site order.
                std::vector<uint32_t> position(toExtents.size(), 0);
                uint32_t ordinal = 0;
                // The loop below writes before it advances, so an axis without sites has to be
                // caught here or site 0 would be written.
                if (std::find(toExtents.begin(), toExtents.end(), 0u) != toExtents.end()) continue;
                // For an option the position is empty: the body runs once with the empty site,
                // then the axis search ends at 0 and leaves the loop.
                for (;;) {
                    const SiteIndex site =
                        position.empty() ? SiteIndex::empty() : SiteIndex(position.data(), int(position.size()));
                    std::optional<Var> value = step.constant;
                    if (!step.siteConstants.empty())
                        value = ordinal < step.siteConstants.size() ? step.siteConstants[ordinal] : std::nullopt;
                    // A site whose entry is empty, or that lies beyond the stored entries, gets no
                    // write and keeps its value.
                    if (value) write(*targetObject, site, true, *value);
                    ++ordinal;
                    // Per-site entries are stored first axis outer: the
                    // last axis advances fastest.
                    std::size_t axis = position.size();
                    // Counts like an odometer. With extents 2 and 3 the sites run (0,0), (0,1),
                    // (0,2), (1,0), (1,1), (1,2), so ordinal 4 is (1,1), as entrySite(4, 3) gives
                    // it. When every axis has wrapped, axis is 0 and the walk ends.
                    for (; axis > 0; --axis) {
                        if (++position[axis - 1] < toExtents[axis - 1]) break;
                        position[axis - 1] = 0;
                    }
                    if (axis == 0) break;
                }
                continue;
            }
            if (step.kind == Instruction::None || step.source < 0 || step.source >= countOf(*source, kind)) continue;
            const MetaObject* sourceObject = objectOf(*source, kind, step.source);
            if (!sourceObject) continue;
            const std::vector<uint32_t> fromExtents = extentsOf(*sourceObject, from.get());
            // A table cannot be matched site by site with an object of another number of axes, so
            // the target keeps its values.
            if (fromExtents.size() != toExtents.size()) continue;
            std::vector<uint32_t> common(toExtents.size());
            // Only sites present on both sides are converted, by equal index and without
            // interpolation. From 16 sites to 12 the first 12 are taken; from 8 to 12 the last 4
            // keep what the target had.
            for (std::size_t a = 0; a < common.size(); ++a) common[a] = std::min(fromExtents[a], toExtents[a]);
            if (std::find(common.begin(), common.end(), 0u) != common.end()) continue;
            std::vector<uint32_t> position(common.size(), 0);
            for (;;) {
                const SiteIndex site =
                    position.empty() ? SiteIndex::empty() : SiteIndex(position.data(), int(position.size()));
                if (auto value = valueOf(step, *sourceObject, *targetObject, site))
                    write(*targetObject, site, value->first, value->second);
                std::size_t axis = 0;
                // Here the first axis advances fastest. The order makes no difference to the
                // values, because each one is looked up by its site and not by a running number.
                for (; axis < position.size(); ++axis) {
                    if (++position[axis] < common[axis]) break;
                    position[axis] = 0;
                }
                if (axis == position.size()) break;
            }
        }
    }
    to->setNotes(to->notes() + vorn::tr("Calibration automatically converted using template file '") + path + L"'");

    // The copy takes the region data; the notes go with it.
    if (result->copyFromCompatible(*to)) result->setNotes(to->notes());
    // The result belongs to the installed definition when there is one, not to the copy from the
    // template, so it can be used with the definition the program already has.
    return result;
}

}  // namespace qvcore
