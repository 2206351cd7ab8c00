#include "ecu/definition/Vyn.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/VynObjectId.h"

namespace vorncom {

Vyn::Vyn() = default;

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
    for (const EcuItemCollection* list : kindLists())
        for (int i = 0; i < list->count(); ++i) {
            VynItem* item = list->at(i);
            if (item->asEcuObject()) item->calibrationChanged(calibration);
        }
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
    for (const EcuItemCollection* list : kindLists())
        for (int i = 0; i < list->count(); ++i) {
            VynItem* item = list->at(i);
            if (!item->asEcuObject()) continue;
            const EcuDataRef own = item->dataRef();
            if (own.address == ref.address && own.extension == ref.extension) return item;
        }
    return nullptr;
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

}  // namespace vorncom
