/*
 * Binds dispatch ids 1 to 5 to the five flag properties, a getter and a putter under each id, and
 * creates holders from a ready-made flag word.
 */
#include "app/gui/automation/ComFileOptions.h"

namespace vorn::automation {

const DispatchTable<ComFileOptions>& ComFileOptions::dispatchTable() {
    using C = ComFileOptions;
    static const DispatchTable<C> table = {
        bind(1, kGet, &C::get_OverwriteAllow),      bind(1, kPut, &C::put_OverwriteAllow),
        bind(2, kGet, &C::get_OverwriteSilent),     bind(2, kPut, &C::put_OverwriteSilent),
        bind(3, kGet, &C::get_SaveModifiedDiscard), bind(3, kPut, &C::put_SaveModifiedDiscard),
        bind(4, kGet, &C::get_SaveModifiedPrompt),  bind(4, kPut, &C::put_SaveModifiedPrompt),
        bind(5, kGet, &C::get_UpdateRecentFiles),   bind(5, kPut, &C::put_UpdateRecentFiles),
    };
    return table;
}

// The new object starts with one reference, which belongs to the caller.
ICalvixFileOptions* newFileOptions(uint32_t word) { return new ComFileOptions(word); }

}  // namespace vorn::automation
