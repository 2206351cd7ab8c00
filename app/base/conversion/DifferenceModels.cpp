/*
 * Presents the differences of two calibrations as table models and copies source values into the
 * current calibration on request. The base model checks indexes and roles and sorts, asking its
 * subclasses for cell texts and row order. The subclasses show a message, pairs of items, the
 * differing sites of one pair, or region checksums. Calibrations and script columns come from the
 * shared DifferencesContext, which must outlive the models that point to it. Copies run through a
 * CalibrationProcessor, after which the model reports a full change; the site model also drops its
 * cached rows, so that the next access compares afresh.
 */
#include "app/base/conversion/DifferenceModels.h"

#include "app/base/conversion/CalibrationComparer.h"
#include "app/base/conversion/SiteConverters.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItemMatcher.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/SmartColour.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace vorncom {

namespace {

// The definition's user scalars off for a scope, each back as it was.
class UserScalarsOff {
public:
    // Scalars that are already off are not recorded, so the destructor leaves them off. For the
    // same reason scopes can nest: an inner one finds nothing enabled, records nothing and leaves
    // the outer one in force. When both sides share a definition, one pass is enough and the
    // second is skipped.
    UserScalarsOff(Vyn* first, Vyn* second = nullptr) {
        for (Vyn* definition : {first, second}) {
            if (!definition || (definition == second && second == first && !m_saved.empty())) continue;
            EcuItemCollection& scalars = definition->userScalars();
            for (int i = 0; i < scalars.count(); ++i) {
                auto* scalar = dynamic_cast<UserScalar*>(scalars.at(i));
                if (!scalar || !scalar->isEnabled()) continue;
                m_saved.push_back(scalar);
                scalar->setEnabled(false);
            }
        }
    }
    ~UserScalarsOff() {
        for (UserScalar* scalar : m_saved) scalar->setEnabled(true);
    }
    UserScalarsOff(const UserScalarsOff&) = delete;
    UserScalarsOff& operator=(const UserScalarsOff&) = delete;

private:
    // Borrowed pointers: the scalars must stay in their definitions until the scope ends.
    std::vector<UserScalar*> m_saved;
};

double realAt(const MetaObject* item, const SiteIndex& site, ICalibration* calibration) {
    if (!item) return 0.0;
    Var v;
    item->getReal(v, site, nullptr, calibration);
    return v.toDouble();
}

vorn::String textAt(const MetaObject* item, const SiteIndex& site, ICalibration* calibration) {
    vorn::String text;
    if (item) item->getText(text, site, nullptr, calibration);
    return text;
}

int compareNumbers(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Items with an enumeration or a comm code first, by their text ignoring
// case, then the others by real value.
int compareItemValues(const MetaObject* a, const MetaObject* b, ICalibration* calibration) {
    const auto textual = [&](const MetaObject* item) {
        return item && (item->enumeration(calibration) || item->isCommCode(calibration));
    };
    const bool ta = textual(a), tb = textual(b);
    // An item showing "Off" from an enumeration thus comes before one worth 3.5. A missing item is
    // not textual and sorts among the numbers as 0.0.
    if (ta != tb) return ta ? -1 : 1;
    if (ta) return textAt(a, SiteIndex::empty(), calibration).CmpNoCase(textAt(b, SiteIndex::empty(), calibration));
    return compareNumbers(realAt(a, SiteIndex::empty(), calibration), realAt(b, SiteIndex::empty(), calibration));
}

// One size per axis, such as {16, 12} for a table of 16 by 12; an item without axes gives an empty
// list. An axis without an object counts as size 0, which buildRows treats as having no sites.
std::vector<uint32_t> shapeOf(const MetaObject* item, ICalibration* calibration) {
    std::vector<uint32_t> out;
    if (!item) return out;
    const int axes = item->axisCount(calibration);
    for (int i = 0; i < axes; ++i) {
        const MetaObject* axis = item->axis(i, calibration);
        out.push_back(axis ? uint32_t(vorncom::intSites(axis->siteCount(calibration))) : 0u);
    }
    return out;
}

// The message of a current item that may not be written.
bool refusedAsReadOnly(const MetaObject* current, ICalibration* calibration, CalibrationProcessor& converter) {
    // Returns true once the refusal is reported, so that the caller can skip the item; the state
    // is asked for the calibration about to be written.
    if (!current->isReadOnly(calibration)) return false;
    converter.messages(vorn::tr("Cannot convert read only %1: \"%2\"").arg(typeDisplayName(*current)).arg(current->name()));
    return true;
}

// Copies whole items, each pair with the converter the processor chooses
// (raw copies when raw is set).
void convertPairs(DifferencesContext& c, const std::vector<std::pair<MetaObject*, MetaObject*>>& pairs,
                  CalibrationProcessor& converter, bool raw) {
    if (!c.current || !c.source) return;
    // Declared at function scope so that the scalars stay off until the last item is copied. It is
    // filled after makeContext, since the definitions to switch come from the context.
    std::unique_ptr<UserScalarsOff> off;
    const VynNameMatcher matcher;
    ConversionContext context = converter.makeContext(c.current, c.source, &matcher);
    if (!c.compareUserScaled) off = std::make_unique<UserScalarsOff>(context.destDefinition, context.sourceDefinition);
    // The same write settings as in MultiDifferencesModel::convertSelection, so whole items and
    // single sites are written alike.
    context.writeFlags = 4;
    context.writeOption = 1;
    ConversionRule rule;
    rule.rawCopy = raw;
    for (const auto& [current, source] : pairs) {
        // A pair with one side missing cannot be copied, and a read-only item is reported; in both
        // cases the remaining pairs still go through.
        if (!current || !source) continue;
        if (refusedAsReadOnly(current, c.current, converter)) continue;
        context.destItem = current;
        context.sourceItem = source;
        checkDimensions(context);
        if (raw)
            convertItemRaw(context);
        else
            convertItem(rule, context);
    }
}

}  // namespace

vorn::String checksumText(uint64_t value, int bytes) {
    // Two hex digits per byte: 0x1A in four bytes becomes "0x0000001A". A size of zero still
    // prints two digits.
    const int digits = std::max(1, bytes) * 2;
    // Drops bits beyond the value's size: 0xFFFFABCD in two bytes gives "0xABCD". Eight bytes skip
    // the mask, as shifting a 64-bit value by 64 is undefined.
    if (bytes < 8) value &= (uint64_t(1) << (8 * bytes)) - 1;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return vorn::String(buffer);
}

// ---- DifferencesModel ------------------------------------------------------------------------

DifferencesModel::DifferencesModel(vorn::String title, DifferencesContext* context)
    : m_title(std::move(title)), m_context(context) {}

DifferencesModel::~DifferencesModel() = default;

// A model that does not override these copies nothing, so callers need not ask which kind of model
// they hold.
void DifferencesModel::convertSelection(const std::vector<int>&, CalibrationProcessor&, bool) {}
void DifferencesModel::convertAll(CalibrationProcessor&, bool) {}
void DifferencesModel::clear() {}
std::pair<MetaObject*, MetaObject*> DifferencesModel::rowItems(int) const { return {nullptr, nullptr}; }

vorn::String DifferencesModel::text(const vorn::ModelIndex& index, int role) const {
    if (role != vorn::DisplayRole && role != vorn::SortRole) return vorn::String();
    // rowCount may run the whole site comparison of a MultiDifferencesModel the first time.
    // Subclasses check the row again, because compareRows calls cellText without passing here.
    if (index.row() < 0 || index.row() >= rowCount(vorn::rootIndex()) || index.column() < 0 ||
        index.column() >= columnCount(vorn::rootIndex()))
        return vorn::String();
    return cellText(index.row(), index.column());
}

vorn::Variant DifferencesModel::data(const vorn::ModelIndex& index, int role) const {
    if (role == vorn::DisplayRole) return vorn::Variant(text(index, role));
    return vorn::Variant();
}

uint32_t DifferencesModel::flags(const vorn::ModelIndex& index) const {
    const uint32_t plain = vorn::ItemSelectable | vorn::ItemEnabled;
    // The row test keeps an invalid index from matching: its column may be -1, the same number
    // that editableColumn gives for no editable column.
    if (index.row() >= 0 && index.column() == editableColumn(index.row())) return plain | vorn::ItemEditable;
    return plain;
}

int DifferencesModel::compareRows(int a, int b, int column) const {
    return cellText(a, column).CmpNoCase(cellText(b, column));
}

void DifferencesModel::sort(const vorn::Model* view, std::vector<int>& order, int column, vorn::ModelSortMode mode) const {
    if (mode != vorn::SortAscending && mode != vorn::SortDescending) return;
    // The order holds row numbers of the view, which may differ from those of this model, so they
    // are mapped back before comparing.
    const auto rowOf = [&](int viewRow) {
        return view->mapToModel(view->index(viewRow, column, vorn::rootIndex()), this).row();
    };
    // Descending tests c > 0 instead of reversing the result, so equal rows keep their order both
    // ways. Texts b, A, a in rows 0, 1, 2 sort to 1, 2, 0 ascending and 0, 1, 2 descending.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = compareRows(rowOf(a), rowOf(b), column);
        return mode == vorn::SortAscending ? c < 0 : c > 0;
    });
}

