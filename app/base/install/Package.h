#pragma once
// The package container: one zip archive that carries what a user needs to
// set up the program for one ECU (definition, firmware, calibration,
// conversion, tab, "vcs" and aspect files, the ECU's identity, the
// properties that steer installation, and the obfuscated passwords of
// enciphered definition files). The container writes its lists in a fixed
// layout and reads an archive back; the package files of the program build
// on it and add folders of their own.
//
// The passwords are obfuscated, not protected: Blowfish under a key that
// every copy of the program knows (the setting "packages/password_key",
// with the built-in key as its default, so that packages stay readable
// between installations). Each is enciphered as 32 random bytes, the
// password in Windows-1252 and PKCS#7 padding to whole blocks.

#include "app/base/install/PackageSupport.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/services/streams/ZipReader.h"
#include "framework/services/streams/ZipWriter.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace qvcore {

inline constexpr const wchar_t* kPackagePasswordKeySetting = L"packages/password_key";
inline constexpr const wchar_t* kDefaultPackagePasswordKey = L"{3C71A9D2-5E84-4b17-8A63-E29F04B6C5D1}";
// The setting's value, else the built-in key.
vorn::String packagePasswordKey();

class Package {
public:
    Package();
    virtual ~Package();
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    // Writes a new archive at path with every entry of the layout; throws
    // PackageException "Package: Failed to create file: " and the path.
    virtual void create(const vorn::String& path);
    // Opens the archive for reading and reads its properties and identity;
    // throws PackageException "Package: Failed to open archive: " and the
    // path.
    virtual void open(const vorn::String& path);

    const vorn::String& path() const { return m_path; }

    // ---- the lists ----
    void addFirmware(const vorn::String& path) { m_firmware.push_back(path); }
    void addDefinition(const vorn::String& path) { m_definitions.push_back(path); }
    void addDefinitionToInstall(const vorn::String& path) { m_definitionsToInstall.push_back(path); }
    void addCalibration(const vorn::String& path) { m_calibrations.push_back(path); }
    void addConversion(const vorn::String& path) { m_conversions.push_back(path); }
    void addDefaultTab(const vorn::String& path) { m_defaultTabs.push_back(path); }
    void addDerivedFile(const vorn::String& path) { m_derived.push_back(path); }
    void addVcsFile(const vorn::String& path) { m_vcsFiles.push_back(path); }
    void addAspect(const vorn::String& path) { m_aspects.push_back(path); }
    const std::vector<vorn::String>& derivedFiles() const { return m_derived; }

    const vorncom::EcuIdentity& identity() const { return m_identity; }
    void setIdentity(const vorncom::EcuIdentity& identity) { m_identity = identity; }
    const vorn::VariantMap& properties() const { return m_properties; }

    bool eraseCal() const { return flag(L"EraseCal"); }
    void setEraseCal(bool on) { m_properties[vorn::String(L"EraseCal")] = vorn::Variant(on); }
    bool forceVerifyEcuInfo() const { return flag(L"ForceVerifyEcuInfo"); }
    void setForceVerifyEcuInfo(bool on) { m_properties[vorn::String(L"ForceVerifyEcuInfo")] = vorn::Variant(on); }
    bool convertCal() const { return flag(L"ConvertCal"); }
    void setConvertCal(bool on) { m_properties[vorn::String(L"ConvertCal")] = vorn::Variant(on); }

    // Options the derived package gives a meaning to.
    bool options[4] = {true, true, true, true};
    int32_t option = 0;

    // ---- passwords ----
    // Obfuscates the text (UTF-8) and appends its Base64 line (ended by LF)
    // to the control text. Throws PackageException when the text holds a
    // character that Windows-1252 cannot store; the control text is then
    // unchanged.
    void addPassword(const std::string& password);
    const std::string& control() const { return m_control; }
    // The passwords of the open archive's "control" entry, in order, as
    // UTF-8; empty without that entry. A line that does not decode gives an
    // empty text.
    std::vector<std::string> passwords();

    // ---- reading the open archive ----
    // The entry's text (UTF-8); empty when no entry has the name.
    vorn::String readEntry(const vorn::String& name);
    // Writes the entry's bytes to target (parent folders created, the file
    // truncated); true when it FAILED, false on success.
    bool extractEntry(unsigned index, const vorn::String& target);
    // The entry's bytes below folder, at the place its name gives; throws
    // UnsafeEntryName for a name that is absolute or leaves the folder. True
    // when it failed, as extractEntry.
    bool extractEntryBelow(unsigned index, const vorn::String& folder, vorn::String* written = nullptr);
    std::vector<vorn::String> entryNames();

    bool hasUserFiles() { return hasMatch(L"user_files\\*.*"); }
    bool hasFirmware() { return hasMatch(L"fin\\*.*"); }
    bool hasDefinitions() { return hasMatch(L"vyn\\*.*") || hasMatch(L"vyn_install\\*.*"); }
    bool hasConversions() { return hasMatch(L"conv\\*.*"); }
    bool hasDefaultTabs() { return hasMatch(L"default_tabs\\*.*"); }
    bool hasTabButtons() { return hasMatch(L"tab_buttons\\*.*"); }
    bool hasVcsFiles() { return hasMatch(L"vcs\\*.*"); }

    // The display name of the package's identity; "Unknown" without one or
    // for a file that is no archive.
    static vorn::String identityName(const vorn::String& path);

protected:
    // Writes the entries of the layout in order; a derived package calls it
    // from its own and adds its folders.
    virtual void write(vorn::ZipWriter& archive);
    // Adds the file once per run under entryName; true when it is (or
    // already was) in the archive.
    bool addFile(vorn::ZipWriter& archive, const vorn::String& source, const vorn::String& entryName);
    void addFolder(vorn::ZipWriter& archive, const std::vector<vorn::String>& files, const wchar_t* folder);
    vorn::ZipReader& reader() { return m_reader; }
    // Sets the path and starts a new run of addFile, for derived packages
    // that write an archive of their own.
    void beginWriting(const vorn::String& path) {
        m_path = path;
        m_added.clear();
    }
    // Whether the last create closed its archive without an error.
    bool lastCloseSucceeded() const { return m_closeSucceeded; }
    // Entries dated zero instead of by the source file or the clock.
    void setZeroDates(bool on) { m_zeroDates = on; }
    vorn::ZipWriteInfo entryInfo(const vorn::String* source) const;

private:
    bool flag(const wchar_t* key) const;
    bool hasMatch(const wchar_t* pattern);
    int findEntry(const vorn::String& name);
    void readProperties();
    void readIdentity();

    vorn::String m_path;
    std::set<vorn::String> m_added;
    vorn::ZipReader m_reader;
    vorncom::EcuIdentity m_identity;
    std::vector<vorn::String> m_firmware, m_definitions, m_definitionsToInstall, m_calibrations, m_conversions,
        m_defaultTabs, m_derived, m_vcsFiles, m_aspects;
    std::string m_control;
    vorn::VariantMap m_properties;
    bool m_closeSucceeded = false;
    bool m_zeroDates = false;
};

}  // namespace qvcore
