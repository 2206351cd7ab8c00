#include "app/base/sequencer/SeqValueCheck.h"

namespace vorn {

template <>
EnumTable<SeqValueCheckMethod>& EnumRegistry<SeqValueCheckMethod>::instance() {
    static EnumTable<SeqValueCheckMethod> table = [] {
        EnumTable<SeqValueCheckMethod> made;
        made.add(SeqValueCheckMethod::None, "None");
        made.add(SeqValueCheckMethod::EqualTo, "EqualTo");
        made.add(SeqValueCheckMethod::NotEqualTo, "NotEqualTo");
        made.add(SeqValueCheckMethod::GreaterThan, "GreaterThan");
        made.add(SeqValueCheckMethod::LessThan, "LessThan");
        made.add(SeqValueCheckMethod::GreaterOrEqual, "GreaterOrEqual");
        made.add(SeqValueCheckMethod::LessOrEqual, "LessOrEqual");
        made.setDefault(SeqValueCheckMethod::EqualTo);
        return made;
    }();
    return table;
}

bool checkResultCode(SeqValueCheckMethod method, int actual, int check) {
    switch (method) {
        case SeqValueCheckMethod::None: return true;
        case SeqValueCheckMethod::EqualTo: return actual == check;
        case SeqValueCheckMethod::NotEqualTo: return actual != check;
        case SeqValueCheckMethod::GreaterThan: return actual > check;
        case SeqValueCheckMethod::LessThan: return actual < check;
        case SeqValueCheckMethod::GreaterOrEqual: return actual >= check;
        case SeqValueCheckMethod::LessOrEqual: return actual <= check;
    }
    return false;
}

}  // namespace vorn
