/*
 * Checks the exact bytes a form writes as a request body, and the content type it announces. Each
 * test fills a form, writes it into a memory stream and compares the result. With text fields
 * alone the body is URL encoded; once files are added it is multipart, with text fields as parts
 * too. Tests fix the boundary by hand where the expected bytes contain it.
 */
#include "framework/services/net/HttpForm.h"

#include "framework/core/Exception.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/StreamErrors.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

using namespace vorn;
using vorn::winhttp::Form;

namespace {

std::string body(const Form& form) {
    TStdStringStream out;
    form.writeBody(out);
    return out.str();
}

// Writing leaves the stream at its end, so the seek decides what the form will read. "HEADERbody
// bytes" at position 6 yields "body bytes".
std::shared_ptr<TStream> streamOf(const std::string& bytes, uint32_t position) {
    auto stream = std::make_shared<TStdStringStream>();
    stream->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->seek(position, TStream::FromStart);
    return stream;
}

class HttpFormFileTest : public testing_support::TempFolderTest {};

}  // namespace

TEST(HttpFormTest, UrlEncodedBodies) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> fields;
        std::string expected;
    };
    // Escaping works on UTF-8 bytes, so one accented letter becomes %C3%A9. Empty names and values
    // keep their equals sign: the last case gives "=v&k=".
    const std::vector<Case> cases = {
        {{}, ""},
        {{{"a", "1"}, {"b c", "x/y"}}, "a=1&b%20c=x%2Fy"},
        {{{"name", "caf\xC3\xA9"}}, "name=caf%C3%A9"},
        {{{"keep", "AZaz09-._~"}}, "keep=AZaz09-._~"},
        {{{"sym", "&=+%?#\n"}}, "sym=%26%3D%2B%25%3F%23%0A"},
        {{{"", "v"}, {"k", ""}}, "=v&k="},
    };
    for (const Case& c : cases) {
        Form form;
        for (const auto& [n, v] : c.fields) form.addField(n, v);
        EXPECT_EQ(body(form), c.expected);
        EXPECT_EQ(form.contentType(), String("application/x-www-form-urlencoded"));
    }
    // The length is passed because the zero byte would otherwise end the string.
    EXPECT_EQ(percentEncode(std::string("\x00\xFF", 2)), "%00%FF");
}

TEST(HttpFormTest, TextFieldsAreUrlEncodedWhateverTheContentType) {
    Form form;
    form.setBoundary("B");
    // Neither the boundary nor the content type turns the body into multipart; with no file added
    // it stays URL encoded.
    form.setContentType(L"multipart/form-data; boundary=B");
    form.addField("a", "1");
    EXPECT_EQ(body(form), "a=1");
    EXPECT_EQ(form.contentType(), String("multipart/form-data; boundary=B"));
}

TEST(HttpFormTest, FieldValueFindsTheFirstExactName) {
    Form form;
    form.addField("key", "first");
    form.addField("key", "second");
    form.addField("Key", "other case");
    EXPECT_EQ(form.fieldValue("key"), "first");
    EXPECT_EQ(form.fieldValue("Key"), "other case");
    // A missing name gives an empty string, just as a field with an empty value would.
    EXPECT_EQ(form.fieldValue("missing"), "");
}

TEST(HttpFormTest, MultipartBodyFromStreams) {
    Form form;
    form.setBoundary("XyZ");
    form.addFile("log", L"/logs/run one.txt", streamOf("HEADERbody bytes", 6));
    form.addFile("cal", L"/cals/base.cal", streamOf(std::string("\x00\x01", 2), 0));
    form.addField("user", "j\xC3\xB6rg");
    form.addField("note", "a b");
    // Only the last path component appears as the file name. The closing boundary has no line end
    // after it, and the binary part is joined with its length because it starts with a zero byte.
    const std::string expected = std::string(
        "--XyZ\r\n"
        "Content-disposition: form-data; name=\"log\"; filename=\"run one.txt\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n"
        "body bytes"
        "\r\n--XyZ\r\n"
        "Content-disposition: form-data; name=\"cal\"; filename=\"base.cal\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n") +
        std::string("\x00\x01", 2) +
        "\r\n--XyZ\r\n"
        "Content-disposition: form-data; name=\"user\"\r\n"
        "Content-Type: text/plain; charset=UTF-8\r\n\r\n"
        "j\xC3\xB6rg"
        "\r\n--XyZ\r\n"
        "Content-disposition: form-data; name=\"note\"\r\n"
        "Content-Type: text/plain; charset=UTF-8\r\n\r\n"
        "a b"
        "\r\n--XyZ--";
    EXPECT_EQ(body(form), expected);
}

TEST(HttpFormTest, QuotesAndLineBreaksCannotBreakOutOfAPartHeader) {
    Form form;
    form.setBoundary("B");
    form.addFile("f", L"/x/a\"b\r\nX-Injected: 1.txt", streamOf("", 0));
    const std::string text = body(form);
    // The quote becomes %22 and the line break %0D%0A, so the whole name stays inside the quoted
    // value on one header line.
    EXPECT_NE(text.find("filename=\"a%22b%0D%0AX-Injected: 1.txt\""), std::string::npos) << text;
    EXPECT_EQ(text.find("\r\nX-Injected"), std::string::npos);
}

TEST(HttpFormTest, MakeMultipartNamesItsBoundary) {
    Form a, b;
    a.makeMultipart();
    b.makeMultipart();
    EXPECT_NE(a.boundary(), b.boundary());
    EXPECT_GE(a.boundary().size(), 20u);
    EXPECT_EQ(a.contentType(), String("multipart/form-data; boundary=") + String(a.boundary().c_str()));
}

TEST_F(HttpFormFileTest, FilesAreReadWholeFromTheirPath) {
    put("data.bin", "0123456789");
    Form form;
    form.setBoundary("B");
    // Adding a file by path does not open it yet; the next test shows that a missing file is only
    // noticed while the body is written.
    form.addFile("f", String(path("data.bin").c_str()));
    EXPECT_EQ(body(form),
              "--B\r\nContent-disposition: form-data; name=\"f\"; filename=\"data.bin\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n0123456789\r\n--B--");
}

TEST_F(HttpFormFileTest, AMissingFileThrowsAndKeepsWhatWasWritten) {
    put("first.bin", "AAA");
    Form form;
    form.setBoundary("B");
    form.addFile("one", String(path("first.bin").c_str()));
    form.addFile("two", String(path("missing.bin").c_str()));
    TStdStringStream out;
    EXPECT_THROW(form.writeBody(out), Exception);
    // rfind with position 0 is a test for a prefix.
    EXPECT_EQ(out.str().rfind("--B\r\nContent-disposition: form-data; name=\"one\"", 0), 0u);
    // The boundary of the second part is already out when its file fails, so after an exception
    // the output holds an incomplete body.
    EXPECT_NE(out.str().find("AAA\r\n--B\r\n"), std::string::npos);
}
