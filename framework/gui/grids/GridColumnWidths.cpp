/*
 * Stores a grid's column widths in an archive and puts them back, in two forms. One lists the
 * widths by column position, in pixels and in DPI-independent units; the other pairs each width
 * with a tag from the model's header, so that it follows a column that moves. The archive
 * functions serve both directions and branch on isLoading, which keeps the attribute names of
 * saving and loading side by side. The settings properties wrap them in XML text and reach the
 * grid through a guarded pointer. Unreadable entries are skipped on loading.
 */
#include "framework/gui/grids/GridColumnWidths.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <cwchar>
#include <cerrno>
#include <optional>

namespace vorn::gui::wx {

namespace {

// 0 counts as 100 percent, which also keeps pixelsToDp from dividing by zero.
int widthScalePercent(int percent) { return percent == 0 ? 100 : percent; }

// The default wide-stream form of a number: 6 significant digits.
String widthNumberText(double value) { return formatDouble(value, 'g', 6); }

// The whole text has to be a number, apart from trailing blanks: "12 " gives 12, "12px" gives
// nothing.
std::optional<double> parseWidthNumber(const String& text) {
    const std::wstring wide = toStdWString(text);
    if (wide.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    // wcstod sets errno on a range error but does not clear it on success, so an older ERANGE
    // would otherwise reject a good number.
    errno = 0;
    const double value = std::wcstod(wide.c_str(), &end);
    if (end == wide.c_str() || errno == ERANGE) return std::nullopt;
    while (*end == L' ') ++end;
    if (*end != 0) return std::nullopt;
    return value;
}

std::optional<int> parseWidthInt(const String& text) {
    const std::wstring wide = toStdWString(text);
    if (wide.empty()) return std::nullopt;
    wchar_t* end = nullptr;
    errno = 0;
    const long value = std::wcstol(wide.c_str(), &end, 10);
    // long may be wider than int, so the range is checked before narrowing. Trailing blanks are
    // refused here, unlike in parseWidthNumber.
    if (end == wide.c_str() || *end != 0 || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

std::vector<String> splitWidthList(const String& text, wchar_t separator) {
    StringList parts;
    String::split(parts, text, separator, false);
    return std::vector<String>(parts.begin(), parts.end());
}

String joinWidthList(const std::vector<String>& parts, const wchar_t* separator) {
    String out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += String(separator);
        out += parts[i];
    }
    return out;
}

// The XML text of a saving archive that fill writes into; empty on failure.
template <class Fill>
String widthArchiveText(Fill fill) {
    try {
        ArchiveXml archive(Archive::Save);
        fill(archive);
        String text;
        archive.toString(text, false);
        return text;
    } catch (const std::exception&) {
        return String();
    }
}

template <class Read>
void readWidthArchiveText(const Variant& value, Read read) {
    try {
        ArchiveXml archive(Archive::Load);
        archive.fromString(value.toString());
        read(archive);
    } catch (const std::exception&) {
        // A text that does not read changes nothing.
    }
}

// Sets the width with the column's resizable flag switched on, then puts the flag back, so that a
// column the user may not resize can still take its stored width and stays closed to the user
// afterwards.
void setWidthKeepingFlag(GridAxis& axis, int column, float width) {
    const bool resizable = axis.isResizable(column);
    axis.setResizable(column, true);
    axis.setSize(column, width);
    axis.setResizable(column, resizable);
}

}  // namespace

// 150 pixels at 150 percent are 100 dp; dpToPixels turns them back into 150.
double pixelsToDp(double px, int scalePercent) { return px * 100.0 / widthScalePercent(scalePercent); }

double dpToPixels(double dp, int scalePercent) { return widthScalePercent(scalePercent) * dp / 100.0; }

void archiveColumnWidths(Archive& archive, const String& element, AbstractGrid& grid) {
    archiveColumnWidths(archive, element, grid, dpiScalePercent(&grid));
}

// Saving writes both units; loading uses the dp list if it has entries and the pixel list
// otherwise.
void archiveColumnWidths(Archive& archive, const String& element, AbstractGrid& grid, int scalePercent) {
    ArchiveElement entered(archive, element);
    // Without the element the grid keeps its widths and is not laid out again.
    if (!entered) return;
    gui::GridAxis& axis = *grid.columnAxis();
    if (!archive.isLoading()) {
        const int total = axis.totalSize();
        String totalText = String(L"%0").arg(total);
        String totalDp = widthNumberText(pixelsToDp(total, scalePercent));
        std::vector<String> widths, widthsDp;
        for (int i = 0; i < axis.count(); ++i) {
            const float size = axis.size(i);
            widths.push_back(widthNumberText(size));
            // Six digits make the round trip slightly inexact: 125 pixels at 150 percent are
            // stored as 83.3333 and come back as 124.99995.
            widthsDp.push_back(widthNumberText(pixelsToDp(size, scalePercent)));
        }
        String widthsText = joinWidthList(widths, L";");
        String widthsDpText = joinWidthList(widthsDp, L";");
        archiveStringAttribute(archive, L"total", totalText);
        archiveStringAttribute(archive, L"total_dp", totalDp);
        archiveStringAttribute(archive, L"widths", widthsText);
        archiveStringAttribute(archive, L"widths_dp", widthsDpText);
        return;
    }
    String totalText, totalDpText, widthsText, widthsDpText;
    archiveStringAttribute(archive, L"total", totalText);
    archiveStringAttribute(archive, L"total_dp", totalDpText);
    archiveStringAttribute(archive, L"widths", widthsText);
    archiveStringAttribute(archive, L"widths_dp", widthsDpText);
    const std::vector<String> widthsDp = splitWidthList(widthsDpText, L';');
    std::vector<double> sizes;
    if (widthsDp.empty()) {
        // The length goes in before the widths, since an axis whose cells share its length derives
        // their sizes from it. Pixel values are taken as they are, without scaling.
        if (auto total = parseWidthInt(totalText)) axis.setLength(*total);
        for (const String& part : splitWidthList(widthsText, L';')) {
            auto size = parseWidthNumber(part);
            // -1 holds the place of an unreadable entry so that later widths stay with their
            // columns: in "80;x;60" column 1 keeps its width and column 2 gets 60.
            sizes.push_back(size ? *size : -1.0);
        }
    } else {
        if (auto totalDp = parseWidthNumber(totalDpText))
            axis.setLength(static_cast<int>(dpToPixels(*totalDp, scalePercent)));
        for (const String& part : widthsDp) {
            auto size = parseWidthNumber(part);
            sizes.push_back(size ? dpToPixels(*size, scalePercent) : -1.0);
        }
    }
    // Surplus stored widths are ignored, and columns beyond the list get no stored width.
    for (int i = 0; i < static_cast<int>(sizes.size()) && i < axis.count(); ++i)
        if (sizes[static_cast<std::size_t>(i)] >= 0)
            setWidthKeepingFlag(axis, i, static_cast<float>(sizes[static_cast<std::size_t>(i)]));
    grid.relayout();
}

std::shared_ptr<SettingsProperty> GridColumnsSetting(AbstractGrid& grid, const String& name) {
    // The property may outlive the grid. Once the pointer is null, reading yields an empty string
    // and writing does nothing.
    GuardedPtr<AbstractGrid> guarded(&grid);
    return std::make_shared<SettingsPropertyLambda>(
        name,
        [guarded]() -> Variant {
            AbstractGrid* g = guarded.get();
            if (!g) return Variant(String());
            return Variant(widthArchiveText([g](Archive& a) { archiveColumnWidths(a, String(L"cols"), *g); }));
        },
        [guarded](const Variant& value) {
            AbstractGrid* g = guarded.get();
            if (!g) return;
            readWidthArchiveText(value, [g](Archive& a) { archiveColumnWidths(a, String(L"cols"), *g); });
        });
}

}  // namespace vorn::gui::wx

namespace vorn {

using gui::wx::AbstractModelGrid;

// Returns -1 for a column that cannot be matched: no model, no tag in its header, or a tag that is
// not a non-negative integer.
int TaggedGridColumnWidths::columnTag(AbstractModelGrid& grid, int column) {
    Model* model = grid.model();
    if (!model) return -1;
    const Variant tag = model->headerData(ModelIndex(-1, column), TagRole);
    if (tag.type() == Variant::Null) return -1;
    bool ok = false;
    const int value = tag.toInt(&ok);
    return ok && value >= 0 ? value : -1;
}

// Adds to the map or overwrites in it, so tags without a column now keep their old widths. If two
// columns share a tag, the later one wins.
void TaggedGridColumnWidths::capture(AbstractModelGrid& grid) {
    gui::GridAxis& axis = *grid.columnAxis();
    for (int column = 0; column < axis.count(); ++column) {
        const int tag = columnTag(grid, column);
        if (tag >= 0) widths[tag] = axis.size(column);
    }
}

void TaggedGridColumnWidths::apply(AbstractModelGrid& grid) {
    const int columns = grid.columnAxis()->count();
    for (int column = 0; column < columns; ++column) {
        const int tag = columnTag(grid, column);
        auto it = widths.find(tag);
        // The sign test matters even after a lookup that succeeds: a loaded list may contain the
        // key -1, which would otherwise match every untagged column.
        if (tag >= 0 && it != widths.end()) grid.setColWidth(column, it->second);
    }
}

// Loading merges the stored entries into the map and applies the whole map to the grid at once;
// saving writes the map as it stands and does not capture first.
void TaggedGridColumnWidths::archive(Archive& archive, const String& element, AbstractModelGrid& grid) {
    // An empty map leaves no element behind when saving.
    if (!archive.isLoading() && widths.empty()) return;
    gui::GridAxis& axis = *grid.columnAxis();
    ArchiveElement entered(archive, element);
    if (!entered) return;
    if (!archive.isLoading()) {
        String total = String(L"%0").arg(axis.totalSize());
        std::vector<String> entries;
        for (const auto& [tag, width] : widths)
            entries.push_back(String(L"%0:%1").arg(tag).arg(static_cast<double>(width)));
        String w = gui::wx::joinWidthList(entries, L",");
        archiveStringAttribute(archive, L"total", total);
        archiveStringAttribute(archive, L"w", w);
        return;
    }
    String total, w;
    archiveStringAttribute(archive, L"total", total);
    archiveStringAttribute(archive, L"w", w);
    for (const String& entry : gui::wx::splitWidthList(w, L',')) {
        const std::vector<String> parts = gui::wx::splitWidthList(entry, L':');
        // "3:120,x:5,7:85" yields widths for tags 3 and 7; the middle entry fails on its tag.
        // Parts after a second colon are ignored.
        if (parts.size() < 2) continue;
        const auto tag = gui::wx::parseWidthInt(parts[0]);
        const auto width = gui::wx::parseWidthNumber(parts[1]);
        if (!tag || !width) continue;
        widths[*tag] = static_cast<float>(*width);
    }
    // As with the positional form, the length precedes the widths; an unreadable total leaves it
    // alone.
    if (auto length = gui::wx::parseWidthInt(total)) axis.setLength(*length);
    apply(grid);
}

std::shared_ptr<SettingsProperty> TaggedGridColumnWidths::settings(const String& name, AbstractModelGrid* grid) {
    GuardedPtr<gui::wx::AbstractGrid> guarded(grid);
    // The downcast holds because the guarded pointer was made from an AbstractModelGrid; a null
    // pointer stays null.
    auto modelGrid = [guarded]() { return static_cast<AbstractModelGrid*>(guarded.get()); };
    return std::make_shared<SettingsPropertyLambda>(
        name,
        [modelGrid]() -> Variant {
            AbstractModelGrid* g = modelGrid();
            if (!g) return Variant(String());
            return Variant(gui::wx::widthArchiveText([g](Archive& a) {
                // A fresh map each time, so only tags of the columns now in the grid are saved.
                TaggedGridColumnWidths map;
                map.capture(*g);
                map.archive(a, String(L"tagged_cols"), *g);
            }));
        },
        [modelGrid](const Variant& value) {
            AbstractModelGrid* g = modelGrid();
            if (!g) return;
            gui::wx::readWidthArchiveText(value, [g](Archive& a) {
                TaggedGridColumnWidths map;
                // archive applies the widths itself when loading, so no separate apply call
                // follows.
                map.archive(a, String(L"tagged_cols"), *g);
            });
        });
}

}  // namespace vorn
