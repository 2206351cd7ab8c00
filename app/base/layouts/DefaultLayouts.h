#pragma once
// Installed layouts and the default layout of an ECU.
//
// An ECU's layouts lie in two folders, each with one sub-folder per
// variant holding that variant's layouts in their versions:
//   factory: <common application data>/layouts/<ECU name>/<variant>/
//   user:    <user application data>/layouts/<ECU name>/<variant>/
// The user settings remember, per ECU name, the variant last used
// ("layout_variant/" + ECU name). Everything here runs on the GUI thread.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"
#include "framework/services/parsers/VersionCode.h"

#include <utility>
#include <vector>

namespace vorn::layouts {

// The version a layout without one in its name counts as.
inline constexpr const char* kNoLayoutVersion = "00X00";
inline constexpr const char* kLayoutVariantKey = "layout_variant/";
inline constexpr const char* kLayoutExtension = ".ZolLayout";

struct DefaultLayoutCandidate {
    VersionCode version;
    String variant;
    String path;
    bool found() const { return !path.empty(); }
};

// (factory folder, user folder) of the identity's ECU name; the two
// application data folders are created when missing.
std::pair<String, String> layoutFolders(const vorncom::EcuIdentity& identity);
// The variant folders of both, each name once (case ignored, the first
// spelling met wins), empty folders left out, sorted.
std::vector<String> layoutVariants(const vorncom::EcuIdentity& identity);
// The layouts of one variant folder, ascending by version.
std::vector<DefaultLayoutCandidate> layoutCandidates(const String& baseFolder, const String& variant);
// The newest candidate not above the ECU version, else the oldest; none for
// an empty list. The candidates are sorted ascending.
DefaultLayoutCandidate bestCandidate(const std::vector<DefaultLayoutCandidate>& sorted, const VersionCode& ecuVersion);
// The better of the factory and the user folder's best for the variant.
DefaultLayoutCandidate findDefaultLayout(const vorncom::EcuIdentity& identity, const String& variant);
String findVariantLayout(const vorncom::EcuIdentity& identity, const String& variant);
// One path per variant that has a layout, in variant order.
std::vector<String> defaultLayoutPaths(const vorncom::EcuIdentity& identity);
// Every layout of the ECU in both folders, all variants and versions.
std::vector<String> allInstalledLayouts(const vorncom::EcuIdentity& identity);

// Copies the layout into the user folder's variant folder (replacing a file
// there) and makes its variant the remembered one. A file that already is
// the destination is not copied onto itself. Returns the installed path;
// throws vorn::Exception for a file without identity or a failed copy.
String installLayout(const String& path);
// Remembers the variant of a loaded layout that lies in an installed folder.
void rememberLayoutVariant(const vorncom::EcuIdentity& identity, const String& path);
// The remembered variant of the identity's ECU; empty when none.
String rememberedLayoutVariant(const vorncom::EcuIdentity& identity);

// The identity's ECU name and version decoded from UTF-8, untrimmed.
String identityEcuName(const vorncom::EcuIdentity& identity);
String identityVersion(const vorncom::EcuIdentity& identity);

}  // namespace vorn::layouts
