// Feeds arbitrary bytes to the code-page conversions, the checked string
// converters, the source-text decoders and the text-to-number readers. Beyond
// the sanitizers' checks it traps when a round trip loses text that the
// conversion promises to keep.

#include "framework/core/FromString.h"
#include "framework/platform/CodePage.h"
#include "framework/core/TextConversion.h"
#include "framework/core/SourceText.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vorn::platform;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// Surrogates, D800 to DFFF, and values above 10FFFF are no characters. The checks below use this
// both to predict which wide values get replaced and to judge what the decoders deliver.
bool isScalar(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// A page added here is run by codePages and stringConverters alike. If it maps every byte, it must
// also join the condition in codePages to have its bytes compared, not just its text.
const uint32_t kCodePages[] = {kCpAnsi,    kCpWindows1252, kCpUtf8,  kCpUtf16LE, kCpUtf16BE,
                               kCpUtf32LE, kCpUtf32BE,     kCpLatin1, kCpAscii};

void codePages(const std::string& bytes) {
    for (uint32_t cp : kCodePages) {
        std::wstring text;
        // Decoding has to succeed for malformed and empty input too, since a false result traps.
        check(multiByteToWide(cp, bytes.data(), bytes.size(), text));
        std::string encoded;
        check(wideToMultiByte(cp, text.data(), text.size(), encoded));
        // Single-byte code pages that map every byte keep the bytes; for the
        // others the decoded text survives a second round.
        if (cp == kCpAnsi || cp == kCpWindows1252 || cp == kCpLatin1) {
            check(encoded == bytes);
        } else {
            std::wstring again;
            check(multiByteToWide(cp, encoded.data(), encoded.size(), again));
            // Text is compared here because bytes may rightly differ: if a stray FF in UTF-8 is
            // read as U+FFFD, it is written as EF BF BD, yet both decode to the same text.
            check(again == text);
        }
    }

    // The same bytes as wide characters, including values no code page holds.
    std::wstring wide(bytes.size() / sizeof(wchar_t), L'\0');
    // The division drops a tail too short for a character: with a four-byte wchar_t, 10 bytes give
    // two characters and leave two bytes unused.
    if (!wide.empty()) std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(wchar_t));
    for (uint32_t cp : kCodePages) {
        std::string encoded;
        check(wideToMultiByte(cp, wide.data(), wide.size(), encoded));
        std::wstring decoded;
        check(multiByteToWide(cp, encoded.data(), encoded.size(), decoded));
        // These encodings can hold every scalar value, so characters must match one to one; the
        // other pages need only convert without failing.
        if (cp == kCpUtf8 || cp == kCpUtf32LE || cp == kCpUtf32BE) {
            check(decoded.size() == wide.size());
            for (std::size_t i = 0; i < wide.size(); ++i) {
                uint32_t c = static_cast<uint32_t>(wide[i]);
                // 0x41 comes back as itself, while 0xD800 and 0x110000 each come back as 0xFFFD.
                // The casts make a negative wchar_t a large value, which is no scalar either.
                check(static_cast<uint32_t>(decoded[i]) == (isScalar(c) ? c : 0xFFFD));
            }
        }
    }
}

void stringConverters(const std::string& bytes) {
    for (uint32_t cp : {1200u, 28591u, 65001u}) {
        vorn::String text = vorn::DecodeString(bytes.data(), bytes.size(), cp);
        std::vector<char> out;
        vorn::EncodeString(text, out, cp);
        // Empty text encodes to no bytes at all, not even a terminator; other text must end in a
        // zero byte.
        check(text.empty() ? out.empty() : !out.empty() && out.back() == '\0');
        // The size passed includes the terminator, so the comparison for 65001 also requires that
        // decoding does not keep it as text.
        vorn::String back = vorn::DecodeString(out.data(), out.size(), cp);
        if (cp == 65001) check(back == text);
    }
    // Going through c_str cuts the copy at the first zero byte: 41 00 42 becomes "A".
    const std::string terminated = bytes.c_str();
    for (uint32_t cp : kCodePages) {
        vorn::String a = vorn::DecodeString(terminated, cp);
        vorn::String b = vorn::decodeText(cp, bytes.data(), bytes.size());
        std::wstring w = vorn::widen(cp, terminated.c_str(), -1);
        std::string n = vorn::narrow(cp, w.c_str(), -1);
        (void)a;
        (void)b;
        (void)n;
    }
    vorn::String utf8 = vorn::fromUtf8(std::vector<char>(bytes.begin(), bytes.end()));
    std::vector<char> buffer;
    const std::wstring utf8Wide = utf8.ToStdWstring();
    vorn::toUtf8(utf8Wide.c_str(), buffer);
    // Unlike EncodeString, toUtf8 must leave a terminator even for empty text.
    check(!buffer.empty() && buffer.back() == '\0');
    (void)vorn::hashValue(utf8);
    (void)vorn::plural(utf8);
    std::string trimmed = bytes;
    vorn::trimRight(trimmed);
    check(trimmed.size() <= bytes.size());
}

