#pragma once
// Writing XML: XmlFormat's writing half (declared with the format in
// XmlReader.h) and the output it writes through, either characters on a wide
// stream or bytes in the format's code page on a byte stream.

#include "framework/core/XmlReader.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace vorn {

// Where the writer's characters go. Byte output converts whole chunks of text
// to the code page, so markup and text share one encoding.
class XmlOutput {
public:
    virtual ~XmlOutput() = default;
    virtual void put(const wchar_t* text, std::size_t count) = 0;
    virtual void flush() {}

    void put(const std::wstring& text) { put(text.data(), text.size()); }
    void put(const String& text) { put(text.ToStdWstring()); }
    void put(const wchar_t* text);
    void put(wchar_t c) { put(&c, 1); }
};

class XmlWideOutput : public XmlOutput {
public:
    explicit XmlWideOutput(std::wostream& stream) : m_stream(stream) {}
    void put(const wchar_t* text, std::size_t count) override;
    using XmlOutput::put;
    void flush() override;

private:
    std::wostream& m_stream;
};

class XmlByteOutput : public XmlOutput {
public:
    XmlByteOutput(std::ostream& stream, uint32_t codePage) : m_stream(stream), m_codePage(codePage) {}
    ~XmlByteOutput() override;
    void put(const wchar_t* text, std::size_t count) override;
    using XmlOutput::put;
    void flush() override;

private:
    std::ostream& m_stream;
    uint32_t m_codePage;
    std::wstring m_pending;
    std::string m_bytes;
};

class XmlStringOutput : public XmlOutput {
public:
    explicit XmlStringOutput(String& target) : m_target(target) {}
    void put(const wchar_t* text, std::size_t count) override { m_target.append(text, count); }
    using XmlOutput::put;

private:
    String& m_target;
};

}  // namespace vorn
