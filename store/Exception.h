#pragma once
// The store library's own exceptions, in its own namespace (the program's
// vorn::Exception is another class). None is ever logged: the library
// installs no logger. They stay inside the library except where the C
// interface says a call throws; callers outside catch them as
// std::runtime_error.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace corvane {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Corrupt input to the LZRW1 decompressor.
class LZRW1Exception : public Exception {
public:
    LZRW1Exception() : Exception("Corrupted file in Decompress().") {}
};

// The Windows code of a read past the end (ERROR_HANDLE_EOF).
constexpr uint32_t kErrorHandleEof = 38;

// A file that could not be opened, read or written, with the Windows error
// code nearest to the cause (kErrorHandleEof for a read past the end).
class FileError : public Exception {
public:
    explicit FileError(uint32_t winCode) : Exception("Error accessing file"), code(winCode) {}
    uint32_t code;
};

} // namespace corvane
