#include "ecu/definition/PinoutModel.h"

#include "framework/core/MessageDelegate.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace vorncom {

namespace {

std::mutex g_pinoutHooksMutex;
PinoutPinLister g_pinoutLister;
PinUsageResolver g_pinUsageResolver;
PinoutDiagramBuilder g_pinoutDiagramBuilder;

vorn::String decodePinText(const std::string& text) {
    return vorn::fromUtf8(std::vector<char>(text.begin(), text.end()));
}

}  // namespace

void setPinoutHooks(PinoutPinLister lister, PinUsageResolver resolver) {
    std::lock_guard<std::mutex> lock(g_pinoutHooksMutex);
    g_pinoutLister = std::move(lister);
    g_pinUsageResolver = std::move(resolver);
}

void setPinoutDiagramBuilder(PinoutDiagramBuilder builder) {
    std::lock_guard<std::mutex> lock(g_pinoutHooksMutex);
    g_pinoutDiagramBuilder = std::move(builder);
}

std::vector<WireStripe> wireStripeTable(const PinWire& wire) {
    std::vector<WireStripe> table;
    const std::size_t n = wire.colours.size();
    if (n == 0) return table;
    std::vector<double> weights(n);
    double weight = 1;
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (i < wire.widths.size()) weight = wire.widths[i];
        weights[i] = weight;
        total += weight;
    }
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double start = total > 0 ? sum * 256.0 / total : double(i) * 256.0 / double(n);
        table.push_back({wire.colours[i], static_cast<int>(start)});
        sum += weights[i];
    }
    return table;
}

uint32_t wireStripeColour(const std::vector<WireStripe>& table, int position) {
    if (table.empty()) return 0;
    uint32_t colour = table.front().colour;
    for (const WireStripe& stripe : table) {
        if (stripe.start > position) break;
        colour = stripe.colour;
    }
    return colour;
}

PinoutModel::PinoutModel() {
    const char* titles[] = {"Pin", "Wire", "Function", "Used By", "Internal Pin(s)", "PU / PD", "Comment"};
    for (int32_t kind = 0; kind < 7; ++kind) m_columns.push_back({kind, vorn::tr(titles[kind])});
}

PinoutModel::~PinoutModel() {
    if (ICalibration* cal = m_calibration.get()) {
        cal->calibrationDataChanged.disconnect(this);
        cal->extensionChanged.disconnect(this);
    }
}

void PinoutModel::setCalibration(ICalibration* calibration) {
    layoutAboutToChange();
    if (calibration != m_calibration.get()) {
        m_rows.clear();
        if (ICalibration* old = m_calibration.get()) {
            old->calibrationDataChanged.disconnect(this);
            old->extensionChanged.disconnect(this);
        }
        m_calibration = calibration;
        if (calibration) {
            calibration->calibrationDataChanged.connect(this, &PinoutModel::onCalibrationChanged);
            calibration->extensionChanged.connect(this, &PinoutModel::onDefinitionChanged);
        }
    }
    m_rows.clear();
    ICalibration* cal = m_calibration.get();
    EcuDefExtension* extension = cal ? cal->extension() : nullptr;
    PinoutPinLister lister;
    PinoutDiagramBuilder diagram;
    {
        std::lock_guard<std::mutex> lock(g_pinoutHooksMutex);
        lister = g_pinoutLister;
        diagram = g_pinoutDiagramBuilder;
    }
    if (extension && lister) {
        m_pins = lister(*cal, *extension);
        for (const auto& pin : m_pins) m_rows.push_back(Row{pin, PinUsage()});
    } else {
        m_pins.clear();
    }
    m_diagram = extension && diagram ? diagram(*cal, *extension) : nullptr;
    layoutChanged();
    notifyAllChanged();
}

void PinoutModel::onCalibrationChanged(const std::vector<ChangeDetail>&) {
    for (Row& row : m_rows) row.usage.reset();
    notifyLater();
}

void PinoutModel::onDefinitionChanged() { setCalibration(m_calibration.get()); }

void PinoutModel::notifyLater() {
    if (m_notifyPending) return;
    m_notifyPending = true;
    vorn::GuardedPtr<PinoutModel> self(this);
    vorn::postDelegate([self]() {
        if (PinoutModel* model = self.get()) {
            model->m_notifyPending = false;
            model->notifyAllChanged();
        }
    });
}

