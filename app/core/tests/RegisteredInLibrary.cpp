// A registration in a static library that nothing refers to: the program
// sees it only if the library is linked whole, as the registrations of the
// application's own libraries are.
#include "app/base/core/ClassRegistries.h"

#include <wx/window.h>

namespace vorn {
namespace {

class LinkedFixtureView : public wxWindow {
public:
    explicit LinkedFixtureView(wxWindow* parent) : wxWindow(parent, wxID_ANY) {}
};

}  // namespace
}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::LinkedFixtureView), vorn::String("LinkedFixtureView"),
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::LinkedFixtureView(parent); }))
