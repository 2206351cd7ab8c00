#include "app/base/install/Package.h"

#include "app/base/install/EntryNames.h"
#include "framework/core/FolderScan.h"
#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/platform/CodePage.h"
#include "framework/services/crypto/Aes.h"
#include "framework/services/crypto/Blowfish.h"
#include "framework/services/text/Base64.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace qvcore {

namespace fs = std::filesystem;

namespace {

fs::path toPath(const vorn::String& path) { return vorn::toFsPath(path); }

vorn::String fileNamePart(const vorn::String& path) {
    // Sources may be named in either separator.
    std::wstring text = vorn::toStdWString(path);
    const std::size_t slash = text.find_last_of(L"/\\");
    return vorn::String(slash == std::wstring::npos ? text : text.substr(slash + 1));
}

vorn::Blowfish passwordCipher() {
    vorn::Blowfish cipher;
    const std::string key = vorn::toUtf8(packagePasswordKey());
    const uint8_t zeroVector[8] = {};
    cipher.setKey(key.data(), key.size(), zeroVector);
    return cipher;
}

bool addText(vorn::ZipWriter& archive, const std::string& text, const wchar_t* name, const vorn::ZipWriteInfo& info) {
    return archive.addBuffer(text.data(), text.size(), vorn::String(name), info);
}

constexpr std::size_t kPasswordSalt = 32;

vorn::String utf8Text(const std::vector<uint8_t>& bytes) {
    return vorn::fromUtf8(std::vector<char>(bytes.begin(), bytes.end()));
}

}  // namespace

vorn::String packagePasswordKey() {
    const vorn::String fallback(kDefaultPackagePasswordKey);
    vorn::ISettings* settings = vorn::appSettings();
    if (!settings) return fallback;
    const vorn::String value = settings->value(vorn::String(kPackagePasswordKeySetting)).toString();
    return value.isEmpty() ? fallback : value;
}

Package::Package() = default;
Package::~Package() = default;

bool Package::flag(const wchar_t* key) const {
    const auto found = m_properties.find(vorn::String(key));
    return found != m_properties.end() && found->second.toBool();
}

vorn::ZipWriteInfo Package::entryInfo(const vorn::String* source) const {
    vorn::ZipWriteInfo info;
    if (m_zeroDates) return info;
    if (source)
        info.setFromFile(*source);
    else
        info.setTimeNow();
    return info;
}

void Package::create(const vorn::String& path) {
    m_closeSucceeded = false;
    vorn::ZipWriter archive;
    if (!archive.open(path))
        throw PackageException(vorn::tr("Package: Failed to create file: ") + path);
    m_path = path;
    m_added.clear();
    try {
        write(archive);
    } catch (...) {
        // What was written before the failure stays in the archive.
        archive.close();
        throw;
    }
    m_closeSucceeded = archive.close();
}

bool Package::addFile(vorn::ZipWriter& archive, const vorn::String& source, const vorn::String& entryName) {
    if (m_added.count(source)) return true;
    std::ifstream in(toPath(source), std::ios::binary);
    if (!in) return false;
    if (!archive.addStream(in, entryName, entryInfo(&source))) return false;
    m_added.insert(source);
    return true;
}

void Package::addFolder(vorn::ZipWriter& archive, const std::vector<vorn::String>& files, const wchar_t* folder) {
    for (const vorn::String& file : files)
        addFile(archive, file, vorn::String(folder) + L"\\" + fileNamePart(file));
}

void Package::write(vorn::ZipWriter& archive) {
    if (!m_identity.empty()) {
        if (!addText(archive, m_identity.toJson(), L"identity", entryInfo(nullptr)))
            throw PackageException(vorn::tr("Failed to add ecu version to the package."));
        if (!addText(archive, m_identity.name(), L"name", entryInfo(nullptr)))
            throw PackageException(vorn::tr("Failed to add ecu name to the package."));
        if (!addText(archive, m_identity.version(), L"version", entryInfo(nullptr)))
            throw PackageException(vorn::tr("Failed to add ecu version to the package."));
    }
    if (!m_properties.empty()) {
        bool ok = false;
        const vorn::String json = vorn::Variant(m_properties).toJson(&ok);
        if (!ok) throw PackageException(vorn::tr("Failed to serialize properties."));
        if (!addText(archive, vorn::toUtf8(json), L"properties", entryInfo(nullptr)))
            throw PackageException(vorn::tr("Failed to add properties to the package."));
    }
    addFolder(archive, m_definitions, L"vyn");
    addFolder(archive, m_definitionsToInstall, L"vyn_install");
    addFolder(archive, m_firmware, L"fin");
    addFolder(archive, m_calibrations, L"cal");
    addFolder(archive, m_conversions, L"conv");
    addFolder(archive, m_defaultTabs, L"default_tabs");
    addFolder(archive, m_vcsFiles, L"vcs");
    addFolder(archive, m_aspects, L"aspect");
    if (!m_control.empty() && !addText(archive, m_control, L"control", entryInfo(nullptr)))
        throw PackageException(vorn::tr("Failed to add passwords to the package."));
}

void Package::open(const vorn::String& path) {
    if (!m_reader.open(path)) throw PackageException(vorn::tr("Package: Failed to open archive: ") + path);
    m_path = path;
    readProperties();
    readIdentity();
}

void Package::readProperties() {
    const vorn::String text = readEntry(L"properties");
    if (text.isEmpty()) return;
    bool ok = false;
    vorn::VariantMap map = vorn::Variant::parseJsonObject(text, &ok);
    if (ok) m_properties = std::move(map);
}

