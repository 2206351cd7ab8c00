/*
 * Parses the display format text once, when the formatter is built, and renders each value through
 * that parsed format; the installed maker hands such formatters to channel informations.
 */
#include "logdata/logger/UserFormatter.h"

#include "framework/core/TextConversion.h"

namespace yev {

UserFormatter::UserFormatter(const vorn::String& text) : m_format(vorn::toUtf8(text)) {}

vorn::String UserFormatter::format(const vorncom::Var& value) const {
    return m_format.formatText(value.payload(), uint8_t(value.type()));
}

void installUserFormatter() {
    LogChannelInfo::setUserFormatterMaker(
        [](const vorn::String& text) { return SampleFormatterPtr(new UserFormatter(text)); });
}

}  // namespace yev
