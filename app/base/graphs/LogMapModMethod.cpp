/*
 * Keeps the method texts in one enum table, which both free functions use for their lookups.
 */
#include "app/base/graphs/LogMapModMethod.h"

namespace vorn {

template <>
EnumTable<LogMapModMethod>& EnumRegistry<LogMapModMethod>::instance() {
    // The lambda completes a local table before the static is initialised from it, so no caller
    // gets a half-filled one.
    static EnumTable<LogMapModMethod> table = [] {
        EnumTable<LogMapModMethod> t;
        t.add(LogMapModMethod::Percentage, String(L"Percentage"));
        t.add(LogMapModMethod::Additive, String(L"Additive"));
        t.setDefault(LogMapModMethod::Percentage);
        return t;
    }();
    return table;
}

}  // namespace vorn

vorn::String logMapModMethodText(LogMapModMethod method) {
    return vorn::EnumRegistry<LogMapModMethod>::instance().text(method);
}

LogMapModMethod logMapModMethodFromText(const vorn::String& text) {
    return vorn::EnumRegistry<LogMapModMethod>::instance().parse(text);
}
