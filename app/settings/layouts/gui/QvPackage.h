#pragma once
// The program's package file: the container's entries, dated zero, plus the
// tab-button lists packed with the layouts and custom icons they use, and
// backup packages of the user's whole data folder (and, when asked, of
// every installed ECU definition). A package whose identity is left empty
// takes the identity of the definition the main frame has open.

#include "app/install/base/Package.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"

#include <functional>

namespace vorn::layouts {

// What packages need of the main frame, lent at start-up; unset means no
// definition is open.
struct PackageHooks {
    std::function<vorncom::EcuIdentity()> openDefinitionIdentity;
};
void setPackageHooks(PackageHooks hooks);
const PackageHooks& packageHooks();

// The file extension of packages, and the older one every dialog accepts.
inline constexpr const wchar_t* kPackageExtension = L".CalvixPkg";
inline constexpr const wchar_t* kLegacyPackageExtension = L".qvpkg";

}  // namespace vorn::layouts

class QvPackage : public qvcore::Package {
public:
    QvPackage();

    // Writes the whole package at path, replacing a file there; true when
    // the archive closed without an error. Throws PackageException
    // "Package: Failed to create file: " and the path.
    bool save(const vorn::String& path);
    // Writes a backup package: every file below the user data folder under
    // "user_files", and with includeDefinitions every file below the ECU
    // definitions folder under "common_vyn"; ".tmp" files are left out. A
    // file that cannot be added is listed in one error box; false then, and
    // false when the archive cannot be made.
    bool writeBackup(const vorn::String& path, bool includeDefinitions);

    // The tab-button lists (".vtb") to pack.
    void addTabButtonsFile(const vorn::String& path) { addDerivedFile(path); }

    // The two folders a backup reads; the standard ones unless set (tests).
    void setBackupFolders(const vorn::String& userData, const vorn::String& definitions);

protected:
    void write(vorn::ZipWriter& archive) override;

private:
    void writeTabButtons(vorn::ZipWriter& archive, const vorn::String& path);

    vorn::String m_userDataFolder;
    vorn::String m_definitionsFolder;
};
