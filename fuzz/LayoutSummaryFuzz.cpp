// Arbitrary bytes as a layout file holds them, through both scans behind a
// layout's summary: the quick scan reads nothing the careful one refuses,
// and what it reads gives the same summary. Neither may fault or hang.
#include "app/base/layouts/LayoutScan.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using vorn::layouts::LayoutContentItem;
using vorn::layouts::LayoutSummary;

bool sameItems(const vorn::layouts::LayoutContentItems& a, const vorn::layouts::LayoutContentItems& b) {
    if (a.size() != b.size()) return false;
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        const LayoutContentItem p = *x, q = *y;
        if (p.text() != q.text() || p.current() != q.current() || p.kind() != q.kind() ||
            !sameItems(p.children(), q.children()))
            return false;
    }
    return true;
}

bool same(const LayoutSummary& a, const LayoutSummary& b) {
    return a.notes == b.notes && a.timestamp == b.timestamp && a.writerVersion == b.writerVersion &&
           a.identity.toJson() == b.identity.toJson() && sameItems(a.contents.items(), b.contents.items()) &&
           a.contents == b.contents;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    LayoutSummary quick, careful;
    const bool quickRead = vorn::layouts::LayoutScan(quick).quick(bytes);
    const vorn::XmlParseResult result = vorn::layouts::LayoutScan(careful).careful(bytes);
    if (quickRead && (!result.ok || !same(quick, careful))) std::abort();
    if (!result.ok && (result.line < 1 || result.column < 0)) std::abort();
    return 0;
}
