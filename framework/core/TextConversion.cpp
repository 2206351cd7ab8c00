#include "framework/core/TextConversion.h"

#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Translator.h"
#include "framework/platform/CodePage.h"

#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vorn {

namespace {

using platform::kCpAnsi;
using platform::kCpLatin1;
using platform::kCpUtf16LE;
using platform::kCpUtf8;

bool isCheckedCodePage(uint32_t codePage) {
    return codePage == kCpUtf16LE || codePage == kCpLatin1 || codePage == kCpUtf8;
}

std::wstring widenBytes(uint32_t codePage, const char* bytes, std::size_t count) {
    std::wstring out;
    if (!platform::multiByteToWide(codePage, bytes, count, out)) out.clear();
    if (!out.empty() && out.back() == L'\0') out.pop_back();
    return out;
}

std::string narrowChars(uint32_t codePage, const wchar_t* text, std::size_t count) {
    std::string out;
    if (!platform::wideToMultiByte(codePage, text, count, out)) out.clear();
    if (!out.empty() && out.back() == '\0') out.pop_back();
    return out;
}

String upToFirstNul(const std::wstring& text) {
    std::size_t n = text.find(L'\0');
    return String(text.data(), n == std::wstring::npos ? text.size() : n);
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void EncodeString(const String& text, std::vector<char>& out, uint32_t codePage) {
    if (text.empty()) {
        out.clear();
        return;
    }
    if (!isCheckedCodePage(codePage))
        throw Exception(tr("Unsupported character encoding in 'EncodeString' function"));
    const std::wstring wide = text.ToStdWstring();
    std::string bytes;
    platform::wideToMultiByte(codePage, wide.data(), wide.size(), bytes);
    out.assign(bytes.begin(), bytes.end());
    if (codePage == kCpUtf16LE) {
        out.push_back('\0');
        out.push_back('\0');
    } else if (out.empty() || out.back() != '\0') {
        out.push_back('\0');
    }
}

String DecodeString(const char* bytes, std::size_t byteCount, uint32_t codePage) {
    if (!isCheckedCodePage(codePage))
        throw Exception(tr("Unsupported character encoding in 'DecodeString' function"));
    if (!bytes || byteCount == 0) return String();
    std::wstring wide;
    if (codePage == kCpUtf16LE) {
        // Whole units only: an odd last byte belongs to no unit.
        platform::multiByteToWide(codePage, bytes, byteCount & ~std::size_t(1), wide);
        return String(wide);
    }
    platform::multiByteToWide(codePage, bytes, byteCount, wide);
    return upToFirstNul(wide);
}

String DecodeString(const std::string& bytes, uint32_t codePage) {
    return DecodeString(bytes.c_str(), codePage);
}

String DecodeString(const char* bytes, uint32_t codePage) {
    if (!bytes) return String();
    return String(widenBytes(codePage, bytes, std::strlen(bytes)));
}

String decodeText(uint32_t codePage, const char* bytes, std::size_t count) {
    std::wstring wide;
    if (!platform::multiByteToWide(codePage, bytes, count, wide)) return String();
    return upToFirstNul(wide);
}

String decodeText(const std::string& bytes, uint32_t codePage) {
    std::wstring wide;
    switch (codePage) {
    case platform::kCpUtf16LE:
    case platform::kCpUtf16BE:
        platform::multiByteToWide(codePage, bytes.data(), bytes.size() & ~std::size_t(1), wide);
        break;
    case kCpLatin1:
        // Files that name ISO 8859-1 were written in the ANSI code page.
        platform::multiByteToWide(platform::kCpWindows1252, bytes.data(), bytes.size(), wide);
        break;
    case kCpUtf8:
        platform::multiByteToWide(kCpUtf8, bytes.data(), std::strlen(bytes.c_str()), wide);
        break;
    default: throw ArchiveException(tr("Unhandled codepage"));
    }
    if (wide.empty()) platform::multiByteToWide(platform::kCpWindows1252, bytes.data(), bytes.size(), wide);
    return String(wide);
}

String fromUtf8(const std::vector<char>& bytes) {
    if (bytes.empty()) return String();
    return String(widenBytes(kCpUtf8, bytes.data(), bytes.size()));
}

String fromAnsi(const std::string& text) { return String(widenBytes(kCpAnsi, text.data(), text.size())); }

std::wstring fromAnsi(const char* bytes, int count) { return widen(kCpAnsi, bytes, count); }

std::wstring fromAnsi(const char* text) { return widen(kCpAnsi, text, -1); }

std::string toUtf8(const String& text) {
    // Read in place: no wide copy of the text first.
    const auto wide = text.wc_str();
    return narrowChars(kCpUtf8, wide, text.length());
}

std::string toUtf8(const wchar_t* text) { return narrow(kCpUtf8, text, -1); }

void toUtf8(const wchar_t* text, std::vector<char>& out) {
    std::string bytes = narrow(kCpUtf8, text, -1);
    out.assign(bytes.begin(), bytes.end());
    out.push_back('\0');
}

std::string toAnsi(const wchar_t* text, int count) { return narrow(kCpAnsi, text, count); }

std::string narrow(uint32_t codePage, const wchar_t* text, int count) {
    if (!text || count < -1) return std::string();
    std::size_t n = count == -1 ? std::wcslen(text) : static_cast<std::size_t>(count);
    return narrowChars(codePage, text, n);
}

std::wstring widen(uint32_t codePage, const char* bytes, int count) {
    if (!bytes || count < -1) return std::wstring();
    std::size_t n = count == -1 ? std::strlen(bytes) : static_cast<std::size_t>(count);
    return widenBytes(codePage, bytes, n);
}

std::string readFile(const String& path) {
    std::ifstream in(toNativePath(path), std::ios::binary);
    if (!in) return std::string();
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return std::string();
    return std::move(content).str();
}

String readTextFileUtf8(const String& path) {
    std::string bytes = readFile(path);
    std::wstring wide;
    platform::multiByteToWide(kCpUtf8, bytes.data(), bytes.size(), wide);
    return String(wide);
}

String plural(const String& word) {
    if (word.empty()) return word;
    wchar_t last = word[word.size() - 1];
    if (last == L's' || last == L'x') return word + L"es";
    if (last == L'y') {
        // "day" takes an s; "city" drops its y for "ies".
        wchar_t before = word.size() > 1 ? static_cast<wchar_t>(word[word.size() - 2]) : L'\0';
        if (before && std::wcschr(L"aeiouAEIOU", before) == nullptr)
            return word.mid(0, word.length() - 1) + L"ies";
    }
    return word + L"s";
}

double round(double value) {
    // std::round rounds halves away from zero without the error of
    // floor(x + 0.5), which is off for 0.49999999999999994 and for large odd
    // values where x + 0.5 is not representable.
    return std::round(value);
}

String toString(double value) {
    std::wostringstream out;
    out << value;
    return String(out.str());
}

uint32_t hashValue(const String& text) {
    const std::wstring wide = text.ToStdWstring();
    std::string units;
    platform::wideToMultiByte(kCpUtf16LE, wide.data(), wide.size(), units);
    return XXH32(units.data(), units.size(), 0);
}

bool startsWith(const String& text, const String& prefix) {
    return prefix.size() <= text.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool beginsWith(const String& text, const String& prefix) { return startsWith(text, prefix); }

void trimRight(std::string& text) {
    std::size_t n = text.size();
    while (n > 0 && (text[n - 1] == '\0' || isAsciiSpace(text[n - 1]))) --n;
    text.erase(n);
}

String StringRange::left(int n) {
    std::size_t take = n < 0 ? size() : std::min(size(), static_cast<std::size_t>(n));
    if (take == 0) return String();
    String out(m_begin, take);
    m_begin += take;
    return out;
}

}  // namespace vorn
