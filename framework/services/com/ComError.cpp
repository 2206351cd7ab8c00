/*
 * Turns failed HRESULTs into exceptions with readable text. A callee leaves details in a
 * per-thread slot through setErrorInfo; checkHResult takes them out on failure and throws them
 * inside a ComException. The message comes from the local table, then the Windows error table,
 * then a numbered fallback.
 */
#include "framework/services/com/ComError.h"

#include "framework/platform/ErrorText.h"

#include <cstdio>
#include <utility>
#include <unordered_map>

namespace vorn {

namespace {

// One slot per thread, so details must be set on the same thread that later checks the result.
thread_local std::shared_ptr<const ErrorInfo> t_errorInfo;

// The system's texts of the COM and automation results the program meets.
// Win32 results (facility 7) use the Windows error table instead.
const wchar_t* comResultText(uint32_t hr) {
    static const std::unordered_map<uint32_t, const wchar_t*> table = {
        {0x8000FFFF, L"Catastrophic failure"},
        {0x80004001, L"Not implemented"},
        {0x80004002, L"No such interface supported"},
        {0x80004003, L"Invalid pointer"},
        {0x80004004, L"Operation aborted"},
        {0x80004005, L"Unspecified error"},
        {0x8000000A, L"The data necessary to complete this operation is not yet available."},
        {0x8007000E, L"Not enough memory resources are available to complete this operation."},
        {0x80010105, L"The server threw an exception."},
        {0x8001010E, L"The application called an interface that was marshalled for a different thread."},
        {0x80020001, L"Unknown interface."},
        {0x80020003, L"Member not found."},
        {0x80020004, L"Parameter not found."},
        {0x80020005, L"Type mismatch."},
        {0x80020006, L"Unknown name."},
        {0x80020007, L"No named arguments."},
        {0x80020008, L"Bad variable type."},
        {0x80020009, L"Exception occurred."},
        {0x8002000A, L"Out of present range."},
        {0x8002000B, L"Invalid index."},
        {0x8002000E, L"Invalid number of parameters."},
        {0x8002000F, L"Parameter not optional."},
        {0x8002802B, L"Element not found."},
        {0x80040110, L"Class does not support aggregation (or class object is remote)"},
        {0x80040111, L"ClassFactory cannot supply requested class"},
        {0x80040154, L"Class not registered"},
        {0x800401F0, L"CoInitialize has not been called."},
    };
    auto it = table.find(hr);
    return it == table.end() ? nullptr : it->second;
}

}  // namespace

void setErrorInfo(std::shared_ptr<const ErrorInfo> info) { t_errorInfo = std::move(info); }

// Emptying the slot keeps these details from being attached to a later failure.
std::shared_ptr<const ErrorInfo> takeErrorInfo() { return std::exchange(t_errorInfo, nullptr); }

String hresultSystemMessage(HRESULT hr) {
    const uint32_t value = static_cast<uint32_t>(hr);
    // The table is asked first, so 0x8007000E gets its text from there although it is a facility 7
    // result.
    if (const wchar_t* text = comResultText(value)) return String(text);
    // The low 16 bits are the Win32 code: 0x80070005 looks up error 5.
    if ((value & 0xFFFF0000u) == 0x80070000u) return String(platform::systemErrorMessage(value & 0xFFFF));
    return String();
}

// 0x80040201 gives 1, and the top of the range gives 0xFDFF, which fits 16 bits. The bottom,
// 0x80040200, gives 0 just like a result outside the range, so errorMessage words it as an unknown
// error.
uint16_t ComError::wCode() const {
    const uint32_t value = static_cast<uint32_t>(m_hr);
    return value >= 0x80040200u && value <= 0x8004FFFFu ? static_cast<uint16_t>(value - 0x80040200u) : 0;
}

String ComError::errorMessage() const {
    String text = hresultSystemMessage(m_hr);
    if (!text.isEmpty()) return text;
    wchar_t buffer[64];
    // Reached only when neither table has a text; 0x80040205 becomes "IDispatch error #5".
    if (const uint16_t code = wCode())
        std::swprintf(buffer, 64, L"IDispatch error #%d", static_cast<int>(code));
    else
        std::swprintf(buffer, 64, L"Unknown error 0x%0lX", static_cast<unsigned long>(static_cast<uint32_t>(m_hr)));
    return String(buffer);
}

// The base class needs its text before m_error exists, so it is built from the parameter.
ComException::ComException(const ComError& error)
    : Exception(error.description().isEmpty() ? error.errorMessage()
                                              : error.errorMessage() + L"\n" + error.description()),
      m_error(error) {}

HRESULT checkHResult(HRESULT hr) {
    // Failures have the top bit set and so are negative; S_FALSE (1) passes through. The slot is
    // emptied only on failure.
    if (hr < 0) throw ComException(ComError(hr, takeErrorInfo()));
    return hr;
}

}  // namespace vorn
