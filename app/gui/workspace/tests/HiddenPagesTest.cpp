// The list of hidden loaded pages without windows: a hidden page becomes the
// most recent entry once, the oldest entries past the limit are unloaded in
// order when unloading is allowed, pages that died are skipped, and removing
// a page answers how many entries it had.
#include "app/base/workspace/HiddenPages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

struct Page {
    std::string name;
};

// A guarded pointer stand-in: reads null once its page is marked dead.
struct PagePtr {
    PagePtr(Page* page = nullptr) : page(page) {}
    Page* get() const { return page && !dead(page) ? page : nullptr; }
    static bool dead(const Page* page);
    Page* page;
};

std::vector<const Page*>& deadPages() {
    static std::vector<const Page*> pages;
    return pages;
}

bool PagePtr::dead(const Page* page) {
    for (const Page* d : deadPages())
        if (d == page) return true;
    return false;
}

std::vector<std::string> namesOf(const std::vector<Page*>& pages) {
    std::vector<std::string> out;
    for (const Page* p : pages) out.push_back(p->name);
    return out;
}

TEST(HiddenPages, HidingTrimsTheOldestPastTheLimitWhenUnloadingIsAllowed) {
    struct Case {
        const char* name;
        std::vector<int> hidden;  // page numbers in the order they are hidden
        std::vector<int> died;    // pages gone before the last hiding
        bool unloading;
        std::size_t keep;
        std::vector<std::string> unloaded;
        std::vector<std::string> remaining;
    };
    const Case cases[] = {
        {"at the limit nothing is unloaded", {1, 2, 3}, {}, true, 3, {}, {"p3", "p2", "p1"}},
        {"one past the limit unloads the page hidden first", {1, 2, 3, 4}, {}, true, 3, {"p1"}, {"p4", "p3", "p2"}},
        {"without the settings nothing is unloaded", {1, 2, 3, 4}, {}, false, 3, {}, {"p4", "p3", "p2", "p1"}},
        {"a page hidden again moves to the front once", {1, 2, 1}, {}, true, 3, {}, {"p1", "p2"}},
        {"hiding a page again does not push another out", {1, 2, 3, 1}, {}, true, 3, {}, {"p1", "p3", "p2"}},
        {"a dead page among the oldest is skipped, not unloaded", {1, 2, 3, 4}, {1}, true, 3, {}, {"p4", "p3", "p2"}},
        {"a dead page is swept when another page is hidden", {1, 2, 3, 4, 5}, {2}, true, 3, {"p1"},
         {"p5", "p4", "p3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Page>> pages;
        for (int i = 1; i <= 6; ++i) pages.push_back(std::make_unique<Page>(Page{"p" + std::to_string(i)}));
        HiddenPageList<PagePtr> list;
        std::vector<std::string> unloaded;
        for (std::size_t i = 0; i < c.hidden.size(); ++i) {
            if (i + 1 == c.hidden.size())
                for (int d : c.died) deadPages().push_back(pages[std::size_t(d - 1)].get());
            list.pageHidden(pages[std::size_t(c.hidden[i] - 1)].get(), c.unloading, c.keep,
                            [&unloaded](Page* p) { unloaded.push_back(p->name); });
        }
        EXPECT_EQ(unloaded, c.unloaded);
        EXPECT_EQ(namesOf(list.livePages()), c.remaining);
        deadPages().clear();
    }
}

TEST(HiddenPages, RemovingAPageAnswersHowManyEntriesItHadAndInsertingKeepsThePosition) {
    Page a{"a"}, b{"b"}, c{"c"};
    HiddenPageList<PagePtr> list;
    EXPECT_EQ(list.remove(&a), 0) << "a page the list does not hold";
    list.insert(list.begin(), &a);
    list.insert(list.end(), &b);
    list.insert(list.begin(), &a);
    list.insert(list.end(), &c);
    EXPECT_EQ(namesOf(list.livePages()), (std::vector<std::string>{"a", "a", "b", "c"}));
    EXPECT_EQ(list.remove(&a), 2);
    EXPECT_EQ(namesOf(list.livePages()), (std::vector<std::string>{"b", "c"}));
    deadPages().push_back(&c);
    EXPECT_EQ(list.remove(&b), 1) << "a dead entry is swept but not counted";
    EXPECT_EQ(list.size(), 0u);
    deadPages().clear();
}

}  // namespace
}  // namespace vorn