vorn::String DifferencesModel::columnCell(int c, const ColumnArgument& src, const ColumnArgument& dst) const {
    vorn::String text;
    if (m_context) m_context->columnText(c, src, dst, text);
    return text;
}

vorn::String DifferencesModel::valueText(const MetaObject* item, const SiteIndex& site, ICalibration* calibration) const {
    if (!item) return vorn::String();
    std::unique_ptr<UserScalarsOff> off;
    // Switches the item's own definition; the scope covers both the value text and the units read
    // below. Without a context the scalars stay as they are.
    if (m_context && !m_context->displayUserScaled) off = std::make_unique<UserScalarsOff>(item->vyn());
    return textAt(item, site, calibration) + vorn::String(L" ") + item->units(calibration);
}

// ---- EmptyDifferencesModel -------------------------------------------------------------------

EmptyDifferencesModel::EmptyDifferencesModel(const vorn::String& message)
    : DifferencesModel(vorn::String(), nullptr), m_message(message) {}

int EmptyDifferencesModel::rowCount(const vorn::ModelIndex&) const { return 1; }
int EmptyDifferencesModel::columnCount(const vorn::ModelIndex&) const { return 3; }
vorn::String EmptyDifferencesModel::columnHeaderText(int, const vorn::ModelIndex&) const { return vorn::String(); }

