#include "ecu/session/CalibrationAspect.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/VynObjectId.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Command.h"
#include "framework/core/Exception.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/services/parsers/ParserText.h"

#include <algorithm>
#include <exception>
#include <string>

namespace vorncom {

const wchar_t* const kAspectFileExtension = L".ZolAspectx";
const wchar_t* const kLegacyAspectFileExtension = L".ZolAspect";

namespace {

// The layout's names; version 1 is the only one written so far.
constexpr const wchar_t* kRoot = L"calibration_aspect";
constexpr int kFormatVersion = 1;

bool sameDims(const Dimensions& a, const Dimensions& b) {
    if (a.count() != b.count()) return false;
    for (int axis = 0; axis < a.count(); ++axis)
        if (a.size(axis) != b.size(axis)) return false;
    return true;
}

bool sameItem(const CalibrationAspectItem& a, const CalibrationAspectItem& b) {
    return a.name == b.name && a.units == b.units && a.altNames == b.altNames && sameDims(a.dims, b.dims) &&
           a.values == b.values && a.valueTexts == b.valueTexts;
}

bool isAspectKind(int kind) { return kind == kObjOption || kind == kObjTable || kind == kObjMap; }

// The object's shape as an aspect item holds it: its axes' site counts.
Dimensions dimsOf(const MetaObject& object, ICalibration* calibration) {
    Dimensions dims;
    const int axes = std::min(SiteIndex::kMaxAxes, object.axisCount(calibration));
    for (int i = 0; i < axes; ++i) {
        const MetaObject* axis = object.axis(i, calibration);
        dims.push(axis ? uint32_t(vorncom::intSites(axis->siteCount(calibration))) : 0u);
    }
    return dims;
}

vorn::String errorText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const vorn::Exception*>(&error)) return own->message();
    return vorn::String(error.what());
}

void attribute(vorn::Archive& archive, const wchar_t* name, vorn::String& value) {
    vorn::archiveStringAttribute(archive, name, value);
}

// Writes the text as the element's content; an empty text writes nothing.
void writeElement(vorn::Archive& archive, const wchar_t* name, const vorn::String& text) {
    if (text.empty()) return;
    vorn::ArchiveElement element(archive, name);
    vorn::String copy = text;
    archive.writeValue(copy);
}

vorn::String readElement(vorn::Archive& archive, const wchar_t* name) {
    vorn::String text;
    if (!archive.hasChild(name)) return text;
    vorn::ArchiveElement element(archive, name);
    if (element) archive.readValue(text);
    return text;
}

}  // namespace

bool CalibrationAspect::Entry::operator==(const Entry& other) const {
    if (kind != other.kind || name != other.name || bool(item) != bool(other.item)) return false;
    return !item || sameItem(*item, *other.item);
}

void CalibrationAspect::add(int kind, const vorn::String& name) {
    if (!contains(kind, name)) m_entries.push_back(Entry{kind, name, nullptr});
}

void CalibrationAspect::addItem(int kind, const ItemPtr& item) {
    if (!item) return;
    for (Entry& entry : m_entries)
        if (entry.kind == kind && entry.name == item->name) {
            entry.item = item;
            return;
        }
    m_entries.push_back(Entry{kind, item->name, item});
}

bool CalibrationAspect::removeItem(int kind, const ItemPtr& item) {
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry& e) { return e.kind == kind && e.item == item; });
    if (found == m_entries.end()) return false;
    m_entries.erase(found);
    return true;
}

bool CalibrationAspect::contains(int kind, const vorn::String& name) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.kind == kind && e.name == name; });
}

bool CalibrationAspect::contains(const MetaObject* item) const {
    const VynItem* vynItem = item ? const_cast<MetaObject*>(item)->asVynItem() : nullptr;
    return vynItem && contains(vynItem->objectId(), vynItem->name());
}

void CalibrationAspect::readValues(Vyn* definition, ICalibration* calibration, std::vector<vorn::String>& warnings) {
    for (Entry& entry : m_entries) {
        MetaObject* object = definition ? definition->findObject(entry.kind, entry.name) : nullptr;
        if (!object) {
            warnings.push_back(vorn::String(L"Item \"%1\" is not in the definition").arg(entry.name));
            continue;
        }
        auto item = std::make_shared<CalibrationAspectItem>();
        item->name = entry.name;
        item->units[0] = object->units(calibration);
        item->dims = dimsOf(*object, calibration);
        for (int i = 0; i < object->oldNameCount(); ++i) item->altNames.push_back(object->oldName(i));
        const uint32_t total = item->dims.count() ? item->dims.total() : 1u;
        SiteIndex site;
        site.setCount(item->dims.count());
        for (uint32_t offset = 0; offset < total; ++offset) {
            if (item->dims.count()) item->dims.offsetToAxes(offset, site, kIndexFirstFastest);
            Var real;
            object->getReal(real, item->dims.count() ? site : SiteIndex::empty(), nullptr, calibration);
            item->values.push_back(real);
            item->valueTexts.push_back(real.toString());
        }
        entry.item = item;
    }
}

