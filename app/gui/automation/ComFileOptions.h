/*
 * Packs the options into one word: the property getters all go through get and the putters through
 * put, each handing over the mask of its own flag. C++ callers can take the whole word at once
 * with flags(), while late-bound clients reach the same accessors through the dispatch table.
 */
#pragma once
// The five file flags a client fills and passes to members that open, save
// or overwrite files; new objects hold 6 (OverwriteSilent and
// SaveModifiedDiscard). A plain value holder: its members open no call
// scope.

#include "app/gui/automation/CalvixInterfaces.h"
#include "app/gui/automation/ComObject.h"

namespace vorn::automation {

class ComFileOptions final : public ComDispatchObject<ICalvixFileOptions, ComFileOptions> {
public:
    ComFileOptions() = default;
    // Replaces the default flags entirely; the word is stored as given, without masking.
    explicit ComFileOptions(uint32_t word) : m_flags(word) {}

    HRESULT get_OverwriteAllow(int32_t* value) override { return get(OverwriteAllow, value); }
    HRESULT put_OverwriteAllow(int32_t value) override { return put(OverwriteAllow, value); }
    HRESULT get_OverwriteSilent(int32_t* value) override { return get(OverwriteSilent, value); }
    HRESULT put_OverwriteSilent(int32_t value) override { return put(OverwriteSilent, value); }
    HRESULT get_SaveModifiedDiscard(int32_t* value) override { return get(SaveModifiedDiscard, value); }
    HRESULT put_SaveModifiedDiscard(int32_t value) override { return put(SaveModifiedDiscard, value); }
    HRESULT get_SaveModifiedPrompt(int32_t* value) override { return get(SaveModifiedPrompt, value); }
    HRESULT put_SaveModifiedPrompt(int32_t value) override { return put(SaveModifiedPrompt, value); }
    HRESULT get_UpdateRecentFiles(int32_t* value) override { return get(UpdateRecentFiles, value); }
    HRESULT put_UpdateRecentFiles(int32_t value) override { return put(UpdateRecentFiles, value); }

    uint32_t flags() const { return m_flags; }
    static const DispatchTable<ComFileOptions>& dispatchTable();

private:
    HRESULT get(uint32_t flag, int32_t* value) const {
        if (!value) return hresult::E_INVALIDARG;
        *value = (m_flags & flag) ? 1 : 0;
        return hresult::S_OK;
    }
    HRESULT put(uint32_t flag, int32_t value) {
        // Any nonzero value sets the flag, so -1 and 1 both read back as 1. Bits outside the mask
        // stay as they were: setting one option never clears another.
        m_flags = value ? m_flags | flag : m_flags & ~flag;
        return hresult::S_OK;
    }

    uint32_t m_flags = kDefaultFileOptions;
};

}  // namespace vorn::automation
