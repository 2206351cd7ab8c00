#include "app/base/core/ClassRegistries.h"

#include "framework/core/Archive.h"
#include "framework/core/Translator.h"

#include <wx/sizer.h>
#include <wx/window.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace vorn {

// Made on first use: registrations in other objects may run before this
// file's own static initialisers.
ViewRegistry& ViewRegistry::instance() {
    static ViewRegistry registry;
    return registry;
}

DockComponentFactory& DockComponentFactory::instance() {
    static DockComponentFactory registry;
    return registry;
}

ViewItemFactory& ViewItemFactory::instance() {
    static ViewItemFactory registry;
    return registry;
}

MetaObjectFinderRegistry& MetaObjectFinderRegistry::instance() {
    static MetaObjectFinderRegistry registry;
    return registry;
}

SeqItemFactory& SeqItemFactory::instance() {
    static SeqItemFactory registry;
    return registry;
}

String ViewRegistry::classNameForWriting(const wxWindow& window) const {
    String name = className(window);
    if (name.empty())
        throw ArchiveException(tr("Unrecognized type when writing, '%1'").arg(readableTypeName(typeid(window))));
    return name;
}

String readableTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return String::FromUTF8(status == 0 && demangled ? demangled.get() : type.name());
}

void registerView(const std::type_info& type, const String& name, ViewCreator creator) {
    ViewRegistry::instance().registerClass(type, name, std::move(creator));
}

wxWindow* adoptView(wxWindow* view, wxWindow* parent) {
    // A layout that asks for the window inside itself (the document area on
    // one of its own pages) gets none: the toolkit would loop for ever over
    // a parent chain that has become a ring.
    for (wxWindow* w = parent; w; w = w->GetParent())
        if (w == view) return nullptr;
    if (view && view->GetParent() != parent) {
        if (wxSizer* sizer = view->GetContainingSizer())
            sizer->Detach(view);
        view->Reparent(parent);
    }
    return view;
}

}  // namespace vorn
