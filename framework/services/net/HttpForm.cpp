#include "framework/services/net/HttpForm.h"

#include "framework/core/FileStream.h"
#include "framework/core/Paths.h"
#include "framework/core/Stream.h"
#include "framework/core/TextConversion.h"
#include "framework/platform/SystemRandom.h"

#include <algorithm>
#include <cstdint>

namespace vorn {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

void put(TStream& out, const std::string& text) {
    if (!text.empty()) out.write(text.data(), static_cast<uint32_t>(text.size()));
}

// A quoted header parameter must not end early or start a new header line:
// the quote and line breaks are percent-encoded, as browsers send them.
std::string quotedParameter(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

void copyRest(TStream& from, TStream& out) {
    const uint64_t size = from.size();
    uint64_t position = from.position();
    while (position < size) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(size - position, 1u << 20));
        out.copyFrom(from, chunk);
        position += chunk;
    }
}

}  // namespace

std::string percentEncode(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (isUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
        }
    }
    return out;
}

namespace winhttp {

void Form::addField(std::string name, std::string value) {
    m_fields.push_back({std::move(name), std::move(value)});
}

void Form::addFile(std::string name, const String& path, std::shared_ptr<TStream> source) {
    m_files.push_back({std::move(name), path, std::move(source)});
}

std::string Form::fieldValue(const std::string& name) const {
    for (const TextField& field : m_fields)
        if (field.name == name) return field.value;
    return std::string();
}

String Form::contentType() const {
    return m_contentType.empty() ? String(kUrlEncodedContentType) : m_contentType;
}

void Form::makeMultipart() {
    unsigned char random[12] = {};
    platform::systemRandomBytes(random, sizeof random);
    std::string boundary = "----VornFormBoundary";
    for (unsigned char c : random) {
        boundary += kHexDigits[c >> 4];
        boundary += kHexDigits[c & 15];
    }
    m_boundary = boundary;
    m_contentType = String("multipart/form-data; boundary=") + String(boundary.c_str());
}

void Form::writeBody(TStream& out) const {
    if (m_files.empty())
        writeUrlEncoded(out);
    else
        writeMultipart(out);
}

void Form::writeUrlEncoded(TStream& out) const {
    std::string body;
    for (const TextField& field : m_fields) {
        if (!body.empty()) body += '&';
        body += percentEncode(field.name);
        body += '=';
        body += percentEncode(field.value);
    }
    put(out, body);
}

void Form::writeMultipart(TStream& out) const {
    const std::string delimiter = "--" + m_boundary + "\r\n";
    bool first = true;
    for (const FileField& file : m_files) {
        put(out, (first ? std::string() : std::string("\r\n")) + delimiter);
        first = false;
        put(out, "Content-disposition: form-data; name=\"" + quotedParameter(file.name) + "\"; filename=\"" +
                     quotedParameter(toUtf8(fileName(file.path))) + "\"\r\n");
        put(out, "Content-Type: application/octet-stream\r\n\r\n");
        if (file.source) {
            copyRest(*file.source, out);
        } else {
            TFileStream stream(toStdWString(file.path), StreamOpenMode::Read);
            copyRest(stream, out);
        }
    }
    for (const TextField& field : m_fields) {
        put(out, "\r\n" + delimiter);
        put(out, "Content-disposition: form-data; name=\"" + quotedParameter(field.name) + "\"\r\n");
        put(out, "Content-Type: text/plain; charset=UTF-8\r\n\r\n");
        put(out, field.value);
    }
    put(out, "\r\n--" + m_boundary + "--");
}

}  // namespace winhttp
}  // namespace vorn
