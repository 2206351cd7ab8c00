#pragma once
// What the graph views' tests do with a view's properties and layout text:
// visit every property below a row, and write a view to its layout XML or
// read it back, in the session's archive scope as a layout file does.

#include "app/base/session/Session.h"
#include "app/gui/workspace/AppView.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Model.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/String.h"

#include <functional>

namespace graphs_gui_test {

// Every property below the row (categories left out), depth first.
inline void forEachProperty(vorn::PropertyModel& model, const vorn::ModelIndex& parent,
                            const std::function<void(vorn::Property&)>& visit) {
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const vorn::ModelIndex index = model.index(r, 0, parent);
        vorn::Property* p = model.propertyAt(index);
        if (p && !p->isCategory()) visit(*p);
        if (model.hasChildren(index)) forEachProperty(model, index, visit);
    }
}

// The view's layout XML under a "view" element, indented.
inline vorn::String xmlOf(vorn::AppView& view, Session& session) {
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"view");
        vorn::SessionArchiveScope scope(writer, &session);
        view.serialize(writer);
    }
    vorn::String xml;
    writer.toString(xml, true);
    return xml;
}

inline void readInto(vorn::AppView& view, Session& session, const vorn::String& xml) {
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(xml);
    vorn::ArchiveElement root(reader, L"view");
    vorn::SessionArchiveScope scope(reader, &session);
    view.serialize(reader);
}

}  // namespace graphs_gui_test
