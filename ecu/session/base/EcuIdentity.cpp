#include "ecu/session/base/EcuIdentity.h"

#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/json/JsonxParser.h"

#include <algorithm>
#include <cctype>

namespace vorncom {
namespace {

constexpr uint32_t kUtf8 = 65001;

vorn::String fromUtf8(const std::string& utf8) {
    return vorn::DecodeString(utf8, kUtf8);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A text as it is, a number in its JSON form; none for other kinds, which
// carry no version or key text.
std::optional<std::string> scalarText(const vorn::JsonValue* v) {
    if (!v) return std::nullopt;
    if (v->kind() == vorn::JsonValue::String) return v->asString();
    if (v->kind() == vorn::JsonValue::Number) {
        std::string out;
        vorn::JsonValueWriter().write(*v, out);
        return out;
    }
    return std::nullopt;
}

// The version part of an A2L project name: its last word (after '_', '-' or
// a blank) when that holds a digit.
std::string versionFromProjectName(const std::string& project) {
    const std::size_t cut = project.find_last_of("_- ");
    std::string tail = cut == std::string::npos ? project : project.substr(cut + 1);
    const bool hasDigit = std::any_of(tail.begin(), tail.end(), [](char c) { return c >= '0' && c <= '9'; });
    return hasDigit ? tail : std::string();
}

bool sameValue(const vorn::JsonValue& a, const vorn::JsonValue& b);

bool sameMembers(const vorn::JsonObject& x, const vorn::JsonObject& y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](const auto& m, const auto& n) {
               return m.key == n.key && sameValue(m.value, n.value);
           });
}

// Same JSON kind and content; numbers compare by value, whether the reader
// kept them as signed, unsigned or floating point.
bool sameValue(const vorn::JsonValue& a, const vorn::JsonValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case vorn::JsonValue::Number: {
        using K = vorn::JsonValue::NumberKind;
        if (a.numberKind() == K::DoubleNumber || b.numberKind() == K::DoubleNumber) return a.asDouble() == b.asDouble();
        const bool aNegative = a.numberKind() == K::SignedNumber && a.asInt64() < 0;
        const bool bNegative = b.numberKind() == K::SignedNumber && b.asInt64() < 0;
        if (aNegative || bNegative) return aNegative && bNegative && a.asInt64() == b.asInt64();
        return a.asUInt64() == b.asUInt64();
    }
    case vorn::JsonValue::Array: {
        const vorn::JsonArray& x = a.asArray();
        const vorn::JsonArray& y = b.asArray();
        return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), sameValue);
    }
    case vorn::JsonValue::Object: return sameMembers(a.asObject(), b.asObject());
    default: return a == b;
    }
}

}  // namespace

EcuIdentity EcuIdentity::fromNameAndVersion(const vorn::String& name, const vorn::String& version) {
    EcuIdentity id;
    id.setName(name);
    id.setVersion(version);
    id.set("DefinitionType", "vyn");
    return id;
}

EcuIdentity EcuIdentity::fromIdentityText(const vorn::String& text) {
    return fromNameAndVersion(text.mid(0, 8), text.length() > 8 ? text.mid(8, 5) : vorn::String());
}

EcuIdentity EcuIdentity::fromPairs(const std::vector<std::pair<std::string, std::string>>& pairs) {
    EcuIdentity id;
    for (const auto& [key, value] : pairs) id.set(key, value);
    return id;
}

bool EcuIdentity::parseJson(std::string_view utf8) {
    vorn::JsonDocument document;
    const bool ok = document.parse(utf8).code == 0;
    m_entries = ok ? std::move(document.members) : vorn::JsonObject();
    return ok;
}

std::string EcuIdentity::toJson() const {
    return vorn::toJsonString(m_entries);
}

bool EcuIdentity::has(std::string_view key) const {
    return m_entries.find(key) != m_entries.end();
}

const vorn::JsonValue* EcuIdentity::value(std::string_view key) const {
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->value;
}

std::optional<std::string> EcuIdentity::text(std::string_view key) const {
    const vorn::JsonValue* v = value(key);
    if (!v || v->kind() != vorn::JsonValue::String) return std::nullopt;
    return v->asString();
}

std::optional<double> EcuIdentity::number(std::string_view key) const {
    const vorn::JsonValue* v = value(key);
    if (!v || v->kind() != vorn::JsonValue::Number) return std::nullopt;
    return v->asDouble();
}

