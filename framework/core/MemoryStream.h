#pragma once
// Byte streams over memory: caller-owned blocks of fixed size (writable or
// read-only), an owned growing buffer and an owned narrow string. Positions
// are 32-bit; seeking past the end is refused. The growing forms never hold
// more than 0xFFFFFF bytes.

#include "framework/core/Stream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

// The largest size of a growing memory stream (one byte short of 16 MiB).
inline constexpr uint32_t kMaxGrowingStreamSize = 0xFFFFFF;

// Caller-owned writable memory of fixed size; it must outlive the stream.
class TMemRefStream : public TStream {
public:
    TMemRefStream(void* data, uint32_t size) : m_data(static_cast<uint8_t*>(data)), m_size(size) {}

    bool seek(int64_t offset, int origin) override;
    void read(void* buffer, uint32_t count) override;
    void write(const void* buffer, uint32_t count) override;
    uint64_t size() const override { return m_size; }
    uint64_t position() const override { return m_position; }
    std::unique_ptr<TStream> clone() const override;

protected:
    uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_position = 0;
};

// Caller-owned read-only memory; every write throws (code 19).
class TConstMemRefStream : public TStream {
public:
    TConstMemRefStream(const void* data, uint32_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    bool seek(int64_t offset, int origin) override;
    void read(void* buffer, uint32_t count) override;
    void write(const void* buffer, uint32_t count) override;
    uint64_t size() const override { return m_size; }
    uint64_t position() const override { return m_position; }
    std::unique_ptr<TStream> clone() const override;

private:
    const uint8_t* m_data;
    uint32_t m_size;
    uint32_t m_position = 0;
};

// An owned byte buffer that grows on writes past its end.
class TDynamicMemStream : public TStream {
public:
    TDynamicMemStream() = default;

    bool seek(int64_t offset, int origin) override;
    void read(void* buffer, uint32_t count) override;
    void write(const void* buffer, uint32_t count) override;
    uint64_t size() const override { return m_size; }
    uint64_t position() const override { return m_position; }
    std::unique_ptr<TStream> clone() const override;

    const uint8_t* data() const { return m_buffer.get(); }
    uint32_t capacity() const { return m_capacity; }

private:
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_size = 0;
    uint32_t m_capacity = 0;
    uint32_t m_position = 0;
};

// An owned narrow string used as a growing buffer; the owner takes the
// string out (str() or swap) when done.
class TStdStringStream : public TStream {
public:
    TStdStringStream() = default;
    ~TStdStringStream() override;

    bool seek(int64_t offset, int origin) override;
    void read(void* buffer, uint32_t count) override;
    void write(const void* buffer, uint32_t count) override;
    uint64_t size() const override { return m_string.size(); }
    uint64_t position() const override { return m_position; }
    std::unique_ptr<TStream> clone() const override;

    const std::string& str() const { return m_string; }
    // Exchanges the held bytes with text; the position goes back to 0.
    void swap(std::string& text);

private:
    std::string m_string;
    uint32_t m_position = 0;
};

}  // namespace vorn
