#pragma once
// What the formula editor and the maths catalogue list of maths functions:
// the entry of one function as the editor shows it, and the read-only list
// model over such entries.
//
// The entry is not the catalogue's callable (yev::MathFunction of the
// maths layer): it carries only what a user reads, the call form and the
// help text.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"
#include "framework/services/system/Uuid.h"

#include <cstddef>
#include <cstdint>

namespace yev {

class MathFunctionEntry : public vorn::RCObject {
public:
    MathFunctionEntry(const vorn::String& name, const vorn::String& signature, int32_t kind,
                      const vorn::String& description);

    int32_t kind = 0;
    vorn::String name;         // "abs"
    vorn::Uuid identity;       // made with the entry
    vorn::String signature;    // "abs(x)"
    vorn::String description;  // "Returns the absolute value of 'x', |x|."
    // Read by the maths catalogue only.
    int32_t catalogueSlot = 0;
    vorn::RCPtr<vorn::RCObject> catalogueData;
    int32_t catalogueCount = 1;
};
using MathFunctionEntryPtr = vorn::RCPtrConst<MathFunctionEntry>;

// Only the call form (column 5) and the help text (column 6) carry text;
// the columns before them belong to the catalogue's own views.
struct MathFunctionModelTraits : vorn::FieldTraits<MathFunctionModelTraits, MathFunctionEntryPtr> {
    static constexpr int kSignatureColumn = 5;
    static constexpr int kDescriptionColumn = 6;

    MathFunctionModelTraits();
    static vorn::String text(const MathFunctionEntryPtr& entry, int column);
    vorn::String getDisplayText(const MathFunctionEntryPtr& entry, int column) const { return text(entry, column); }
};

template <class Traits>
class TMathFunctionModel : public vorn::DequeModel<MathFunctionEntryPtr, Traits> {
public:
    // The first row in [firstRow, lastRow] whose cell of column equals text
    // whole (ignoring case unless caseSensitive); -1 when none does.
    int findRow(const vorn::String& text, int column, int firstRow, int lastRow, bool caseSensitive) const {
        if (firstRow < 0) firstRow = 0;
        if (lastRow >= this->count()) lastRow = this->count() - 1;
        for (int row = firstRow; row <= lastRow; ++row) {
            const vorn::String cell = Traits::text(this->items[static_cast<std::size_t>(row)], column);
            if (caseSensitive ? cell == text : cell.CmpNoCase(text) == 0) return row;
        }
        return -1;
    }

    void append(const MathFunctionEntryPtr& entry) { this->insert(this->count(), entry); }
};

class ConstMathFunctionModel : public TMathFunctionModel<MathFunctionModelTraits> {};

}  // namespace yev
