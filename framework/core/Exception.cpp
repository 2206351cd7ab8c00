#include "framework/core/Exception.h"

#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/platform/CodePage.h"
#include "framework/platform/ErrorText.h"

#include <cstring>
#include <string>

namespace vorn {

namespace {
void logException(const String& message) {
    if (logging::Logger::isInstalled()) logging::error(String("vorn::Exception: ") + message);
}
}  // namespace

Exception::Exception() : Exception(String("vorn::Exception")) {}

Exception::Exception(const String& message)
    : std::runtime_error(message.toAnsi()), m_message(message) {
    logException(m_message);
}

Exception::Exception(const String& message, const String& detail)
    : std::runtime_error(message.toAnsi()), m_message(message), m_detail(detail) {
    logException(m_message);
}

Exception::Exception(NoLog, const String& message, const String& detail)
    : std::runtime_error(message.toAnsi()), m_message(message), m_detail(detail) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return std::runtime_error::what(); }

ObjectExpiredException::ObjectExpiredException() : Exception(tr("Object Expired")) {}

OperationAbortedException::OperationAbortedException() : Exception(tr("Operation Aborted")) {}

SendDelegateFailure::SendDelegateFailure(const String& functorTypeName)
    : Exception(String("SendDelegateFailure: ") + functorTypeName) {}

MessageDelegateServerCorruptedException::MessageDelegateServerCorruptedException()
    : Exception(tr("Message delegate server has been corrupted")) {}

String exceptionText(const Exception& error) { return error.message(); }

String exceptionText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Exception*>(&error)) return own->message();
    const char* what = error.what();
    std::wstring text;
    if (what) platform::multiByteToWide(platform::kCpUtf8, what, std::strlen(what), text);
    return String(text);
}

String exceptionText(const std::exception_ptr& error) {
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            return exceptionText(e);
        } catch (...) {  // the one place that names an exception of no known kind
        }
    }
    return tr("Unspecified Exception");
}

String winErrorText(uint32_t code) {
    std::wstring text = platform::systemErrorMessage(code);
    if (!text.empty()) return String(text);
    if (code >= 12000 && code <= 12500) return String(tr("WinHTTP Error: %0")).arg(code);
    return String(tr("WinApi Error: %0")).arg(code);
}

WinApiException::WinApiException(uint32_t code) : Exception(winErrorText(code)), m_code(code) {}

WinApiException::WinApiException(const String& message, uint32_t code)
    : Exception(message + "\r\n\r\n" + winErrorText(code)), m_code(code) {}

}  // namespace vorn
