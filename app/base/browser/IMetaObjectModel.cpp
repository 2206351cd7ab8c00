#include "app/base/browser/IMetaObjectModel.h"

#include "app/base/browser/ObjectModelSession.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/services/units/Units.h"

#include <algorithm>

namespace {

// Marked cells are rewritten without the views' marking of written cells.
bool g_viewMarkSwitch = true;

class SwitchOff {
public:
    SwitchOff() : m_previous(g_viewMarkSwitch) { g_viewMarkSwitch = false; }
    ~SwitchOff() { g_viewMarkSwitch = m_previous; }
    SwitchOff(const SwitchOff&) = delete;
    SwitchOff& operator=(const SwitchOff&) = delete;

private:
    bool m_previous;
};

}  // namespace

bool viewMarkSwitch() { return g_viewMarkSwitch; }

float CellWeights::at(int row, int column) const {
    if (row < 0 || column < 0 || column >= stride) return 0.0f;
    const std::size_t i = std::size_t(row) * std::size_t(stride) + std::size_t(column);
    return i < weights.size() ? weights[i] : 0.0f;
}

void CellWeights::set(int row, int column, float weight) {
    if (row < 0 || column < 0 || column >= stride) return;
    const std::size_t i = std::size_t(row) * std::size_t(stride) + std::size_t(column);
    if (i < weights.size()) weights[i] = weight;
}

vorn::String scalingModeText(int mode) {
    static const wchar_t* const texts[] = {L"Normal", L"Pulse Width", L"Duty Cycle 1/2", L"Duty Cycle 1",
                                           L"Duty Cycle 2"};
    if (mode < 1 || mode > 5) return vorn::String();
    return vorn::String(texts[mode - 1]);
}

IMetaObjectModel::~IMetaObjectModel() = default;

void IMetaObjectModel::serializeData(vorn::Archive&) {}

void IMetaObjectModel::valueText(vorn::String& out, const vorn::ModelIndex&, int, uint8_t* status) const {
    out.clear();
    if (status) *status = 7;
}

void IMetaObjectModel::cellText(vorn::String& out, const vorn::ModelIndex&) const { out.clear(); }

bool IMetaObjectModel::isValidIndex(const vorn::ModelIndex& index) const {
    const vorn::ModelIndex root;
    return index.row() >= 0 && index.column() >= 0 && index.row() < rowCount(root) &&
           index.column() < columnCount(root);
}

void IMetaObjectModel::addWeighted(const CellWeights&, float) {}
void IMetaObjectModel::scaleWeighted(const CellWeights&, double, bool) {}
void IMetaObjectModel::stepWeighted(const CellWeights&, int) {}
void IMetaObjectModel::stepSelection(const vorn::ModelSelection&, int) {}
void IMetaObjectModel::setWeighted(const CellWeights&, const vorncom::Var&) {}

void IMetaObjectModel::getRaw(vorncom::Var& out, const vorn::ModelIndex&, uint8_t* status) const {
    out = vorncom::Var();
    if (status) *status = 7;
}

void IMetaObjectModel::getReal(vorncom::Var& out, const vorn::ModelIndex&, uint8_t* status) const {
    out = vorncom::Var();
    if (status) *status = 7;
}

void IMetaObjectModel::getCalibrationRaw(vorncom::Var& out, const vorn::ModelIndex&) const { out = vorncom::Var(); }
void IMetaObjectModel::getCalibrationReal(vorncom::Var& out, const vorn::ModelIndex&) const { out = vorncom::Var(); }

vorncom::MetaObject* IMetaObjectModel::axis(int i) const {
    vorncom::MetaObject* o = object();
    return o ? o->axis(i) : nullptr;
}

void IMetaObjectModel::setWindow(vorn::GuardedObject* window) {
    m_window = vorn::GuardedPtr<vorn::GuardedObject>(window);
    notifyAllChanged();
}

vorncom::Ecu* IMetaObjectModel::calibration() const { return m_session ? m_session->ecu() : nullptr; }

void IMetaObjectModel::addView(MetaObjectView* view) {
    if (view) m_views.push_back(view);
}

void IMetaObjectModel::removeView(MetaObjectView* view) { std::erase(m_views, view); }

void IMetaObjectModel::setDisplayRangeMode(int mode) {
    m_range.setMode(mode);
    notifyAllChanged();
}

void IMetaObjectModel::setDisplayMinimum(const vorncom::Var& value) {
    m_range.setUserMinimum(value.toDouble());
    notifyAllChanged();
}

void IMetaObjectModel::setDisplayMaximum(const vorncom::Var& value) {
    m_range.setUserMaximum(value.toDouble());
    notifyAllChanged();
}

vorncom::Var IMetaObjectModel::minimum() const {
    vorncom::MetaObject* o = object();
    if (!o) return vorncom::Var();
    vorncom::Var lower, upper;
    o->limits(&lower, &upper, calibration());
    return lower;
}

vorncom::Var IMetaObjectModel::maximum() const {
    vorncom::MetaObject* o = object();
    if (!o) return vorncom::Var();
    vorncom::Var lower, upper;
    o->limits(&lower, &upper, calibration());
    return upper;
}

void IMetaObjectModel::appendObject(std::vector<vorncom::MetaObject*>& out) const {
    if (vorncom::MetaObject* o = object()) out.push_back(o);
}

void IMetaObjectModel::realToText(vorn::String& out, const vorncom::Var& real) const {
    out.clear();
    if (vorncom::MetaObject* o = object()) o->realToText(out, real, vorncom::SiteIndex::empty(), -1, calibration());
}

