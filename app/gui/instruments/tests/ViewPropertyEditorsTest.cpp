// The editors of the object and script properties on real windows: one
// picker shared by the properties of one policy, picks reaching the last
// property that asked, and the script field with its editor dialog.

#include "app/base/instruments/ObjectProperty.h"
#include "app/base/instruments/ScriptProperty.h"
#include "app/gui/instruments/ViewPropertyEditors.h"

#include "app/base/browser/MetaObjectListModel.h"
#include "app/base/scripting/Scriptable.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "app/gui/tables/ScriptEditorButtonEdit.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/Option.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/weakref.h>

#include <memory>

using vorn::String;
using vorn::testing_support::ModalDriver;

namespace {

String S(const wchar_t* text) { return String(text); }

// The program's object selector as far as the picker needs it: a window
// that remembers what it was given and announces a choice when told.
class RecordingSelector : public ObjectSelectorControl {
public:
    // The window owns the selector: it is deleted when the window is destroyed, so nobody else may
    // delete it. Destroy events of child windows travel up to this handler too, so it compares the
    // event's window with its own. The delete comes last, as the handler reads members before it.
    explicit RecordingSelector(wxWindow* parent) : m_window(new wxWindow(parent, wxID_ANY)) {
        ++made();
        last() = this;
        m_window->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            event.Skip();
            if (event.GetWindow() != m_window) return;
            // Cleared only while it still names this selector, so the late end of an old one
            // leaves a newer one's entry alone.
            if (last() == this) last() = nullptr;
            delete this;
        });
    }
    wxWindow* window() const override { return m_window; }
    void setLists(const Lists& given) override { lists = given; }
    void setObject(const vorncom::MetaObject* object) override { shown = object; }
    // Nothing is current here, so in these tests a choice reaches the picker only through
    // objectChosen.
    vorncom::MetaObject* currentObject() const override { return nullptr; }

    // Returns a reference to the one static pointer, so callers can assign through it; null while
    // no selector lives.
    static RecordingSelector*& last() {
        static RecordingSelector* selector = nullptr;
        return selector;
    }
    static int& made() {
        static int count = 0;
        return count;
    }
    Lists lists;
    const vorncom::MetaObject* shown = nullptr;

private:
    wxWindow* m_window;
};

// Counts selectors from zero for the length of one test and takes the maker out again at its end,
// as the maker is shared by the whole program.
struct ScopedSelector {
    ScopedSelector() {
        RecordingSelector::made() = 0;
        setObjectSelectorMaker(
            [](wxWindow* parent, long) -> ObjectSelectorControl* { return new RecordingSelector(parent); });
    }
    ~ScopedSelector() { setObjectSelectorMaker(nullptr); }
};

// A property together with the value it edits. The getter and setter hold this object's address,
// so it must stay where it was made. The value is declared before the model and therefore outlives
// it.
struct ObjectView {
    ModelIdMetaObject value;
    vorn::PropertyModel model;
    vorn::Property* property = nullptr;

    explicit ObjectView(const MultiMetaObjectPropertyPolicy& policy) {
        property = model.addProperty(makeObjectProperty(
            "object", S(L"Object"), String(), policy, [this] { return value; },
            [this](const ModelIdMetaObject& v) { value = v; }));
    }
};

}  // namespace

