#include "ecu/definition/files/FirmwareIdentity.h"

#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/FileStream.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/streams/MemoryMappedFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

namespace vorncom {

namespace {

// The end of the balanced JSON value starting at start, or null when the
// range ends first or the value is not an object or array.
const uint8_t* balancedEnd(const uint8_t* start, const uint8_t* end) {
    if (start >= end) return nullptr;
    if (*start != '{' && *start != '[') return start + 1;
    int depth = 0;
    bool inString = false;
    for (const uint8_t* p = start; p < end; ++p) {
        if (inString) {
            if (*p == '\\') ++p;
            else if (*p == '"') inString = false;
            continue;
        }
        if (*p == '"') inString = true;
        else if (*p == '{' || *p == '[') ++depth;
        else if (*p == '}' || *p == ']') {
            if (--depth == 0) return p + 1;
        }
    }
    return nullptr;
}

bool qualifies(const uint8_t* text) {
    int digits = 0;
    for (int i = 9; i < 13; ++i) digits += std::isdigit(text[i]) ? 1 : 0;
    return digits >= 2;
}

EcuIdentity identityOfText(const std::string& text) { return EcuIdentity::fromIdentityText(vorn::fromAnsi(text)); }

}  // namespace

bool findIdentityObject(const uint8_t* begin, const uint8_t* end, EcuIdentity& identity) {
    static const char kKey[] = "\"Name\":";
    for (const uint8_t* from = begin;;) {
        const uint8_t* match = std::search(from, end, kKey, kKey + 7);
        if (match == end || end - match < 7) return false;
        const uint8_t* start = match;
        while (start > begin && *start != '{') --start;
        if (const uint8_t* stop = balancedEnd(start, end)) {
            identity.parseJson(std::string_view(reinterpret_cast<const char*>(start), static_cast<std::size_t>(stop - start)));
            return true;
        }
        from = match + 1;
    }
}

std::vector<Candidate> scanIdentityTexts(const uint8_t* begin, const uint8_t* end) {
    std::vector<Candidate> candidates;
    std::size_t run = 0;
    for (const uint8_t* p = begin; p < end; ++p) {
        if (!std::isprint(*p)) {
            run = 0;
            continue;
        }
        if (++run >= 13 && qualifies(p - 12))
            candidates.push_back({std::string(reinterpret_cast<const char*>(p - 12), 13),
                                  static_cast<int32_t>(p - 12 - begin)});
    }
    return candidates;
}

bool isDefinitionFile(const vorn::String& path) {
    try {
        vorn::TFileStream stream(vorn::toStdWString(path), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
        return startsWithDefinitionHeader(stream);
    } catch (const vorn::EStreamError&) {
        throw;
    } catch (const vorn::Exception&) {
        throw vorn::Exception(vorn::String(vorn::tr("Cannot open \"%1\"").arg(path)));
    }
}

bool readFirmwareIdentity(const vorn::String& path, EcuIdentity* identity,
                          const std::function<bool(const EcuIdentity&)>& isInstalled) {
    auto installed = [&](const EcuIdentity& id) { return isInstalled ? isInstalled(id) : isEcuDefinitionInstalled(id); };
    auto handOut = [&](const EcuIdentity& id) {
        if (identity) *identity = id;
        return installed(id);
    };
    std::string ext = std::filesystem::path(vorn::toStdWString(path)).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".finx") return false;

    vorn::MemoryMappedFile file(vorn::toStdWString(path), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
    const std::size_t size = static_cast<std::size_t>(file.size());
    const auto* data = size ? static_cast<const uint8_t*>(file.mapWhole(false)) : nullptr;
    if (size && !data) throw vorn::Exception(vorn::String(vorn::tr("Cannot open \"%1\"").arg(path)));
    EcuIdentity found;
    if (size && findIdentityObject(data, data + size, found)) return handOut(found);
    if (ext == ".bin") return false;
    auto startsWith = [&](const char* text) { return size >= std::strlen(text) && std::memcmp(data, text, std::strlen(text)) == 0; };
    if (startsWith("VORN INI File") || startsWith("CORVANE")) return false;
    for (int32_t offset : standardOffsets) {
        if (size < static_cast<std::size_t>(offset) + 13) continue;
        const EcuIdentity atOffset = identityOfText(std::string(reinterpret_cast<const char*>(data + offset), 13));
        if (installed(atOffset)) {
            if (identity) *identity = atOffset;
            return true;
        }
    }
    const auto candidates = size ? scanIdentityTexts(data, data + size) : std::vector<Candidate>();
    const auto chosen = chooseCandidate(candidates, path,
                                        [&](const Candidate& c) { return installed(identityOfText(c.text)); });
    if (!chosen) return false;
    return handOut(identityOfText(chosen->text));
}

}  // namespace vorncom
