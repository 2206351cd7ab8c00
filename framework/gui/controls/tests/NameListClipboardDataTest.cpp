/*
 * Checks NameListClipboardData through the calls a clipboard makes on a data object: it asks for
 * formats and sizes, fetches bytes, and hands bytes back with SetData. Names travel in two shapes,
 * a binary private payload that keeps them exact and UTF-8 text that is split and trimmed when
 * read. The helpers work on a lone object without a clipboard; the round trip test goes through
 * the real one.
 */
#include "framework/gui/controls/NameListClipboardData.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <string>
#include <vector>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application on the display of the test run.
namespace vorn::gui::wx {
namespace {

std::string bytesOf(const NameListClipboardData& data, const wxDataFormat& format) {
    // The size is asked first and the buffer made to fit, since GetDataHere gets no length to
    // check against. Empty data skips the call, so the text of no names comes back as "".
    std::string bytes(data.GetDataSize(format), '\0');
    if (!bytes.empty()) {
        EXPECT_TRUE(data.GetDataHere(format, bytes.data()));
    }
    return bytes;
}

std::string hex(const std::string& bytes) {
    std::string out;
    char cell[4];
    // The unsigned type keeps bytes from 0x80 up from being sign-extended: 0xe9 prints as "e9",
    // where a negative char would give "ffffffe9" cut to the cell.
    for (unsigned char b : bytes) {
        std::snprintf(cell, sizeof cell, "%02x ", b);
        out += cell;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

std::vector<String> pasted(const wxDataFormat& format, const std::string& bytes) {
    NameListClipboardData data;
    EXPECT_TRUE(data.SetData(format, bytes.size(), bytes.data()));
    EXPECT_TRUE(data.payload().empty());
    return data.names();
}

}  // namespace

TEST(NameListClipboardData, OffersThePrivateFormatAndTheTwoTextFormats) {
    const NameListClipboardData data;
    EXPECT_EQ(data.privateFormat().GetId(), wxString(L"VornNameListClipboardDataFormat"));
    for (auto direction : {wxDataObject::Get, wxDataObject::Set}) {
        // This has to stop the test on a mismatch: GetAllFormats fills the array below without
        // knowing that it has three places.
        ASSERT_EQ(data.GetFormatCount(direction), 3u);
        wxDataFormat formats[3];
        data.GetAllFormats(formats, direction);
        EXPECT_EQ(formats[0], data.privateFormat());
        EXPECT_EQ(formats[1], wxDataFormat(wxDF_TEXT));
        EXPECT_EQ(formats[2], wxDataFormat(wxDF_UNICODETEXT));
        EXPECT_EQ(data.GetPreferredFormat(direction), data.privateFormat());
    }
    EXPECT_EQ(data.GetDataSize(wxDataFormat(wxDF_BITMAP)), 0u);
    char unused = 0;
    EXPECT_FALSE(data.GetDataHere(wxDataFormat(wxDF_BITMAP), &unused));
}

TEST(NameListClipboardData, PayloadBytes) {
    struct Case {
        std::vector<String> names;
        // Integers are four little-endian bytes: a zero version, the count of names, then for each
        // name its length, a form byte 1 and its UTF-16 units. "ab" gives length 2, form 1, 61 00
        // 62 00. The length counts units, not characters, so U+1F600 has length 2 for its
        // surrogate pair 3d d8 00 de.
        const char* payload;
        const char* text;
    } cases[] = {
        {{}, "00 00 00 00 00 00 00 00", ""},
        {{L"ab"}, "00 00 00 00 01 00 00 00 02 00 00 00 01 61 00 62 00", "ab"},
        {{L"A1", L"B2"},
         "00 00 00 00 02 00 00 00 02 00 00 00 01 41 00 31 00 02 00 00 00 01 42 00 32 00", "A1\r\nB2"},
        {{L"", L"\u00e9"}, "00 00 00 00 02 00 00 00 00 00 00 00 01 01 00 00 00 01 e9 00", "\r\n\xC3\xA9"},
        {{std::wstring(1, wchar_t(0x1F600))}, "00 00 00 00 01 00 00 00 02 00 00 00 01 3d d8 00 de",
         "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const NameListClipboardData data(c.names);
        EXPECT_EQ(hex(bytesOf(data, data.privateFormat())), c.payload);
        // Both text formats carry UTF-8 without a terminator, as GTK's do.
        EXPECT_EQ(bytesOf(data, wxDataFormat(wxDF_TEXT)), c.text);
        EXPECT_EQ(bytesOf(data, wxDataFormat(wxDF_UNICODETEXT)), c.text);
    }
}

TEST(NameListClipboardData, PrivatePayloadsReadBack) {
    const std::vector<String> names = {L"a,b", L"tab\there", L"two\r\nlines", L" padded ", L"", L"\u20ac"};
    const NameListClipboardData copied(names);
    NameListClipboardData pasted;
    ASSERT_TRUE(pasted.SetData(pasted.privateFormat(), copied.payload().size(), copied.payload().data()));
    EXPECT_EQ(pasted.names(), names) << "separators and spaces survive the private format";

    // The system may hand over a larger block than the data.
    std::string padded = copied.payload() + std::string(13, '\x7f');
    // Reading stops after the number of names the payload states, so the 13 extra bytes are
    // neither an error nor a further name.
    NameListClipboardData fromBlock;
    ASSERT_TRUE(fromBlock.SetData(fromBlock.privateFormat(), padded.size(), padded.data()));
    EXPECT_EQ(fromBlock.names(), names);

    // ANSI names (form byte 0) are read too.
    const std::string ansi("\0\0\0\0\1\0\0\0\3\0\0\0\0" "d\xe9" "f", 16);
    NameListClipboardData fromAnsi;
    ASSERT_TRUE(fromAnsi.SetData(fromAnsi.privateFormat(), ansi.size(), ansi.data()));
    EXPECT_EQ(fromAnsi.names(), std::vector<String>{String(L"d\u00e9f")});
}

TEST(NameListClipboardData, ALaterVersionOrADamagedPayloadGivesNoNames) {
    struct Case {
        const char* what;
        // Built with explicit lengths, since the zeros inside would end a plain C string. The
        // first case is whole apart from its version. The count 0xffffffff has only five bytes
        // after it and the length 0x7fffffff two characters, so both have to be measured against
        // the bytes left.
        std::string bytes;
    } cases[] = {
        {"version 1", std::string("\1\0\0\0\1\0\0\0\1\0\0\0\1a\0", 15)},
        {"count beyond the bytes", std::string("\0\0\0\0\xff\xff\xff\xff\0\0\0\0\1", 13)},
        {"length beyond the bytes", std::string("\0\0\0\0\1\0\0\0\xff\xff\xff\x7f\1ab", 15)},
        {"cut in the count", std::string("\0\0\0\0\1\0", 6)},
        {"empty", std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NameListClipboardData data;
        data.SetData(data.privateFormat(), c.bytes.size(), c.bytes.data());
        EXPECT_TRUE(data.names().empty());
    }
    NameListClipboardData damaged;
    const std::string cut("\0\0\0\0\2\0\0\0\1\0\0\0\1x\0", 15);
    // The count says 2, but the 15 bytes end right after the first name, "x". Names are taken all
    // or none.
    EXPECT_FALSE(damaged.SetData(damaged.privateFormat(), cut.size(), cut.data()));
    EXPECT_TRUE(damaged.names().empty()) << "not even the name read before the cut";
    EXPECT_EQ(damaged.GetDataSize(damaged.privateFormat()), 0u);
}

TEST(NameListClipboardData, PastedTextIsSplitAndTrimmed) {
    struct Case {
        std::string text;
        // Commas, tabs and line breaks separate. Pieces with nothing in them are dropped before
        // trimming, so "a,,b" gives two names, while the space in "a, ,b" survives as a piece and
        // becomes an empty name. Trailing zeros go together with spaces: "y \0" gives "y".
        std::vector<String> names;
    } cases[] = {
        {"a, b\r\nc", {L"a", L"b", L"c"}},
        {"a,,b", {L"a", L"b"}},
        {"a, ,b", {L"a", L"", L"b"}},
        {"\t,a\n\n", {L"a"}},
        {",\r\n\t", {}},
        {"", {}},
        {std::string("x\0\0", 3), {L"x"}},
        {std::string("x\ny \0", 5), {L"x", L"y"}},
        {"caf\xC3\xA9 \xE2\x82\xAC", {L"caf\u00e9 \u20ac"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pasted(wxDataFormat(wxDF_UNICODETEXT), c.text), c.names);
        EXPECT_EQ(pasted(wxDataFormat(wxDF_TEXT), c.text), c.names);
    }
    // Bytes that are no UTF-8 in the plain text target are Latin-1 text.
    EXPECT_EQ(pasted(wxDataFormat(wxDF_TEXT), "caf\xE9"), std::vector<String>{String(L"caf\u00e9")});

    // Starts with a name, and so with a private payload, to show that pasted text replaces it; a
    // stale one would offer "kept" next to the text "a".
    NameListClipboardData data({L"kept"});
    const std::string text = "a";
    ASSERT_TRUE(data.SetData(wxDataFormat(wxDF_TEXT), text.size(), text.data()));
    EXPECT_EQ(data.GetDataSize(data.privateFormat()), 0u) << "text leaves no private payload";
    char unused = 0;
    EXPECT_FALSE(data.GetDataHere(data.privateFormat(), &unused));
    EXPECT_EQ(data.text(), String(L"a"));
}

TEST(NameListClipboardData, RoundTripThroughTheClipboard) {
    const std::vector<String> names = {L"Engine speed", L"Lambda, bank 1", L"\u00e9t\u00e9"};
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the object, so it is not deleted here.
    ASSERT_TRUE(wxTheClipboard->SetData(new NameListClipboardData(names)));
    wxTheClipboard->Close();

    ASSERT_TRUE(wxTheClipboard->Open());
    EXPECT_TRUE(wxTheClipboard->IsSupported(wxDataFormat(wxString(NameListClipboardData::kFormatName))));
    NameListClipboardData data;
    ASSERT_TRUE(wxTheClipboard->GetData(data));
    // Equality shows that the private format was taken: from the text, "Lambda, bank 1" would have
    // come back as two names.
    EXPECT_EQ(data.names(), names);
    // A program that takes only text sees the names one per line.
    wxTextDataObject text;
    ASSERT_TRUE(wxTheClipboard->GetData(text));
    EXPECT_EQ(text.GetText(), wxString(L"Engine speed\r\nLambda, bank 1\r\n\u00e9t\u00e9"));
    wxTheClipboard->Close();

    // Text put there by another program is split into names.
    ASSERT_TRUE(wxTheClipboard->Open());
    ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject(L"rpm\tmap\nlambda")));
    wxTheClipboard->Close();
    ASSERT_TRUE(wxTheClipboard->Open());
    NameListClipboardData fromText;
    ASSERT_TRUE(wxTheClipboard->GetData(fromText));
    EXPECT_EQ(fromText.names(), (std::vector<String>{L"rpm", L"map", L"lambda"}));
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
}

}  // namespace vorn::gui::wx

namespace vorn::gui::wx {

TEST(NameListClipboardData, AnOwnTextGoesInTheTextFormatsAndTheNamesStayPrivate) {
    const NameListClipboardData data({L"RPM", L"Load"}, L"{\"logged\":[null]} \u00b0");
    EXPECT_EQ(data.text(), L"{\"logged\":[null]} \u00b0");
    // The text given to the constructor takes the place of the joined names in both text formats;
    // U+00B0 becomes the UTF-8 bytes c2 b0.
    EXPECT_EQ(bytesOf(data, wxDataFormat(wxDF_UNICODETEXT)), "{\"logged\":[null]} \xc2\xb0");
    EXPECT_EQ(bytesOf(data, wxDataFormat(wxDF_TEXT)), "{\"logged\":[null]} \xc2\xb0");
    // The private format still carries the names themselves.
    const std::string payload = bytesOf(data, data.privateFormat());
    NameListClipboardData read;
    ASSERT_TRUE(read.SetData(data.privateFormat(), payload.size(), payload.data()));
    EXPECT_EQ(read.names(), (std::vector<String>{L"RPM", L"Load"}));
}

}  // namespace vorn::gui::wx
