#include "ecu/definition/files/FirmwareIdentity.h"

#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/FileStream.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/streams/WholeFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vorncom {

namespace {

bool qualifies(const uint8_t* text) {
    int digits = 0;
    for (int i = 9; i < 13; ++i) digits += std::isdigit(text[i]) ? 1 : 0;
    return digits >= 2;
}

vorn::String firmwareText(const std::string& utf8) { return vorn::fromUtf8(std::vector<char>(utf8.begin(), utf8.end())); }

EcuIdentity identityOfText(const std::string& text) { return EcuIdentity::fromIdentityText(vorn::fromAnsi(text)); }

// Whether a definition is installed for an identity: the caller's answer,
// else the store's, read once when first asked. A file may hold a million
// identity texts; asking the store about each read its manifest each time.
class InstalledCheck {
public:
    explicit InstalledCheck(const std::function<bool(const EcuIdentity&)>& given) : m_given(given) {}
    bool operator()(const EcuIdentity& identity) { return m_given ? m_given(identity) : index().contains(identity); }
    bool text(std::string_view text) {
        return m_given ? m_given(identityOfText(std::string(text))) : index().containsText(text);
    }
    bool given() const { return static_cast<bool>(m_given); }

private:
    InstalledDefinitionIndex& index() {
        if (!m_index) m_index.emplace(EcuInstallHandler::instance());
        return *m_index;
    }

    const std::function<bool(const EcuIdentity&)>& m_given;
    std::optional<InstalledDefinitionIndex> m_index;
};

// Calls found(text, offset) for every 13-byte printable stretch whose last
// 4 bytes hold at least 2 digits, in the order of the file; tells the
// progress, when given, at each megabyte.
template <class Found>
void forEachIdentityText(const uint8_t* begin, const uint8_t* end, Found&& found, const ScanProgress& progress = {}) {
    constexpr std::size_t kProgressStep = std::size_t(1) << 20;
    std::size_t run = 0;
    for (const uint8_t* p = begin; p < end; ++p) {
        if (progress && std::size_t(p - begin) % kProgressStep == 0 &&
            !progress(double(p - begin) / double(end - begin)))
            throw IdentificationStopped();
        if (!std::isprint(*p)) {
            run = 0;
            continue;
        }
        if (++run >= 13 && qualifies(p - 12))
            found(std::string_view(reinterpret_cast<const char*>(p - 12), 13), static_cast<int32_t>(p - 12 - begin));
    }
}

}  // namespace

std::vector<Candidate> scanIdentityTexts(const uint8_t* begin, const uint8_t* end) {
    std::vector<Candidate> candidates;
    forEachIdentityText(begin, end, [&](std::string_view text, int32_t offset) {
        candidates.push_back({std::string(text), offset});
    });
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

namespace {

bool readIdentity(const vorn::String& path, EcuIdentity* identity, InstalledCheck& installed,
                  const ScanProgress& progress = {}) {
    auto handOut = [&](const EcuIdentity& id) {
        if (identity) *identity = id;
        return installed(id);
    };
    std::string ext = vorn::toFsPath(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".finx") {
        EcuIdentity packaged;
        try {
            packaged = PgmFile(path).identity;
        } catch (const std::exception&) {
            return false;
        }
        return handOut(packaged);
    }

    std::vector<uint8_t> bytes;
    if (!vorn::readWholeFile(path, bytes)) throw vorn::Exception(vorn::String(vorn::tr("Cannot open \"%1\"").arg(path)));
    const std::size_t size = bytes.size();
    const uint8_t* data = bytes.data();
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
    // The texts are ranked as they are found, none kept but the best: a
    // file of digits holds one at every byte.
    CandidateChooser chooser(path);
    if (installed.given()) {
        // The caller's check may cost: once per distinct text.
        AnswerPerText answers;
        forEachIdentityText(data, data + size, [&](std::string_view text, int32_t offset) {
            chooser.offer(text, offset, [&](std::string_view t) { return answers.answer(t, [&] { return installed.text(t); }); });
        }, progress);
    } else {
        forEachIdentityText(data, data + size, [&](std::string_view text, int32_t offset) {
            chooser.offer(text, offset, [&](std::string_view t) { return installed.text(t); });
        }, progress);
    }
    const auto chosen = chooser.choice();
    if (!chosen) return false;
    return handOut(identityOfText(chosen->text));
}

}  // namespace

bool readFirmwareIdentity(const vorn::String& path, EcuIdentity* identity,
                          const std::function<bool(const EcuIdentity&)>& isInstalled) {
    InstalledCheck installed(isInstalled);
    return readIdentity(path, identity, installed);
}

IdentificationStopped::IdentificationStopped() : vorn::Exception(vorn::String(vorn::tr("Stopped"))) {}

void identifyFirmwareFile(const vorn::String& path, FirmwareFileInfo& info,
                          const std::function<bool(const EcuIdentity&)>& isInstalled, const ScanProgress& progress) {
    InstalledCheck installed(isInstalled);
    info = FirmwareFileInfo();
    info.path = path;
    if (isDefinitionFile(path)) return;
    auto takeIdentity = [&](const EcuIdentity& id) {
        info.identity = id;
        info.valid = !id.empty();
        info.displayName = id.displayName();
        info.versionText = firmwareText((id.version()));
        FirmwareVersion::tryParse(id.version(), info.version);
    };
    std::string ext = vorn::toFsPath(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".fin") {
        info.kind = FirmwareFileInfo::IdentityFile;
        info.hasIdentity = true;
        EcuIdentity identity;
        info.definitionInstalled = readIdentity(path, &identity, installed, progress);
        takeIdentity(identity);
    } else if (ext == ".bin") {
        info.kind = FirmwareFileInfo::RawImage;
        const FirmwareBinHeader header(path, [&](const EcuIdentity& id) { return installed(id); });
        info.displayName = firmwareText((header.headerText));
        info.versionText = firmwareText((header.versionText));
        info.version = header.version;
        info.identity = header.identity;
        info.valid = !header.headerText.empty();
        info.definitionInstalled = header.hasInstalledDefinition;
        info.packageFlag = header.isCoPro;
        info.hasIdentity = !header.identity.empty();
    } else if (ext == ".finx") {
        info.kind = FirmwareFileInfo::Package;
        info.hasIdentity = true;
        try {
            const PgmFile package(path);
            info.autoClearsCal = package.autoClearsCal;
            info.programsCalFile = package.programsCalFile;
            takeIdentity(package.identity);
            info.definitionInstalled = installed(package.identity);
        } catch (const std::exception&) {
            // An unreadable package is reported as not valid.
            info.valid = false;
        }
    }
}

}  // namespace vorncom
