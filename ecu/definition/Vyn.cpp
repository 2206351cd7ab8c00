#include "ecu/definition/Vyn.h"

#include "ecu/definition/Category.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/EcuRegister.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/MemoryRanges.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/FirmwarePackage.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/BytePack.h"
#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <string_view>

namespace vorncom {

struct Vyn::FixedObjects {
    explicit FixedObjects(Vyn* v)
        : registers{EcuRegister(v), EcuRegister(v), EcuRegister(v), EcuRegister(v), EcuRegister(v), EcuRegister(v)},
          logBuffer(v),
          strings{EcuString(v), EcuString(v), EcuString(v), EcuString(v), EcuString(v), EcuString(v)},
          security(v) {}
    FixedObjects(const FixedObjects&) = default;

    std::array<EcuRegister, 6> registers;
    EcuLogBuffer logBuffer;
    std::array<EcuString, 6> strings;
    Security security;
};

Vyn::Vyn() : m_fixed(std::make_unique<FixedObjects>(this)) {
    const wchar_t* names[] = {L"PCTL", L"PACK", L"STAT1", L"SCMD1", L"SCMD2"};
    for (int i = 0; i < 5; ++i) {
        m_fixed->registers[std::size_t(i)].setName(vorn::String(names[i]));
        m_fixed->registers[std::size_t(i)].setVynIndex(i);
    }
}

Vyn::Vyn(const Vyn& other)
    : vorn::RefCountedGuardedObject(other),
      m_name(other.m_name),
      m_version(other.m_version),
      m_identity(other.m_identity),
      m_endianMode(other.m_endianMode),
      m_fixed(std::make_unique<FixedObjects>(*other.m_fixed)),
      m_dataStream(other.m_dataStream ? static_cast<DataStream*>(other.m_dataStream->clone()) : nullptr),
      m_securable(other.m_securable),
      m_dynamicNames(other.m_dynamicNames),
      m_rawEnumerationKeys(other.m_rawEnumerationKeys),
      m_revision(other.m_revision),
      m_unsecurePages(other.m_unsecurePages),
      m_stringLists(other.m_stringLists),
      m_unitTexts(other.m_unitTexts),
      m_unitsModel(other.m_unitsModel),
      m_unitSelection(other.m_unitSelection),
      m_ownUnits(other.m_ownUnits),
      m_newModifiers(other.m_newModifiers),
      m_constants(other.m_constants),
      m_hasLogCodes(other.m_hasLogCodes),
      m_defaultProtocol(other.m_defaultProtocol),
      m_connectionProtocols(other.m_connectionProtocols) {
    const std::pair<EcuItemCollection*, const EcuItemCollection*> lists[] = {
        {&m_options, &other.m_options},           {&m_channels, &other.m_channels},
        {&m_tables, &other.m_tables},             {&m_maps, &other.m_maps},
        {&m_regions, &other.m_regions},           {&m_userScalars, &other.m_userScalars},
        {&m_ecuStrings, &other.m_ecuStrings},     {&m_logMaps, &other.m_logMaps},
        {&m_enumerations, &other.m_enumerations}, {&m_channelTables, &other.m_channelTables},
        {&m_profiles, &other.m_profiles},         {&m_categories, &other.m_categories},
        {&m_attachedScalings, &other.m_attachedScalings}};
    for (const auto& [mine, theirs] : lists) mine->copyFrom(*theirs, this);
    bindFixedObjects();
    if (m_dataStream) m_dataStream->setVyn(this);
}

namespace {

vorn::String fromUtf8Text(const std::string& utf8) { return vorn::String(wxString::FromUTF8(utf8.data(), utf8.size())); }

vorn::String identityKey() { return vorn::String(L"IDENTITY"); }

}  // namespace

void Vyn::setProtocolSelections(const ProtocolChoice& defaultChoice,
                                std::vector<std::pair<vorn::String, ProtocolChoice>> connections) {
    m_defaultProtocol = defaultChoice;
    m_connectionProtocols = std::move(connections);
}

ProtocolChoice Vyn::protocolSelectionFor(const std::string& portTypeName) const {
    const vorn::String name(wxString::FromUTF8(portTypeName.data(), portTypeName.size()));
    for (const auto& [connection, choice] : m_connectionProtocols)
        if (connection == name) return choice.code == -1 ? m_defaultProtocol : choice;
    return m_defaultProtocol;
}

void Vyn::setName(const vorn::String& name) {
    m_name = name;
    if (m_identity.empty()) return;
    m_identity.setName(name);
    keepIdentityText();
}

void Vyn::setVersion(const vorn::String& version) {
    m_version = version;
    if (m_identity.empty()) return;
    m_identity.setVersion(version);
    keepIdentityText();
}

void Vyn::storeIdentity(const EcuIdentity& identity) {
    m_identity = identity;
    keepIdentityText();
}

void Vyn::keepIdentityText() {
    const vorn::String text = fromUtf8Text(m_identity.toJson());
    if (!findConstant(identityKey()) || constantValue(identityKey()) != text) setConstant(identityKey(), text);
}

void Vyn::updateIdentity() {
    const vorn::String stored = constantValue(identityKey());
    if (!stored.isEmpty()) m_identity.parseJson(vorn::toUtf8(stored));
    m_identity.setName(m_name);
    m_identity.setVersion(m_version);
    if (isCustomerDefinition()) m_identity.set("RestrictedAccess", true);
    if (!m_identity.has("DefinitionType")) m_identity.set("DefinitionType", "vyn");
    keepIdentityText();
}

bool Vyn::scanIdentity(std::span<const uint8_t> file) {
    static const char kMarker[] = "IDENTITY";
    const uint8_t* const end = file.data() + file.size();
    const vorn::String name = m_name.trimmed(), version = m_version.trimmed();
    const IdentityObjectSearch search(file.data(), end);
    // Objects found inside one another (a marker at every level of a nest)
    // would each be parsed whole, the outer ones again holding the inner:
    // each object is parsed once, and the bytes parsed in one scan are
    // bounded by a small multiple of the file's size, which a file whose
    // objects lie side by side never reaches.
    std::size_t budget = identityScanBudget(file.size());
    const uint8_t* lastParsed = nullptr;
    // An object can only be this definition's when its bytes hold the
    // name and the version as written, or an escape that may spell them:
    // the rest need no parse. Objects come in the order of their braces,
    // so each text's next place is looked for from there on, once.
    const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
    struct NextPlace {
        std::string text;
        std::size_t at = 0, from = 0;
        bool searched = false;
        // Whether the text lies wholly within [start, stop).
        bool within(std::string_view in, std::size_t start, std::size_t stop) {
            if (text.empty()) return true;
            if (!searched || start < from || (at != std::string_view::npos && at < start)) {
                at = in.find(text, start);
                from = start;
                searched = true;
            }
            return at != std::string_view::npos && at + text.size() <= stop;
        }
    };
    NextPlace namePlace{vorn::toUtf8(name)}, versionPlace{vorn::toUtf8(version)}, escapePlace{std::string("\\")};
    std::size_t cursor = 0;
    for (const uint8_t* from = file.data(); end - from >= 8;) {
        const uint8_t* marker = std::search(from, end, kMarker, kMarker + 8);
        if (marker == end) return false;
        const uint8_t *start = nullptr, *stop = nullptr;
        // No object after one marker: none after any later one.
        if (!search.find(marker + 8, cursor, start, stop)) return false;
        // Every marker before the object's brace leads to it again.
        from = std::max(marker + 8, start - 7);
        // Objects are found in the order of their braces: one already
        // parsed is the last one.
        if (start == lastParsed) continue;
        lastParsed = start;
        const std::size_t first = static_cast<std::size_t>(start - file.data());
        const std::size_t past = static_cast<std::size_t>(stop - file.data());
        if (!escapePlace.within(bytes, first, past) &&
            !(namePlace.within(bytes, first, past) && versionPlace.within(bytes, first, past)))
            continue;
        const std::size_t length = static_cast<std::size_t>(stop - start);
        if (length > budget) return false;
        budget -= length;
        EcuIdentity pairs;
        pairs.parseJson(std::string_view(reinterpret_cast<const char*>(start), length));
        if (pairs.empty()) continue;
        // Files pad both texts with spaces, so they are compared trimmed.
        if (fromUtf8Text(pairs.text("Name").value_or("")).trimmed() != name) continue;
        if (fromUtf8Text(pairs.text("Version").value_or("")).trimmed() != version) continue;
        storeIdentity(pairs);
        return true;
    }
    return false;
}

void Vyn::bindFixedObjects() {
    for (EcuRegister& r : m_fixed->registers) r.setVyn(this);
    m_fixed->logBuffer.setVyn(this);
    for (EcuString& s : m_fixed->strings) s.setVyn(this);
    for (int i = 0; i < 6; ++i) m_fixed->security.character(i)->setVyn(this);
}

EcuRegister* Vyn::ecuRegister(int i) const {
    return i >= 0 && i < 6 ? &m_fixed->registers[std::size_t(i)] : nullptr;
}
EcuLogBuffer* Vyn::logBuffer() const { return &m_fixed->logBuffer; }
EcuString* Vyn::fixedString(FixedString which) const {
    return which >= kTitle && which <= kFeatureControl ? &m_fixed->strings[std::size_t(which)] : nullptr;
}
Security& Vyn::security() const { return m_fixed->security; }
SecurityChar* Vyn::securityChar(int i) const { return m_fixed->security.character(i); }
DataStream* Vyn::dataStream(bool exclude) const { return exclude ? nullptr : m_dataStream.get(); }
void Vyn::setDataStream(std::unique_ptr<DataStream> stream) {
    m_dataStream = std::move(stream);
    if (m_dataStream) m_dataStream->setVyn(this);
    clearAddressIndex();
}
int Vyn::logBufferSize() const { return m_fixed->logBuffer.count(); }
int Vyn::calNameSize() const { return m_fixed->strings[kCalibrationName].length(); }

Vyn::~Vyn() {
    m_calibrationConnection.disconnect();
    destroyed(this);
}

EcuItemCollection* Vyn::listOfKind(int kind) {
    switch (kind) {
    case kObjOption: return &m_options;
    case kObjChannel: return &m_channels;
    case kObjTable: return &m_tables;
    case kObjMap: return &m_maps;
    case kObjString: return &m_ecuStrings;
    case kObjUserScalar: return &m_userScalars;
    case kObjEnumeration: return &m_enumerations;
    case kObjChannelTable: return &m_channelTables;
    case kObjProfile: return &m_profiles;
    case kObjLogMap:
    case kObjLogMapTarget: return &m_logMaps;
    case kObjCategory: return &m_categories;
    case kObjUndefined: return &m_regions;
    default: return nullptr;
    }
}

std::vector<const EcuItemCollection*> Vyn::kindLists() const {
    return {&m_options,       &m_channels,      &m_tables,   &m_maps,     &m_ecuStrings, &m_userScalars,
            &m_enumerations,  &m_channelTables, &m_profiles, &m_logMaps, &m_categories};
}

namespace {
template <class T, class F>
T* typed(const EcuItemCollection& list, int i, F as) {
    VynItem* item = list.at(i);
    return item ? as(item) : nullptr;
}
}  // namespace

Option* Vyn::option(int i) const { return typed<Option>(m_options, i, [](VynItem* o) { return o->asOption(); }); }
Parameter* Vyn::channel(int i) const {
    return typed<Parameter>(m_channels, i, [](VynItem* o) { return o->asParameter(); });
}
Table* Vyn::table(int i) const { return typed<Table>(m_tables, i, [](VynItem* o) { return o->asTable(); }); }
Map* Vyn::map(int i) const { return typed<Map>(m_maps, i, [](VynItem* o) { return o->asMap(); }); }
Region* Vyn::region(int i) const { return typed<Region>(m_regions, i, [](VynItem* o) { return o->asRegion(); }); }
UserScalar* Vyn::userScalar(int i) const {
    return typed<UserScalar>(m_userScalars, i, [](VynItem* o) { return o->asUserScalar(); });
}
EcuString* Vyn::ecuString(int i) const {
    return typed<EcuString>(m_ecuStrings, i, [](VynItem* o) { return o->asEcuString(); });
}
LogMap* Vyn::logMap(int i) const { return typed<LogMap>(m_logMaps, i, [](VynItem* o) { return o->asLogMap(); }); }
Enumeration* Vyn::enumeration(int i) const {
    return typed<Enumeration>(m_enumerations, i, [](VynItem* o) { return o->asEnumeration(); });
}
ParameterTable* Vyn::channelTable(int i) const {
    return typed<ParameterTable>(m_channelTables, i, [](VynItem* o) { return o->asParameterTable(); });
}
Profile* Vyn::profile(int i) const {
    return typed<Profile>(m_profiles, i, [](VynItem* o) { return o->asProfile(); });
}
Category* Vyn::category(int i) const {
    return typed<Category>(m_categories, i, [](VynItem* o) { return o->asCategory(); });
}

VynItem* Vyn::findObject(int kind, const vorn::String& name, NameMatch flags) {
    if (kind == kObjUndefined) return nullptr;
    EcuItemCollection* list = listOfKind(kind);
    return list ? list->find(name, flags) : nullptr;
}

VynItem* Vyn::findObjectByName(const vorn::String& text) {
    const NameMatch exact{true, false};
    for (EcuItemCollection* list : {&m_channels, &m_options, &m_tables, &m_maps, &m_ecuStrings})
        if (VynItem* item = list->find(text, exact)) return item;
    return nullptr;
}

namespace {
template <class T, class As>
T* findIn(EcuItemCollection& list, const vorn::String& name, NameMatch flags, As as) {
    VynItem* item = list.find(name, flags);
    return item ? as(item) : nullptr;
}
}  // namespace

// The name indexes are caches: a lookup on a const definition may refresh
// them.
Option* Vyn::findOption(const vorn::String& name, NameMatch flags) const {
    return findIn<Option>(const_cast<EcuItemCollection&>(m_options), name, flags, [](VynItem* o) { return o->asOption(); });
}
Parameter* Vyn::findChannel(const vorn::String& name, NameMatch flags) const {
    return findIn<Parameter>(const_cast<EcuItemCollection&>(m_channels), name, flags,
                             [](VynItem* o) { return o->asParameter(); });
}
Table* Vyn::findTable(const vorn::String& name, NameMatch flags) const {
    return findIn<Table>(const_cast<EcuItemCollection&>(m_tables), name, flags, [](VynItem* o) { return o->asTable(); });
}
Map* Vyn::findMap(const vorn::String& name, NameMatch flags) const {
    return findIn<Map>(const_cast<EcuItemCollection&>(m_maps), name, flags, [](VynItem* o) { return o->asMap(); });
}
EcuString* Vyn::findEcuString(const vorn::String& name, NameMatch flags) const {
    return findIn<EcuString>(const_cast<EcuItemCollection&>(m_ecuStrings), name, flags,
                             [](VynItem* o) { return o->asEcuString(); });
}
UserScalar* Vyn::findUserScalar(const vorn::String& name, NameMatch flags) const {
    return findIn<UserScalar>(const_cast<EcuItemCollection&>(m_userScalars), name, flags,
                              [](VynItem* o) { return o->asUserScalar(); });
}
Enumeration* Vyn::findEnumeration(const vorn::String& name, NameMatch flags) const {
    return findIn<Enumeration>(const_cast<EcuItemCollection&>(m_enumerations), name, flags,
                               [](VynItem* o) { return o->asEnumeration(); });
}
ParameterTable* Vyn::findChannelTable(const vorn::String& name, NameMatch flags) const {
    return findIn<ParameterTable>(const_cast<EcuItemCollection&>(m_channelTables), name, flags,
                                  [](VynItem* o) { return o->asParameterTable(); });
}
Profile* Vyn::findProfile(const vorn::String& name, NameMatch flags) const {
    return findIn<Profile>(const_cast<EcuItemCollection&>(m_profiles), name, flags,
                           [](VynItem* o) { return o->asProfile(); });
}
Category* Vyn::findCategory(const vorn::String& name, NameMatch flags) const {
    return findIn<Category>(const_cast<EcuItemCollection&>(m_categories), name, flags,
                            [](VynItem* o) { return o->asCategory(); });
}

void Vyn::addAttachedScaling(std::unique_ptr<VynItem> object) {
    if (object) m_attachedScalings.append(std::move(object));
}

bool Vyn::removeAttachedScaling(VynItem* object) {
    const int i = object ? object->vynIndex() : -1;
    if (i < 0 || m_attachedScalings.at(i) != object) return false;
    m_attachedScalings.removeAt(i);
    return true;
}

void Vyn::resetObservedRanges() {
    for (int i = 0; i < m_channels.count(); ++i)
        if (Parameter* c = channel(i)) c->resetObserved();
}

void Vyn::blobs(std::vector<Blob>& out) const {
    const vorn::NumberTextSource numbers = definitionNumbers(this);
    out.clear();
    for (const Constant& c : m_constants)
        if (c.size() >= 4 && c[0] == vorn::String(L"BLOB"))
        {
            // Number texts that do not read count as 0.
            bool ok = false;
            out.push_back({c[1], vorn::fromString<int>(c[2], &ok), vorn::fromString<int>(c[3], &ok)});
        }
}

void Vyn::blobReadWriteSize(const vorn::String& blob, int* read, int* write) const {
    const vorn::NumberTextSource numbers = definitionNumbers(this);
    int r = 0, w = 0;
    for (const Constant& c : m_constants) {
        if (c.size() < 4 || c[0] != vorn::String(L"BLOB_RW_SIZE")) continue;
        bool ok = false;
        const int rowRead = vorn::fromString<int>(c[2], &ok), rowWrite = vorn::fromString<int>(c[3], &ok);
        if (c[1].isEmpty()) {
            if (r == 0) r = rowRead;
            if (w == 0) w = rowWrite;
        } else if (c[1].CmpNoCase(blob) == 0) {
            if (rowRead != 0) r = rowRead;
            if (rowWrite != 0) w = rowWrite;
        }
    }
    if (read) *read = r;
    if (write) *write = w;
}

void Vyn::removePinConfig() {
    for (auto it = m_constants.begin(); it != m_constants.end(); ++it)
        if (!it->empty() && it->front() == vorn::String(L"pin_config")) {
            m_constants.erase(it);
            return;
        }
}

uint32_t Vyn::coproIspMaxSize() const {
    const vorn::NumberTextSource numbers = definitionNumbers(this);
    const Constant* c = findConstant(vorn::String(L"COPRO_ISP_MAX_SIZE_BYTES"));
    if (!c || c->size() < 2) return 0x62000;
    return vorn::fromString<unsigned int>((*c)[1]);
}

bool Vyn::isCoproBootloader() const {
    return m_name.trimmed().EndsWith(L"CPB") || findConstant(vorn::String(L"COPRO_BOOTLOADER")) != nullptr;
}

bool Vyn::isCustomerDefinition() const {
    const vorn::NumberTextSource numbers = definitionNumbers(this);
    const Constant* c = findConstant(vorn::String(L"CUSTOMER_VYN"));
    if (!c) return false;
    if (c->size() < 2) return true;
    bool ok = false;
    const bool value = vorn::toBool((*c)[1], &ok);
    return !ok || value;
}

UserScalar* Vyn::analogInput(int n) const {
    return findUserScalar(vorn::String(L"Analog %1").arg(n), NameMatch());
}

void Vyn::systemConstantPairs(const std::function<void(const std::string&, const std::string&)>& target) const {
    const Constant* c = findConstant(vorn::String(L"SYSTEM_CONSTANTS"));
    if (!c) return;
    for (std::size_t i = 1; i + 1 < c->size(); i += 2)
        target(std::string((*c)[i].utf8_str()), std::string((*c)[i + 1].utf8_str()));
}

EcuString* Vyn::serialNumberString() const {
    if (EcuString* oem = findEcuString(vorn::String(L"SERIAL_OEM"), NameMatch())) return oem;
    return fixedString(kSerialNumber);
}

bool Vyn::hasSerialNumber() const { return serialNumberString()->isValid(); }

EcuString* Vyn::uniqueIdString() const { return findEcuString(vorn::String(L"UNIQUE_ID"), NameMatch()); }

void Vyn::applyLegacyModifierKinds() {
    if (!m_newModifiers) return;
    for (int i = 0; i < m_channels.count(); ++i) {
        Parameter* c = channel(i);
        const int m = c ? c->modifierMapIndex() : 0;
        if (m < 1 || m > m_maps.count()) continue;
        const vorn::String& name = m_maps.at(m - 1)->plainName();
        c->setModifierKind(name == vorn::String(L"Fuel") || name == vorn::String(L"Fuel throttle") ? 1 : 2);
    }
}

void Vyn::markNameIndexStale(const VynItem* item) {
    if (!item) return;
    if (EcuItemCollection* list = listOfKind(item->objectId())) list->markDirty();
}

ICalibration* Vyn::calibration() const { return m_calibration.get(); }

Calibration* Vyn::fileBackedCalibration() const { return m_calibration ? m_fileBackedCalibration : nullptr; }

void Vyn::setCalibration(ICalibration* calibration) {
    m_fileBackedCalibration = nullptr;
    if (calibration != m_calibration.get()) {
        m_calibrationConnection.disconnect();
        m_calibration = calibration;
        if (calibration)
            m_calibrationConnection =
                calibration->aboutToBeDestroyed.connect([this](ICalibration* c) { onCalibrationDestroyed(c); }, this);
    }
    if (ICalibration* c = m_calibration.get()) m_fileBackedCalibration = c->asCalibration();
    calibrationChanged(calibration);
}

void Vyn::onCalibrationDestroyed(ICalibration* calibration) {
    if (calibration != m_calibration.target()) return;
    m_calibration.reset();
    m_fileBackedCalibration = nullptr;
}

void Vyn::calibrationChanged(ICalibration* calibration) {
    for (int i = 0; i < m_regions.count(); ++i) m_regions.at(i)->calibrationChanged(calibration);
    forEachEcuObject([calibration](EcuObject& object) { object.calibrationChanged(calibration); });
}

Region* Vyn::regionContaining(uint32_t address) const { return region(regionIndexContaining(address)); }

int Vyn::regionIndexContaining(uint32_t address) const {
    for (int i = 0; i < m_regions.count(); ++i) {
        const Region* r = m_regions.at(i)->asRegion();
        if (r && r->contains(address)) return i;
    }
    return -1;
}

VynItem* Vyn::findObjectAtDataRef(const EcuDataRef& ref) const {
    if (ref.address == kNoEcuAddress) return nullptr;
    ensureAddressIndex();
    return m_addressIndex.objectStartingAt(ref);
}

void Vyn::forEachEcuObject(const std::function<void(EcuObject&)>& f) const {
    for (EcuRegister& r : m_fixed->registers) f(r);
    f(m_fixed->logBuffer);
    for (FixedString which : {kTitle, kCalibrationName, kAuthor, kSerialNumber}) f(m_fixed->strings[which]);
    for (int i = 0; i < 6; ++i) f(*m_fixed->security.character(i));
    for (const EcuItemCollection* list : kindLists()) {
        if (list == &m_userScalars && m_dataStream) f(*m_dataStream);
        for (int i = 0; i < list->count(); ++i)
            if (EcuObject* object = list->at(i)->asEcuObject()) f(*object);
    }
    f(m_fixed->strings[kFeatureStatus]);
    f(m_fixed->strings[kFeatureControl]);
}

uint64_t Vyn::listChangeCount() const {
    // Every count only grows, so the sum changes whenever one list does.
    uint64_t sum = m_regions.changeCount();
    for (const EcuItemCollection* list : kindLists()) sum += list->changeCount();
    return sum;
}

void Vyn::clearAddressIndex() const {
    m_addressIndex.clear();
    m_channelsByStart.clear();
    m_addressIndexBuilt = false;
}

void Vyn::ensureAddressIndex() const {
    const uint64_t stamp = listChangeCount();
    if (m_addressIndexBuilt && stamp == m_addressIndexStamp) return;
    clearAddressIndex();
    m_addressIndex.build(*this);
    for (int i = 0; i < m_channels.count(); ++i) {
        const VynItem* channel = m_channels.at(i);
        m_channelsByStart[startPosition(channel->dataRef())].push_back(i);
    }
    m_addressIndexBuilt = true;
    m_addressIndexStamp = stamp;
}

void Vyn::objectsOverlapping(const EcuDataRef& range, std::vector<EcuObject*>& out) const {
    out.clear();
    ensureAddressIndex();
    m_addressIndex.objectsIn(range, out);
}

std::vector<EcuObject*> Vyn::objectsOverlapping(const EcuDataRef& range) const {
    std::vector<EcuObject*> out;
    objectsOverlapping(range, out);
    return out;
}

Parameter* Vyn::channelAt(const EcuDataRef& ref) const {
    ensureAddressIndex();
    const auto it = m_channelsByStart.find(startPosition(ref));
    if (it == m_channelsByStart.end()) return nullptr;
    for (int i : it->second)
        if (m_channels.at(i)->dataRef() == ref) return channel(i);
    return nullptr;
}

Parameter* Vyn::channelAtComCode(const EcuComCode& code) const {
    if (code.sizeCode() == 0) return nullptr;
    return channelAt(code.toDataRef());
}

bool Vyn::mayStoreInCalibration(uint32_t address) const {
    const Region* r = regionContaining(address);
    return !r || r->kind() == 5 || r->kind() == 8;
}

Region* Vyn::addRegion() { return m_regions.append(std::make_unique<Region>(this))->asRegion(); }
Parameter* Vyn::addChannel() { return m_channels.append(std::make_unique<Parameter>(this))->asParameter(); }
Table* Vyn::addTable() { return m_tables.append(std::make_unique<Table>(this))->asTable(); }
Category* Vyn::addCategory() { return m_categories.append(std::make_unique<Category>(this))->asCategory(); }

namespace {
template <class F>
void forEachItem(std::initializer_list<EcuItemCollection*> lists, F f) {
    for (EcuItemCollection* list : lists)
        for (int i = 0; i < list->count(); ++i) f(*list->at(i));
}
}  // namespace

void Vyn::renumberOptionReferences(int oldIndex, int newIndex) {
    forEachItem({&m_options, &m_channels, &m_tables, &m_maps, &m_ecuStrings, &m_userScalars, &m_enumerations,
                 &m_channelTables, &m_profiles, &m_logMaps, &m_categories},
                [&](VynItem& item) {
                    item.replaceNameSource(oldIndex, newIndex);
                    if (Table* t = item.asTable()) t->renumberOption(oldIndex, newIndex);
                    if (Map* m = item.asMap()) m->renumberOption(oldIndex, newIndex);
                    if (ParameterTable* p = item.asParameterTable()) p->renumberOption(oldIndex, newIndex);
                    if (UserScalar* u = item.asUserScalar()) u->renumberOption(oldIndex, newIndex);
                });
    resolveChannelTables();
}

void Vyn::renumberTableReferences(int oldIndex, int newIndex) {
    forEachItem({&m_tables, &m_maps, &m_channelTables}, [&](VynItem& item) {
        if (Table* t = item.asTable()) t->renumberAxisSource(oldIndex, newIndex);
        if (Map* m = item.asMap()) m->renumberAxisSource(oldIndex, newIndex);
        if (ParameterTable* p = item.asParameterTable()) p->renumberTable(oldIndex, newIndex);
    });
}

void Vyn::renumberMapReferences(int oldIndex, int newIndex) {
    // Channels name the map they modify by a 1-based number.
    for (int i = 0; i < m_channels.count(); ++i)
        if (Parameter* c = channel(i)) c->renumberModifierMap(oldIndex, newIndex);
}

void Vyn::renumberUserScalarReferences(int oldIndex, int newIndex) {
    forEachItem({&m_options, &m_channels, &m_tables, &m_maps, &m_userScalars, &m_channelTables}, [&](VynItem& item) {
        if (ComType* c = item.asComType()) c->renumberUserScalar(oldIndex, newIndex);
        if (Table* t = item.asTable()) t->xAxis().renumberUserScalar(oldIndex, newIndex);
        if (Map* m = item.asMap()) {
            m->xAxis().renumberUserScalar(oldIndex, newIndex);
            m->yAxis().renumberUserScalar(oldIndex, newIndex);
        }
        if (ParameterTable* p = item.asParameterTable()) p->renumberUserScalar(oldIndex, newIndex);
        if (UserScalar* u = item.asUserScalar()) u->renumberUserScalar(oldIndex, newIndex);
    });
}

void Vyn::renumberEnumerationReferences(int oldIndex, int newIndex) {
    forEachItem({&m_options, &m_channels, &m_tables, &m_maps}, [&](VynItem& item) {
        if (ComType* c = item.asComType()) c->renumberEnumeration(oldIndex, newIndex);
    });
}

void Vyn::renumberCategoryReferences(int oldIndex, int newIndex) {
    forEachItem({&m_options, &m_channels, &m_tables, &m_maps, &m_ecuStrings, &m_userScalars, &m_enumerations,
                 &m_channelTables, &m_profiles, &m_logMaps, &m_categories},
                [&](VynItem& item) { item.replaceCategory(oldIndex, newIndex); });
    for (int i = 0; i < m_categories.count(); ++i)
        if (Category* c = category(i); c && c->parentIndex() == oldIndex) c->setParentIndex(newIndex);
}

void Vyn::renumberProfileReferences(int oldId, int newId) {
    forEachEcuObject([&](EcuObject& object) { object.replaceProfile(oldId, newId); });
}

void Vyn::renumberChannelReferences(int oldIndex, int newIndex) {
    for (int i = 0; i < m_channelTables.count(); ++i)
        if (ParameterTable* t = channelTable(i)) t->renumberChannel(oldIndex, newIndex);
    for (int i = 0; i < m_tables.count(); ++i)
        if (Table* t = table(i)) t->renumberChannel(oldIndex, newIndex);
    for (int i = 0; i < m_maps.count(); ++i)
        if (Map* m = map(i)) m->renumberChannel(oldIndex, newIndex);
}

Parameter* Vyn::insertChannel(std::unique_ptr<Parameter> channel, int position) {
    if (!channel) return nullptr;
    channel->setVyn(this);
    clearAddressIndex();
    if (position < 0 || position >= m_channels.count())
        return m_channels.append(std::unique_ptr<VynItem>(channel.release()))->asParameter();
    // From the end down, so that no reference is moved twice.
    for (int i = m_channels.count() - 1; i >= position; --i) renumberChannelReferences(i, i + 1);
    Parameter* added = m_channels.insertAt(position, std::unique_ptr<VynItem>(channel.release()))->asParameter();
    resolveChannelTables();
    return added;
}

void Vyn::resolveChannelTables() {
    for (int i = 0; i < m_channelTables.count(); ++i)
        if (ParameterTable* t = channelTable(i)) t->resolve();
}

bool Vyn::removeChannel(int index) {
    if (index < 0 || index >= m_channels.count()) return false;
    const int last = m_channels.count() - 1;
    m_channels.removeAt(index);
    clearAddressIndex();
    renumberChannelReferences(index, -1);
    for (int j = index + 1; j <= last; ++j) renumberChannelReferences(j, j - 1);
    resolveChannelTables();
    return true;
}

bool Vyn::removeChannel(Parameter* channel) {
    const int index = channel ? channel->vynIndex() : -1;
    if (index < 0 || m_channels.at(index) != channel) return false;
    return removeChannel(index);
}

EcuComCode Vyn::adjustComCode(const EcuComCode& code, const vorn::BytePack& mask) const {
    const uint32_t counted = mask.size() >= 8 ? mask.mask() : mask.mask() & ((1u << mask.size()) - 1u);
    const int count = std::popcount(counted);
    const int fullSize = code.size();
    EcuComCode result = code;
    bool ok = true;
    result.setSize(count, &ok);
    if (!ok) throw vorn::Exception(vorn::String(L"Vyn::adjustComCode: Invalid byte count."));
    const int first = std::min<int>(mask.mask() == 0 ? 8 : std::countr_zero(uint32_t(mask.mask())), mask.size());
    int offset = 0;
    switch (m_endianMode) {
    case 1: offset = first; break;
    case 2: offset = fullSize - first - count; break;
    default: throw vorn::Exception(vorn::tr("Vyn::adjustComCode: Unsupported Endian Mode"));
    }
    result.setAddress(code.address() + uint32_t(offset));
    return result;
}

const Vyn::Constant* Vyn::findConstant(const vorn::String& key) const {
    for (const Constant& c : m_constants)
        if (!c.empty() && c.front() == key) return &c;
    return nullptr;
}

vorn::String Vyn::constantValue(const vorn::String& key) const {
    const Constant* c = findConstant(key);
    return c && c->size() > 1 ? (*c)[1] : vorn::String();
}

void Vyn::setConstant(const vorn::String& key, const vorn::String& value) {
    for (Constant& c : m_constants)
        if (!c.empty() && c.front() == key) {
            c = {key, value};
            return;
        }
    m_constants.push_back({key, value});
}

int Vyn::constantFlag(const vorn::String& key) const {
    const vorn::NumberTextSource numbers = definitionNumbers(this);
    const Constant* c = findConstant(key);
    if (!c) return 0;
    if (c->size() < 2) return 1;
    return vorn::toBool((*c)[1]) ? 1 : 2;
}

void Vyn::finishLoad() {
    updateIdentity();
    // The lists the pass below does not walk, and the user scalars, which
    // are enabled before it.
    for (EcuItemCollection* list : {&m_regions, &m_userScalars})
        for (int i = 0; i < list->count(); ++i) list->at(i)->setVynIndex(i);
    updateUnsecurePages();
    for (int i = 0; i < m_userScalars.count(); ++i) {
        m_userScalars.at(i)->setEnabled(true);
        bumpRevision();
    }
    // One pass over the objects does all that each needs, while it is in
    // the cache: its index, the option that lends it its name, whether it
    // lies in a stored region, and its codec for no calibration (as
    // calibrationChanged(nullptr) makes it, after the regions' own).
    for (int i = 0; i < m_regions.count(); ++i) m_regions.at(i)->calibrationChanged(nullptr);
    const auto finishObject = [this](EcuObject& object) {
        const Region* r = regionContaining(object.baseDataRef().address);
        object.setFlag(EcuObject::kFlagInStoredRegion, r && r->isStoredInCalibration());
        object.calibrationChanged(nullptr);
    };
    for (EcuRegister& r : m_fixed->registers) finishObject(r);
    finishObject(m_fixed->logBuffer);
    for (FixedString which : {kTitle, kCalibrationName, kAuthor, kSerialNumber}) finishObject(m_fixed->strings[which]);
    for (int i = 0; i < 6; ++i) finishObject(*m_fixed->security.character(i));
    // "log code " in any case of A to Z, looked at in place: a copy of every
    // option's name costs more than the rest of this pass.
    static constexpr wchar_t kLogCode[] = L"log code ";
    constexpr std::size_t kLogCodeLength = sizeof kLogCode / sizeof kLogCode[0] - 1;
    m_hasLogCodes = false;
    for (const EcuItemCollection* list : kindLists()) {
        if (list == &m_userScalars && m_dataStream) finishObject(*m_dataStream);
        const bool options = list == &m_options;
        const int n = list->count();
        for (int i = 0; i < n; ++i) {
            // Objects lie apart in memory: the lines of one some places
            // ahead, as far as the fields this pass looks at, are asked for
            // while this one is done.
            constexpr int kAhead = 4;
            if (i + kAhead < n) {
                const char* ahead = reinterpret_cast<const char*>(list->at(i + kAhead));
                for (std::size_t at = 0; at < sizeof(EcuObject); at += 64) __builtin_prefetch(ahead + at);
            }
            VynItem* item = list->at(i);
            item->setVynIndex(i);
            const int source = item->nameSourceIndex();
            if (Option* o = source >= 0 ? option(source) : nullptr) o->setNamesOtherItems(true);
            if (options && !m_hasLogCodes) {
                const vorn::String& name = item->plainName();
                if (std::size_t(name.length()) >= kLogCodeLength) {
                    const wchar_t* c = name.wc_str();
                    bool same = true;
                    for (std::size_t k = 0; k < kLogCodeLength && same; ++k) {
                        const wchar_t lower = c[k] >= L'A' && c[k] <= L'Z' ? wchar_t(c[k] + 32) : c[k];
                        same = lower == kLogCode[k];
                    }
                    m_hasLogCodes = same;
                }
            }
            if (EcuObject* object = item->asEcuObject()) finishObject(*object);
        }
    }
}

void Vyn::updateUnsecurePages() {
    const vorn::NumberTextSource numbers = definitionNumbers(this);
    m_unsecurePages.clear();
    const Constant* pages = findConstant(vorn::String(L"UNSECURE_PAGES"));
    if (!pages) return;
    for (std::size_t i = 1; i < pages->size(); ++i) {
        bool ok = false;
        const auto page = vorn::fromString<unsigned int>((*pages)[i], &ok, -1);
        if (ok) m_unsecurePages.push_back({uint32_t(page) * 256u, 256, 0});
    }
}

bool Vyn::isInUnsecurePage(uint32_t address) const {
    const EcuDataRef byte{address, 1, 0};
    for (const EcuDataRef& page : m_unsecurePages)
        if (page.overlaps(byte)) return true;
    return false;
}

const std::vector<vorn::String>* Vyn::stringList(const vorn::String& name) const {
    const auto it = m_stringLists.find(name);
    return it == m_stringLists.end() ? nullptr : &it->second;
}

void Vyn::setStringList(const vorn::String& name, std::vector<vorn::String> list) {
    m_stringLists[name] = std::move(list);
}

vorn::String Vyn::unitsText(const vorn::units::UnitID& unit) const {
    const auto it = m_unitTexts.find(unit.toString());
    return it == m_unitTexts.end() ? unit.unit : it->second;
}

void Vyn::setUnitsText(const vorn::units::UnitID& unit, const vorn::String& text) {
    m_unitTexts[unit.toString()] = text;
}

void Vyn::setUnitSelection(std::shared_ptr<const vorn::units::UnitsModel> selection) {
    m_unitSelection = std::move(selection);
    m_unitsModel = m_unitSelection.get();
    // The scalings cached before convert with the previous units.
    userScalarsChanged();
}

void Vyn::userScalarsChanged() {
    for (int i = 0; i < m_userScalars.count(); ++i)
        if (const UserScalar* scalar = userScalar(i)) scalar->invalidateCache();
    bumpRevision();
    unitsChanged();
}

vorn::NumberTextSource definitionNumbers(const Vyn* vyn) {
    // No definition: a name of nothing, whose note is left to any scope
    // around it.
    static const vorn::String kNone;
    thread_local bool unnamedNoted = false;
    if (!vyn) return vorn::NumberTextSource(kNone, unnamedNoted);
    return vorn::NumberTextSource(vyn->sourceFile(), vyn->numbersNoted());
}

}  // namespace vorncom
