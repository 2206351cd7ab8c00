#include "app/base/pclog/CommsMonitorModel.h"

#include "framework/core/Translator.h"
#include "framework/core/Variant.h"

#include <algorithm>
#include <cwctype>
#include <cstdint>
#include <exception>
#include <string>

namespace vorn {

CommsMonitorColumnsModel::CommsMonitorColumnsModel()
    : m_entries{{Time, tr("Time"), 14.0},         {Direction, tr("I/O"), 7.0},    {Id, tr("ID"), 10.0},
                {Data, tr("Data"), 32.0},         {Protocol, tr("Protocol"), 12.0}, {Command, tr("Command"), 12.0},
                {Details, tr("Details"), 32.0}} {}

int CommsMonitorColumnsModel::columnOf(int id) const {
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].id == id) return int(i);
    return -1;
}

void CommsMonitorColumnsModel::setWidth(int column, double width) {
    if (column < 0 || size_t(column) >= m_entries.size()) return;
    m_entries[size_t(column)].width = width;
}

double CommsMonitorColumnsModel::totalWidth() const {
    double total = 0;
    for (const Entry& e : m_entries) total += e.width;
    return total;
}

String CommsMonitorColumnsModel::columnHeaderText(int column, const ModelIndex&) const {
    return column >= 0 && size_t(column) < m_entries.size() ? m_entries[size_t(column)].title : String();
}

Variant CommsMonitorColumnsModel::headerData(const ModelIndex& index, int role) const {
    const int column = index.column();
    if (role == kIdentifierRole && column >= 0 && size_t(column) < m_entries.size())
        return Variant(int32_t(m_entries[size_t(column)].id));
    return Model::headerData(index, role);
}

CommsListRows CommsListRows::of(int charHeight, int clientHeight) {
    CommsListRows rows;
    rows.rowHeight = std::max(1, charHeight * 7 / 6);
    const int height = std::max(0, clientHeight);
    rows.fullRows = height / rows.rowHeight;
    rows.partialRows = (height + rows.rowHeight - 1) / rows.rowHeight;
    return rows;
}

int64_t CommsListRows::firstRow(int64_t topRow, int64_t count) const {
    if (topRow < 0) return count < fullRows ? 0 : count - fullRows;
    if (fullRows >= count) return 0;
    return std::min(topRow, count + 1 - fullRows);
}

CommsScrollState commsVerticalScroll(int rowsPerPage, int64_t count, int position, bool atEnd) {
    const int64_t range = std::max<int64_t>(count, rowsPerPage);
    const int64_t clamped = std::min<int64_t>(range, INT32_MAX);
    const int lastTop = int(clamped - rowsPerPage + 1);
    CommsScrollState state;
    state.range = int(clamped);
    state.followTail = atEnd || position > lastTop;
    state.position = state.followTail ? lastTop : position;
    return state;
}

CommsFilter parseCommsFilter(const String& text) {
    CommsFilter filter;
    const std::wstring all = text.ToStdWstring();
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = std::min(all.find(L';', start), all.size());
        const std::wstring part = all.substr(start, end - start);
        std::vector<uint16_t> pattern;
        size_t at = 0;
        while (at <= part.size()) {
            const size_t stop = std::min(part.find(L' ', at), part.size());
            std::wstring token = part.substr(at, stop - at);
            const auto notSpace = [](wchar_t c) { return !std::iswspace(c); };
            token.erase(token.begin(), std::find_if(token.begin(), token.end(), notSpace));
            token.erase(std::find_if(token.rbegin(), token.rend(), notSpace).base(), token.end());
            if (!token.empty()) {
                size_t used = 0;
                unsigned long value = 0;
                bool ok = std::iswxdigit(token[0]) != 0;
                if (ok) {
                    try {
                        value = std::stoul(token, &used, 16);
                    } catch (const std::exception&) {
                        ok = false;
                    }
                }
                pattern.push_back(ok && used == token.size() ? uint16_t(value) : kCommsFilterWildcard);
            }
            at = stop + 1;
        }
        if (!pattern.empty()) filter.push_back(std::move(pattern));
        start = end + 1;
    }
    return filter;
}

bool CaptureExportProgress::report(uint32_t done, uint32_t total) {
    if (total == 0) return m_continue.load();
    const int value = int(double(done) / double(total) * kRange);
    if (value != m_lastPosted) {
        m_lastPosted = value;
        if (m_post) m_post(value);
    }
    return m_continue.load();
}

}  // namespace vorn
