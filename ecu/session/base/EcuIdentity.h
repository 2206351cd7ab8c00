#pragma once
// The key/value identity of an ECU or of a definition file: an ordered list of
// entries, each a UTF-8 key and a JSON value (texts for most keys). The
// installed definitions are found by it, calibration files and layouts carry
// it as JSON text, and the connected ECU reports one.

#include "framework/core/String.h"
#include "framework/services/json/JsonValue.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorncom {

class EcuIdentity {
public:
    EcuIdentity() = default;

    // The identity of a VYN definition: "Name", "Version" and
    // "DefinitionType" "vyn", the texts as given (padding kept).
    static EcuIdentity fromNameAndVersion(const vorn::String& name, const vorn::String& version);
    // The 13-character identity text: an 8-character name followed by a
    // 5-character version, split without trimming.
    static EcuIdentity fromIdentityText(const vorn::String& text);
    // Text entries in the order given.
    static EcuIdentity fromPairs(const std::vector<std::pair<std::string, std::string>>& pairs);

    // Replaces the entries by the members of the JSON object in the UTF-8
    // text. False when the text does not parse or holds no object; the
    // identity is then empty.
    bool parseJson(std::string_view utf8);
    bool fromJson(std::string_view utf8) { return parseJson(utf8); }
    bool fromText(std::string_view utf8) { return parseJson(utf8); }
    // The compact JSON form; parsing it gives the same entries back.
    std::string toJson() const;

    const vorn::JsonObject& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    void clear() { m_entries.clear(); }

    bool has(std::string_view key) const;
    // The value of the key; null when it is absent.
    const vorn::JsonValue* value(std::string_view key) const;
    // The text value of the key; none when the key is absent or holds no text.
    std::optional<std::string> text(std::string_view key) const;
    std::optional<std::string> get(std::string_view key) const { return text(key); }
    // A number value of the key; none when it is absent or no number.
    std::optional<double> number(std::string_view key) const;
    // Whether the key holds a true value: true, a number other than 0, or
    // the text "1" or "true" (any case).
    bool isTrue(std::string_view key) const;

    // Setters replace the value of the first entry with the key, or append
    // an entry.
    void set(const std::string& key, const std::string& utf8);
    void set(const std::string& key, const char* utf8) { set(key, std::string(utf8 ? utf8 : "")); }
    void set(const std::string& key, const vorn::String& text);
    void set(const std::string& key, bool value);
    void setNumber(const std::string& key, int64_t value);
    void setValue(const std::string& key, const vorn::JsonValue& value);
    void setValue(const std::string& key, const vorn::String& text) { set(key, text); }
    // Removes every entry with the key.
    void remove(std::string_view key);

    void setName(const vorn::String& name) { set("Name", name); }
    void setVersion(const vorn::String& version) { set("Version", version); }
    void setHasCalBlockTransfer(bool on) { setNumber("HasCalBlockTransfer", on ? 1 : 0); }
    bool hasCalBlockTransfer() const { return isTrue("HasCalBlockTransfer"); }

    // The "Name" text (UTF-8), empty when absent.
    std::string name() const;
    // The version text (UTF-8): "VirtualVersion", else "Version", else
    // "ModuleVersion", else "ProjectVersion", else the version part of
    // "ProjectName"; empty when none.
    std::string version() const;
    // The value of the first of "ModelBuildID", "Version", "EPK" and
    // "FileSha1" that is present; empty when none is. It tells the builds of
    // one ECU name apart.
    std::string versionKey() const;
    std::string buildKey() const { return versionKey(); }
    // "vyn", "a2l" (from "DefinitionType", lower-cased) or the type the other
    // keys imply; empty when nothing tells.
    std::string definitionType() const;
    bool isA2l() const;
    bool isVynDefinition() const;
    // An identity the ECU reported from its identity block alone.
    bool isLegacy() const { return isTrue("LegacyIdentity"); }
    bool hasModel() const { return has("ModelBuildID"); }
    // The "ModelVersion" entries that have text members "n" and "v", by n; a
    // later entry replaces an earlier one with the same n.
    std::map<std::string, std::string> modelVersions() const;

    // The identity without its build keys: "ModelBuildID" and
    // "ModelVersion" when "ModelBuildID" is present, and "VirtualVersion".
    EcuIdentity baseIdentity() const;
    EcuIdentity withoutBuildKeys() const { return baseIdentity(); }

    // Whether both identities denote the same definition: unless either is
    // a legacy identity their "ModelBuildID" values agree (absent on both
    // counts as agreeing), then names and versions agree.
    bool matches(const EcuIdentity& other) const;
    static bool matches(const EcuIdentity& a, const EcuIdentity& b) { return a.matches(b); }

    // The name, with its version: for A2L identities and names longer than 8
    // characters "name version"; otherwise the name padded to 8 characters
    // followed directly by the version. Empty when both are empty.
    vorn::String displayName() const;
    // The display name, or "Unknown" when it is empty.
    vorn::String displayNameOrUnknown() const;

    // Same entries in the same order, with values of the same kind and content
    // (numbers by value).
    bool operator==(const EcuIdentity& other) const;
    bool operator!=(const EcuIdentity& other) const { return !(*this == other); }

private:
    vorn::JsonObject m_entries;
};

}  // namespace vorncom
