/*
 * Builds and completes the file names and masks for an ECU's layouts and calibrations, and keeps
 * the calibration browser's folder rules. Name and version are combined into tagged extensions by
 * the shared helpers, with "(All)" handled here beforehand. The folder rules are attributes in a
 * small XML state file that is read again on each query and rewritten on each change. The default
 * calibration path brings these together: configured folder, rules, then the tagged name.
 */
#include "app/base/layouts/FileNaming.h"

#include "app/base/layouts/DefaultLayouts.h"
#include "app/base/settings/AppSettings.h"
#include "ecu/definition/TaggedExtension.h"
#include "ecu/definition/files/CalibrationFolders.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Dom.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FolderScan.h"
#include "framework/core/FromString.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlReader.h"

#include <fstream>
#include <sstream>

namespace vorn::layouts {

namespace {

String allToStar(const String& text) { return text == String(kAllEntry) ? String("*") : text; }

String withoutLeadingDot(const String& text) { return text.StartsWith(".") ? String(text.Mid(1)) : text; }

}  // namespace

String ecuFileMasks(String name, String version, const String& extensions, bool trim) {
    // Trimming comes before the comparison with "(All)", so an entry with stray blanks is
    // recognised only when trim is set.
    if (trim) {
        name = name.trimmed();
        version = version.trimmed();
    }
    return vorncom::taggedWildcard(allToStar(name), allToStar(version), extensions, false);
}

String ecuFileSuffix(String name, String version, const String& extensions, bool trim) {
    if (trim) {
        name = name.trimmed();
        version = version.trimmed();
    }
    if (name == String(kAllEntry) || version == String(kAllEntry)) return extensions;
    return String(".") + vorncom::taggedExtension(name, version, withoutLeadingDot(extensions));
}

String completeFileName(const String& path, const String& defaultExtension) {
    // An existing file is taken as meant, so choosing one never leads to a second, longer name.
    if (defaultExtension.empty() || fileExists(path)) return path;
    StringList extensions;
    String::split(extensions, defaultExtension, L';', false);
    if (extensions.empty()) return path;
    for (const String& extension : extensions)
        if (wildcardMatch(path, String("*") + extension)) return path;
    // Only the first extension of the list is used for completion. With ".ECU.01X00.ZolLayout" the
    // stem is ".ECU.01X00": "Dash.ECU.01X00" gets just ".ZolLayout", while "Dash" gets the whole
    // extension. For a plain ".ZolTune" the stem is empty and matches any path, and the last part
    // is then the full extension anyway.
    const String& first = extensions.front();
    const std::size_t dot = first.rfind(L'.');
    const String stem = dot == String::npos ? String() : String(first.substr(0, dot));
    const String last = dot == String::npos ? first : String(first.substr(dot));
    if (wildcardMatch(path, String("*") + stem)) return path + last;
    return path + first;
}

String layoutSaveSuffix(const String& ecuPart, const String& versionPart) {
    const String ecu = ecuPart.trimmed();
    const String version = versionPart.trimmed();
    if (ecu == String(kAllEntry) || version == String(kAllEntry)) return String(kLayoutExtension);
    return String(".") + vorncom::taggedExtension(ecu, version, String("ZolLayout"));
}

// ---- calibration files ------------------------------------------------------

String calBrowserExtensions(uint32_t kinds) {
    // The table sets the order of the result, not the bit values: 0x09 gives
    // ".ZolAspect;.ZolTune". The folder bit has no row, so a mask of that bit alone gives an empty
    // string.
    static const struct {
        uint32_t bit;
        const char* extension;
    } order[] = {{CalBrowserAspectLegacy, ".ZolAspect"},
                 {CalBrowserAspect, ".ZolAspectx"},
                 {CalBrowserProfile, ".gpr"},
                 {CalBrowserCalibration, ".ZolTune"}};
    String out;
    for (const auto& entry : order) {
        if (!(kinds & entry.bit)) continue;
        if (!out.empty()) out += String(";");
        out += String(entry.extension);
    }
    return out;
}

const CalBrowserKindInfo& calBrowserKind(uint32_t kinds) {
    // Static, so the returned reference stays valid. Calibration is also the answer for a mask
    // with none of the other kinds, including 0.
    static const CalBrowserKindInfo aspect{"aspect", "base_aspects", "Aspects", "last_aspect"};
    static const CalBrowserKindInfo profile{"profile", "base_profile", "Profiles", "last_profile"};
    static const CalBrowserKindInfo calibration{"calibration", "base_cal", "Calibrations", "last_cal"};
    if (kinds & (CalBrowserAspectLegacy | CalBrowserAspect)) return aspect;
    if (kinds & CalBrowserProfile) return profile;
    return calibration;
}

String calBrowserSettingsPath() { return joinPath(appFolder(1, true), String("calbrowser_settings.xml")); }

namespace {

// The state file as a document; an empty one when it is missing or does not
// parse.
void readState(const String& path, Dom& document) {
    document.reset();
    if (!isRegularFile(path)) return;
    std::ifstream in(toFsPath(path), std::ios::binary);
    XmlFormat format;
    // Parse errors are reported through the result instead of thrown. The reset after a failure
    // drops whatever was read up to the error, so callers see either a full document or an empty
    // one.
    format.throwOnError = false;
    if (!format.read(document, in).ok) document.reset();
}

bool readRule(const wchar_t* name) {
    const auto values = readBrowserState(calBrowserSettingsPath());
    const auto found = values.find(String(name));
    if (found == values.end()) return true;
    bool ok = false;
    const bool value = toBool(found->second, &ok);
    // A value that is not a boolean counts like a missing one: the rule is on.
    return ok ? value : true;
}

void writeRule(const wchar_t* name, bool on) {
    writeBrowserState(calBrowserSettingsPath(), {{String(name), String(on ? "1" : "0")}});
}

}  // namespace

std::map<String, String> readBrowserState(const String& path) {
    Dom document;
    readState(path, document);
    std::map<String, String> values;
    const DomElement* settings = document.documentElement();
    // A root element of another name is treated as no state at all.
    if (!settings || settings->name() != String("settings")) return values;
    for (const auto& attribute : settings->attributes()) values[attribute.first] = attribute.second;
    return values;
}

void writeBrowserState(const String& path, const std::map<String, String>& values) {
    Dom document;
    // The existing document is loaded first so that attributes not named in values survive the
    // rewrite.
    readState(path, document);
    DomElement* settings = document.documentElement();
    if (settings && settings->name() != String("settings")) {
        // Some other document: it cannot hold the state, start afresh.
        document.reset();
        // The element belonged to the document just reset, so the pointer must be cleared; the
        // next step then creates a new root, as it does for a missing or damaged file.
        settings = nullptr;
    }
    if (!settings) settings = static_cast<DomElement*>(document.documentNode().append(new DomElement(String("settings"))));
    for (const auto& [name, value] : values) settings->setAttribute(name, value);
    // The text is completed in memory before the file is touched, so an exception while formatting
    // leaves the old state on disk.
    std::ostringstream out;
    XmlFormat format;
    format.write(document, out);
    const std::string bytes = out.str();
    writeFile(path, bytes.data(), bytes.size());
}

bool useEcuFolders() { return readRule(L"use_ecu_folders"); }
bool useVersionFolders() { return readRule(L"use_version_folders"); }
void setUseEcuFolders(bool on) { writeRule(L"use_ecu_folders", on); }
void setUseVersionFolders(bool on) { writeRule(L"use_version_folders", on); }

String calibrationPathFor(const String& folder, const String& baseName, const vorncom::EcuIdentity& identity) {
    const String name = identityEcuName(identity);
    const String version = identityVersion(identity);
    // A folder given by the caller is used as it is; the sub-folder rules apply only to the
    // configured base folder.
    String target = folder;
    if (target.empty()) {
        // The configured folder itself: naming a path chooses no folder for
        // the user, changes no setting and creates nothing.
        target = ::appSettings().user.baseCal;
        if (target.empty()) throw Exception(tr("Base calibration folder not configured (see general preferences)."));
        // The version folder lies inside the ECU folder, so its rule has no effect when the ECU
        // rule is off or the name is empty. With both on, base "Cal", name "ECU" and version
        // "01X00" give "Cal", then "ECU", then "01X00".
        if (useEcuFolders() && !name.empty()) {
            target = joinPath(target, name.trimmed());
            if (useVersionFolders() && !version.empty()) target = joinPath(target, version.trimmed());
        }
    }
    return vorncom::calibrationFileName(target, baseName, name, version, String(".ZolTune"));
}

String completeCalibrationPath(const String& path, const vorncom::EcuIdentity& identity) {
    // An empty path stays empty instead of turning into a bare suffix.
    if (path.empty()) return path;
    const String name = identityEcuName(identity);
    const String version = identityVersion(identity);
    const WildcardList patterns(vorncom::taggedWildcard(name, version, String("ZolTune"), false));
    if (patterns.matches(path)) return path;
    return path + String(".") + vorncom::taggedExtension(name.trimmed(), version.trimmed(), String("ZolTune"));
}

String tabFileNameForEcu(const String& path, const String& extension, const String& name, const String& version) {
    const std::wstring p = path.ToStdWstring();
    const std::wstring e = extension.ToStdWstring();
    std::wstring base = p;
    // The tag is recognised by its length and leading dot alone. For
    // "Dash.12345678.01X00.ZolLayout" the index is 29 - 10 - 15 = 4, a dot, and "Dash" remains.
    // The size test must come first, as it keeps the unsigned subtraction from wrapping; being
    // strict, it also leaves at least one character of the name.
    if (p.size() > e.size() + 15 && p[p.size() - e.size() - 15] == L'.') {
        base = p.substr(0, p.size() - e.size() - 15);
    } else {
        const std::size_t dot = p.rfind(L'.');
        // The extension is removed only if it matches, ignoring case. Any other ending stays part
        // of the name, and a last dot inside a folder name fails the comparison too, so the path
        // is not cut there.
        if (dot != std::wstring::npos && String(p.substr(dot)).CmpNoCase(extension) == 0) base = p.substr(0, dot);
    }
    return String(base) + String(L".") + name + String(L".") + version + extension;
}

}  // namespace vorn::layouts
