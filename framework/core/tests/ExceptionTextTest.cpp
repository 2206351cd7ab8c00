// The text an exception shows its user, for a caught exception and for one
// held in an exception pointer: the program's own message, a standard
// exception's UTF-8 text, and the fallback for anything else.
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

namespace {

using vorn::String;

std::exception_ptr thrown(const std::function<void()>& raise) {
    try {
        raise();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// A program exception whose message is made when asked, not when built.
class LateMessage : public vorn::NonFatalException {
public:
    LateMessage() : vorn::NonFatalException(String("early")) {}
    const String& message() const override { return m_late; }

private:
    String m_late{L"late \u00e9"};
};

struct NotAStandardException {};

TEST(ExceptionText, TheProgramsExceptionsGiveTheirMessageNotTheirAnsiWhat) {
    // what() holds the ANSI form "caf\xe9", which would not read as UTF-8.
    const vorn::Exception own(String(L"caf\u00e9 locked"), String("detail"));
    EXPECT_EQ(vorn::exceptionText(own), String(L"caf\u00e9 locked"));
    const std::exception& asStandard = own;
    EXPECT_EQ(vorn::exceptionText(asStandard), String(L"caf\u00e9 locked"));
    const LateMessage late;
    const std::exception& lateAsStandard = late;
    EXPECT_EQ(vorn::exceptionText(late), String(L"late \u00e9"));
    EXPECT_EQ(vorn::exceptionText(lateAsStandard), String(L"late \u00e9")) << "the kind's own message()";
}

TEST(ExceptionText, AStandardExceptionIsReadAsUtf8AndBadBytesDoNotHideTheRest) {
    const struct {
        const char* what;
        const wchar_t* text;
    } cases[] = {
        {"index out of range", L"index out of range"},
        {"Gr\xc3\xb6\xc3\x9f" "e", L"Gr\u00f6\u00dfe"},
        {"Gr\xf6\xdf" "e ok", L"Gr\ufffd\ufffde ok"},       // Windows-1252 bytes, not UTF-8
        {"cut \xe2\x82", L"cut \ufffd"},                  // a sequence cut short at the end
        {"\xf0\x9f\x94\x91 key", L"\U0001F511 key"},      // beyond the first plane
        {"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vorn::exceptionText(std::runtime_error(c.what)), String(c.text)) << c.what;
        EXPECT_EQ(vorn::exceptionText(thrown([&] { throw std::runtime_error(c.what); })), String(c.text)) << c.what;
    }
}

TEST(ExceptionText, AnExceptionPointerGivesTheTextOfWhatItHolds) {
    EXPECT_EQ(vorn::exceptionText(thrown([] { throw vorn::InternalException(String(L"na\u00efve")); })),
              String(L"na\u00efve"));
    EXPECT_EQ(vorn::exceptionText(thrown([] { throw LateMessage(); })), String(L"late \u00e9"));
    EXPECT_EQ(vorn::exceptionText(thrown([] { throw std::logic_error("Gr\xf6\xdf" "e"); })),
              String(L"Gr\ufffd\ufffde"));
    EXPECT_EQ(vorn::exceptionText(std::make_exception_ptr(vorn::EBadGuardedPtr())), String("EBadGuardedPtr"));
}

TEST(ExceptionText, AnUnknownOrMissingExceptionGetsTheTranslatedFallback) {
    EXPECT_EQ(vorn::exceptionText(thrown([] { throw 42; })), String("Unspecified Exception"));
    EXPECT_EQ(vorn::exceptionText(thrown([] { throw NotAStandardException(); })), String("Unspecified Exception"));
    EXPECT_EQ(vorn::exceptionText(std::exception_ptr()), String("Unspecified Exception"));

    vorn::Translator::instance().setCallback(nullptr, [](void*, String& output, const String& source) {
        output = source == String("Unspecified Exception") ? String(L"Unbekannte Ausnahme") : source;
    });
    const String translated = vorn::exceptionText(thrown([] { throw 42; }));
    const String missing = vorn::exceptionText(std::exception_ptr());
    const String known = vorn::exceptionText(std::runtime_error("Unspecified Exception"));
    vorn::Translator::instance().setCallback(nullptr, nullptr);
    EXPECT_EQ(translated, String(L"Unbekannte Ausnahme"));
    EXPECT_EQ(missing, String(L"Unbekannte Ausnahme"));
    EXPECT_EQ(known, String("Unspecified Exception")) << "an exception's own text is not translated";
}

}  // namespace
