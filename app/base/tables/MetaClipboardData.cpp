/*
 * Holds a copied table of values with its weighted selection, converts it to and from two
 * clipboard forms, and pastes it into a model. The binary form keeps the whole grid and the
 * selection; the tab-separated text keeps only the box around the selection. Both are built on
 * first request and cached, so whatever replaces the values or the selection must drop the caches.
 * A paste onto one plain cell keeps the block's size, while other targets have it stretched over
 * them by interpolation.
 */
#include "app/base/tables/MetaClipboardData.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/UndoGroup.h"
#include "ecu/definition/Var.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Archive.h"
#include "framework/core/FromString.h"
#include "framework/core/GuardedPtr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <locale>
#include <sstream>

using vorn::ModelIndex;
using vorncom::Var;

const wchar_t* const MetaClipboardData::kFormatName = L"QvMetaClipboardDataFormat";

namespace {

const ModelIndex kRoot;

// The box of a selection over a grid of rows x columns, whole rows and
// columns spanning the grid.
WeightedSelection::Box boxOf(const vorn::ModelSelection& selection, int rows, int columns) {
    WeightedSelection::Box box{INT_MAX, 0, INT_MAX, 0};
    for (const ModelIndex& index : selection) {
        if (index.isInvalid()) continue;
        // A negative row stands for a whole column: row -1, column 3 over 8 rows covers rows 0 to
        // 7. Over a grid without rows the span is 0 to -1, and the test below drops it.
        const bool wholeColumn = index.row() < 0;
        const bool wholeRow = index.column() < 0;
        const int row0 = wholeColumn ? 0 : index.row(), row1 = wholeColumn ? rows - 1 : index.row();
        const int column0 = wholeRow ? 0 : index.column(), column1 = wholeRow ? columns - 1 : index.column();
        if (row1 < row0 || column1 < column0) continue;
        box.minRow = std::min(box.minRow, row0);
        box.maxRow = std::max(box.maxRow, row1);
        box.minColumn = std::min(box.minColumn, column0);
        box.maxColumn = std::max(box.maxColumn, column1);
    }
    return box;
}

bool isEmptyBox(const WeightedSelection::Box& box) { return box.minRow == INT_MAX || box.minColumn == INT_MAX; }

// A cell without a value reads as 0, both when copying and as the current value a weighted paste
// starts from.
double realOf(const IMetaObjectModel& model, const ModelIndex& index) {
    Var value;
    model.getReal(value, index, nullptr);
    return value.isDefined() ? value.toDouble() : 0.0;
}

}  // namespace

MetaClipboardData::MetaClipboardData() = default;

MetaClipboardData::MetaClipboardData(const AbstractMetaObjectModelProxy& proxy, const WeightedSelection& view) {
    m_columns = uint32_t(std::max(0, proxy.columnCount(kRoot)));
    m_rows = uint32_t(std::max(0, proxy.rowCount(kRoot)));
    m_selection.resize(m_columns, m_rows);
    m_selection.setSoftRange(view.softRange());
    if (view.hasFollowPoint()) {
        m_selection.setFollowPoint(view.followX(), view.followY());
    } else {
        // Only the ModelSelection part, the indexes, is assigned, so the size and soft range set
        // above stay. The weights do not come along and are rebuilt.
        static_cast<vorn::ModelSelection&>(m_selection) = static_cast<const vorn::ModelSelection&>(view);
        m_selection.rebuildWeights();
    }
    m_values.assign(std::size_t(m_columns) * m_rows, 0.0f);
    for (uint32_t r = 0; r < m_rows; ++r)
        for (uint32_t c = 0; c < m_columns; ++c)
            m_values[std::size_t(r) * m_columns + c] = float(realOf(proxy, ModelIndex(int(r), int(c))));
}

float MetaClipboardData::valueAt(int row, int column) const {
    if (row < 0 || column < 0 || row >= int(m_rows) || column >= int(m_columns)) return 0.0f;
    return m_values[std::size_t(row) * m_columns + std::size_t(column)];
}

// The flags are separate from the contents because an empty text is a valid result and must not be
// built anew on every request.
void MetaClipboardData::invalidateCaches() {
    m_bytes.clear();
    m_bytesBuilt = false;
    m_text.clear();
    m_textBuilt = false;
}

WeightedSelection::Box MetaClipboardData::selectedBox() const { return boxOf(m_selection, int(m_rows), int(m_columns)); }