void sourceText(const std::string& bytes) {
    {
        std::istringstream in(bytes, std::ios::binary);
        vorn::parsers::SourceDecoder source(in);
        uint32_t cp = 0;
        std::size_t count = 0;
        std::vector<char> reencoded;
        while (source.read(cp)) {
            // Each code point must use up at least one byte, so a decoder that stops advancing
            // traps here instead of looping forever.
            check(++count <= bytes.size());
            if (source.encoding() != vorn::parsers::SourceEncoding::Utf8) {
                check(isScalar(cp));
                vorn::parsers::utf8Encode(cp, reencoded);
            }
        }
        if (source.encoding() != vorn::parsers::SourceEncoding::Utf8) {
            // The first decoder has drained its stream, so reading all at once needs a new stream
            // over the same bytes.
            std::istringstream again(bytes, std::ios::binary);
            vorn::parsers::SourceDecoder whole(again);
            check(whole.readAllUtf8() == reencoded);
        }
    }
    const char* cur = bytes.data();
    const char* end = bytes.data() + bytes.size();
    while (cur != end) {
        const char* before = cur;
        uint32_t cp = vorn::parsers::utf8Decode(cur, end);
        // The loop ends only when cur equals end, so a step of zero or one past the end would keep
        // it running.
        check(cur > before && cur <= end && isScalar(cp));
    }
}

void numbers(const std::string& bytes) {
    const vorn::String texts[] = {vorn::DecodeString(bytes.data(), bytes.size(), 65001),
                                  vorn::String(vorn::widen(kCpAnsi, bytes.data(), static_cast<int>(bytes.size())))};
    for (const vorn::String& text : texts) {
        bool ok = false;
        for (int base : {-1, 2, 8, 10, 16}) {
            (void)vorn::fromString<int>(text, &ok, base);
            (void)vorn::fromString<unsigned int>(text, &ok, base);
            (void)vorn::fromString<int64_t>(text, &ok, base);
            (void)vorn::fromString<uint64_t>(text, &ok, base);
        }
        (void)vorn::fromString<double>(text, &ok);
        (void)vorn::fromString<bool>(text, &ok);
        (void)vorn::toBool(text, &ok);
        // A text wholly a number reads the same by its start.
        for (int base : {-1, 8, 10, 16}) {
            bool whole = false, prefix = false;
            const int64_t all = vorn::fromWholeString<int64_t>(text, &whole, base);
            const int64_t start = vorn::fromString<int64_t>(text, &prefix, base);
            // The rule runs one way: a text refused as a whole may still have a readable start,
            // and is not compared.
            if (whole) check(prefix && all == start);
        }
        bool wholeReal = false, prefixReal = false;
        const double all = vorn::fromWholeString<double>(text, &wholeReal);
        const double start = vorn::fromString<double>(text, &prefixReal);
        // NaN equals nothing, itself included, so two NaN results are accepted through all != all.
        if (wholeReal) check(prefixReal && (all == start || (all != all && start != start)));
        (void)vorn::toBoolWhole(text, &ok);
        // Without a flag to set, a failed reading is reported by exception; any other exception
        // type would escape and end the run.
        try {
            (void)vorn::fromString<int>(text, nullptr, -1);
            (void)vorn::toBool(text);
        } catch (const vorn::BadStringConversion&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // The limit bounds the work per input and keeps the size within the int that numbers passes to
    // widen.
    if (size > 4096) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    codePages(bytes);
    stringConverters(bytes);
    sourceText(bytes);
    numbers(bytes);
    return 0;
}
