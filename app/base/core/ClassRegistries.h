#pragma once
// The six families that layouts, work pages, the view catalogue, audit
// graphs and sequences create by class name, each one process-wide registry
// made on first use. The families' own classes land with their subsystems and
// register themselves with CALVIX_REGISTER.
#include "framework/core/ClassRegistry.h"

#include <functional>
#include <typeinfo>

class wxWindow;

namespace vorncom {
class MetaObject;
}

namespace vorn {

class DockComponent;
class AbstractViewItem;
class SeqItem;
// What a family's owner hands the creators: the document, definition or
// sequence the new object belongs to. Creators cast it to the owner they
// expect.
class CreationContext {
public:
    virtual ~CreationContext() = default;
};

// Views: the creator places the view under the given parent.
using ViewCreator = std::function<wxWindow*(wxWindow* parent)>;
class ViewRegistry : public ClassRegistry<wxWindow, ViewCreator> {
public:
    static ViewRegistry& instance();
    // The name a layout stores for the window; an ArchiveException
    // "Unrecognized type when writing, '%1'" with the window's readable type
    // name when its type was never registered.
    String classNameForWriting(const wxWindow& window) const;
};
// The type's name as the source spells it ("vorn::GroupPanel"), or the
// compiler's own name when it cannot be demangled.
String readableTypeName(const std::type_info& type);
void registerView(const std::type_info& type, const String& name, ViewCreator creator);

// Moves a single-instance view under parent (out of the sizer that holds it)
// when it lives elsewhere; returns it. Null, moving nothing, when parent is
// the view or lies inside it.
wxWindow* adoptView(wxWindow* view, wxWindow* parent);
// The creator of a view kept in one process-wide pointer: made on the first
// call (or after the instance cleared the pointer on destruction), then moved
// under each caller's parent.
template <class T>
ViewCreator singleInstanceView(T** instance) {
    return [instance](wxWindow* parent) -> wxWindow* {
        if (!*instance)
            *instance = new T(parent);
        return adoptView(*instance, parent);
    };
}
// The creator of a view that another window makes: null until it exists.
template <class T>
ViewCreator existingInstanceView(T** instance) {
    return [instance](wxWindow* parent) -> wxWindow* { return *instance ? adoptView(*instance, parent) : nullptr; };
}

// Dock component names are matched exactly: layouts spell them one way only.
using DockComponentCreator = std::function<DockComponent*()>;
class DockComponentFactory : public ClassRegistry<DockComponent, DockComponentCreator, false> {
public:
    static DockComponentFactory& instance();
};

using ViewItemCreator = std::function<AbstractViewItem*(CreationContext* context)>;
class ViewItemFactory : public ClassRegistry<AbstractViewItem, ViewItemCreator> {
public:
    static ViewItemFactory& instance();
};

// The finder slot first; the other three stay empty.
struct MetaObjectKindEntry {
    using Finder = std::function<vorncom::MetaObject*(CreationContext* context, const String& objectName)>;
    Finder finder;
    std::function<void()> reserved[3];
};
class MetaObjectFinderRegistry : public ClassRegistry<vorncom::MetaObject, MetaObjectKindEntry> {
public:
    static MetaObjectFinderRegistry& instance();
    void registerKind(const std::type_info& type, const String& kindName, MetaObjectKindEntry::Finder finder) {
        registerClass(type, kindName, MetaObjectKindEntry{std::move(finder), {}});
    }
    // Null for an empty or unknown kind, or when the finder finds nothing.
    vorncom::MetaObject* find(const String& kindName, const String& objectName, CreationContext* context) const {
        if (kindName.empty())
            return nullptr;
        const MetaObjectKindEntry* kind = entry(kindName);
        return kind && kind->finder ? kind->finder(context, objectName) : nullptr;
    }
};

using SeqItemCreator = std::function<SeqItem*(CreationContext* context)>;
class SeqItemFactory : public ClassRegistry<SeqItem, SeqItemCreator> {
public:
    static SeqItemFactory& instance();
};

}  // namespace vorn