// ---- the private form -------------------------------------------------------------------------------------

const std::string& MetaClipboardData::bytes() const {
    if (m_bytesBuilt) return m_bytes;
    std::ostringstream out(std::ios::binary);
    vorn::Archive archive(&out, vorn::Archive::Save);
    // setBytes() reads the same order: version, columns, rows, count, values, selection. A change
    // to the layout has to be made in both methods.
    archive.writeInt(kVersion);
    archive.writeUnsignedInt(m_columns);
    archive.writeUnsignedInt(m_rows);
    archive.writeUnsignedInt(uint32_t(m_values.size()));
    for (float v : m_values) archive.writeFloat(v);
    // The selection's archive takes a non-const reference; it only writes.
    WeightedSelection copy = m_selection;
    copy.serialize(archive);
    m_bytes = out.str();
    m_bytesBuilt = true;
    return m_bytes;
}

MetaClipboardData::ReadResult MetaClipboardData::setBytes(const void* data, std::size_t length, vorn::String* error) {
    auto fail = [&](const vorn::String& why) {
        if (error) *error = why;
        return ReadResult::Malformed;
    };
    if (!data && length) return fail(vorn::String(L"No clipboard data"));
    std::istringstream in(std::string(static_cast<const char*>(data), length), std::ios::binary);
    vorn::Archive archive(&in, vorn::Archive::Load);
    try {
        int32_t version = 0;
        archive.readInt(&version);
        if (version > kVersion) {
            if (error) *error = vorn::String(L"The clipboard data were written by a newer version");
            return ReadResult::NewerVersion;
        }
        uint32_t columns = 0, rows = 0, count = 0;
        archive.readUnsignedInt(&columns);
        archive.readUnsignedInt(&rows);
        archive.readUnsignedInt(&count);
        // The product is formed in 64 bits: in 32 bits, 65536 columns by 65536 rows would wrap to
        // 0 and pass the limit.
        if (uint64_t(columns) * rows > WeightedSelection::kMaxArchivedSites)
            return fail(vorn::String(L"The clipboard block is too large"));
        if (uint64_t(count) != uint64_t(columns) * rows)
            return fail(vorn::String(L"The clipboard values do not match the block"));
        // Every value needs four bytes: a count the bytes cannot hold is not
        // allocated.
        if (uint64_t(count) * 4 > length) return fail(vorn::String(L"The clipboard data are cut short"));
        std::vector<float> values(count, 0.0f);
        for (float& v : values) archive.readFloat(&v);
        WeightedSelection selection;
        selection.serialize(archive);
        // Nothing changes before everything was read.
        m_columns = columns;
        m_rows = rows;
        m_values = std::move(values);
        m_selection = std::move(selection);
        invalidateCaches();
        return ReadResult::Read;
    } catch (const vorn::ArchiveException& e) {
        return fail(e.message());
    }
}

// ---- the text form ---------------------------------------------------------------------------------------

const vorn::String& MetaClipboardData::text() const {
    if (m_textBuilt) return m_text;
    std::ostringstream out;
    // The classic locale fixes the decimal point whatever the program's locale is. The stream's
    // default six digits write the float nearest 14.7, which is 14.6999998 as a double, as 14.7.
    out.imbue(std::locale::classic());
    const WeightedSelection::Box box = selectedBox();
    if (!isEmptyBox(box)) {
        for (int r = box.minRow; r <= box.maxRow; ++r) {
            // Cells of the box that are not selected are written with their values too. The tab
            // after the last cell reads back in setText() as an empty cell, which is not selected
            // and so does not widen the box.
            for (int c = box.minColumn; c <= box.maxColumn; ++c) out << double(valueAt(r, c)) << '\t';
            out << "\r\n";
        }
    }
    m_text = vorn::String(wxString::FromUTF8(out.str().c_str()));
    m_textBuilt = true;
    return m_text;
}

std::string MetaClipboardData::textUtf8() const { return std::string(text().utf8_str()); }

