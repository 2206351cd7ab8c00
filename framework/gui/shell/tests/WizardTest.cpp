/*
 * Drives a Wizard through its pages and checks the order of page hooks, the button labels and
 * states, and how it ends. Pages are test doubles that write each hook call into a shared log and
 * answer the wizard's questions from public flags, which a test flips between steps. The fixture
 * builds three chained pages; most steps call the wizard directly or send it events by hand, while
 * the last test moves and clicks the real pointer during a modal run. Pages must be added before
 * createLayout is called, and a page must be shown before the buttons mean anything.
 */
#include "framework/gui/shell/Wizard.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/weakref.h>

#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using testing_support::ModalDriver;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

// A page whose answers are the flags below and whose hooks leave a trace in the log. The questions
// canCancel, validateNext and canGoNext are not logged, so the number of times the wizard asks
// them does not matter to a test.
class TestPage : public WizardPage {
public:
    TestPage(Wizard* wizard, std::string name, std::vector<std::string>& log)
        : WizardPage(wizard), m_name(std::move(name)), m_log(log) {}
    bool Validate() override {
        m_log.push_back("validate " + m_name);
        return valid;
    }
    bool TransferDataToWindow() override {
        m_log.push_back("load " + m_name);
        return true;
    }
    bool canCancel() override { return cancellable; }
    bool validateNext() override { return mayGoNext; }
    bool canGoNext() override { return nextEnabled; }
    void onEnter() override { m_log.push_back("activate " + m_name); }
    void onShown(WizardPage* previous) override {
        m_log.push_back("shown " + m_name + " from " + nameOf(previous));
    }
    void onLeave(WizardPage* next) override { m_log.push_back("leave " + m_name + " to " + nameOf(next)); }
    // The cast gives null both for a null page and for a page of another type, so either is logged
    // as "none".
    static std::string nameOf(WizardPage* page) {
        auto* p = dynamic_cast<TestPage*>(page);
        return p ? p->m_name : "none";
    }
    bool valid = true;
    bool cancellable = true;
    bool mayGoNext = true;
    bool nextEnabled = true;

private:
    std::string m_name;
    // Borrowed from the test: the vector has to outlive the page, so each test deletes the frame
    // before its log goes out of scope.
    std::vector<std::string>& m_log;
};

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "owner");
        wizard = new Wizard(frame, "Wizard");
        for (const char* name : {"one", "two", "three"}) {
            pages.push_back(new TestPage(wizard, name, log));
            wizard->addPage(pages.back());
        }
        // Page two ends up with a neighbour on both sides, page one without a previous page and
        // page three without a next one.
        pages[0]->chain(pages[1]);
        pages[1]->chain(pages[2]);
        wizard->createLayout();
    }
    // The wizard is a child of the frame and goes with it, as do the pages, so none of them is
    // deleted on its own.
    void TearDown() override { delete frame; }
    wxString nextLabel() const { return wizard->nextButton()->GetLabel(); }

    wxFrame* frame;
    Wizard* wizard;
    std::vector<TestPage*> pages;
    std::vector<std::string> log;
};