// The message in the first cell is spread over all three columns; the base class gets a null
// context, so no script columns are added.
int EmptyDifferencesModel::columnSpan(const vorn::ModelIndex& index) const {
    return index.row() == 0 && index.column() == 0 ? 3 : 1;
}

bool EmptyDifferencesModel::colour(const vorn::ModelIndex&, int role, uint32_t& colour) const {
    if (role != vorn::TextColourRole) return false;
    // The message reads greyed: half-way between text and window.
    colour = vorn::packRgba(vorn::blendColour(vorn::ColourRgba{0, 0, 0, 255}, vorn::ColourRgba{255, 255, 255, 255}, 0.5));
    return true;
}

vorn::String EmptyDifferencesModel::cellText(int row, int column) const {
    return row == 0 && column == 0 ? m_message : vorn::String();
}

// ---- SingleDifferencesModel ------------------------------------------------------------------

SingleDifferencesModel::SingleDifferencesModel(const vorn::String& title, DifferencesContext* context)
    : DifferencesModel(title, context) {}

void SingleDifferencesModel::reset(const vorn::String& title, DifferencesContext* context) {
    m_title = title;
    m_context = context;
    m_pairs.clear();
    notifyAllChanged();
}

// The current item comes first, as in rowItems and the copy functions; swapping the two would copy
// in the wrong direction. Unlike reset and clear, this sends no change notice.
void SingleDifferencesModel::append(MetaObject* current, MetaObject* source) { m_pairs.emplace_back(current, source); }

void SingleDifferencesModel::clear() {
    m_pairs.clear();
    notifyAllChanged();
}

