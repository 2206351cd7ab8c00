#pragma once
// The two small dialogs of the sequencer view: the step-kind picker that
// makes a new step of the chosen kind, and the live, read-only table of the
// sequencer's variables. GUI thread only.

#include "app/base/sequencer/SequencerModel.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <vector>

namespace vorn {

class SequencerEnv;

namespace gui::wx {
class Button;
class ModelGridAuto;
class StandardItemGrid;
}  // namespace gui::wx

// A row of the picker: the label shown and the step class it makes.
struct SeqItemKindRow {
    const char* label;
    const char* className;
};
// Every kind the picker can offer, in its order.
const std::vector<SeqItemKindRow>& seqItemKindRows();

class SeqItemTypeDialog : public gui::wx::Dialog {
public:
    SeqItemTypeDialog(wxWindow* parent, SequencerModel* model);
    ~SeqItemTypeDialog() override;

    // A new step of the selected kind; empty when nothing is selected or the
    // kind is unknown.
    SeqItemPtr createSelectedStep() const;

    gui::wx::StandardItemGrid* list() const { return m_list; }
    gui::wx::Button* okButton() const { return m_ok; }
    // The class names of the rows shown, in order.
    std::vector<String> classNames() const;
    // Selects the row of the class; false when it is not listed.
    bool selectClass(const String& className);

private:
    GuardedPtr<SequencerModel> m_model;
    gui::wx::StandardItemGrid* m_list = nullptr;
    gui::wx::Button* m_ok = nullptr;
    gui::wx::Button* m_cancel = nullptr;
};

// The variables of an environment: "Name" and "Value", one row each, in
// the environment's order; re-read whole on every change.
class SeqVarModel : public Model {
public:
    explicit SeqVarModel(SequencerEnv* env);
    ~SeqVarModel() override;
    SeqVarModel(const SeqVarModel&) = delete;
    SeqVarModel& operator=(const SeqVarModel&) = delete;

    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override { return parent.isInvalid() ? 2 : 0; }
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex&) const override { return ModelIndex(); }
    Variant data(const ModelIndex& index, int role) const override;
    String text(const ModelIndex& index, int role) const override { return data(index, role).toString(); }
    Variant headerData(const ModelIndex& index, int role) const override;
    String columnHeaderText(int column, const ModelIndex& parent) const override;
    uint32_t flags(const ModelIndex&) const override { return ItemSelectable | ItemEnabled; }

private:
    GuardedPtr<SequencerEnv> m_env;
};

class SeqVarDialog : public gui::wx::Dialog {
public:
    SeqVarDialog(SequencerEnv* env, wxWindow* parent);
    ~SeqVarDialog() override;

    SeqVarModel& model() { return m_model; }
    gui::wx::ModelGridAuto* table() const { return m_table; }

private:
    SeqVarModel m_model;
    gui::wx::ModelGridAuto* m_table = nullptr;
};

}  // namespace vorn