TEST_F(WizardTest, NextAndBackFollowTheChainAndItsHooks) {
    // Masking and comparing with the same value requires both bits; a test for non-zero would pass
    // with one of them.
    EXPECT_EQ(wizard->GetExtraStyle() & 0x30, 0x30);
    EXPECT_TRUE(wizard->destroyOnClose());
    wizard->showPage(wizard->firstPage());
    EXPECT_EQ(wizard->currentPage(), pages[0]);
    EXPECT_EQ(nextLabel(), "&Next >");
    EXPECT_FALSE(wizard->backButton()->IsEnabled());
    // Drops what showing the first page logged, so the list below holds the hooks of one goNext
    // alone.
    log.clear();
    EXPECT_TRUE(wizard->goNext());
    // The page being left is asked and told first; the new page then gets onEnter, onShown and,
    // last, its data.
    EXPECT_EQ(log, (std::vector<std::string>{"validate one", "leave one to two", "activate two", "shown two from one",
                                             "load two"}));
    EXPECT_TRUE(wizard->backButton()->IsEnabled());

    // A page that refuses to validate holds the wizard for Next and Back.
    pages[1]->valid = false;
    EXPECT_FALSE(wizard->goNext());
    EXPECT_FALSE(wizard->goBack());
    EXPECT_EQ(wizard->currentPage(), pages[1]);
    pages[1]->valid = true;
    // Validate now passes again, so this refusal can come from validateNext alone.
    pages[1]->mayGoNext = false;
    EXPECT_FALSE(wizard->goNext());
    pages[1]->mayGoNext = true;
    EXPECT_TRUE(wizard->goBack());
    EXPECT_EQ(wizard->currentPage(), pages[0]);
    EXPECT_TRUE(wizard->goNext());
    EXPECT_TRUE(wizard->goNext());
    EXPECT_EQ(nextLabel(), "Fi&nish");

    // Re-routing while a page is shown shows at the next update-UI round.
    pages[1]->setNext(nullptr);
    wizard->showPage(pages[1]);
    EXPECT_EQ(nextLabel(), "Fi&nish");
    pages[1]->setNext(pages[2]);
    wxUpdateUIEvent update(wizard->GetId());
    wizard->ProcessWindowEvent(update);
    EXPECT_EQ(nextLabel(), "&Next >");
    // Unlinking the page also clears the link that pointed at it, and the label follows without an
    // update event.
    pages[2]->unlink();
    EXPECT_EQ(pages[1]->next(), nullptr);
    EXPECT_EQ(nextLabel(), "Fi&nish");
}

// The buttons are the page's answers at every update: canGoNext enables
// Next, re-chaining relabels it at once, Back needs a previous page.
TEST_F(WizardTest, ButtonsFollowThePageAtEachUpdate) {
    EXPECT_EQ(wizard->backButton()->GetId(), 5107);
    EXPECT_EQ(wizard->nextButton()->GetId(), 5106);
    EXPECT_EQ(wizard->cancelButton()->GetId(), 5101);
    EXPECT_EQ(wizard->backButton()->GetLabel(), "< &Back");
    EXPECT_EQ(wizard->cancelButton()->GetLabel(), "&Cancel");
    wizard->showPage(pages[1]);
    // Sends the update event straight to the wizard, so the test does not depend on an event loop
    // running.
    auto update = [&] {
        wxUpdateUIEvent event(wizard->GetId());
        wizard->ProcessWindowEvent(event);
    };
    struct Case {
        bool nextEnabled;
        WizardPage* next;
        const char* label;
    };
    // All four pairings of flag and next page occur, which shows that label and enabled state are
    // independent: {false, nullptr} gives a disabled button that reads Finish.
    for (const Case& c : {Case{false, pages[2], "&Next >"}, Case{true, nullptr, "Fi&nish"},
                          Case{false, nullptr, "Fi&nish"}, Case{true, pages[2], "&Next >"}}) {
        pages[1]->nextEnabled = c.nextEnabled;
        pages[1]->chain(c.next);
        EXPECT_EQ(nextLabel(), c.label);  // before any update
        update();
        EXPECT_EQ(wizard->nextButton()->IsEnabled(), c.nextEnabled) << c.label;
    }
    EXPECT_TRUE(wizard->backButton()->IsEnabled());
    // No update is sent after this call, so showPage itself has to switch Back off.
    wizard->showPage(pages[0]);
    EXPECT_FALSE(wizard->backButton()->IsEnabled());
}

// A typed page reaches its own wizard's members; startPage picks where
// running begins.
class StartingWizard : public Wizard {
public:
    using Wizard::Wizard;
    // Without a preset the base class chooses, so the override changes nothing until a test sets
    // one.
    WizardPage* startPage() const override { return preset ? preset : Wizard::startPage(); }
    WizardPage* preset = nullptr;
};

