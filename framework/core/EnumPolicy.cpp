#include "framework/core/EnumPolicy.h"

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

}  // namespace vorn
