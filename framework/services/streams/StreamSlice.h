#pragma once
// A window [start, end] onto another stream, made on the stack of the
// operation that reads a part of a larger stream. The inner stream is not
// owned and must outlive the slice.

#include "framework/core/Stream.h"

#include <cstdint>

namespace vorn {

class TStreamSlice : public TStream {
public:
    // Offsets are absolute in the inner stream; the slice starts wherever
    // the inner stream stands.
    TStreamSlice(TStream& inner, uint64_t start, uint64_t end) : m_inner(&inner), m_start(start), m_end(end) {}

    // Origin 0 and 1 both count from the start of the slice; origin 2 counts
    // back from its end.
    bool seek(int64_t offset, int origin) override;
    void read(void* buffer, uint32_t count) override;
    // Passed to the inner stream unchecked.
    void write(const void* buffer, uint32_t count) override;
    uint64_t size() const override;
    uint64_t position() const override;

private:
    TStream* m_inner;
    uint64_t m_start;
    uint64_t m_end;
};

}  // namespace vorn