std::pair<MetaObject*, MetaObject*> SingleDifferencesModel::rowItems(int row) const {
    if (row < 0 || row >= static_cast<int>(m_pairs.size())) return {nullptr, nullptr};
    return m_pairs[static_cast<std::size_t>(row)];
}

int SingleDifferencesModel::rowCount(const vorn::ModelIndex&) const { return static_cast<int>(m_pairs.size()); }

int SingleDifferencesModel::columnCount(const vorn::ModelIndex&) const {
    return 3 + (m_context ? m_context->columnCount() : 0);
}

vorn::String SingleDifferencesModel::columnHeaderText(int column, const vorn::ModelIndex&) const {
    switch (column) {
    case 0: return vorn::tr("Name");
    case 1: return vorn::tr("Source");
    case 2: return vorn::tr("Current ECU");
    default: return m_context ? m_context->columnTitle(column - 3) : vorn::String();
    }
}

vorn::String SingleDifferencesModel::cellText(int row, int column) const {
    const auto [current, source] = rowItems(row);
    ICalibration* currentCal = m_context ? m_context->current : nullptr;
    ICalibration* sourceCal = m_context ? m_context->source : nullptr;
    switch (column) {
    // The name comes from the source side, so a pair without a source has an empty name cell.
    case 0: return source ? source->name() : vorn::String();
    case 1: return valueText(source, SiteIndex::empty(), sourceCal);
    case 2: return valueText(current, SiteIndex::empty(), currentCal);
    default:
        return columnCell(column - 3, ColumnArgument{source, SiteIndex::empty(), sourceCal},
                          ColumnArgument{current, SiteIndex::empty(), currentCal});
    }
}

int SingleDifferencesModel::compareRows(int a, int b, int column) const {
    const auto [currentA, sourceA] = rowItems(a);
    const auto [currentB, sourceB] = rowItems(b);
    switch (column) {
    case 0: return cellText(a, 0).CmpNoCase(cellText(b, 0));
    // Values are compared, not their texts, so that "9 ms" comes before "10 ms".
    case 1: return compareItemValues(sourceA, sourceB, m_context ? m_context->source : nullptr);
    case 2: return compareItemValues(currentA, currentB, m_context ? m_context->current : nullptr);
    default: return compareColumnTexts(cellText(a, column), cellText(b, column));
    }
}

void SingleDifferencesModel::convertSelection(const std::vector<int>& rows, CalibrationProcessor& converter, bool raw) {
    if (!m_context) return;
    std::vector<std::pair<MetaObject*, MetaObject*>> chosen;
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(m_pairs.size())) chosen.push_back(m_pairs[static_cast<std::size_t>(row)]);
    convertPairs(*m_context, chosen, converter, raw);
    // The copied pairs stay in the list even if they are now equal; the notice makes views read
    // their cells again, script columns included.
    notifyAllChanged();
}

void SingleDifferencesModel::convertAll(CalibrationProcessor& converter, bool raw) {
    if (!m_context) return;
    convertPairs(*m_context, m_pairs, converter, raw);
    notifyAllChanged();
}

// ---- MultiDifferencesModel -------------------------------------------------------------------

MultiDifferencesModel::MultiDifferencesModel(const vorn::String& title, DifferencesContext* context,
                                             MetaObject* current, MetaObject* source)
    : DifferencesModel(title, context) {
    reset(title, context, current, source);
}

void MultiDifferencesModel::reset(const vorn::String& title, DifferencesContext* context, MetaObject* current,
                                  MetaObject* source) {
    m_rows.clear();
    m_rowsBuilt = false;
    m_title = title;
    m_context = context;
    m_current = current;
    m_source = source;
    ICalibration* sourceCal = context ? context->source : nullptr;
    // The column layout builds on this count. It is taken from the source alone, which is enough
    // because sites are listed only when both shapes are equal. More than three axes are cut to
    // three, as in buildRows.
    m_axes = source ? std::min(3, source->axisCount(sourceCal)) : 0;
    const auto* table = dynamic_cast<const Table*>(source);
    // axisText leaves out the units when this is set.
    m_sourceIsAxisTable = table && table->isAxisSource();
    notifyAllChanged();
}

