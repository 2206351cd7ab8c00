#pragma once
// The window-free parts of the comms monitor: its column model, the row
// arithmetic of its record list, its filter text and the progress of a
// capture export.

#include "framework/core/Model.h"
#include "framework/core/String.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {

// The columns of the record list, in display order, with their widths in
// characters. Header role 12 of a column is its identifier.
class CommsMonitorColumnsModel : public Model {
public:
    enum Column : int { Time = 0, Direction = 1, Protocol = 2, Data = 3, Command = 4, Details = 5, Id = 6 };
    static constexpr int kIdentifierRole = 12;

    struct Entry {
        int id;
        String title;
        double width;
    };

    CommsMonitorColumnsModel();

    const std::vector<Entry>& entries() const { return m_entries; }
    // The model column of an identifier; -1 when none has it.
    int columnOf(int id) const;
    void setWidth(int column, double width);
    double totalWidth() const;

    int rowCount(const ModelIndex&) const override { return 0; }
    int columnCount(const ModelIndex&) const override { return int(m_entries.size()); }
    String columnHeaderText(int column, const ModelIndex&) const override;
    Variant headerData(const ModelIndex& index, int role) const override;

private:
    std::vector<Entry> m_entries;
};

// Rows of the record list; a top row of -1 follows the newest records.
struct CommsListRows {
    int rowHeight;
    int fullRows;
    int partialRows;

    // From the font's character height and the client height.
    static CommsListRows of(int charHeight, int clientHeight);
    // The first record drawn of count records.
    int64_t firstRow(int64_t topRow, int64_t count) const;
    // One past the last record the window loads from first.
    int64_t windowEnd(int64_t first) const { return first + partialRows + 1; }
};

// The vertical scroll bar of the list: where it goes and whether the list
// follows the newest records.
struct CommsScrollState {
    int position;
    int range;
    bool followTail;
    // The list's top row: -1 while following.
    int topRow() const { return followTail ? -1 : position; }
};
CommsScrollState commsVerticalScroll(int rowsPerPage, int64_t count, int position, bool atEnd);

// Byte patterns of a filter text: filters separated by ";", bytes by " " in
// hexadecimal; any other token is the wildcard 0xFFFF.
using CommsFilter = std::vector<std::vector<uint16_t>>;
inline constexpr uint16_t kCommsFilterWildcard = 0xFFFF;
CommsFilter parseCommsFilter(const String& text);

// The progress of a capture export: the exporter's callback on the worker
// maps records done to a 0..256 gauge value and posts only a changed one;
// it answers whether the export goes on.
class CaptureExportProgress {
public:
    static constexpr int kRange = 256;
    explicit CaptureExportProgress(std::function<void(int)> post) : m_post(std::move(post)) {}

    bool report(uint32_t done, uint32_t total);
    void cancel() { m_continue.store(false); }
    bool running() const { return m_continue.load(); }

private:
    std::function<void(int)> m_post;
    std::atomic<bool> m_continue{true};
    int m_lastPosted = 0;
};

}  // namespace vorn
