#pragma once
// The position of one site (element) of a definition object, and the shape
// of an object's axes with the mapping of linear element offsets to axis
// indices.

#include "framework/core/String.h"

#include <array>
#include <cstdint>
#include <initializer_list>

namespace vorncom {

// How a linear offset maps to indices: 1 (every ECU object) the last axis
// varies fastest, 0 the first axis varies fastest. Other values are refused.
using IndexMode = int;
inline constexpr IndexMode kIndexFirstFastest = 0;
inline constexpr IndexMode kIndexLastFastest = 1;

// Up to three axis indices, first axis first. The empty index (count 0) is
// the single site of a scalar; every operation that takes a site accepts it.
class SiteIndex {
public:
    static constexpr int kMaxAxes = 3;

    constexpr SiteIndex() = default;
    SiteIndex(std::initializer_list<uint32_t> indices);
    SiteIndex(const uint32_t* indices, int count);

    // The shared empty index, the default site argument.
    static const SiteIndex& empty();

    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    uint32_t operator[](int i) const { return m_indices[std::size_t(i)]; }
    uint32_t& operator[](int i) { return m_indices[std::size_t(i)]; }
    const uint32_t* data() const { return m_indices.data(); }
    uint32_t* data() { return m_indices.data(); }
    // At most kMaxAxes.
    void setCount(int count);
    void clear() { m_count = 0; }
    void push(uint32_t index);

    // "[3, 4]", or "[]" when empty.
    vorn::String toString() const;
    // Reads the text form (the dimensions text of aspect files): "[" is
    // optional, each index ends at "," or "]" and is decimal or "0x"
    // hexadecimal; text after the last separator is ignored. An empty text
    // leaves the index unchanged. Throws vorn::Exception "Invalid axis text"
    // for an index without digits and "Invalid axis dimension" for a fourth.
    void fromString(const vorn::String& text);

    bool operator==(const SiteIndex& other) const;

private:
    std::array<uint32_t, kMaxAxes> m_indices{};
    int m_count = 0;
};

// The sizes of up to three axes.
class Dimensions {
public:
    static constexpr uint32_t kInvalidOffset = 0xFFFFFFFFu;

    Dimensions() = default;
    Dimensions(std::initializer_list<uint32_t> sizes);

    int count() const { return m_count; }
    uint32_t size(int axis) const { return m_sizes[std::size_t(axis)]; }
    void setCount(int count);
    void setSize(int axis, uint32_t size) { m_sizes[std::size_t(axis)] = size; }
    void push(uint32_t size);

    // The product of the sizes; 1 for none.
    uint32_t total() const;
    uint32_t totalCount() const { return total(); }
    // No size is greater than 1.
    bool isSingleSite() const;

    // Splits offset over the axes in the mode; a negative offset (as a
    // signed 32-bit number) leaves out untouched, an offset past the end
    // wraps on the slowest axis. Throws vorn::Exception for a capacity below
    // the axis count or another mode.
    void offsetToAxes(uint32_t offset, uint32_t* out, int capacity, IndexMode mode) const;
    // The same into a site index; without axes nothing is written.
    void offsetToAxes(uint32_t offset, SiteIndex& out, IndexMode mode) const;
    // The element offset of a site: 0 without axes; kInvalidOffset for an
    // index not below its size. Throws vorn::Exception when the site's count
    // differs from the axis count, or for another mode.
    uint32_t toOffset(const SiteIndex& site, IndexMode mode = kIndexLastFastest) const;

private:
    std::array<uint32_t, SiteIndex::kMaxAxes> m_sizes{};
    int m_count = 0;
};

}  // namespace vorncom
