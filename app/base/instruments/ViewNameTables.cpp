#include "app/base/instruments/ViewNameTables.h"

namespace vorn {

template <>
EnumTable<ScopeType>& EnumRegistry<ScopeType>::instance() {
    static EnumTable<ScopeType> table = [] {
        EnumTable<ScopeType> t;
        t.add(kScopeNormal, String(L"Normal"));
        t.add(kScopeScrollFromRight, String(L"ScrollFromRight"));
        t.setDefault(kScopeNormal);
        return t;
    }();
    return table;
}

template <>
EnumTable<UserTextVAlign>& EnumRegistry<UserTextVAlign>::instance() {
    static EnumTable<UserTextVAlign> table = [] {
        EnumTable<UserTextVAlign> t;
        t.add(kTextVAlignTop, String(L"Top"));
        t.add(kTextVAlignCenter, String(L"Center"));
        t.add(kTextVAlignBottom, String(L"Bottom"));
        t.setDefault(kTextVAlignTop);
        return t;
    }();
    return table;
}

}  // namespace vorn