void Package::readIdentity() {
    const vorn::String json = readEntry(L"identity");
    if (!json.isEmpty()) {
        vorncom::EcuIdentity identity;
        identity.parseJson(vorn::toUtf8(json));
        m_identity = identity;
        return;
    }
    const vorn::String name = readEntry(L"name");
    const vorn::String version = readEntry(L"version");
    m_identity = name.isEmpty() && version.isEmpty() ? vorncom::EcuIdentity()
                                                     : vorncom::EcuIdentity::fromNameAndVersion(name, version);
}

int Package::findEntry(const vorn::String& name) {
    vorn::ZipEntryInfo info;
    return m_reader.find([&name](const vorn::ZipEntryInfo& entry) { return entry.name == name; }, info);
}

vorn::String Package::readEntry(const vorn::String& name) {
    const int index = findEntry(name);
    if (index < 0) return vorn::String();
    std::vector<uint8_t> bytes;
    if (!m_reader.extract(static_cast<unsigned>(index), bytes)) return vorn::String();
    return utf8Text(bytes);
}

std::vector<vorn::String> Package::entryNames() {
    std::vector<vorn::String> names;
    vorn::ZipEntryInfo info;
    for (int i = m_reader.find([](const vorn::ZipEntryInfo&) { return true; }, info); i >= 0;
         i = m_reader.find([](const vorn::ZipEntryInfo&) { return true; }, info, static_cast<unsigned>(i) + 1))
        names.push_back(info.name);
    return names;
}

bool Package::extractEntry(unsigned index, const vorn::String& target) {
    std::error_code ignored;
    const fs::path path = toPath(target);
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return true;
    if (!m_reader.extract(index, out)) return true;
    out.close();
    return !out;
}

bool Package::extractEntryBelow(unsigned index, const vorn::String& folder, vorn::String* written) {
    if (!m_reader.goTo(index)) return true;
    vorn::ZipEntryInfo info;
    if (!m_reader.currentInfo(info)) return true;
    const vorn::String target = entryPathBelow(folder, info.name);
    if (written) *written = target;
    return extractEntry(index, target);
}

bool Package::hasMatch(const wchar_t* pattern) {
    vorn::ZipEntryInfo info;
    const vorn::String wildcard(pattern);
    return m_reader.find([&wildcard](const vorn::ZipEntryInfo& entry) { return vorn::wildcardMatch(entry.name, wildcard); },
                         info) >= 0;
}

void Package::addPassword(const std::string& password) {
    const std::wstring wide = vorn::toStdWString(vorn::fromUtf8(std::vector<char>(password.begin(), password.end())));
    std::vector<uint8_t> plain(kPasswordSalt);
    vorn::randomBytes(plain);
    for (wchar_t ch : wide) {
        bool mapped = false;
        const char byte = vorn::platform::wideToWindows1252(ch, &mapped);
        if (!mapped)
            throw PackageException(vorn::tr("A package password may only hold characters of the Windows-1252 code page."));
        plain.push_back(static_cast<uint8_t>(byte));
    }
    // PKCS#7: 1 to 8 bytes, each the count, so every length comes back.
    const std::size_t pad = vorn::Blowfish::kBlockSize - plain.size() % vorn::Blowfish::kBlockSize;
    plain.insert(plain.end(), pad, static_cast<uint8_t>(pad));
    std::vector<uint8_t> cipher(plain.size());
    passwordCipher().encrypt(plain.data(), cipher.data(), plain.size());
    m_control += vorn::base64Encode(cipher);
    m_control += '\n';
}

namespace {

// The password of one enciphered line; empty when the line is damaged.
std::string decipherPassword(const vorn::Blowfish& cipher, const std::string& line) {
    std::vector<uint8_t> bytes;
    try {
        bytes = vorn::base64Decode(line);
    } catch (const vorn::Exception&) {
        return {};
    }
    if (bytes.size() < kPasswordSalt + vorn::Blowfish::kBlockSize || bytes.size() % vorn::Blowfish::kBlockSize != 0)
        return {};
    std::vector<uint8_t> plain(bytes.size());
    cipher.decrypt(bytes.data(), plain.data(), bytes.size());
    const std::size_t pad = plain.back();
    if (pad < 1 || pad > vorn::Blowfish::kBlockSize || plain.size() < kPasswordSalt + pad) return {};
    for (std::size_t i = plain.size() - pad; i < plain.size(); ++i)
        if (plain[i] != pad) return {};
    std::wstring wide;
    for (std::size_t i = kPasswordSalt; i < plain.size() - pad; ++i)
        wide.push_back(vorn::platform::windows1252ToWide(plain[i]));
    return vorn::toUtf8(vorn::String(wide));
}

}  // namespace

std::vector<std::string> Package::passwords() {
    std::vector<std::string> out;
    const vorn::String text = readEntry(L"control");
    if (text.isEmpty()) return out;
    const vorn::Blowfish cipher = passwordCipher();
    std::istringstream lines(vorn::toUtf8(text));
    for (std::string line; std::getline(lines, line);) out.push_back(decipherPassword(cipher, line));
    return out;
}

vorn::String Package::identityName(const vorn::String& path) {
    try {
        Package package;
        package.open(path);
        return package.identity().displayNameOrUnknown();
    } catch (const PackageException&) {
        return vorn::tr("Unknown");
    }
}

}  // namespace qvcore
