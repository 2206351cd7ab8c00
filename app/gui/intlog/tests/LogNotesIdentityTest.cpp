// The program's own identity in the notes of a downloaded log.

#include "app/gui/intlog/LogNotesIdentity.h"

#include "app/base/core/AppConstants.h"
#include "app/base/intlog/LogNotesDocument.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LogNotesIdentity, NamesTheProgramAndItsBuild) {
    qvcore::LogNotesDocument notes;
    qvcore::setApplication(notes);
    EXPECT_EQ(notes.value(vorn::String(L"notes/main/application/name")), vorn::appDisplayName());
    // "a.b.c.d" of the program becomes "a.b.c build d".
    std::wstring version = vorn::appVersionText().ToStdWstring();
    std::size_t last = version.rfind(L'.');
    ASSERT_NE(last, std::wstring::npos);
    version.replace(last, 1, L" build ");
    EXPECT_EQ(notes.value(vorn::String(L"notes/main/application/version")), vorn::String(version));
}

}  // namespace