bool EcuIdentity::isTrue(std::string_view key) const {
    const vorn::JsonValue* v = value(key);
    if (!v) return false;
    switch (v->kind()) {
    case vorn::JsonValue::Bool: return v->asBool();
    case vorn::JsonValue::Number: return v->asDouble() != 0.0;
    case vorn::JsonValue::String: return v->asString() == "1" || equalsIgnoringCase(v->asString(), "true");
    default: return false;
    }
}

void EcuIdentity::set(const std::string& key, const std::string& utf8) {
    setValue(key, vorn::JsonValue(utf8));
}

void EcuIdentity::set(const std::string& key, const vorn::String& text) {
    setValue(key, vorn::JsonValue(vorn::toUtf8(text)));
}

void EcuIdentity::set(const std::string& key, bool value) {
    setValue(key, vorn::JsonValue(value));
}

void EcuIdentity::setNumber(const std::string& key, int64_t value) {
    setValue(key, vorn::JsonValue(value));
}

void EcuIdentity::setValue(const std::string& key, const vorn::JsonValue& value) {
    auto it = m_entries.find(key);
    if (it != m_entries.end())
        it->value = value;
    else
        m_entries.append(key, value);
}

void EcuIdentity::remove(std::string_view key) {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const vorn::JsonMember& m) { return m.key == key; }),
                    m_entries.end());
}

std::string EcuIdentity::name() const {
    return text("Name").value_or(std::string());
}

std::string EcuIdentity::version() const {
    for (const char* key : {"VirtualVersion", "Version", "ModuleVersion", "ProjectVersion"})
        if (auto v = scalarText(value(key))) return *v;
    if (auto project = text("ProjectName")) return versionFromProjectName(*project);
    return std::string();
}

std::string EcuIdentity::versionKey() const {
    for (const char* key : {"ModelBuildID", "Version", "EPK", "FileSha1"})
        if (auto v = scalarText(value(key))) return *v;
    return std::string();
}

std::string EcuIdentity::definitionType() const {
    if (auto type = text("DefinitionType"); type && !type->empty()) {
        std::string lower = *type;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower;
    }
    if (has("Name")) return "vyn";
    if (has("ProjectName") || has("ProjectVersion") || has("ModuleVersion")) return "a2l";
    return std::string();
}

bool EcuIdentity::isA2l() const {
    auto type = text("DefinitionType");
    return type && equalsIgnoringCase(*type, "a2l");
}

bool EcuIdentity::isVynDefinition() const {
    const std::string type = definitionType();
    return type == "vyn" || (type.empty() && !version().empty());
}

std::map<std::string, std::string> EcuIdentity::modelVersions() const {
    std::map<std::string, std::string> out;
    const vorn::JsonValue* list = value("ModelVersion");
    if (!list || list->kind() != vorn::JsonValue::Array) return out;
    for (const vorn::JsonValue& entry : list->asArray()) {
        if (entry.kind() != vorn::JsonValue::Object) continue;
        const std::string* n = entry.asObject().findString("n");
        const std::string* v = entry.asObject().findString("v");
        if (n && v) out[*n] = *v;
    }
    return out;
}

EcuIdentity EcuIdentity::baseIdentity() const {
    EcuIdentity base = *this;
    if (base.has("ModelBuildID")) {
        base.remove("ModelBuildID");
        base.remove("ModelVersion");
    }
    base.remove("VirtualVersion");
    return base;
}

bool EcuIdentity::matches(const EcuIdentity& other) const {
    if (!isLegacy() && !other.isLegacy() &&
        scalarText(value("ModelBuildID")) != scalarText(other.value("ModelBuildID")))
        return false;
    return name() == other.name() && version() == other.version();
}

vorn::String EcuIdentity::displayName() const {
    if (empty()) return vorn::String();
    std::string n = name();
    if (n.empty()) {
        for (const char* key : {"ProjectName", "ECU", "FileName"}) {
            n = text(key).value_or(std::string());
            if (!n.empty()) break;
        }
    }
    const std::string v = version();
    if (n.empty() && v.empty()) return vorn::String();
    vorn::String result = fromUtf8(n);
    if (isA2l() || result.length() > 8) {
        if (!v.empty()) result += vorn::String(L" ") + fromUtf8(v);
        return result;
    }
    while (result.length() < 8) result += L' ';
    return result + fromUtf8(v);
}

vorn::String EcuIdentity::displayNameOrUnknown() const {
    vorn::String shown = displayName();
    return shown.isEmpty() ? vorn::tr("Unknown") : shown;
}

bool EcuIdentity::operator==(const EcuIdentity& other) const {
    return sameMembers(m_entries, other.m_entries);
}

}  // namespace vorncom