PinoutModel::Row* PinoutModel::rowAt(int row) {
    return row >= 0 && std::size_t(row) < m_rows.size() ? &m_rows[std::size_t(row)] : nullptr;
}

int PinoutModel::rowOfPin(const std::string& id) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (pinIdOf(&m_rows[i]) == id) return int(i);
    return -1;
}

std::string PinoutModel::pinIdOf(const Row* row) const {
    if (!row) return std::string();
    const auto pin = row->pin.lock();
    return pin ? pin->id() : std::string();
}

const PinoutModel::Row* PinoutModel::resolvedRow(int index) const {
    if (index < 0 || std::size_t(index) >= m_rows.size()) return nullptr;
    Row& row = const_cast<PinoutModel*>(this)->m_rows[std::size_t(index)];
    if (row.usage.resolved) return &row;
    ICalibration* cal = m_calibration.get();
    const auto pin = row.pin.lock();
    if (!cal || !pin) return &row;
    PinUsageResolver resolver;
    {
        std::lock_guard<std::mutex> lock(g_pinoutHooksMutex);
        resolver = g_pinUsageResolver;
    }
    if (resolver) resolver(row.usage, *cal, *pin);
    return &row;
}

const PinWire* PinoutModel::wireAt(const vorn::ModelIndex& index) const {
    if (index.column() != Wire || index.row() < 0 || std::size_t(index.row()) >= m_rows.size()) return nullptr;
    const auto pin = m_rows[std::size_t(index.row())].pin.lock();
    // The pins are kept alive by m_pins until the next rebuild.
    return pin ? &pin->wire() : nullptr;
}

vorn::String PinoutModel::columnHeaderText(int column, const vorn::ModelIndex&) const {
    if (column < 0 || std::size_t(column) >= m_columns.size()) return vorn::String();
    return m_columns[std::size_t(column)].title;
}

vorn::Variant PinoutModel::headerData(const vorn::ModelIndex& index, int role) const {
    const int column = index.column();
    if (role == vorn::TagRole && column >= 0 && std::size_t(column) < m_columns.size())
        return vorn::Variant(m_columns[std::size_t(column)].kind);
    if (role == vorn::ToolTipRole && column == PullUpDown) return vorn::Variant(vorn::tr("Pull-Up / Pull-Down Resistor"));
    return vorn::Model::headerData(index, role);
}

vorn::String PinoutModel::text(const vorn::ModelIndex& index, int role) const {
    if (role != vorn::DisplayRole && role != vorn::ToolTipRole) return vorn::String();
    const int column = index.column();
    if (column < 0 || std::size_t(column) >= m_columns.size()) return vorn::String();
    if (index.row() < 0 || std::size_t(index.row()) >= m_rows.size()) return vorn::String();
    const int32_t kind = m_columns[std::size_t(column)].kind;
    const bool needsUsage = kind == UsedBy || kind == PullUpDown || kind == Comment;
    const Row* row = needsUsage ? resolvedRow(index.row()) : &m_rows[std::size_t(index.row())];
    const auto pin = row->pin.lock();
    if (!pin) return vorn::String();
    switch (kind) {
    case Pin: return decodePinText(pin->id());
    case Wire: return decodePinText(pin->wire().text);
    case Function: return decodePinText(pin->function());
    case UsedBy: return row->usage.usedBy;
    case InternalPins: return role == vorn::DisplayRole ? pin->shortLabel() : pin->longLabel();
    case PullUpDown: return row->usage.pullUpText;
    case Comment: return row->usage.errorText.isEmpty() ? decodePinText(pin->comment()) : row->usage.errorText;
    default: return vorn::String();
    }
}

bool PinoutModel::colour(const vorn::ModelIndex& index, int role, uint32_t& out) const {
    if (role != vorn::TextColourRole && role != vorn::BackgroundColourRole) return false;
    const Row* row = resolvedRow(index.row());
    if (!row || !hasColour(row->usage.colour)) return false;
    out = role == vorn::BackgroundColourRole ? row->usage.colour : contrastingTextColour(row->usage.colour);
    return true;
}

uint32_t PinoutModel::flags(const vorn::ModelIndex&) const { return vorn::ItemSelectable | vorn::ItemEnabled; }

}  // namespace vorncom