void MetaClipboardData::setText(const vorn::String& text) {
    // The old block goes first, so text too large to be a table leaves an empty selection and
    // pasteInto() returns 0.
    m_columns = m_rows = 0;
    m_values.clear();
    m_selection.clearAll();
    m_selection.setSoftRange(0.0);

    std::vector<std::vector<std::pair<bool, float>>> lines;
    const wxString all = text;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = all.find(L'\n', start);
        const wxString line = all.substr(start, end == wxString::npos ? wxString::npos : end - start);
        std::vector<std::pair<bool, float>> cells;
        if (!line.empty()) {
            std::size_t cellStart = 0;
            while (true) {
                const std::size_t tab = line.find(L'\t', cellStart);
                wxString cell = line.substr(cellStart, tab == wxString::npos ? wxString::npos : tab - cellStart);
                // Lines are split at the line feed only, so the carriage return of a CRLF ending
                // is still on the last cell and is trimmed here.
                cell.Trim(true).Trim(false);
                bool ok = false;
                const double value = vorn::fromWholeString<double>(vorn::String(cell), &ok);
                // A cell that is no number keeps its place in the line but is marked false, so it
                // is not selected below and not pasted.
                cells.emplace_back(ok && !cell.empty(), ok ? float(value) : 0.0f);
                if (tab == wxString::npos) break;
                cellStart = tab + 1;
            }
        }
        lines.push_back(std::move(cells));
        if (end == wxString::npos) break;
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();

    // Lines may differ in length and the longest sets the width: a line of two numbers above a
    // line of one gives a 2 by 2 block whose last cell is 0 and unselected.
    std::size_t columns = 0;
    for (const auto& line : lines) columns = std::max(columns, line.size());
    const std::size_t rows = lines.size();
    if (uint64_t(columns) * rows > WeightedSelection::kMaxArchivedSites) {
        // Text that large is no table: it pastes nothing.
        invalidateCaches();
        return;
    }
    m_columns = uint32_t(columns);
    m_rows = uint32_t(rows);
    m_selection.resize(m_columns, m_rows);
    m_values.assign(columns * rows, 0.0f);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < lines[r].size(); ++c) {
            if (!lines[r][c].first) continue;
            m_values[r * columns + c] = lines[r][c].second;
            m_selection.add(ModelIndex(int(r), int(c)));
        }
    m_selection.rebuildWeights();
    invalidateCaches();
}

// ---- paste -----------------------------------------------------------------------------------------------

int MetaClipboardData::pasteInto(IMetaObjectModel& model, const WeightedSelection& target,
                                 const AbstractMetaObjectModelProxy* targetProxy) const {
    if (m_selection.isEmpty() || target.isEmpty() || m_values.empty()) return 0;
    vorncom::Ecu* calibration = model.calibration();
    // Declared before the undo group, so it is destroyed after it and spans the whole paste, also
    // when an exception leaves the method.
    vorn::BatchScope<vorncom::ICalibration> batch(calibration);
    UndoGroup group(calibration, vorn::String(L"Paste"));
    // One concrete cell without a soft range is an anchor for the block. A whole row or column has
    // a negative coordinate and goes to the stretched paste.
    if (target.softRange() == 0.0 && target.count() == 1 && !target.front().isInvalid() &&
        target.front().row() >= 0 && target.front().column() >= 0)
        return pointPaste(model, target.front(), targetProxy);
    return stretchedPaste(model, target, targetProxy ? targetProxy->orientation() : 0);
}

int MetaClipboardData::pasteIntoView(AbstractMetaObjectModelProxy& proxy, const WeightedSelection& viewSelection) const {
    IMetaObjectModel* source = proxy.sourceMetaModel();
    if (!source) return 0;
    WeightedSelection target;
    proxy.makeSourceSelection(target, viewSelection);
    return pasteInto(*source, target, &proxy);
}

// Places the block in the view's coordinates when there is a proxy and maps each cell back to the
// model, so it keeps its layout in a transposed or mirrored view.
int MetaClipboardData::pointPaste(IMetaObjectModel& model, const ModelIndex& target,
                                  const AbstractMetaObjectModelProxy* proxy) const {
    const WeightedSelection::Box box = selectedBox();
    if (isEmptyBox(box)) return 0;
    const ModelIndex at = proxy ? proxy->mapFromBase(target) : target;
    const int rows = proxy ? proxy->rowCount(kRoot) : model.rowCount(kRoot);
    const int columns = proxy ? proxy->columnCount(kRoot) : model.columnCount(kRoot);
    // With a box starting at row 2 and a target at row 5, dr is 3: block row 2 goes to 5 and row 4
    // to 7.
    const int dr = at.row() - box.minRow;
    const int dc = at.column() - box.minColumn;
    int written = 0;
    for (int i = 0; i < int(m_rows); ++i)
        for (int j = 0; j < int(m_columns); ++j) {
            const int row = dr + i, column = dc + j;
            if (row < 0 || column < 0 || row >= rows || column >= columns) continue;
            const float w = m_selection.weightAt(i, j);
            if (!(w > 0.0f)) continue;
            const ModelIndex site = proxy ? proxy->mapToBase(ModelIndex(row, column)) : ModelIndex(row, column);
            if (!model.isValidIndex(site)) continue;
            double v = valueAt(i, j);
            // A partial weight moves the cell part of the way: from 10 towards 20 with weight 0.25
            // gives 12.5.
            if (w < 1.0f) {
                const double current = realOf(model, site);
                v = current + (v - current) * double(w);
            }
            if (model.setReal(Var(v), site, kPasteFlags)) ++written;
        }
    return written;
}

