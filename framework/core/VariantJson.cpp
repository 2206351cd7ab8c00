// The JSON text form of variants: the compact writer and the readers built
// on JsonParser.

#include "framework/core/JsonNumber.h"
#include "framework/core/JsonParser.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Variant.h"

#include <vector>

namespace vorn {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void escapeUnit(uint32_t unit, std::string& out) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// Escaped per UTF-16 code unit, so the text is pure ASCII; characters above
// U+FFFF are written as surrogate pairs.
void writeString(const String& text, std::string& out) {
    out += '"';
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        const uint32_t c = static_cast<uint32_t>(static_cast<wchar_t>(*it));
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c <= 0x7F) {
            out += static_cast<char>(c);
        } else if (c == 9) {
            out += "\\t";
        } else if (c == 10) {
            out += "\\n";
        } else if (c == 13) {
            out += "\\r";
        } else if (c > 0xFFFF && c <= 0x10FFFF) {
            escapeUnit(0xD800 + ((c - 0x10000) >> 10), out);
            escapeUnit(0xDC00 + ((c - 0x10000) & 0x3FF), out);
        } else {
            escapeUnit(c > 0xFFFF ? 0xFFFD : c, out);
        }
    }
    out += '"';
}

bool writeVariant(const Variant& v, std::string& out) {
    switch (v.type()) {
    case Variant::Null: case Variant::Empty: out += "null"; return true;
    case Variant::Bool: out += v.toBool() ? "true" : "false"; return true;
    case Variant::Int32: case Variant::UInt32: case Variant::CanId: out += v.toString().ToStdString(); return true;
    // Written to read back exactly rather than in the six-digit display form.
    case Variant::Double: out += jsonDoubleText(v.toDouble()); return true;
    case Variant::Float: out += jsonFloatText(v.toFloat()); return true;
    case Variant::Int64: case Variant::UInt64: case Variant::Colour:
    case Variant::String: case Variant::Utf8: case Variant::Bytes:
        writeString(v.toString(), out);
        return true;
    case Variant::Map: {
        out += '{';
        bool first = true;
        for (const auto& [key, value] : v.asMap()) {
            if (!first) out += ',';
            first = false;
            writeString(key, out);
            out += ':';
            if (!writeVariant(value, out)) return false;
        }
        out += '}';
        return true;
    }
    case Variant::Array: {
        out += '[';
        bool first = true;
        for (const Variant& element : v.asArray()) {
            if (!first) out += ',';
            first = false;
            if (!writeVariant(element, out)) return false;
        }
        out += ']';
        return true;
    }
    default: return false;
    }
}

String fromUtf8Token(const std::string& token) {
    return detail::decodeUtf8(token.data(), token.size());
}

// Builds a variant from the parser's events over a stack of the values
// being filled; the bottom is the root.
class VariantBuilder {
public:
    explicit VariantBuilder(bool allDouble) : m_allDouble(allDouble) { m_stack.push_back(&root); }

    static void onEvent(JsonParser::Event event, JsonParser& parser, int, void* self) {
        static_cast<VariantBuilder*>(self)->handle(event, parser);
    }

    Variant root;

private:
    Variant* pushElementIfArray() {
        Variant* top = m_stack.back();
        if (top->type() == Variant::Array) {
            VariantArray& array = top->asArray();
            array.emplace_back();
            top = &array.back();
            m_stack.push_back(top);
        }
        return top;
    }

    void handle(JsonParser::Event event, JsonParser& parser) {
        if (m_stack.empty()) {
            // Content after the root value.
            parser.stop();
            return;
        }
        switch (event) {
        case JsonParser::StartObject: *pushElementIfArray() = VariantMap(); break;
        case JsonParser::StartArray: *pushElementIfArray() = VariantArray(); break;
        case JsonParser::Key: {
            Variant& entry = m_stack.back()->asMap()[fromUtf8Token(parser.token())];
            entry.setNull();
            m_stack.push_back(&entry);
            break;
        }
        case JsonParser::Value:
            *pushElementIfArray() = value(parser);
            m_stack.pop_back();
            break;
        case JsonParser::EndObject:
        case JsonParser::EndArray: m_stack.pop_back(); break;
        }
    }

    Variant value(const JsonParser& parser) const {
        const std::string& token = parser.token();
        switch (parser.valueKind()) {
        case JsonParser::StringValue: return Variant(fromUtf8Token(token));
        case JsonParser::TrueValue: return Variant(true);
        case JsonParser::FalseValue: return Variant(false);
        case JsonParser::NumberValue: break;
        default: return Variant();
        }
        const std::string literal = token.substr(0, 63);
        if (m_allDouble || literal.find_first_of(".eE") != std::string::npos) return Variant(parseCDouble(literal));
        if (literal[0] == '-') {
            const int64_t v = parseCSigned(literal, 10);
            if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
            return Variant(v);
        }
        const bool hex = literal.size() >= 2 && literal[0] == '0' && literal[1] == 'x';
        return Variant(parseCUnsigned(literal, hex ? 16 : 10));
    }

    bool m_allDouble;
    std::vector<Variant*> m_stack;
};

template <class Char>
Variant parse(const Char* begin, const Char* end, bool allDouble, bool* ok) {
    VariantBuilder builder(allDouble);
    JsonParser parser(&VariantBuilder::onEvent, &builder);
    const JsonParseResult result = runJsonParser(parser, begin, end);
    if (ok) *ok = !result.error;
    return std::move(builder.root);
}

template <class Char>
VariantMap parseObject(const Char* begin, const Char* end, bool* ok) {
    bool parsed = false;
    Variant root = parse(begin, end, false, &parsed);
    const bool isMap = root.type() == Variant::Map;
    if (ok) *ok = isMap && parsed;
    return isMap ? std::move(root.asMap()) : VariantMap();
}

template <class Char>
VariantArray parseArray(const Char* begin, const Char* end, bool* ok) {
    bool parsed = false;
    Variant root = parse(begin, end, false, &parsed);
    const bool isArray = root.type() == Variant::Array;
    if (ok) *ok = isArray && parsed;
    return isArray ? std::move(root.asArray()) : VariantArray();
}

const wchar_t* wideEnd(const String& text) { return text.wc_str() + text.wxString::length(); }

}  // namespace

String Variant::toJson(bool* ok) const {
    std::string out;
    const bool written = writeVariant(*this, out);
    if (ok) *ok = written;
    return written ? vorn::String(out.c_str(), out.size()) : vorn::String();
}

Variant Variant::parseJson(const vorn::String& text, bool* ok) { return parse(text.wc_str(), wideEnd(text), false, ok); }
Variant Variant::parseJson(const std::string& utf8, bool* ok) {
    return parse(utf8.data(), utf8.data() + utf8.size(), false, ok);
}
Variant Variant::parseJsonDoubles(const std::string& utf8, bool* ok) {
    return parse(utf8.data(), utf8.data() + utf8.size(), true, ok);
}
VariantMap Variant::parseJsonObject(const vorn::String& text, bool* ok) {
    return parseObject(text.wc_str(), wideEnd(text), ok);
}
VariantMap Variant::parseJsonObject(const std::string& utf8, bool* ok) {
    return parseObject(utf8.data(), utf8.data() + utf8.size(), ok);
}
VariantArray Variant::parseJsonArray(const vorn::String& text, bool* ok) {
    return parseArray(text.wc_str(), wideEnd(text), ok);
}
VariantArray Variant::parseJsonArray(const std::string& utf8, bool* ok) {
    return parseArray(utf8.data(), utf8.data() + utf8.size(), ok);
}

}  // namespace vorn
