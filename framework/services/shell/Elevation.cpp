#include "framework/services/shell/Elevation.h"

#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/platform/DesktopLaunch.h"
#include "framework/platform/EffectiveUser.h"
#include "framework/services/system/Process.h"

namespace vorn {

bool isProcessElevated() { return platform::effectiveUserIsRoot(); }

bool runElevated(const String& program, const std::vector<String>& arguments, String* error) {
    auto fail = [&](const String& text) {
        logging::error(text);
        if (error) *error = text;
        return false;
    };
    if (platform::findProgramOnPath("pkexec").empty())
        return fail(String(tr("Cannot start %0 with administrator rights: pkexec is not installed.")).arg(program));
    std::vector<std::string> narrowArguments;
    for (const String& a : arguments) narrowArguments.push_back(toUtf8(a));
    std::vector<String> command;
    for (const std::string& a : platform::elevatedStartCommand(toUtf8(program), narrowArguments))
        command.push_back(DecodeString(a, 65001));
    try {
        startDetachedProcess(command);
        return true;
    } catch (const WinApiException& e) {
        return fail(String(tr("Cannot start %0 with administrator rights: pkexec did not start (%1).")).arg(program).arg(
            winErrorText(e.code())));
    }
}

}  // namespace vorn
