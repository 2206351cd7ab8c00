#include "framework/core/Translator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using vorn::String;
using vorn::Translator;

namespace {

// Installs a callback for one test and removes it again.
class TranslatorTest : public testing::Test {
protected:
    void TearDown() override { Translator::instance().setCallback(nullptr, nullptr); }
};

TEST_F(TranslatorTest, ReturnsTextUnchangedWithoutCallback) {
    EXPECT_EQ(vorn::tr(String(L"Open \u00E9 %0")).ToStdWstring(), L"Open \u00E9 %0");
    EXPECT_EQ(vorn::tr("").ToStdWstring(), L"");
    EXPECT_EQ(&Translator::instance(), &Translator::instance());
}

TEST_F(TranslatorTest, CallbackReceivesContextAndFillsOutput) {
    String prefix(L"de:");
    Translator::instance().setCallback(&prefix, [](void* context, String& output, const String& source) {
        output = *static_cast<String*>(context) + source;
    });
    EXPECT_EQ(vorn::tr("Save").ToStdWstring(), L"de:Save");
    Translator::instance().setCallback(nullptr, nullptr);
    EXPECT_EQ(vorn::tr("Save").ToStdWstring(), L"Save");
}

TEST_F(TranslatorTest, CallbackMayTranslateRecursivelyOnSameThread) {
    Translator::instance().setCallback(nullptr, [](void*, String& output, const String& source) {
        // "a|b" translates each part separately.
        int bar = source.indexOf(String(L"|"));
        if (bar < 0) {
            output = String(L"<") + source + L">";
            return;
        }
        output = vorn::tr(source.mid(0, bar)) + vorn::tr(source.mid(bar + 1));
    });
    EXPECT_EQ(vorn::tr("a|b|c").ToStdWstring(), L"<a><b><c>");
}

TEST_F(TranslatorTest, CallbacksFromManyThreadsDoNotOverlap) {
    static std::atomic<int> active{0};
    static std::atomic<int> overlaps{0};
    active = 0;
    overlaps = 0;
    Translator::instance().setCallback(nullptr, [](void*, String& output, const String& source) {
        if (active.fetch_add(1) != 0) ++overlaps;
        std::this_thread::yield();
        output = source + L"!";
        active.fetch_sub(1);
    });
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&wrong, t] {
            String text = String(L"t") + String::number(static_cast<unsigned>(t));
            for (int i = 0; i < 200; ++i)
                if (vorn::tr(text) != text + L"!") ++wrong;
        });
    }
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
