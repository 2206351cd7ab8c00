#pragma once
// COM results as exceptions. Code that drives COM-style interfaces checks
// every HRESULT through checkHResult, which turns a failure into a
// ComException carrying the result and the thread's error information, so
// that such failures travel like every other framework error with a readable
// message. Texts come from our own table of the system's messages
// (0x8007xxxx through the Windows error table).

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>

namespace vorn {

using HRESULT = int32_t;

namespace hresult {
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
inline constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);

// HRESULT_FROM_WIN32.
constexpr HRESULT fromWin32(uint32_t code) {
    return code == 0 ? 0 : static_cast<HRESULT>((code & 0xFFFF) | 0x80070000u);
}
}  // namespace hresult

// The stand-in of IErrorInfo: what a failing call says beyond its result.
struct ErrorInfo {
    String description;
    String source;
    String helpFile;
    uint32_t helpContext = 0;
};

// The calling thread's error information, as SetErrorInfo and GetErrorInfo
// keep it: set replaces it, take hands it over and leaves none behind.
void setErrorInfo(std::shared_ptr<const ErrorInfo> info);
std::shared_ptr<const ErrorInfo> takeErrorInfo();

// The system's message for an HRESULT, without line breaks; empty when our
// table has none.
String hresultSystemMessage(HRESULT hr);

// The stand-in of _com_error: a result and the error information that came
// with it (one reference held).
class ComError {
public:
    explicit ComError(HRESULT hr, std::shared_ptr<const ErrorInfo> info = nullptr)
        : m_hr(hr), m_info(std::move(info)) {}

    HRESULT error() const { return m_hr; }
    const std::shared_ptr<const ErrorInfo>& errorInfo() const { return m_info; }
    // hr - 0x80040200 for results from 0x80040200 to 0x8004FFFF, else 0.
    uint16_t wCode() const;
    // The system's message, else "IDispatch error #%d" (when wCode is not 0)
    // or "Unknown error 0x%0lX".
    String errorMessage() const;
    String description() const { return m_info ? m_info->description : String(); }

private:
    HRESULT m_hr;
    std::shared_ptr<const ErrorInfo> m_info;
};

class ComException : public Exception {
public:
    // The message is the error's message and, when the error information has
    // a description, a line feed and that description.
    explicit ComException(const ComError& error);
    const ComError& comError() const { return m_error; }
    HRESULT hresult() const { return m_error.error(); }

private:
    ComError m_error;
};

// Returns a success (not negative) unchanged; throws ComException with the
// thread's error information for a failure.
HRESULT checkHResult(HRESULT hr);

}  // namespace vorn
