/*
 * Works out where calibration files go and what they are called, from settings in the registry.
 * Registry errors do not reach the caller: a failed read leaves the folder found so far or a
 * built-in default. calibrationFileName() falls back on defaultCalibrationFolder() when it is
 * given no folder.
 */
#include "ecu/definition/files/CalibrationFolders.h"

#include "framework/core/TextConversion.h"
#include "framework/services/system/Registry.h"

#include <exception>
#include <vector>

namespace vorncom {

namespace {

vorn::String utf8(const std::string& text) { return vorn::fromUtf8(std::vector<char>(text.begin(), text.end())); }

vorn::String trimmed(vorn::String text) {
    text.Trim(true).Trim(false);
    return text;
}

vorn::String withSeparator(const vorn::String& folder) { return folder.EndsWith("/") ? folder : folder + "/"; }

}  // namespace

vorn::String typeFolderName(int kind) {
    // These names are also the value names looked up under "Dir", so renaming one would lose the
    // user's stored setting. The limit 7 below has to follow the size of the table.
    static const char* const kNames[] = {"Template", "Dash", "Fin", "Vyn", "Cal", "Log", "Export"};
    return kind >= 0 && kind < 7 ? vorn::String(kNames[kind]) : vorn::String();
}

vorn::String defaultCalibrationFolder(const vorn::String& name, const vorn::String& version) {
    const vorn::String dir = vorn::registryKeyPath() + "\\Dir";
    const vorn::String defaultsPath = vorn::registryKeyPath() + "\\Defaults";
    vorn::String folder;
    try {
        vorn::RegistryKey key(vorn::HKEY_CURRENT_USER);
        key.open(dir);
        bool ok = false;
        folder = key.queryValue(typeFolderName(4), &ok).toString(vorn::String(), &ok);
        // A key that opens but lacks the value is turned into an exception too, so both cases
        // reach the fallback below.
        if (!ok) throw vorn::RegistryException(vorn::String("missing"), 2);
    } catch (const vorn::Exception&) {
        folder = "/Calibrations";
        try {
            vorn::RegistryKey key(vorn::HKEY_CURRENT_USER);
            key.create(dir);
            // Stores the default for the next call. If the write fails, the default is still used
            // for this one.
            key.setValue(typeFolderName(4), vorn::RegistryValue(withSeparator(folder)));
        } catch (const vorn::Exception&) {
        }
    }
    try {
        vorn::RegistryKey defaults(vorn::HKEY_CURRENT_USER);
        defaults.open(defaultsPath, vorn::KEY_READ);
        // The last folder used takes precedence and is returned as it is, without name or version
        // folders.
        if (defaults.getBool("UseLastDirectory", false)) {
            vorn::RegistryKey key(vorn::HKEY_CURRENT_USER);
            key.open(dir, vorn::KEY_READ);
            return key.queryValue(vorn::String("LastCalDir")).toString();
        }
        if (!name.empty() && defaults.getBool("UseECUDirectories", false)) {
            // With both settings on, "/Calibrations", "Def" and "3.10" give
            // "/Calibrations/Def/3.10/". The version folder exists only inside a name folder.
            folder = withSeparator(folder) + name + "/";
            if (defaults.getBool("UseVersionDirectories", false) && !version.empty()) folder += version + "/";
        }
    } catch (const vorn::Exception&) {
    }
    return folder;
}

vorn::String calibrationFileName(const vorn::String& folder, const vorn::String& base, const vorn::String& name,
                                 const vorn::String& version, const vorn::String& suffix) {
    const vorn::String n = trimmed(name), v = trimmed(version);
    const vorn::String where = folder.empty() ? defaultCalibrationFolder(n, v) : folder;
    vorn::String result = withSeparator(where) + base;
    // Folder "/c", base "Tune", name " Def ", version "3.10" and suffix ".cal" give
    // "/c/Tune.Def.3.10.cal", and "/c/Tune.Def.cal" when the version is blank.
    result += v.empty() ? "." + n + suffix : "." + n + "." + v + suffix;
    return result;
}

vorn::String calibrationFileName(const vorn::String& folder, const vorn::String& base, const EcuIdentity& identity,
                                 const vorn::String& suffix) {
    return calibrationFileName(folder, base, utf8(identity.name()), utf8(identity.version()), suffix);
}

vorn::String legacyDefinitionFolder() {
    try {
        vorn::RegistryKey key(vorn::HKEY_CURRENT_USER);
        key.open(vorn::registryKeyPath() + "\\Dir", vorn::KEY_READ);
        bool ok = false;
        const vorn::String folder = key.queryValue(typeFolderName(3), &ok).toString(vorn::String(), &ok);
        return ok ? folder : vorn::String();
    } catch (const std::exception&) {
        return vorn::String();
    }
}

}  // namespace vorncom