TEST(ViewPropertyEditors, OnePickerServesThePropertiesOfAPolicyAndPicksReachTheLastThatAsked) {
    installViewPropertyEditors();
    ScopedSelector installed;
    vorn::testing_support::TestFrame frame("view property editors", wxSize(400, 300));
    tables_test::ItemGridWorld w;
    VynObjectModel<vorncom::Option> options(w.definition.get());
    // Stands outside the inner block so that it can still be asked after the policy and both views
    // are gone.
    wxWeakRef<wxWindow> pickerWindow;
    {
        MultiMetaObjectPropertyPolicy policy({&options});
        ObjectView first(policy), second(policy);
        // The text is the list's id, a colon and the object's name: "Option:Idle Control" resolves
        // to the idle option of the world, which the checks below rely on.
        first.property->setValue(S(L"Option:Idle Control"));
        second.property->setValue(S(L"Option:Launch"));

        wxWindow* firstParent = new wxWindow(frame.frame, wxID_ANY);
        wxWindow* secondParent = new wxWindow(frame.frame, wxID_ANY);
        wxWindow* editor = first.property->createEditor(&first.model, firstParent);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetParent(), firstParent);
        pickerWindow = editor;
        // The second request, made without ending the first edit, must return the window already
        // made and move it, not build another.
        EXPECT_EQ(second.property->createEditor(&second.model, secondParent), editor) << "the same picker";
        EXPECT_EQ(editor->GetParent(), secondParent) << "moved under the second editor's parent";
        EXPECT_TRUE(editor->IsShown());
        EXPECT_EQ(RecordingSelector::made(), 1);

        MetaObjectPicker* picker = policy.data->picker.get();
        ASSERT_NE(picker, nullptr);
        // Fires the picker's signal directly, without the selector. The second property asked
        // last, so it goes from launch to boost while the first stays at idle.
        picker->picked(ModelIdMetaObject(S(L"Option"), w.boost, MetaObjectRef::fromObject(w.boost)));
        EXPECT_EQ(second.value.object, w.boost);
        EXPECT_EQ(first.value.object, w.idle) << "the first property no longer takes picks";

        // The selector's own choice becomes a value of the list that holds it.
        RecordingSelector* shown = RecordingSelector::last();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->shown, w.launch) << "the asking property's value is the selection";
        ASSERT_EQ(shown->lists.size(), 1u);
        EXPECT_EQ(shown->lists[0].get(), &options);
        // The selector reports a bare object with no list id. The picker has to find the list that
        // contains it, here the single one, to fill in "Option" and make the text "Option:Idle
        // Control".
        shown->objectChosen(w.idle);
        EXPECT_EQ(second.value.object, w.idle);
        EXPECT_EQ(second.value.modelId, S(L"Option"));
        EXPECT_EQ(second.property->valueText(), S(L"Option:Idle Control"));
        shown->objectChosen(nullptr);
        EXPECT_TRUE(second.value.isEmpty()) << "the none row clears the object";

        // Ending the edit keeps the picker for the next request: hidden and
        // deaf, never destroyed under a later editor.
        second.property->destroyEditor(&second.model, editor);
        ASSERT_TRUE(pickerWindow) << "kept";
        EXPECT_FALSE(editor->IsShown());
        shown->objectChosen(w.launch);
        EXPECT_TRUE(second.value.isEmpty()) << "no property takes picks between edits";
        // The first property asks again and gets the same window back, and the count of selectors
        // stays at one. Its value is still idle from the start, so launch shows that picks reach
        // it again.
        EXPECT_EQ(first.property->createEditor(&first.model, firstParent), editor);
        EXPECT_TRUE(editor->IsShown());
        EXPECT_EQ(RecordingSelector::made(), 1);
        shown->objectChosen(w.launch);
        EXPECT_EQ(first.value.object, w.launch);
    }
    // The frame and both parent windows are still alive here, so the picker's window cannot have
    // gone with its parent; it went with the policy.
    EXPECT_FALSE(pickerWindow) << "the last copy of the policy destroys the picker";
}

TEST(ViewPropertyEditors, TheScriptFieldShowsItsMarkAndTheEditorSetsTheProperty) {
    installViewPropertyEditors();
    vorn::testing_support::TestFrame frame("view property editors", wxSize(400, 300));
    String script = S(L"return checked;");
    vorn::PropertyModel model;
    vorn::Property* property = model.addProperty(makeScriptProperty(
        "script", S(L"Script"), String(), ScriptPropertyPolicy(S(L"Check Box : Script"), nullptr),
        [&] { return script; }, [&](const String& text) { script = text; }));
    // The cast gives null for an editor of another type as well, so the check below covers a
    // missing and a wrong editor.
    auto* editor = dynamic_cast<ScriptEditorButtonEdit*>(property->createEditor(&model, frame.frame));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(String(editor->textField()->GetValue()), S(L"return checked;"));
    EXPECT_EQ(editor->title(), S(L"Check Box : Script"));

    // The program's editor window stands in: it reads the target and writes
    // a new text through it.
    String seenTitle, seenText;
    // The opener is global and holds references to this test's locals, so it is removed again
    // right after use. The checks in between do not return early, so the removal is reached.
    vorn::setScriptEditorOpener([&](vorn::IScriptable& target) {
        seenTitle = target.title();
        seenText = target.script();
        target.setScript(S(L"function onClick() {\n}\n"));
    });
    EXPECT_TRUE(editor->openEditor());
    vorn::setScriptEditorOpener(nullptr);
    EXPECT_EQ(seenTitle, S(L"Check Box : Script"));
    EXPECT_EQ(seenText, S(L"return checked;"));
    EXPECT_EQ(script, S(L"function onClick() {\n}\n"));
    // A script of several lines shows as the mark "{Script}", while the one-line texts before and
    // after it appear as they are.
    EXPECT_EQ(String(editor->textField()->GetValue()), S(L"{Script}"));

    property->setValue(S(L"a = 1;"));
    EXPECT_EQ(String(editor->textField()->GetValue()), S(L"a = 1;")) << "the field follows the property";
    // The editor is a child of the frame, which is destroyed after the model. Destroying it here
    // ends it while the model and property it edits still exist.
    editor->Destroy();
}
