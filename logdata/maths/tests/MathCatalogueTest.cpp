// The catalogue records, the built-in model every catalogue copies, the
// constants and the lookup of calls by name and argument count.

#include "framework/core/Model.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Variant.h"
#include "logdata/files/MathInfo.h"
#include "logdata/maths/MathBuiltins.h"
#include "logdata/maths/MathCatalogue.h"
#include "logdata/maths/MathCompiler.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"
#include "logdata/maths/tests/MathTestLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yev {
namespace {

using mathtest::catalogueOf;
using mathtest::function;

// Checks the function catalogue from lookup up to running calls. Small hand-made catalogues show
// how a name and an argument count pick a record and how a failed pick becomes a message, first
// directly and then through the compiler. The built-in table is then followed from its descriptors
// through the shared model into a new catalogue, and its calls and constants are run in a MathVM.
// The records made with this operation are looked up, linked or copied but not run, so it merely
// reports success.
bool noOp(MathVM&) { return true; }

TEST(MathCatalogue, LookupTakesTheFirstExactMatchThenAVariableListElseReportsTheCounts) {
    const MathFunctionPtr builtIn = function("sqrt", 1, 0, noOp);
    const MathFunctionPtr userSame = function("sqrt", 1, 0, noOp);
    const MathFunctionPtr userOther = function("sqrt", 3, 0, noOp);
    const MathFunctionPtr filterTwo = function("filter_lp", 2, 0, noOp);
    const MathFunctionPtr filterThree = function("filter_lp", 3, 0, noOp);
    // The one-argument form stands before the form without arguments, so the expected "Between 0
    // and 1" shows that the range is the smallest and largest count, not the first and last form
    // met.
    const MathFunctionPtr prevOne = function("prev", 1, 0, noOp);
    const MathFunctionPtr prevNone = function("prev", 0, 0, noOp);
    // A count of -1 marks a variable argument list: the cases below find this one record with 0
    // arguments as well as with 7.
    const MathFunctionPtr maxAny = function("max", -1, 0, noOp);
    // The trailing false hides the record. Its name and count would match secret/1, yet the lookup
    // must answer as if the name did not exist instead of reporting argument counts.
    const MathFunctionPtr hidden = function("secret", 1, 0, noOp, false);
    const MathInfoPtr info =
        catalogueOf({builtIn, userSame, userOther, filterTwo, filterThree, prevOne, prevNone, maxAny, hidden});

    // A null found means the lookup must fail, and message is then compared with the text built
    // from the failure record. For a hit the message is not looked at.
    struct Case {
        const char* name;
        int32_t count;
        const MathFunction* found;
        const char* message;
    };
    const Case cases[] = {
        {"sqrt", 1, builtIn.get(), ""},  // the user's same form is never reached
        {"sqrt", 3, userOther.get(), ""},
        {"sqrt", 2, nullptr, "Invalid number of arguments for function: 'sqrt'. Between 1 and 3 arguments expected."},
        {"filter_lp", 4, nullptr,
         "Invalid number of arguments for function: 'filter_lp'. Between 2 and 3 arguments expected."},
        {"prev", 2, nullptr, "Invalid number of arguments for function: 'prev'. Between 0 and 1 arguments expected."},
        {"prev", 0, prevNone.get(), ""},
        {"max", 0, maxAny.get(), ""},
        {"max", 7, maxAny.get(), ""},
        {"Sqrt", 1, nullptr, "Undefined function: 'Sqrt'."},
        {"secret", 1, nullptr, "Undefined function: 'secret'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + std::to_string(c.count));
        // Each case gets a fresh record, so counts gathered by one failed lookup cannot show up in
        // the message of the next.
        MathFunctionLookupFailure failure;
        const MathFunctionPtr f = findMathFunction(info->functions.get(), vorn::String(c.name), c.count, &failure);
        // Records are compared by address, because builtIn and userSame agree in name and count
        // and could not be told apart by their contents.
        EXPECT_EQ(f.get(), c.found);
        if (!c.found) {
            EXPECT_EQ(vorn::toUtf8(lookupFailureMessage(vorn::String(c.name), failure)), c.message);
        }
    }

    // A single form gives the expected-message with its count.
    const MathInfoPtr single = catalogueOf({function("sqrt", 1, 0, noOp)});
    MathFunctionLookupFailure failure;
    EXPECT_FALSE(findMathFunction(single->functions.get(), vorn::String("sqrt"), 2, &failure));
    EXPECT_EQ(vorn::toUtf8(lookupFailureMessage(vorn::String("sqrt"), failure)),
              "Invalid number of arguments for function: 'sqrt'. 1 expected.");

    // An empty list answers nothing and leaves the record alone.
    MathFunctionLookupFailure untouched{false, 7, 9};
    ConstMathFunctionModel empty;
    EXPECT_FALSE(findMathFunction(&empty, vorn::String("sqrt"), 1, &untouched));
    // The flag stays false although nothing was found, so a caller has to test the returned
    // pointer and not the failure record to learn whether the lookup succeeded.
    EXPECT_FALSE(untouched.undefined);
    EXPECT_EQ(untouched.smallest, 7);
}

TEST(MathCatalogue, TheCompilerReportsFailedLookupsAtTheCallWhenLinking) {
    const MathInfoPtr info = catalogueOf({function("f", 1, 0, noOp), function("f", 2, 0, noOp)});
    MathProgram program(info);
    const MathCompileResult r = compileMaths(vorn::String("1 + f(1, 2, 3)"), program, nullptr, info);
    // A call that matches no form does not fail the compile when a catalogue is given. The program
    // is still built and the error is kept in its deferred list.
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(program.deferredErrors().size(), 1u);
    EXPECT_EQ(vorn::toUtf8(program.deferredErrors()[0].message),
              "Invalid number of arguments for function: 'f'. Between 1 and 2 arguments expected.");
    // The place covers the function name alone: in "1 + f(1, 2, 3)" the f is at offset 4, counted
    // from zero, and is one character long.
    EXPECT_EQ(program.deferredErrors()[0].errorOffset, 4);
    EXPECT_EQ(program.deferredErrors()[0].errorLength, 1);
}

TEST(MathCatalogue, ACatalogueCopiesTheBuiltinsInOrderSharingTheirRecordsAndStartsWithTheFiveConstants) {
    const std::vector<BuiltinDescriptor>& table = builtinDescriptors();
    // The loop below indexes both lists with one counter, so a difference in size has to end the
    // test here.
    ASSERT_EQ(builtinMathFunctionCount(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const MathFunctionPtr& f = builtinMathFunctionAt(i);
        EXPECT_EQ(vorn::toUtf8(f->name), table[i].name);
        EXPECT_EQ(vorn::toUtf8(f->signature), table[i].signature);
        EXPECT_EQ(vorn::toUtf8(f->help), table[i].help);
        EXPECT_EQ(f->argumentCount, table[i].argumentCount);
        EXPECT_EQ(f->flags, table[i].flags);
        EXPECT_EQ(f->operation, table[i].operation);
        EXPECT_FALSE(f->body);
        EXPECT_EQ(f->enabled, 1);
    }

    const MathInfoPtr info = newBuiltinMathInfo(nullptr);
    // The new function goes into this catalogue's own list. Were the list shared with the built-in
    // model, both would grow and the "+ 1" below would not hold.
    info->functions->addFunction(function("mine", 0, 0, noOp));
    const ConstMathFunctionModelPtr model = builtinFunctionModel();
    ASSERT_EQ(info->functions->count(), model->count() + 1);
    for (int row = 0; row < model->count(); ++row) {
        // Two links are checked for each row: the catalogue holds the model's very record, while
        // the model's record is matched to the built-in one by identity, which survives copying
        // where an address does not.
        EXPECT_EQ(info->functions->at(row).get(), model->at(row).get());  // shared
        EXPECT_EQ(model->at(row)->identity, builtinMathFunctionAt(std::size_t(row))->identity);  // copied
    }
    // Rows count from zero, so row model->count() is the first one after the built-ins, which is
    // where an added function lands.
    EXPECT_EQ(vorn::toUtf8(info->functions->at(model->count())->name), "mine");
    // Building another catalogue leaves the built-in model as it was.
    EXPECT_EQ(builtinFunctionModel()->count(), model->count());

    const char* names[] = {"PI", "PHI", "E", "true", "false"};
    ASSERT_GE(info->constants.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(vorn::toUtf8(info->constants[i].name), names[i]);
    // Row 3 is "true", an integer with bits 1 and not a kind of its own, while PI in row 0 is a
    // real.
    EXPECT_EQ(info->constants[3].kind, Int);
    EXPECT_EQ(info->constants[3].bits, 1u);
    EXPECT_EQ(info->constants[0].kind, Real);
    // The lookup hands out a pointer into the constants table itself, so the address of row 2 is
    // the expected answer. Names are matched with their case, hence null for "pi".
    EXPECT_EQ(MathInfo::findBuiltinConstant(vorn::String("E")), &builtinMathConstants()[2]);
    EXPECT_EQ(MathInfo::findBuiltinConstant(vorn::String("pi")), nullptr);
}

TEST(MathCatalogue, TheBuiltinCatalogueResolvesCallsByExactNameAndCount) {
    // The size of the built-in table is pinned here, so adding or removing a built-in means
    // changing this number too.
    ASSERT_EQ(builtinMathFunctionCount(), 122u);
    const MathInfoPtr info = newBuiltinMathInfo(nullptr);
    // A user function of a built-in's name and count is never reached; one
    // of another count is.
    bool userCalled = false;
    // The operations below are lambdas without captures, which is what lets them convert to plain
    // function pointers. They reach the local flag through this static pointer, which must be set
    // before a program runs.
    static bool* called = nullptr;
    called = &userCalled;
    info->functions->addFunction(function("sqrt", 1, 0, [](MathVM&) { return *called = true; }));
    info->functions->addFunction(function("sqrt", 2, 0, [](MathVM& vm) {
        *called = true;
        // Two arguments are on the stack and a call leaves one value, so a single pop makes the
        // balance right.
        vm.pop();
        return true;
    }));
    struct Case {
        const char* text;
        double value;
        const char* message;
    };
    // log is the base 10 logarithm, the same as log10, and ln is the natural one. max() and
    // avg_nonzero() accept an empty argument list and give 0.
    const Case cases[] = {
        {"log(100)", 2.0, ""},
        {"log10(100)", 2.0, ""},
        {"ln(E)", 1.0, ""},
        {"max()", 0.0, ""},
        {"avg_nonzero()", 0.0, ""},
        {"sqrt(16)", 4.0, ""},
        {"Sin(1)", 0, "Undefined function: 'Sin'."},
        {"filter_avg(1, 2, 3)", 0, "Invalid number of arguments for function: 'filter_avg'. Between 1 and 2 arguments expected."},
        {"prev(1, 2)", 0, "Invalid number of arguments for function: 'prev'. Between 0 and 1 arguments expected."},
        {"abs(1, 2)", 0, "Invalid number of arguments for function: 'abs'. 1 expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Building and running are both inside the try, so an error counts whichever of the two
        // steps raises it.
        try {
            auto p = mathtest::program(c.text, {}, info);
            MathVM vm;
            const MathValueBlock b = vm.run(*p, 1);
            // Getting this far is right only for a case without a message. The handler below
            // covers the reverse: an unexpected exception is compared with "" and fails.
            EXPECT_EQ(*c.message, '\0');
            EXPECT_EQ(b.lanes[0].kind, Real);
            EXPECT_DOUBLE_EQ(b.lanes[0].real(), c.value);
        } catch (const MathVMException& e) {
            EXPECT_EQ(vorn::toUtf8(e.message()), c.message);
        }
    }
    // sqrt(16) ran in the loop with the user's sqrt/1 in the catalogue, so a flag still false
    // shows that the built-in was chosen.
    EXPECT_FALSE(userCalled);
    auto other = mathtest::program("sqrt(16, 2)", {}, info);
    MathVM vm;
    vm.run(*other, 1);
    EXPECT_TRUE(userCalled);
}

TEST(MathCatalogue, ConstantsCompileToTheirKindsAndConvertLikeOtherValues) {
    const MathInfoPtr info = newBuiltinMathInfo(nullptr);
    struct Case {
        const char* text;
        int32_t kind;
        double value;
    };
    // "true / 2" gives 0.5 and a real, so dividing two integers does not cut the result to a whole
    // number. "2 * PHI" shows an integer joined with a real becoming real.
    const Case cases[] = {
        {"true", Int, 1.0}, {"false", Int, 0.0}, {"true / 2", Real, 0.5}, {"PI", Real, 3.141592653589793},
        {"2 * PHI", Real, 3.23606797749979}, {"E", Real, 2.718281828459045},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto p = mathtest::program(c.text, {}, info);
        MathVM vm;
        const MathValueBlock b = vm.run(*p, 1);
        EXPECT_EQ(b.lanes[0].kind, c.kind);
        // A lane is read with the accessor of its kind, so the integer cases go through integer()
        // and are widened for the comparison.
        EXPECT_DOUBLE_EQ(c.kind == Int ? double(b.lanes[0].integer()) : b.lanes[0].real(), c.value);
    }
}

TEST(MathCatalogue, RecordsDrawNewIdentitiesAndCopiesKeepThem) {
    const MathFunction a(vorn::String("f"), vorn::String("f(x)"), 1, vorn::String("help"));
    const MathFunction b(vorn::String("f"), vorn::String("f(x)"), 1, vorn::String("help"));
    // The two records are built from equal arguments, so the identity comes from the act of
    // construction and not from the contents.
    EXPECT_NE(a.identity, b.identity);
    EXPECT_FALSE(a.identity.isNull());
    EXPECT_EQ(a.operation, nullptr);
    EXPECT_EQ(a.flags, 0u);
    EXPECT_EQ(a.enabled, 1);

    MathFunction withBody(noOp, 2, vorn::String("g"), vorn::String("g(a, b)"), vorn::String("h"), UsesLaps);
    withBody.body = vorn::RCPtr<vorn::RCObject>(new MathInfo());
    withBody.enabled = 0;
    // The copy is made after body and enabled were changed, so it has to carry the current state
    // over. The body is shared by pointer, not duplicated.
    const MathFunction copy(withBody);
    EXPECT_EQ(copy.identity, withBody.identity);
    EXPECT_EQ(copy.body.get(), withBody.body.get());
    EXPECT_EQ(copy.flags, uint32_t(UsesLaps));
    EXPECT_EQ(copy.enabled, 0);
    EXPECT_EQ(copy.operation, &noOp);
}

TEST(MathCatalogue, TheFunctionModelShowsSignatureAndHelpRefusesEditsAndFindsText) {
    ConstMathFunctionModel model;
    model.addFunction(MathFunctionPtr(
        new MathFunction(noOp, 2, vorn::String("filter_lp"), vorn::String("filter_lp(expr, hz)"), vorn::String("Low"))));
    model.addFunction(
        MathFunctionPtr(new MathFunction(noOp, 1, vorn::String("abs"), vorn::String("abs(x)"), vorn::String("Abs"))));
    ASSERT_EQ(model.count(), 2);
    const vorn::ModelIndex first = model.index(0, 0, vorn::ModelIndex());
    EXPECT_EQ(vorn::toUtf8(model.text(first, vorn::DisplayRole)), "filter_lp(expr, hz)");
    EXPECT_EQ(vorn::toUtf8(model.text(first, vorn::ToolTipRole)), "Low");
    EXPECT_EQ(vorn::toUtf8(model.text(first, vorn::StatusTipRole)), "");
    EXPECT_FALSE(model.setData(first, vorn::DisplayRole, vorn::Variant(vorn::String("x"))));
    EXPECT_EQ(vorn::toUtf8(model.at(0)->signature), "filter_lp(expr, hz)");

    EXPECT_EQ(model.findText(vorn::String("ABS")), 1);
    // Both rows contain "(", and starting at row 1 skips the first. The character occurs in the
    // signatures but in neither name nor help text, so the search covers the displayed text. The
    // "ABS" search above shows that case is ignored.
    EXPECT_EQ(model.findText(vorn::String("("), 1), 1);
    EXPECT_EQ(model.findText(vorn::String("nothing")), -1);

    const ConstMathFunctionModel copy(model);
    ASSERT_EQ(copy.count(), 2);
    // Copying the model copies the list but not the records: both models point to the same
    // function.
    EXPECT_EQ(copy.at(1).get(), model.at(1).get());
}

}  // namespace
}  // namespace yev
