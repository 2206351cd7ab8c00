#pragma once
// The one error of the SVG reader and renderer. Its text is formatted
// printf-style into a bounded buffer, so a long name or identifier from the
// input is cut, never written past the end.

#include <exception>

namespace agg::svg {

class exception : public std::exception {
public:
    static constexpr unsigned kMaxLength = 4096;

    exception();
    explicit exception(const char* format, ...) __attribute__((format(printf, 2, 3)));
    exception(const exception& other);
    exception& operator=(const exception& other);

    const char* msg() const { return m_message; }
    const char* what() const noexcept override { return m_message; }

private:
    char m_message[kMaxLength];
};

}  // namespace agg::svg