// Goes through the model's cells and looks up, for each one with a target weight, the matching
// point in the copied block. Working back from the target leaves no gaps when the block is
// enlarged.
int MetaClipboardData::stretchedPaste(IMetaObjectModel& model, const WeightedSelection& target,
                                      uint32_t orientation) const {
    const bool transposed = orientation & kOrientTransposed;
    const bool mirrorColumns = orientation & kOrientMirrorColumns;
    const bool mirrorRows = orientation & kOrientMirrorRows;
    const WeightedSelection::Box from = selectedBox();
    const int modelRows = model.rowCount(kRoot), modelColumns = model.columnCount(kRoot);
    const WeightedSelection::Box to = boxOf(target, modelRows, modelColumns);
    if (isEmptyBox(from) || isEmptyBox(to)) return 0;

    const double h = from.maxColumn - from.minColumn;
    const double l = from.maxRow - from.minRow;
    // The scale lays the ends of both boxes on each other: 3 copied columns over 5 target columns
    // give 2 / 4 = 0.5, so the second target column reads halfway between the first two. A target
    // one cell wide gets 0 and reads one edge of the block.
    const double sc = to.maxColumn > to.minColumn ? (transposed ? l : h) / double(to.maxColumn - to.minColumn) : 0.0;
    const double sr = to.maxRow > to.minRow ? (transposed ? h : l) / double(to.maxRow - to.minRow) : 0.0;

    int written = 0;
    for (int i = 0; i < modelRows; ++i)
        for (int j = 0; j < modelColumns; ++j) {
            const ModelIndex site(i, j);
            const float w = target.weightAt(i, j);
            if (!(w > 0.0f) || !model.isValidIndex(site)) continue;
            double a = (i - to.minRow) * sr;
            double b = (j - to.minColumn) * sc;
            // With a transposed view, target rows run along the block's columns. sr was scaled by
            // h for that, and the swap turns the row offset into the column offset.
            if (transposed) std::swap(a, b);
            const double y = from.minRow + (mirrorRows ? l - a : a);
            const double x = from.minColumn + (mirrorColumns ? h - b : b);
            // Cells outside the target box can still have a weight and may map to points before or
            // beyond the block; those are left unchanged.
            if (y < 0.0 || x < 0.0) continue;
            const int y0 = int(std::floor(y)), x0 = int(std::floor(x));
            if (y0 >= int(m_rows) || x0 >= int(m_columns)) continue;
            // At the last row or column the second neighbour is the cell itself, so the
            // interpolation stays inside the block.
            const int y1 = std::min(y0 + 1, int(m_rows) - 1), x1 = std::min(x0 + 1, int(m_columns) - 1);
            const double fx = x - x0, fy = y - y0;
            auto lerp = [](double p, double q, double t) { return p + (q - p) * t; };
            const double weight =
                lerp(lerp(m_selection.weightAt(y0, x0), m_selection.weightAt(y0, x1), fx),
                     lerp(m_selection.weightAt(y1, x0), m_selection.weightAt(y1, x1), fx), fy);
            if (!(weight > 0.0)) continue;
            double value = lerp(lerp(valueAt(y0, x0), valueAt(y0, x1), fx), lerp(valueAt(y1, x0), valueAt(y1, x1), fx), fy);
            const double current = realOf(model, site);
            // The block's weight is applied first, then the target's: from 10 towards 20 with both
            // at 0.5 gives 15, then 12.5.
            if (weight < 1.0) value = current + (value - current) * weight;
            const double result = current + (value - current) * double(w);
            if (model.setReal(Var(result), site, kPasteFlags)) ++written;
        }
    return written;
}