int CalibrationAspect::applyTo(Vyn* definition, ICalibration* calibration, std::vector<vorn::String>& warnings,
                               vorn::UndoHandler* undo, const vorn::String& stepName) const {
    if (!definition || !calibration) {
        if (!m_entries.empty()) warnings.push_back(vorn::String(L"There is no calibration to apply the aspect to"));
        return 0;
    }
    int written = 0;
    const bool grouped = undo != nullptr;
    if (grouped) undo->beginUndoMacro(stepName.empty() ? vorn::String(L"Apply calibration aspect") : stepName);
    calibration->beginChanges();
    try {
        for (const Entry& entry : m_entries) {
            const CalibrationAspectItem* item = entry.item.get();
            if (!item || item->values.empty()) continue;
            MetaObject* object = definition->findObject(entry.kind, item->name);
            for (std::size_t i = 0; !object && i < item->altNames.size(); ++i)
                object = definition->findObject(entry.kind, item->altNames[i]);
            if (!object) {
                warnings.push_back(vorn::String(L"Item \"%1\" is not in the calibration").arg(item->name));
                continue;
            }
            if (object->isReadOnly(calibration) || !object->isWritable(calibration)) {
                warnings.push_back(vorn::String(L"Item \"%1\" cannot be written").arg(item->name));
                continue;
            }
            const Dimensions dims = dimsOf(*object, calibration);
            const uint32_t total = dims.count() ? dims.total() : 1u;
            if (!sameDims(dims, item->dims) || item->values.size() != total) {
                warnings.push_back(vorn::String(L"Item \"%1\" has different dimensions in the calibration (%2 values, "
                                                L"the aspect has %3)")
                                       .arg(item->name)
                                       .arg(int(total))
                                       .arg(int(item->values.size())));
                continue;
            }
            SiteIndex site;
            site.setCount(dims.count());
            int refused = 0;
            for (uint32_t offset = 0; offset < total; ++offset) {
                // A place the list left empty keeps the cell's value.
                if (!item->holdsValue(offset)) continue;
                const Var& value = item->values[offset];
                if (dims.count()) dims.offsetToAxes(offset, site, kIndexFirstFastest);
                const SiteIndex& at = dims.count() ? site : SiteIndex::empty();
                bool ok = false;
                if (value.isDefined())
                    ok = object->setReal(value, at, MetaObject::kSetterMode, calibration);
                else
                    ok = object->setText(item->valueTexts[offset], at, MetaObject::kSetterMode, calibration);
                if (ok)
                    ++written;
                else
                    ++refused;
            }
            if (refused)
                warnings.push_back(
                    vorn::String(L"Item \"%1\": %2 values were not accepted").arg(item->name).arg(refused));
        }
    } catch (...) {
        calibration->endChanges();
        if (grouped) undo->endUndoMacro();
        throw;
    }
    calibration->endChanges();
    if (grouped) undo->endUndoMacro();
    return written;
}

void CalibrationAspect::save(const vorn::String& path) const {
    // The legacy extension holds the same XML: nothing else describes it.
    saveXml(path);
}

void CalibrationAspect::saveXml(const vorn::String& path) const {
    try {
        vorn::ArchiveXml archive(path, vorn::Archive::Save);
        archive.setPrettyPrint(true);
        saveXml(archive);
        archive.finish();
    } catch (const vorn::Exception& error) {
        throw vorn::Exception(vorn::String(L"Cannot save the aspect file \"%1\": %2").arg(path).arg(error.message()));
    }
}

void CalibrationAspect::saveXml(vorn::Archive& archive) const {
    vorn::ArchiveElement root(archive, kRoot);
    int version = kFormatVersion;
    vorn::archiveIntAttribute(archive, L"version", version);
    vorn::String name = m_name;
    if (!name.empty()) attribute(archive, L"name", name);
    writeElement(archive, L"description", m_description);
    if (!m_identity.empty()) writeElement(archive, L"identity", vorn::parsers::utf8ToString(m_identity.toJson()));
    writeElement(archive, L"tab_file", m_tabFile);
    for (int kind : {int(kObjOption), int(kObjTable), int(kObjMap)}) {
        const bool any = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.kind == kind; });
        if (!any) continue;
        vorn::ArchiveElement group(archive, L"group");
        int groupKind = kind;
        vorn::archiveIntAttribute(archive, L"kind", groupKind);
        for (const Entry& entry : m_entries) {
            if (entry.kind != kind) continue;
            vorn::ArchiveElement element(archive, L"item");
            vorn::String itemName = entry.item ? entry.item->name : entry.name;
            attribute(archive, L"name", itemName);
            if (!entry.item) continue;
            const CalibrationAspectItem& item = *entry.item;
            const wchar_t* unitNames[3] = {L"units", L"quantity", L"system"};
            for (int i = 0; i < 3; ++i) {
                vorn::String text = item.units[std::size_t(i)];
                if (!text.empty()) attribute(archive, unitNames[i], text);
            }
            vorn::String alt = joinTexts(item.altNames, L';');
            if (!alt.empty()) attribute(archive, L"alt", alt);
            if (item.dims.count()) {
                SiteIndex sizes;
                for (int axis = 0; axis < item.dims.count(); ++axis) sizes.push(item.dims.size(axis));
                vorn::String dims = sizes.toString();
                attribute(archive, L"dims", dims);
            }
            if (const std::optional<vorn::String> values = writeAspectValues(item))
                writeElement(archive, L"values", *values);
        }
    }
}

