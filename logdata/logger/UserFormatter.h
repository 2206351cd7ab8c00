#pragma once
// The formatter of a channel's display format text, and the maker that the
// channel informations build it through.
#include "logdata/files/LogChannelInfo.h"
#include "logdata/logger/DisplayFormat.h"

namespace yev {

class UserFormatter : public SampleFormatter {
public:
    // A text that does not parse keeps its message in displayFormat().error
    // and shows values as plain numbers.
    explicit UserFormatter(const vorn::String& text);
    vorn::String format(const vorncom::Var& value) const override;
    const DisplayFormat& displayFormat() const { return m_format; }

private:
    DisplayFormat m_format;
};

// Makes channel informations build their formatters as UserFormatter; the
// program calls it at start.
void installUserFormatter();

}  // namespace yev
