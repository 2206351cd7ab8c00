#pragma once
// What the tests of the document area and of the layout windows build: a
// definition with one option, its calibration and a private session over
// them, and the document area filling a shown frame with that session open.

#include "app/base/session/Session.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/definition/TestObjects.h"

#include <memory>
#include <optional>

class wxFrame;

namespace vorn {

class AppViewPanel;
class DockedWindow;
class MainDocumentPanel;
class WorkPage;

namespace testing_support {

// The option sits at 0x1000, two bytes wide.
struct OptionSession {
    // value, when given, is the option's value before the ECU takes the
    // definition; otherwise it keeps the calibration's.
    explicit OptionSession(const char* optionName = "Boost Enable", std::optional<double> value = std::nullopt);
    OptionSession(const OptionSession&) = delete;
    OptionSession& operator=(const OptionSession&) = delete;

    vorncom::test::TestDefinition definition;
    vorncom::test::TestValue* option = nullptr;
    vorncom::Ecu ecu;
    std::unique_ptr<Session> session;
};

// The page hooks answer the session; both the frame and the hooks go with
// the world.
struct DocumentWorld : OptionSession {
    explicit DocumentWorld(const char* optionName = "Boost Enable", const char* frameTitle = "layout");
    ~DocumentWorld();

    WorkPage* addPage(const char* title);
    // Docks view on page in a window of that title.
    DockedWindow* dock(WorkPage* page, AppViewPanel* view, const char* title);

    wxFrame* frame = nullptr;
    MainDocumentPanel* panel = nullptr;
};

// Runs the pending events and idle handlers a few times over.
void settleEvents();

}  // namespace testing_support
}  // namespace vorn