void MultiDifferencesModel::clear() {
    m_current = nullptr;
    m_source = nullptr;
    m_axes = 0;
    m_rows.clear();
    m_rowsBuilt = false;
    notifyAllChanged();
}

std::pair<MetaObject*, MetaObject*> MultiDifferencesModel::rowItems(int) const { return {m_current, m_source}; }

bool MultiDifferencesModel::dimensionsDiffer() const {
    // A missing side counts as no difference in shape; buildRows then leaves the list empty, so
    // the model has no rows rather than the message row.
    if (!m_current || !m_source || !m_context) return false;
    // Both the number of axes and their sizes count: 16 by 12 differs from 16 by 10 and from a
    // single axis of 16. Axis values play no part.
    return shapeOf(m_current, m_context->current) != shapeOf(m_source, m_context->source);
}

void MultiDifferencesModel::buildRows() const {
    if (m_rowsBuilt) return;
    // Set before the checks, so an early return leaves an empty list that is not worked out again
    // until reset, clear or a copy drops it.
    m_rowsBuilt = true;
    m_rows.clear();
    if (!m_current || !m_source || !m_context || !m_context->current || !m_context->source || dimensionsDiffer()) return;
    std::unique_ptr<UserScalarsOff> off;
    if (!m_context->compareUserScaled)
        off = std::make_unique<UserScalarsOff>(m_current->vyn(), m_source->vyn());
    CalibrationComparer comparer;
    const VynNameMatcher matcher;
    ConversionContext context = comparer.makeContext(m_context->current, m_context->source, &matcher);
    context.destItem = m_current;
    context.sourceItem = m_source;
    std::vector<uint32_t> shape = shapeOf(m_current, m_context->current);
    if (shape.size() > 3) shape.resize(3);
    // The loop below visits a position before testing its limit, so an axis of size 0 would
    // otherwise be read at index 0.
    if (std::find(shape.begin(), shape.end(), 0u) != shape.end()) return;
    std::vector<uint32_t> position(shape.size(), 0);
    // Counts like an odometer with the last axis fastest: shape {2, 3} gives (0,0), (0,1), (0,2),
    // (1,0) and so on to (1,2). The walk ends when the first axis wraps and i reaches -1; a scalar
    // has no positions, so its single empty site is visited once.
    for (;;) {
        const SiteIndex site = position.empty() ? SiteIndex::empty() : SiteIndex(position.data(), int(position.size()));
        if (!CalibrationComparer::siteEqual(context, site)) m_rows.push_back(site);
        int i = int(position.size()) - 1;
        for (; i >= 0; --i) {
            if (++position[std::size_t(i)] < shape[std::size_t(i)]) break;
            position[std::size_t(i)] = 0;
        }
        if (i < 0) break;
    }
}

const std::vector<SiteIndex>& MultiDifferencesModel::sites() const {
    // The first caller pays for the comparison. The returned reference is to the cache, so it must
    // not be kept across a reset, clear or copy.
    buildRows();
    return m_rows;
}

int MultiDifferencesModel::rowCount(const vorn::ModelIndex&) const {
    if (dimensionsDiffer()) return 1;
    return static_cast<int>(sites().size());
}

int MultiDifferencesModel::columnCount(const vorn::ModelIndex&) const {
    return m_axes + 2 + (m_context ? m_context->columnCount() : 0);
}

int MultiDifferencesModel::columnSpan(const vorn::ModelIndex& index) const {
    if (!dimensionsDiffer()) return 1;
    return index.row() == 0 && index.column() == 0 ? columnCount(vorn::rootIndex()) : 0;
}

// The current value sits right after the axes and the source value; -1 means that nothing can be
// edited.
int MultiDifferencesModel::editableColumn(int) const { return dimensionsDiffer() ? -1 : m_axes + 1; }

