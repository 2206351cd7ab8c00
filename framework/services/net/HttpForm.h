#pragma once
// The body of an HTTP POST: named text fields and named files, written as an
// "application/x-www-form-urlencoded" body when there are no files and as a
// multipart form body otherwise. The client asks the form for its content
// type and has it write the body into memory before sending.

#include "framework/core/String.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn {

class TStream;

// Percent-encoding for addresses and form bodies: ASCII letters, digits and
// "-", ".", "_", "~" stay; every other byte becomes "%" and two upper-case
// hexadecimal digits.
std::string percentEncode(const std::string& bytes);

namespace winhttp {

inline constexpr const char* kUrlEncodedContentType = "application/x-www-form-urlencoded";

class Form {
public:
    struct TextField {
        std::string name;   // UTF-8
        std::string value;  // UTF-8
    };
    struct FileField {
        std::string name;  // UTF-8
        String path;
        // Sent from its position to its end instead of the file, when given.
        std::shared_ptr<TStream> source;
    };

    void addField(std::string name, std::string value);
    void addFile(std::string name, const String& path, std::shared_ptr<TStream> source = nullptr);
    // The value of the first text field of exactly that name; empty when none.
    std::string fieldValue(const std::string& name) const;

    // The content type set on the form, else "application/x-www-form-urlencoded".
    String contentType() const;
    void setContentType(const String& type) { m_contentType = type; }
    const std::string& boundary() const { return m_boundary; }
    void setBoundary(std::string boundary) { m_boundary = std::move(boundary); }
    // Gives the form a fresh random boundary and the multipart content type
    // that names it.
    void makeMultipart();

    // The URL-encoded body when there are no file fields, else the multipart
    // body. A file that cannot be opened or read throws its stream exception;
    // out keeps what was written before.
    void writeBody(TStream& out) const;

    const std::vector<TextField>& textFields() const { return m_fields; }
    const std::vector<FileField>& fileFields() const { return m_files; }

private:
    void writeUrlEncoded(TStream& out) const;
    void writeMultipart(TStream& out) const;

    std::vector<TextField> m_fields;
    std::vector<FileField> m_files;
    String m_contentType;
    std::string m_boundary;
};

}  // namespace winhttp
}  // namespace vorn
