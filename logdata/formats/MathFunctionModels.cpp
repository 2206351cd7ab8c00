#include "logdata/formats/MathFunctionModels.h"

namespace yev {

MathFunctionEntry::MathFunctionEntry(const vorn::String& name, const vorn::String& signature, int32_t kind,
                                     const vorn::String& description)
    : kind(kind), name(name), identity(vorn::Uuid::Create), signature(signature), description(description) {}

MathFunctionModelTraits::MathFunctionModelTraits() {
    for (int c = 0; c <= kDescriptionColumn; ++c) {
        Column& column = addColumn(vorn::String());
        column.displayTextFunction = [c](const MathFunctionEntryPtr& entry) { return text(entry, c); };
        column.extraFlags = 0;
    }
}

vorn::String MathFunctionModelTraits::text(const MathFunctionEntryPtr& entry, int column) {
    if (!entry) return vorn::String();
    if (column == kSignatureColumn) return entry->signature;
    if (column == kDescriptionColumn) return entry->description;
    return vorn::String();
}

}  // namespace yev
