#include "ecu/definition/gui/VarEdit.h"

#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <chrono>
#include <string>
#include <vector>

using namespace vorncom;

namespace {

std::string u8(const vorn::String& s) { return vorn::toUtf8(s); }

class VarEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "VarEdit", wxDefaultPosition, wxSize(300, 80));
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        vorn::testing_support::runLoopFor(std::chrono::milliseconds(10));
    }

    VarEdit* make(VarEdit::Params params) {
        edit = new VarEdit(frame, params);
        edit->valueChanged.connect([this](Var v) { emitted.push_back(v); });
        frame->Layout();
        return edit;
    }
    static VarEdit::Params defaults() {
        VarEdit::Params p;
        p.style = 0x10000000;
        p.hasDefault = true;
        p.showAdjuster = true;
        p.emptyText = vorn::String(L"Not Set");
        return p;
    }
    void type(const char* text) {
        edit->textEdit()->SetValue(vorn::String(text));
        edit->textEdit()->enter();
    }
    std::string field() const { return u8(vorn::String(edit->textEdit()->GetValue())); }

    // A drag of the handle by dy pixels (downward positive) with modifiers.
    void drag(int dy, bool shift = false, bool ctrl = false) {
        ValueAdjuster* handle = edit->adjuster();
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.m_x = 4;
        down.m_y = 10;
        down.m_leftDown = true;
        down.SetEventObject(handle);
        handle->GetEventHandler()->ProcessEvent(down);
        wxMouseEvent move(wxEVT_MOTION);
        move.m_x = 4;
        move.m_y = 10 + dy;
        move.m_leftDown = true;
        move.SetShiftDown(shift);
        move.SetControlDown(ctrl);
        move.SetEventObject(handle);
        handle->GetEventHandler()->ProcessEvent(move);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.m_x = 4;
        up.m_y = 10 + dy;
        up.SetEventObject(handle);
        handle->GetEventHandler()->ProcessEvent(up);
    }

    wxFrame* frame = nullptr;
    VarEdit* edit = nullptr;
    std::vector<Var> emitted;
};

}  // namespace

TEST_F(VarEditTest, TypedTextSetsTheValueOnceAndTheEmptyTextClearsIt) {
    VarEdit::Params p = defaults();
    p.convertTo = kTypeFloat;
    make(p);
    EXPECT_EQ(field(), "Not Set");
    type("3");
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(edit->value().type(), kTypeFloat);
    EXPECT_EQ(edit->value().toDouble(), 3.0);
    type("3.0");
    EXPECT_EQ(emitted.size(), 1u) << "the same value again emits nothing";
    type("rubbish");
    EXPECT_EQ(emitted.size(), 1u);
    EXPECT_EQ(edit->value().toDouble(), 3.0);
    type("Not Set");
    ASSERT_EQ(emitted.size(), 2u);
    EXPECT_TRUE(edit->value().isUndefined());
    EXPECT_EQ(field(), "Not Set");
}

TEST_F(VarEditTest, AnEmptyFieldMeansTheDefaultOnlyWithADefault) {
    VarEdit::Params p = defaults();
    p.value = Var(int32_t(4));
    p.defaultValue = Var(int32_t(9));
    make(p);
    EXPECT_TRUE(edit->resetButton()->IsShown());
    type("");
    EXPECT_EQ(edit->value(), Var(int32_t(9)));
    edit->setValue(Var(int32_t(4)));
    edit->resetButton()->clicked();
    EXPECT_EQ(edit->value(), Var(int32_t(9)));

    p.hasDefault = false;
    p.value = Var(int32_t(4));
    edit->setParams(p);
    EXPECT_FALSE(edit->resetButton()->IsShown());
    emitted.clear();
    type("");
    EXPECT_EQ(edit->value(), Var(int32_t(4)));
    EXPECT_TRUE(emitted.empty());
}

TEST_F(VarEditTest, TextFormsAndMultipleValues) {
    VarEdit::Params p = defaults();
    p.hexText = true;
    p.value = Var(uint16_t(26));
    make(p);
    EXPECT_EQ(field(), "0x001A");
    p.hexText = false;
    p.typedText = true;
    edit->setParams(p);
    EXPECT_EQ(field(), u8(Var(uint16_t(26)).toTypedText()));
    edit->showMultiple();
    EXPECT_EQ(field(), "");
    EXPECT_EQ(u8(vorn::String(edit->textEdit()->GetHint())), "{Multiple}");
    EXPECT_EQ(edit->value(), Var(uint16_t(26)));
}

TEST_F(VarEditTest, DraggingTheHandleStepsTheValue) {
    VarEdit::Params p = defaults();
    p.value = Var(int32_t(10));
    make(p);
    drag(-5);
    EXPECT_EQ(edit->value().toDouble(), 15.0);
    EXPECT_EQ(edit->value().type(), kTypeDouble) << "without a conversion a drag leaves a double";
    // Each drag below starts from an integer: a double steps by a tenth.
    edit->setValue(Var(int32_t(10)));
    drag(-5, true);
    EXPECT_EQ(edit->value().toDouble(), 60.0);
    edit->setValue(Var(int32_t(10)));
    drag(2, true, true);
    EXPECT_EQ(edit->value().toDouble(), -190.0);
    edit->setValue(Var(int32_t(10)));
    drag(-5, false, true);
    EXPECT_DOUBLE_EQ(edit->value().toDouble(), 10.5);
    EXPECT_FALSE(edit->adjuster()->isDragging());

    // An integer kept as one never passes the 32-bit range.
    p.convertTo = kTypeInt32;
    p.value = Var(int32_t(2147483640));
    edit->setParams(p);
    emitted.clear();
    drag(-100);
    EXPECT_EQ(edit->value(), Var(int32_t(2147483647)));
    EXPECT_EQ(emitted.size(), 1u);
    drag(-1);
    EXPECT_EQ(emitted.size(), 1u) << "clamped to the same value: nothing emitted";

    // Floating values step by a tenth.
    p.convertTo = kTypeUndefined;
    p.value = Var(2.0);
    edit->setParams(p);
    drag(-3);
    EXPECT_DOUBLE_EQ(edit->value().toDouble(), 2.3);
}