void IMetaObjectModel::textToReal(vorncom::Var& out, const vorn::String& text) const {
    out = vorncom::Var();
    if (vorncom::MetaObject* o = object()) {
        bool ok = false;
        o->textToReal(out, text, vorncom::SiteIndex::empty(), &ok, calibration());
        if (!ok) out = vorncom::Var();
    }
}

MetaObjectDescription IMetaObjectModel::getModelID() const {
    vorncom::MetaObject* o = object();
    if (!o) throw vorn::Exception(vorn::String(L"IMetaObjectModel::getModelID() - no object"));
    MetaObjectDescription description;
    description.assign(o);
    description.type = o->text(2);
    return description;
}

bool IMetaObjectModel::serializeRange(vorn::Archive& archive) {
    if (!archive.isLoading() && !m_range.hasUserState()) return false;
    vorn::ArchiveElement element(archive, L"range");
    if (!element) return archive.isLoading() ? true : false;
    int mode = m_range.mode();
    double umin = m_range.userMinimum();
    double umax = m_range.userMaximum();
    if (archive.isLoading()) {
        mode = 0;
        umin = umax = 0.0;
    }
    if (archive.isLoading() || mode != 0) vorn::archiveIntAttribute(archive, L"mode", mode);
    if (archive.isLoading() || umin != 0.0) vorn::archiveDoubleAttribute(archive, L"umin", umin);
    if (archive.isLoading() || umax != 0.0) vorn::archiveDoubleAttribute(archive, L"umax", umax);
    if (archive.isLoading()) {
        m_range.setMode(mode);
        m_range.setUserMinimum(umin);
        m_range.setUserMaximum(umax);
        m_range.markDirty();
        notifyAllChanged();
    }
    return true;
}

bool IMetaObjectModel::isLogMapModel() const {
    vorncom::MetaObject* o = object();
    return o && o->asLogMap() == static_cast<void*>(o);
}

namespace {

void collectFrom(vorncom::MetaObject* object, std::vector<vorncom::MetaObject*>& out, int depth) {
    // Dependency chains are short; the bound keeps a cycle from running away.
    if (!object || depth > 32) return;
    const int n = object->dependencyCount();
    for (int i = 0; i < n; ++i) {
        vorncom::MetaObject* d = object->dependency(i);
        if (!d) continue;
        if (d->asParameter()) out.push_back(d);
        if (d->asParameter()) out.push_back(d);
        collectFrom(d, out, depth + 1);
    }
}

}  // namespace

void IMetaObjectModel::collectParameters(std::vector<vorncom::MetaObject*>& out) const {
    vorncom::MetaObject* o = object();
    if (!o) return;
    if (o->asParameter()) out.push_back(o);
    collectFrom(o, out, 0);
}

bool IMetaObjectModel::isCellMarked(const vorn::ModelIndex& index) const {
    vorncom::Var raw;
    uint8_t status = 0;
    getRaw(raw, index, &status);
    return (status & 0x80) != 0;
}

void IMetaObjectModel::setCellMarked(const vorn::ModelIndex& index, bool marked) {
    vorncom::Var raw;
    uint8_t status = 0;
    getRaw(raw, index, &status);
    if (((status & 0x80) != 0) == marked) return;
    const uint8_t state = marked ? uint8_t(status | 0x80) : uint8_t(status & 0x7F);
    SwitchOff off;
    setRaw(raw, index, state);
}

void IMetaObjectModel::rewriteCell(const vorn::ModelIndex& index, int mode) {
    vorncom::Var raw;
    getRaw(raw, index, nullptr);
    setRaw(raw, index, mode);
}

vorn::String IMetaObjectModel::axisLabel(int axisIndex) const {
    vorn::String title;
    axisTitle(title, axisIndex);
    const vorn::units::UnitID unit = axisUnits(axisIndex);
    vorn::String symbol = unit.unit;
    vorncom::MetaObject* o = object();
    const vorn::units::UnitsModel* own = o && o->vyn() ? o->vyn()->ownUnits() : nullptr;
    const vorn::units::UnitsModel& units = own ? *own : vorn::units::builtinUnits();
    if (const vorn::units::Unit* found = units.findUnit(unit)) symbol = found->unitText;
    if (symbol.IsEmpty()) return title;
    return title + L" [" + symbol + L"]";
}

vorncom::SiteIndex IMetaObjectModel::siteOf(const vorn::ModelIndex& index) const {
    const int axes = axisCount();
    vorncom::SiteIndex site;
    if (axes <= 0) return site;
    site.push(uint32_t(index.column()));
    if (axes >= 2) {
        site.push(uint32_t(index.row()));
        for (int i = 2; i < std::min(axes, int(vorncom::SiteIndex::kMaxAxes)); ++i) site.push(0);
    }
    return site;
}

vorn::String IMetaObjectModel::text(const vorn::ModelIndex& index, int role) const {
    if (role == vorn::DisplayRole || role == vorn::ToolTipRole) {
        vorn::String out;
        cellText(out, index);
        return out;
    }
    if (role == vorn::DescriptionRole) {
        vorncom::MetaObject* o = object();
        return o ? o->text(1) : vorn::String();
    }
    return vorn::String();
}

vorn::Variant IMetaObjectModel::data(const vorn::ModelIndex& index, int role) const {
    return vorn::Variant(text(index, role));
}
