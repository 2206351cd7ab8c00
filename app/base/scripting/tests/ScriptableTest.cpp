// The scriptable interface's own parts: its signals, the opener of the
// editor window, the one-line summary and the outside editor's file names.
#include "app/base/scripting/Scriptable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using vorn::String;

namespace {

// Implements just the text, its setter and the title. defaultScript() and scriptContext() stay
// with the base class, so the first test sees the base answers.
class Holder : public vorn::IScriptable {
public:
    void setScript(const String& text) override {
        m_text = text;
        scriptChanged();
    }
    const String& script() const override { return m_text; }
    String title() const override { return String(L"holder"); }

private:
    String m_text;
};

}  // namespace

TEST(Scriptable, TheDestructorAnnouncesTheEndOnceAndTheBaseOffersNoDefaultAndNoContext) {
    auto holder = std::make_unique<Holder>();
    int destroyed = 0, changed = 0;
    holder->destroyed.connect([&] { ++destroyed; });
    holder->scriptChanged.connect([&] { ++changed; });
    holder->setScript(String(L"a = 1"));
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(holder->defaultScript(), String());
    EXPECT_EQ(holder->scriptContext(), nullptr);
    // Reset by hand so that the count can be read after the destructor has run; both counters
    // outlive the holder.
    holder.reset();
    EXPECT_EQ(destroyed, 1);
}

// The opener is shared by the whole program. It is cleared first so the refusal does not depend on
// earlier tests, and cleared again at the end because the lambda refers to the local vector.
TEST(Scriptable, TheEditorOpensThroughTheInstalledOpenerOnly) {
    Holder holder;
    vorn::setScriptEditorOpener(nullptr);
    EXPECT_FALSE(vorn::openScriptEditor(holder));
    std::vector<vorn::IScriptable*> opened;
    vorn::setScriptEditorOpener([&](vorn::IScriptable& s) { opened.push_back(&s); });
    EXPECT_TRUE(vorn::openScriptEditor(holder));
    vorn::setScriptEditorOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], &holder);
}

// A line break counts even when nothing follows it: "a\r\n" shows the mark.
TEST(Scriptable, AOneLineFieldShowsAOneLineScriptAndAMarkForLongerOnes) {
    struct Case {
        const wchar_t* script;
        const wchar_t* shown;
    };
    for (const Case& c : {Case{L"", L""}, Case{L"x = 1", L"x = 1"}, Case{L"a\nb", L"{Script}"}, Case{L"a\r\n", L"{Script}"}})
        EXPECT_EQ(vorn::scriptSummary(String(c.script)), String(c.shown)) << String(c.script).ToStdString();
}

// The cases fix these rules: text up to the first colon goes, outer spaces are trimmed, letters
// become lower case, and one underscore is added at the end. A leading digit, a space and other
// unsuitable characters each become an underscore, while '$', '-', '.' and later digits stay. So
// "Logger:  Ramp Up!" becomes "ramp_up_" plus the final "_".
TEST(Scriptable, TheOutsideEditorsFileNameComesFromTheTitle) {
    struct Case {
        const wchar_t* title;
        const wchar_t* stem;
    };
    for (const Case& c : {
             Case{L"Logger:  Ramp Up!", L"ramp_up__"},
             Case{L"Page 1: My Script", L"my_script_"},
             Case{L"a:b:c", L"b_c_"},
             Case{L"  1st-part.v2 ", L"_st-part.v2_"},
             Case{L"$x_Y", L"$x_y_"},
             Case{L"Gr\u00fc\u00dfe", L"gr__e_"},
             Case{L"Script", L"script_"},
             Case{L"", L"_"},
         })
        EXPECT_EQ(vorn::externalScriptFileStem(String(c.title)), String(c.stem)) << String(c.title).ToStdString();
}