vorn::String MultiDifferencesModel::columnHeaderText(int column, const vorn::ModelIndex&) const {
    if (!m_current || !m_source) return vorn::String(L"-");
    if (column < m_axes) {
        const auto nameOf = [&](const MetaObject* item, ICalibration* calibration) -> vorn::String {
            const MetaObject* axis = item->axis(column, calibration);
            if (axis && !axis->name().empty()) return axis->name();
            static const wchar_t* const letters[] = {L"X", L"Y", L"Z"};
            return column < 3 ? vorn::String(letters[column]) : vorn::String(std::to_string(column + 1).c_str());
        };
        const vorn::String a = nameOf(m_source, m_context ? m_context->source : nullptr);
        const vorn::String b = nameOf(m_current, m_context ? m_context->current : nullptr);
        // The source name comes first: "Rpm" and "Load" give "Rpm vs Load", while names that
        // differ in case alone show the source's spelling.
        return a.CmpNoCase(b) == 0 ? a : vorn::tr("%1 vs %2").arg(a).arg(b);
    }
    if (column == m_axes) return vorn::tr("Source");
    if (column == m_axes + 1) return vorn::tr("Current ECU");
    return m_context ? m_context->columnTitle(column - m_axes - 2) : vorn::String();
}

vorn::String MultiDifferencesModel::axisText(const MetaObject* item, int axis, uint32_t index,
                                             ICalibration* calibration) const {
    const MetaObject* axisObject = item->axis(axis, calibration);
    if (!axisObject) return vorn::String();
    vorn::String text = textAt(axisObject, SiteIndex({index}), calibration);
    if (!m_sourceIsAxisTable) text += vorn::String(L" ") + axisObject->units(calibration);
    return text;
}

vorn::String MultiDifferencesModel::cellText(int row, int column) const {
    if (dimensionsDiffer()) return row == 0 && column == 0 ? vorn::tr("Different Dimensions") : vorn::String();
    const std::vector<SiteIndex>& rows = sites();
    if (row < 0 || row >= static_cast<int>(rows.size())) return vorn::String();
    const SiteIndex& site = rows[static_cast<std::size_t>(row)];
    // A valid row proves that the context is set, since buildRows lists no sites without one.
    ICalibration* currentCal = m_context->current;
    ICalibration* sourceCal = m_context->source;
    if (column < m_axes) {
        // At site (2,5), column 1 looks up index 5 of the second axis on each side; unequal axis
        // texts are shown together.
        const uint32_t at = site[column];
        const vorn::String a = axisText(m_source, column, at, sourceCal);
        const vorn::String b = axisText(m_current, column, at, currentCal);
        return a.CmpNoCase(b) == 0 ? a : vorn::tr("%1 vs %2").arg(a).arg(b);
    }
    if (column == m_axes) return valueText(m_source, site, sourceCal);
    if (column == m_axes + 1) return valueText(m_current, site, currentCal);
    return columnCell(column - m_axes - 2, ColumnArgument{m_source, site, sourceCal},
                      ColumnArgument{m_current, site, currentCal});
}

int MultiDifferencesModel::compareRows(int a, int b, int column) const {
    const std::vector<SiteIndex>& rows = sites();
    if (a < 0 || b < 0 || a >= static_cast<int>(rows.size()) || b >= static_cast<int>(rows.size())) return 0;
    const SiteIndex& x = rows[static_cast<std::size_t>(a)];
    const SiteIndex& y = rows[static_cast<std::size_t>(b)];
    // Axis columns sort by position along the axis, not by the text shown there, so the rows
    // follow the axis order.
    if (column < m_axes) return compareNumbers(x[column], y[column]);
    if (column == m_axes) return compareNumbers(realAt(m_source, x, m_context->source), realAt(m_source, y, m_context->source));
    if (column == m_axes + 1)
        return compareNumbers(realAt(m_current, x, m_context->current), realAt(m_current, y, m_context->current));
    return compareColumnTexts(cellText(a, column), cellText(b, column));
}

void MultiDifferencesModel::convertAll(CalibrationProcessor& converter, bool raw) {
    if (!m_context) return;
    // Copies the whole item, not just the listed sites.
    convertPairs(*m_context, {{m_current, m_source}}, converter, raw);
    // Forces a new comparison: sites that became equal drop out, and those that still differ after
    // the conversion remain.
    m_rowsBuilt = false;
    notifyAllChanged();
}

