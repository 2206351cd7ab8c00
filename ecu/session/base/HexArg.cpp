#include "ecu/session/base/HexArg.h"

#include <climits>
#include <string>
#include <vector>

namespace vorncom {
namespace {

struct Placeholder {
    std::size_t start, end;
    long number;
};

// The placeholders of a message pattern, scanned as String::arg scans them.
std::vector<Placeholder> placeholders(const std::wstring& p) {
    std::vector<Placeholder> found;
    for (std::size_t i = 0; i < p.size();) {
        if (p[i] != L'%') {
            ++i;
            continue;
        }
        if (i + 1 >= p.size()) break;
        const wchar_t c = p[i + 1];
        if (c >= L'0' && c <= L'9') {
            found.push_back({i, i + 2, c - L'0'});
            i += 2;
        } else if (c == L'{') {
            std::size_t j = i + 2;
            long number = 0;
            while (j < p.size() && p[j] >= L'0' && p[j] <= L'9') {
                number = std::min<long>(number * 10 + (p[j] - L'0'), INT_MAX);
                ++j;
            }
            if (j == i + 2 || j >= p.size() || p[j] != L'}') break;
            found.push_back({i, j + 1, number});
            i = j + 1;
        } else if (c == L'%') {
            i += 2;
        } else {
            break;
        }
    }
    return found;
}

}  // namespace

vorn::String& hexArg(vorn::String& text, uint64_t value) {
    const int digits = value < 0x100 ? 2 : value < 0x10000 ? 4 : value < 0x100000000ULL ? 8 : 16;
    const vorn::String hex = vorn::String("%0").arg(value, digits, 16, vorn::Char('0'));
    // Only the lowest-numbered placeholder is filled: String::arg would also
    // strip the "%" of every placeholder left for later calls.
    const std::wstring pattern = text.ToStdWstring();
    const std::vector<Placeholder> found = placeholders(pattern);
    if (found.empty()) return text;
    long lowest = LONG_MAX;
    for (const Placeholder& ph : found) lowest = std::min(lowest, ph.number);
    std::wstring result;
    std::size_t previous = 0;
    for (const Placeholder& ph : found) {
        if (ph.number != lowest) continue;
        result.append(pattern, previous, ph.start - previous);
        result.append(hex.ToStdWstring());
        previous = ph.end;
    }
    result.append(pattern, previous, std::wstring::npos);
    text = vorn::String(result);
    return text;
}

}  // namespace vorncom
