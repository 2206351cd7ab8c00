#include "ecu/definition/extension/ExtensionHooks.h"

#include "ecu/definition/extension/EcuDefExtension.h"
#include "ecu/definition/extension/RuntimeFunctions.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/TextConversion.h"
#include "framework/services/json/JsonValue.h"

namespace vorncom {

namespace {

std::string keyText(const EcuIdentity& identity, std::string_view key) {
    const vorn::JsonValue* value = identity.value(key);
    return value && value->kind() == vorn::JsonValue::String ? value->asString() : std::string();
}

}  // namespace

DefinitionVersionTexts definitionVersionTexts(const Vyn* definition) {
    DefinitionVersionTexts texts;
    if (!definition) return texts;
    const EcuIdentity identity = definitionIdentity(definition);
    texts.version = identity.version();
    texts.versionRaw = keyText(identity, "Version");
    texts.epk = keyText(identity, "EPK");
    return texts;
}

void installCalibrationExtensionHooks() {
    CalibrationExtensionHooks hooks;
    hooks.makeExtension = [](Calibration& calibration) {
        std::shared_ptr<EcuDefExtension> extension = EcuDefExtension::create(calibration.vyn());
        // The definition keeps no extension sources of its own yet; the
        // calibration's follow in their order.
        for (const ExtensionSource& source : calibration.extensionSources()) {
            const vorn::String& path = source.path.isEmpty() ? source.name : source.path;
            extension->loadSource(source.text, vorn::toUtf8(path));
        }
        return extension;
    };
    hooks.makeRuntimeFunctions = [](Calibration& calibration, EcuDefExtension& extension) {
        return std::make_shared<RuntimeFunctions>(&calibration, extension, &extension.reporter);
    };
    hooks.update = [](RuntimeFunctions& functions, std::vector<ChangeDetail>& changes) { functions.update(&changes); };
    setCalibrationExtensionHooks(std::move(hooks));
}

}  // namespace vorncom
