/*
 * Writes a function table as tab-separated text and builds one from such text. Parsing splits the
 * text into lines and each line into pieces, then reads the numbers with from_chars, which does
 * not depend on the locale. The entries reach the table only when every line from the first point
 * on has read.
 */
#include "logdata/maths/FunctionTableText.h"

#include "framework/core/TextConversion.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yev {

namespace {

constexpr int kMaxHeaderLines = 4;

// Runs of delimiters give no empty parts, so CR LF counts as one break, blank lines vanish and
// every part has a first character. The parts are views into text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, std::string_view delimiters) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find_first_of(delimiters, start);
        const std::string_view part = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!part.empty()) parts.push_back(part);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

template <class T>
bool readWhole(std::string_view s, T& value) {
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The number must fill the whole piece: as an integer "12" reads, "12a" and "1.5" do not.
    return error == std::errc() && end == s.data() + s.size();
}

bool readReal(std::string_view s, double& value) {
    // from_chars takes no leading "+"; spreadsheets may write one.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    return error == std::errc() && end == s.data() + s.size();
}

}  // namespace

vorn::String functionTableText(const vorncom::FunctionTable& table) {
    vorn::String text = "Raw\tReal\n";
    for (const vorncom::FunctionTable::Entry& e : table.entries)
        text += vorn::formatDouble(e.key.toDouble(), 'g', -1) + "\t" + vorn::formatDouble(e.value.toDouble(), 'g', -1) + "\n";
    return text;
}

vorn::RCPtr<vorncom::FunctionTable> parseFunctionTable(const vorn::String& text, bool realKeys) {
    vorn::RCPtr<vorncom::FunctionTable> table(new vorncom::FunctionTable());
    const std::string utf8 = vorn::toUtf8(text);
    const std::vector<std::string_view> lines = split(utf8, "\r\n");
    auto startsPoint = [realKeys](std::string_view line) {
        const char c = line.front();
        return (c >= '0' && c <= '9') || (realKeys && (c == '-' || c == '+' || c == '.'));
    };
    std::size_t first = 0;
    while (first < lines.size() && !startsPoint(lines[first])) {
        if (++first > kMaxHeaderLines) return table;
    }
    std::vector<vorncom::FunctionTable::Entry> entries;
    for (std::size_t i = first; i < lines.size(); ++i) {
        // A comma separates pieces too: "3,0.5" is raw 3 and real 0.5. Pieces after the second are
        // ignored.
        const std::vector<std::string_view> pieces = split(lines[i], ",\t ");
        int32_t raw = 0;
        double key = 0.0, real = 0.0;
        if (pieces.size() < 2 || !readReal(pieces[1], real)) return table;
        if (realKeys) {
            if (!readReal(pieces[0], key)) return table;
            entries.push_back({vorncom::Var(key), vorncom::Var(real)});
            continue;
        }
        if (!readWhole(pieces[0], raw)) return table;
        entries.push_back({vorncom::Var(raw), vorncom::Var(real)});
    }
    // Entries collect aside until here, so the early returns above give an empty table, not a
    // half-filled one.
    table->entries = std::move(entries);
    return table;
}

}  // namespace yev