bool CalibrationAspect::load(const vorn::String& path, std::vector<vorn::String>& warnings) {
    return loadXml(path, warnings);
}

bool CalibrationAspect::loadXml(const vorn::String& path, std::vector<vorn::String>& warnings) {
    try {
        vorn::ArchiveXml archive(path, vorn::Archive::Load);
        return loadXml(archive, warnings);
    } catch (const std::exception& error) {
        throw vorn::Exception(vorn::String(L"Cannot read the aspect file \"%1\": %2").arg(path).arg(errorText(error)));
    }
}

bool CalibrationAspect::loadXml(vorn::Archive& archive, std::vector<vorn::String>& warnings) {
    // Read into a fresh aspect, so that a failure leaves this one unchanged.
    CalibrationAspect read;
    std::vector<vorn::String> found;
    if (!archive.hasChild(kRoot)) throw vorn::Exception(vorn::String(L"This is not a calibration aspect file"));
    vorn::ArchiveElement root(archive, kRoot);
    int version = 0;
    vorn::archiveIntAttribute(archive, L"version", version);
    if (version > kFormatVersion)
        found.push_back(vorn::String(L"The aspect file is of a newer version (%1); some of it may be ignored")
                            .arg(version));
    attribute(archive, L"name", read.m_name);
    read.m_description = readElement(archive, L"description");
    read.m_tabFile = readElement(archive, L"tab_file");
    const vorn::String identity = readElement(archive, L"identity");
    if (!identity.empty() && !read.m_identity.parseJson(vorn::toUtf8(identity)))
        found.push_back(vorn::String(L"The aspect file's definition identity is damaged and was ignored"));
    vorn::ArchiveElementIterator groups(archive, vorn::String(L"group"));
    while (groups.next()) {
        int kind = 0;
        if (!vorn::archiveIntAttribute(archive, L"kind", kind) || !isAspectKind(kind)) {
            found.push_back(vorn::String(L"A group of an unknown kind (%1) was skipped").arg(kind));
            continue;
        }
        vorn::ArchiveElementIterator items(archive, vorn::String(L"item"));
        while (items.next()) {
            auto item = std::make_shared<CalibrationAspectItem>();
            attribute(archive, L"name", item->name);
            if (item->name.empty()) {
                found.push_back(vorn::String(L"An item without a name was skipped"));
                continue;
            }
            const wchar_t* unitNames[3] = {L"units", L"quantity", L"system"};
            for (int i = 0; i < 3; ++i) attribute(archive, unitNames[i], item->units[std::size_t(i)]);
            vorn::String alt, dims;
            attribute(archive, L"alt", alt);
            item->altNames = splitAltNames(alt);
            const vorn::String values = readElement(archive, L"values");
            try {
                if (vorn::archiveStringAttribute(archive, L"dims", dims)) {
                    SiteIndex sizes;
                    sizes.fromString(dims);
                    for (int axis = 0; axis < sizes.count(); ++axis) item->dims.push(sizes[axis]);
                }
                if (values.empty()) {
                    // A name only: the aspect selects the object.
                    if (!read.contains(kind, item->name)) read.add(kind, item->name);
                    continue;
                }
                const std::string text = vorn::toUtf8(values);
                CalibrationAspectValueParser parser(*item, text.data(), text.data() + text.size());
                parser.parse();
            } catch (const std::exception& error) {
                found.push_back(vorn::String(L"Item \"%1\" was skipped: %2").arg(item->name).arg(errorText(error)));
                continue;
            }
            read.addItem(kind, item);
        }
    }
    *this = std::move(read);
    warnings.insert(warnings.end(), found.begin(), found.end());
    return !empty();
}

bool CalibrationAspectSet::contains(const MetaObject* item) const {
    return std::any_of(m_aspects.begin(), m_aspects.end(),
                       [&](const CalibrationAspect& a) { return a.contains(item); });
}

}  // namespace vorncom