TEST(WizardTypedPageTest, TypedPagesAndThePresetStart) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "owner");
    auto* wizard = new StartingWizard(frame, "Typed");
    auto* first = new TWizardPage<StartingWizard>(wizard);
    auto* second = new TWizardPage<StartingWizard>(wizard);
    wizard->addPage(first);
    wizard->addPage(second);
    first->chain(second);
    wizard->createLayout();
    // Compiles only because wizard() returns the derived type; the base Wizard has no preset
    // member.
    second->wizard()->preset = second;
    EXPECT_EQ(wxGetTopLevelParent(first), wizard);
    wizard->showModeless();
    EXPECT_EQ(wizard->currentPage(), second);
    EXPECT_EQ(wizard->nextButton()->GetLabel(), "Fi&nish");
    EXPECT_GE(wizard->labelWidth(), 480);
    delete frame;
}

TEST_F(WizardTest, CancelOnlyWhenThePageAllows) {
    // Turns null when the window is destroyed, so the test can ask about the wizard without
    // touching a dead pointer.
    wxWeakRef<wxWindow> alive(wizard);
    int rejected = 0;
    wizard->rejected.connect([&] { ++rejected; });
    wizard->showModeless();
    pages[0]->cancellable = false;
    wizard->reject();
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, wizard->GetId());
    close.SetEventObject(wizard);
    wizard->ProcessWindowEvent(close);
    // Destruction may be put off to the event loop, so the loop has to run before "still alive"
    // says anything.
    runLoopFor(50ms);
    EXPECT_TRUE(alive);
    EXPECT_EQ(rejected, 0);
    pages[0]->cancellable = true;
    wizard->cancelButton()->clicked();
    // Waits for the weak reference to clear rather than for a fixed time; 2 s is the upper limit.
    runLoopUntil([&] { return !alive; }, 2s);
    EXPECT_EQ(rejected, 1);
    EXPECT_FALSE(alive);  // a modeless wizard destroys itself
}

TEST(WizardSinglePageTest, FinishesAtOnce) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "owner");
    auto* wizard = new Wizard(frame, "One");
    std::vector<std::string> log;
    auto* only = new TestPage(wizard, "only", log);
    wizard->addPage(only);
    wizard->createLayout();
    wizard->showPage(only);
    EXPECT_EQ(wizard->nextButton()->GetLabel(), "Fi&nish");
    EXPECT_FALSE(wizard->backButton()->IsEnabled());
    EXPECT_TRUE(wizard->nextButton()->IsEnabled());
    delete frame;
}

// Through the X server: Next is clicked on each page; the middle page
// refuses until it is made valid; Finish ends the wizard with 5100.
class WizardInput : public WizardTest {};

TEST_F(WizardInput, ClickThroughWithAPageThatRefuses) {
    pages[1]->valid = false;
    int accepted = 0;
    wizard->accepted.connect([&] { ++accepted; });
    // Only moves the pointer to the middle of the button; the press is the separate step below.
    auto clickNext = [](Wizard* w) {
        const wxRect r = w->nextButton()->GetScreenRect();
        wxUIActionSimulator().MouseMove(r.x + r.width / 2, r.y + r.height / 2);
    };
    auto click = [](Wizard*) { wxUIActionSimulator().MouseClick(); };
    std::vector<WizardPage*> seen;
    auto note = [&](Wizard* w) { seen.push_back(w->currentPage()); };
    // Empty steps put distance between a click and the note that reads its result.
    auto wait = [](Wizard*) {};
    // The first click leaves page one, the second is refused by page two, the third passes once
    // valid is set, and the fourth finishes. No note follows the last click, as it ends the modal
    // run.
    ModalDriver<Wizard> driver({clickNext, click, wait, wait, note, clickNext, click, wait, wait, note,
                                [&](Wizard*) { pages[1]->valid = true; }, clickNext, click, wait, wait, note, clickNext,
                                click});
    wxWeakRef<wxWindow> alive(wizard);
    EXPECT_EQ(wizard->runModal(), 5100);
    EXPECT_EQ(seen, (std::vector<WizardPage*>{pages[1], pages[1], pages[2]}));
    EXPECT_EQ(accepted, 1);
    // After a modal run the wizard may or may not still exist, so the weak reference decides.
    if (alive) wizard->Destroy();
}

}  // namespace
}  // namespace vorn::gui::wx
