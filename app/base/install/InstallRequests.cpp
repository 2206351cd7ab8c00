#include "app/base/install/InstallRequests.h"

#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

namespace qvcore {

namespace {

std::vector<vorncom::EcuIdentity>& accepted() {
    static std::vector<vorncom::EcuIdentity> identities;
    return identities;
}

vorn::String keyText(const vorncom::EcuIdentity& identity, const char* key) {
    const vorn::JsonValue* value = identity.value(key);
    if (!value) return vorn::String();
    const std::string text = value->toString();
    return vorn::fromUtf8(std::vector<char>(text.begin(), text.end()));
}

}  // namespace

void acceptBaseIdentity(const vorncom::EcuIdentity& identity) { accepted().push_back(identity); }

bool isBaseAccepted(const vorncom::EcuIdentity& identity) {
    for (const vorncom::EcuIdentity& stored : accepted())
        if (vorncom::EcuIdentity::matches(stored, identity)) return true;
    return false;
}

const std::vector<vorncom::EcuIdentity>& acceptedBaseIdentities() { return accepted(); }

vorn::String definitionPromptText(const vorncom::EcuIdentity& identity, bool useBase) {
    vorn::String text =
        vorn::String((useBase ? vorn::tr("A fully compatible ECU definition file is not installed for %0.")
                              : vorn::tr("An ECU definition file is not installed for %0."))
                         .arg(identity.displayNameOrUnknown()));
    const struct {
        const char* key;
        const char* line;
    } lines[] = {{"ECU", "\nECU: %0"}, {"URL", "\nURL: %0"}, {"FileName", "\nFile: %0"}, {"POD", "\nPOD: %0"}};
    for (const auto& line : lines)
        if (identity.has(line.key)) text += vorn::String(vorn::tr(line.line).arg(keyText(identity, line.key)));
    if (identity.has("XcpStationID") || identity.has("EPK")) {
        text += L"\n";
        if (identity.has("XcpStationID"))
            text += vorn::String(vorn::tr("\nXCP Station ID: %0").arg(keyText(identity, "XcpStationID")));
        if (identity.has("EPK")) text += vorn::String(vorn::tr("\nEPK: %0").arg(keyText(identity, "EPK")));
    }
    return text;
}

}  // namespace qvcore
