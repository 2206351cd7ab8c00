#include "app/gui/simulator/EcuSimStringsDialog.h"

#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/sizer.h>

#include <algorithm>

using vorn::String;

namespace vorncom {

String ecuSimStringText(const EcuString& string) {
    if (!string.isValid() || !string.calibration()) return String();
    std::vector<uint8_t> bytes = string.rawBytes();
    if (bytes.size() > std::size_t(string.length())) bytes.resize(std::size_t(string.length()));
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    return vorn::decodeText(0, reinterpret_cast<const char*>(bytes.data()), std::size_t(end - bytes.begin()));
}

EcuSimStringsTraits::EcuSimStringsTraits() {
    auto& name = addColumn(vorn::tr("Name"));
    name.displayTextFunction = [](EcuString* const& string) { return string ? string->name() : String(); };
    auto& value = addColumn(vorn::tr("Value"));
    value.displayTextFunction = [](EcuString* const& string) { return string ? ecuSimStringText(*string) : String(); };
    value.createEditorFunction = [](const vorn::EditorRequest<EcuString*>& request) -> wxWindow* {
        EcuString* string = request.item ? *request.item : nullptr;
        if (!string || request.appendRow) return nullptr;
        auto* edit = new vorn::gui::wx::TextEdit(request.parent, ecuSimStringText(*string), wxBORDER_NONE);
        vorn::GuardedPtr<vorn::gui::wx::TextEdit> alive(edit);
        vorn::Model* model = request.model;
        const int row = request.index.row();
        edit->committed.connect([alive, string, model, row](const String& text) {
            if (!alive) return;
            string->setTextUtf8(vorn::toUtf8(text));
            // The row shows what the string stored.
            if (model) model->notifyChanged(vorn::ModelSelection(vorn::ModelIndex(row, 0), vorn::ModelIndex(row, 1)));
        });
        return edit;
    };
}

EcuSimStringsDialog::EcuSimStringsDialog(wxWindow* parent)
    : vorn::gui::wx::Dialog(parent, wxString(vorn::tr("ECU Strings")),
                            wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_model(std::make_unique<EcuSimStringsModel>()) {
    m_grid = new vorn::gui::wx::ModelGridAuto(this);
    m_grid->setModel(m_model.get());
    m_grid->setEditorFactory(m_model.get());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    SetSize(vorn::gui::wx::scaleSize(this, 320, 320));
    Centre(wxBOTH);
}

EcuSimStringsDialog::~EcuSimStringsDialog() {
    if (m_grid) {
        m_grid->setEditorFactory(nullptr);
        m_grid->setModel(nullptr);
    }
}

void EcuSimStringsDialog::setEcu(Vyn* definition) {
    m_grid->closeEditor(false);
    m_model->items.clear();
    if (definition) {
        const EcuItemCollection& strings = definition->ecuStrings();
        for (int i = 0; i < strings.count(); ++i)
            if (auto* string = dynamic_cast<EcuString*>(strings.at(i))) m_model->items.push_back(string);
    }
    m_model->notifyReset();
}

}  // namespace vorncom
