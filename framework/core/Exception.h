#pragma once
// Exceptions of the framework. Constructing a vorn::Exception writes an Error
// entry to the diagnostic log, so a failure leaves its line even when a
// handler swallows it later; copies never log again.

#include "framework/core/String.h"

#include <cstdint>
#include <exception>
#include <stdexcept>

namespace vorn {

class Exception : public std::runtime_error {
public:
    Exception();
    explicit Exception(const String& message);
    Exception(const String& message, const String& detail);
    Exception(const Exception& other) = default;
    Exception& operator=(const Exception& other) = default;
    ~Exception() override;

    const char* what() const noexcept override;
    virtual const String& message() const { return m_message; }
    virtual const String& detail() const { return m_detail; }

protected:
    struct NoLog {};
    // For kinds that write nothing to the log.
    Exception(NoLog, const String& message, const String& detail = String());

private:
    String m_message;
    String m_detail;
};

// Internal consistency failures; not logged.
class InternalException : public Exception {
public:
    explicit InternalException(const String& message) : Exception(NoLog{}, message) {}
};

// Base of failures that leave the program usable.
class NonFatalException : public Exception {
public:
    explicit NonFatalException(const String& message) : Exception(message) {}
    NonFatalException(const String& message, const String& detail) : Exception(message, detail) {}
};

// A guarded object was needed after its death.
class ObjectExpiredException : public Exception {
public:
    ObjectExpiredException();
};

// A long operation was cancelled.
class OperationAbortedException : public Exception {
public:
    OperationAbortedException();
};

class ResourceNotFoundException : public Exception {
public:
    explicit ResourceNotFoundException(const String& message) : Exception(message) {}
};

// A message delegate sent to the GUI thread could not run.
class SendDelegateFailure : public Exception {
public:
    explicit SendDelegateFailure(const String& functorTypeName);
};

class MessageDelegateServerCorruptedException : public Exception {
public:
    MessageDelegateServerCorruptedException();
};

// A text could not be read as a number.
class BadStringConversion : public Exception {
public:
    explicit BadStringConversion(const String& message) : Exception(message) {}
};

// A value did not fit the type it was narrowed to; not logged.
class narrow_cast_error : public std::runtime_error {
public:
    explicit narrow_cast_error(const std::string& what) : std::runtime_error(what) {}
};

// A guarded pointer was dereferenced after its object died; not logged.
class EBadGuardedPtr : public std::exception {
public:
    const char* what() const noexcept override { return "EBadGuardedPtr"; }
};

// The text an exception shows its user: a vorn::Exception's message; any
// other standard exception's what() read as UTF-8, an ill-formed byte
// becoming U+FFFD; for an exception of no known kind, or none, the
// translated "Unspecified Exception".
String exceptionText(const Exception& error);
String exceptionText(const std::exception& error);
String exceptionText(const std::exception_ptr& error);

// The system's message for a Windows error code; "WinHTTP Error: %0" or
// "WinApi Error: %0" where the message table has none.
String winErrorText(uint32_t code);

// A failing system call, with its Windows error code.
class WinApiException : public Exception {
public:
    explicit WinApiException(uint32_t code);
    WinApiException(const String& message, uint32_t code);
    uint32_t code() const { return m_code; }

private:
    uint32_t m_code;
};

}  // namespace vorn
