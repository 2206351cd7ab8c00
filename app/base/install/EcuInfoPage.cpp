#include "app/base/install/EcuInfoPage.h"

#include "ecu/definition/EcuString.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlEntities.h"

namespace qvcore {

using vorn::String;

namespace {

String infoUtf8(const std::string& text) { return vorn::fromUtf8(std::vector<char>(text.begin(), text.end())); }

String escaped(const String& text) { return vorn::encodeEntities(text, std::wstring_view()); }

void heading(String& page, const String& text) { page += String("<h3>") + text + String("</h3>"); }

// Label and value are both escaped here.
void row(String& page, const String& label, const String& value) {
    page += "<tr>\n";
    page += String("<td>") + escaped(label) + String("</td>");
    page += String("<td>") + escaped(value) + String("</td>");
    page += "\n</tr>\n";
}

String valueText(const vorncom::EcuString& string, vorncom::ICalibration* calibration) {
    String text;
    string.readText(text, nullptr, calibration);
    return text;
}

}  // namespace

String serialNumberText(const std::vector<uint8_t>& bytes) {
    uint32_t number = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) number = (number << 8) | bytes[i];
    return String::Format("%u", number);
}

bool isHiddenInformationString(const String& name) {
    return name == "CoPro Version" || name == "SERIAL_OEM" || name == "UNIQUE_ID";
}

String ecuInfoBody(const EcuInfoFacts& facts) {
    String page;
    heading(page, vorn::tr("ECU Information"));
    const vorncom::Vyn* vyn = facts.definition;
    if (!vyn) {
        page += String("<p>") + vorn::tr("No ECU definition file loaded") + String("</p>");
        return page;
    }
    const vorncom::EcuIdentity& identity = vyn->identity();
    page += "<table>\n";
    row(page, vorn::tr("ECU Definition:"), identity.displayNameOrUnknown());
    if (facts.hasSession && !facts.reported.empty() && !facts.reported.matches(identity)) {
        row(page, vorn::tr("ECU Identity:"), facts.reported.displayNameOrUnknown());
        row(page, vorn::tr("Using Base ECU Definition:"), vorn::tr("Yes"));
    }
    if (vyn->serialNumberString()->isValid()) row(page, vorn::tr("ECU Serial Number:"), facts.serialText);
    static const struct {
        const char* label;
        const char* key;
    } keys[] = {
        {"Definition Type", "DefinitionType"}, {"XCP Station ID", "XcpStationID"},
        {"EPK", "EPK"},                        {"URL", "URL"},
        {"ECU", "ECU"},                        {"POD", "POD"},
        {"Project Name", "ProjectName"},       {"Project Version", "ProjectVersion"},
        {"Project ID", "ProjectLongID"},       {"Module Name", "ModuleName"},
        {"Module Version", "ModuleVersion"},   {"Module ID", "ModuleLongID"},
    };
    for (const auto& k : keys)
        if (const auto text = identity.text(k.key)) row(page, vorn::tr(k.label) + String(":"), infoUtf8(*text));
    if (!facts.coProVersion.empty()) row(page, vorn::tr("CoPro Version:"), infoUtf8(facts.coProVersion));
    const vorncom::EcuItemCollection& strings = vyn->ecuStrings();
    for (int i = 0; i < strings.count(); ++i) {
        const auto* string = dynamic_cast<const vorncom::EcuString*>(strings.at(i));
        if (!string || isHiddenInformationString(string->name())) continue;
        row(page, string->name() + String(":"), valueText(*string, facts.calibration));
    }
    const vorncom::EcuString* calibrationName = vyn->fixedString(vorncom::Vyn::kCalibrationName);
    if (calibrationName && calibrationName->isValid())
        row(page, vorn::tr("Calibration Name:"), valueText(*calibrationName, facts.calibration));
    page += "</table>";

    if (identity.has("ModelBuildID")) {
        heading(page, vorn::tr("Simulink Model"));
        page += "<table>\n";
        if (const auto build = identity.text("ModelBuildID")) row(page, vorn::tr("Build ID:"), infoUtf8(*build));
        for (const char* name : {"Simulink Model Version", "Simulink Coder Version", "Simulink Generated Date",
                                 "Simulink Validation Result"}) {
            const vorncom::Vyn::Constant* entry = vyn->findConstant(String(name));
            if (entry && entry->size() >= 2) row(page, String(name).Mid(9) + String(":"), (*entry)[1]);
        }
        for (const auto& [n, v] : identity.modelVersions()) row(page, infoUtf8(n), infoUtf8(v));
        page += "</table>";
    }
    return page;
}

}  // namespace qvcore
