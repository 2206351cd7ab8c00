#pragma once
// A wide output stream into a vorn::String.

#include "framework/core/String.h"

#include <istream>
#include <ostream>
#include <streambuf>

namespace vorn {

// A wide output stream that appends everything written to a String; its
// buffer can also read that String back from a read position.
class StringStreamBuf : public std::wstreambuf {
public:
    explicit StringStreamBuf(String& target) : m_target(target) {}

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const wchar_t* s, std::streamsize n) override;
    int_type underflow() override;
    int_type uflow() override;

private:
    String& m_target;
    std::size_t m_readPos = 0;
};

class StringStreamBase {
protected:
    explicit StringStreamBase(String& target) : m_buf(target) {}
    StringStreamBuf m_buf;
};

class StringStream : private StringStreamBase, public std::wostream {
public:
    explicit StringStream(String& target);
    StringStreamBuf* buffer() { return &m_buf; }
};

}  // namespace vorn
