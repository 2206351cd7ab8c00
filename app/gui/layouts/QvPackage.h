#pragma once
// The program's package file: the container's entries, dated zero, plus the
// tab-button lists packed with the layouts and custom icons they use, and
// backup packages of the user's whole data folder (and, when asked, of
// every installed ECU definition). A package whose identity is left empty
// takes the identity of the definition the main frame has open.

#include "app/base/install/Package.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class wxWindow;

namespace vorn::layouts {

// What installing a firmware package hands to firmware programming.
struct FirmwareUpgradeRequest {
    String firmware;
    String coprocessorFirmware;
    String calibration;
    std::vector<std::string> passwords;
    bool convertCal = false;
    bool eraseCal = false;
    bool forceVerifyEcuInfo = false;
};

// What packages need of the main frame and the stores above this layer, lent
// at start-up. Unset hooks mean: no definition is open, no programming is
// running or can start, nothing to reload, and a restore may go ahead.
struct PackageHooks {
    std::function<vorncom::EcuIdentity()> openDefinitionIdentity;
    std::function<bool()> firmwareProgrammingAlive;
    std::function<void(const FirmwareUpgradeRequest&)> startFirmwareProgramming;
    // After tab buttons or default tabs were installed.
    std::function<void()> reloadTabButtonsAndLayouts;
    // Closes the open calibration and its pages, asking to save; false when
    // the user cancels.
    std::function<bool()> closeCalibrationForRestore;
    // After a backup was restored: settings reloaded, commands and workspace
    // refreshed.
    std::function<void()> afterRestore;
    // Installs a definition file in the definition store; the store's own
    // installer when unset. False when it failed.
    std::function<bool(const String& path)> installDefinition;

    // ---- making packages ----
    // The file of the open definition; empty when none.
    std::function<String()> openDefinitionPath;
    // Whether a calibration is open, its file (empty while unsaved), and a
    // copy of it saved at a path with its own path kept (false on failure).
    std::function<bool()> calibrationOpen;
    std::function<String()> openCalibrationPath;
    std::function<bool(const String& path)> saveCalibrationCopy;
    // The current work-page layout and the tab buttons written to a path;
    // false when there was nothing to write.
    std::function<bool(const String& path)> writeCurrentLayout;
    std::function<bool(const String& path)> writeTabButtons;
    // Opens a calibration file with its definition (key: the calibration
    // cipher key of an enciphered file) and answers that definition's
    // identity; none when it could not be opened; throws vorn::Exception.
    std::function<std::optional<vorncom::EcuIdentity>(const String& path, const std::string& key)> calibrationIdentity;
    // The identity a conversion template converts to; throws vorn::Exception
    // when the template cannot be read.
    std::function<vorncom::EcuIdentity(const String& path)> conversionTarget;
    // Asks where to save (title, wildcard, start folder); empty on cancel.
    // The toolkit's save dialog when unset.
    std::function<String(wxWindow* parent, const String& title, const String& wildcard, const String& folder)> chooseSaveFile;
    // Whether a definition is installed for an identity; the store's answer
    // when unset.
    std::function<bool(const vorncom::EcuIdentity&)> definitionInstalled;
    // Opens a folder in the file manager; the desktop's opener when unset.
    std::function<void(const String& folder)> exploreFolder;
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