void MultiDifferencesModel::convertSelection(const std::vector<int>& rows, CalibrationProcessor& converter, bool raw) {
    // Equal shapes are required because one site index addresses both items.
    if (!m_context || !m_current || !m_source || !m_context->current || !m_context->source || dimensionsDiffer()) return;
    if (refusedAsReadOnly(m_current, m_context->current, converter)) return;
    std::unique_ptr<UserScalarsOff> off;
    if (!m_context->compareUserScaled)
        off = std::make_unique<UserScalarsOff>(m_current->vyn(), m_source->vyn());
    const VynNameMatcher matcher;
    ConversionContext context = converter.makeContext(m_context->current, m_context->source, &matcher);
    context.writeFlags = 4;
    context.writeOption = 1;
    context.destItem = m_current;
    context.sourceItem = m_source;
    // Row numbers are turned into copied sites before the first write, so the loop does not depend
    // on the row cache. If the cache has to be built here, its own scalar scope nests in the one
    // above.
    const std::vector<SiteIndex> chosen = [&] {
        std::vector<SiteIndex> out;
        const std::vector<SiteIndex>& all = sites();
        for (int row : rows)
            if (row >= 0 && row < static_cast<int>(all.size())) out.push_back(all[static_cast<std::size_t>(row)]);
        return out;
    }();
    for (const SiteIndex& site : chosen) convertOneSite(context, site, &site, raw);
    m_rowsBuilt = false;
    notifyAllChanged();
}

// ---- ChecksumDifferencesModel ----------------------------------------------------------------

ChecksumDifferencesModel::ChecksumDifferencesModel(const vorn::String& title, DifferencesContext* context,
                                                   const std::vector<std::pair<Region*, Region*>>* regions)
    : DifferencesModel(title, context), m_regions(regions) {}

void ChecksumDifferencesModel::clear() {
    // The list belongs to the caller and must live as long as the model uses it; only the pointer
    // is dropped here.
    m_regions = nullptr;
    notifyAllChanged();
}

int ChecksumDifferencesModel::rowCount(const vorn::ModelIndex&) const {
    return m_regions ? static_cast<int>(m_regions->size()) : 0;
}

int ChecksumDifferencesModel::columnCount(const vorn::ModelIndex&) const { return 3; }

vorn::String ChecksumDifferencesModel::columnHeaderText(int column, const vorn::ModelIndex&) const {
    switch (column) {
    case 0: return vorn::tr("Name");
    case 1: return vorn::tr("Source");
    case 2: return vorn::tr("Current ECU");
    default: return vorn::String();
    }
}

uint64_t ChecksumDifferencesModel::checksum(int row, int column) const {
    if (!m_regions || row < 0 || row >= rowCount(vorn::rootIndex())) return 0;
    const auto& [current, source] = (*m_regions)[static_cast<std::size_t>(row)];
    const Region* region = column == 1 ? source : current;
    if (!region) return 0;
    return region->readValue(column == 1 ? m_context->source : m_context->current).payload();
}

vorn::String ChecksumDifferencesModel::cellText(int row, int column) const {
    if (!m_regions || row < 0 || row >= rowCount(vorn::rootIndex()) || !m_context) return vorn::String();
    const auto& [current, source] = (*m_regions)[static_cast<std::size_t>(row)];
    if (column == 0) return source ? source->name() : vorn::String();
    const Region* region = column == 1 ? source : current;
    // A missing region shows an empty cell, not a zero checksum.
    if (!region || column > 2) return vorn::String();
    const Var value = region->readValue(column == 1 ? m_context->source : m_context->current);
    return checksumText(value.payload(), value.size());
}

int ChecksumDifferencesModel::compareRows(int a, int b, int column) const {
    if (column == 0) return cellText(a, 0).CmpNoCase(cellText(b, 0));
    // Compared as 64-bit integers, because a double would make some large checksums look equal. A
    // missing region counts as 0 here.
    const uint64_t x = checksum(a, column), y = checksum(b, column);
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace vorncom
