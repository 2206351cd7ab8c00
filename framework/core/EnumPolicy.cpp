#include "framework/core/EnumPolicy.h"

#include "framework/core/Model.h"
#include "framework/core/Translator.h"

namespace vorn {

String translatePropertyText(const String& text) { return tr(text); }

template <>
EnumTable<YesNoDefault>& EnumRegistry<YesNoDefault>::instance() {
    static EnumTable<YesNoDefault> table = [] {
        EnumTable<YesNoDefault> t;
        t.add(YesNoDefaultDefault, String(L"Default"));
        t.add(YesNoDefaultYes, String(L"Yes"));
        t.add(YesNoDefaultNo, String(L"No"));
        t.setDefault(YesNoDefaultDefault);
        return t;
    }();
    return table;
}

template <>
EnumTable<ModelSortMode>& EnumRegistry<ModelSortMode>::instance() {
    static EnumTable<ModelSortMode> table = [] {
        EnumTable<ModelSortMode> t;
        t.add(SortNone, String(L"None"));
        t.add(SortAscending, String(L"Ascending"));
        t.add(SortDescending, String(L"Descending"));
        t.setDefault(SortNone);
        return t;
    }();
    return table;
}

}  // namespace vorn
