/*
 * Values cross between the program's Variant and the automation side's AutomationValue here, in
 * both directions, and each test checks a type tag as well as the value carried. Option tests wrap
 * a property map in an options object first, then ask the option readers for single names or for a
 * whole word of flags. The remaining tests cover coercion to a requested type and the trip of text
 * through UTF-16. The tests share no state, so they can run in any order.
 */
#include "app/gui/automation/AutomationValues.h"

#include "app/gui/automation/CalvixInterfaces.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::com;

namespace {

// An options object as a client sends it by value.
AutomationValue options(VariantMap properties) { return AutomationValue::adoptObject(newJsonOptions(properties)); }

// Keys are plain literals converted to String here, and assignment through the index means a name
// listed twice keeps its last value.
VariantMap map(std::initializer_list<std::pair<const char*, Variant>> entries) {
    VariantMap m;
    for (const auto& [k, v] : entries) m[String(k)] = v;
    return m;
}

}  // namespace

// Small integers widen to Int32, but VT_I4 reads as UInt32, so -1 arrives as 4294967295
// (0xFFFFFFFF). A date and an error value have no counterpart and read as Null.
TEST(AutomationValues, TheReaderMapsEachKindToItsTag) {
    struct Row {
        AutomationValue value;
        Variant::Type tag;
        int64_t integer;
    };
    const Row rows[] = {
        {AutomationValue(), Variant::Null, 0},
        {AutomationValue::null(), Variant::Null, 0},
        {AutomationValue::integer(VT_I1, -5), Variant::Int32, -5},
        {AutomationValue::integer(VT_I2, -300), Variant::Int32, -300},
        {AutomationValue::integer(VT_UI2, 65535), Variant::Int32, 65535},
        {AutomationValue::integer(VT_I4, -1), Variant::UInt32, 0xFFFFFFFF},
        {AutomationValue::integer(VT_UINT, 7), Variant::UInt32, 7},
        {AutomationValue::integer(VT_I8, int64_t(1) << 40), Variant::Int64, int64_t(1) << 40},
        {AutomationValue::integer(VT_UI8, 9), Variant::UInt64, 9},
        {AutomationValue::boolean(true), Variant::Bool, 1},
        {AutomationValue::real(VT_DATE, 45000.5), Variant::Null, 0},
        {AutomationValue::error(int32_t(0x80020004)), Variant::Null, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.value.type()));
        const Variant v = readVariant(row.value);
        EXPECT_EQ(v.type(), row.tag);
        // A Null row is checked by its tag alone; the zero in its last column is filler.
        if (row.tag != Variant::Null) {
            EXPECT_EQ(v.toInt64(), row.integer);
        }
    }
    // The explicit length of 3 is needed: built from the literal alone, the string would end at
    // the embedded NUL and hold one character.
    const std::u16string withNul(u"a\0b", 3);
    const Variant text = readVariant(AutomationValue::text(withNul));
    EXPECT_EQ(text.type(), Variant::String);
    EXPECT_EQ(text.toString().length(), 3u);
    EXPECT_EQ(readVariant(AutomationValue::real(VT_R4, 0.5)).type(), Variant::Float);
}

// Variant() and Variant::empty() are different things to a client, VT_NULL and VT_EMPTY, and must
// not be merged. Only a String becomes VT_BSTR; a std::string is written as VT_EMPTY, so its text
// does not reach the client.
TEST(AutomationValues, TheWriterMapsEachTagToItsKind) {
    struct Row {
        Variant value;
        VarType type;
    };
    const Row rows[] = {
        {Variant(), VT_NULL},
        {Variant::empty(), VT_EMPTY},
        {Variant(true), VT_BOOL},
        {Variant(int32_t(-4)), VT_I4},
        {Variant(uint32_t(4)), VT_UI4},
        {Variant(int64_t(1) << 40), VT_I8},
        {Variant(uint64_t(5)), VT_UI8},
        {Variant(0.1), VT_R8},
        {Variant(0.5f), VT_R4},
        {Variant(String("text")), VT_BSTR},
        {Variant(std::string("utf8 is another kind")), VT_EMPTY},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.value.type()));
        EXPECT_EQ(writeVariant(row.value).type(), row.type);
    }
    // Exact equality is intended: 0.1 squeezed through single precision would come back off by
    // about 1.5e-9.
    EXPECT_EQ(writeVariant(Variant(0.1)).realValue(), 0.1);
    // 2^40 does not fit 32 bits; cut to its low half it would be 0.
    EXPECT_EQ(writeVariant(Variant(int64_t(1) << 40)).integerValue(), int64_t(1) << 40);
    EXPECT_EQ(writeVariant(Variant(true)).boolValue(), VARIANT_TRUE);
    // A VT_I4 that passes through the program comes back unsigned.
    const AutomationValue back = writeVariant(readVariant(AutomationValue::integer(VT_I4, 12)));
    EXPECT_EQ(back.type(), VT_UI4);
    EXPECT_EQ(back.integerValue(), 12);
}

// The return value tells whether the property was found, and the second argument is written only
// then. A property that is present but false therefore returns true and stores false.
TEST(AutomationValues, ToggleIsFoundOnlyWhenTheObjectHasIt) {
    bool value = true;
    EXPECT_FALSE(optionToggle(options(map({{"other", Variant(true)}})), value));
    EXPECT_TRUE(value);  // untouched
    EXPECT_TRUE(optionToggle(options(map({{"toggle", Variant(true)}})), value));
    EXPECT_TRUE(value);
    EXPECT_TRUE(optionToggle(options(map({{"toggle", Variant(false)}})), value));
    EXPECT_FALSE(value);
    // A null value and an object value holding a null pointer both count as not found, and neither
    // may be dereferenced.
    EXPECT_FALSE(optionToggle(AutomationValue::null(), value));
    EXPECT_FALSE(optionToggle(AutomationValue::object(nullptr), value));
}

TEST(AutomationValues, FileOptionsStartFromSixAndFollowThePropertiesPresent) {
    struct Row {
        VariantMap properties;
        uint32_t word;
    };
    // The start value 6 is 4 + 2, and each property sets or clears one bit. Overwrite adds 1 for
    // 7, a false silentFileOverwrite takes away 2 for 4, and updateRecentFiles adds 16 for 22. The
    // two-property row clears 4 and sets 8: 6 - 4 + 8 = 10. Numbers and the text "true" serve as
    // booleans.
    const Row rows[] = {
        {map({{"allowFileOverwrite", Variant(true)}}), 7},
        {map({{"silentFileOverwrite", Variant(false)}}), 4},
        {map({{"unrelated", Variant(true)}}), 6},
        {map({{"discardModifiedFiles", Variant(int32_t(0))}, {"promptSaveModified", Variant(int32_t(1))}}), 10},
        {map({{"updateRecentFiles", Variant(String("true"))}}), 22},
        // A value that is no boolean counts as absent.
        {map({{"allowFileOverwrite", Variant(String("perhaps"))}}), 6},
    };
    for (const Row& row : rows) EXPECT_EQ(fileOptionsFromOptions(options(row.properties)), row.word);
    EXPECT_EQ(fileOptionsFromOptions(AutomationValue::text(u"no object")), 6u);
    // A file-options object has no option names: its own flags are the word.
    for (const uint32_t word : {0u, 2u, 8u, 13u, 22u}) {
        // The words 0 and 8 lack the bits of the default 6, so mixing the default into an object's
        // own flags would show. The reference from newFileOptions belongs to the test and is given
        // back by Release.
        ICalvixFileOptions* object = newFileOptions(word);
        EXPECT_EQ(fileOptionsFromOptions(AutomationValue::object(object)), word);
        object->Release();
    }
}

TEST(AutomationValues, TextAndValueReadersReportAbsenceWithoutFailing) {
    // An integer is readable as text, so count gives "3". The nested map reads as Null, just as a
    // missing name does, so a caller of readOption cannot tell the two apart.
    const AutomationValue o = options(map({{"name", Variant(String("Sim"))},
                                           {"count", Variant(int32_t(3))},
                                           {"nested", Variant(map({{"x", Variant(1)}}))}}));
    EXPECT_EQ(optionText(o, String("name")), String("Sim"));
    EXPECT_EQ(optionText(o, String("count")), String("3"));
    EXPECT_EQ(optionText(o, String("missing")), String());
    EXPECT_EQ(optionText(o, String("Name")), String());  // a client's names are exact
    EXPECT_EQ(readOption(o, String("count")).toInt(), 3);
    EXPECT_EQ(readOption(o, String("missing")).type(), Variant::Null);
    EXPECT_EQ(readOption(o, String("nested")).type(), Variant::Null);
    // The preset text shows that a failed read leaves the caller's variable alone.
    String text("kept");
    EXPECT_FALSE(readOptionText(String("missing"), optionsDispatch(o), text));
    EXPECT_EQ(text, String("kept"));
    EXPECT_TRUE(optionBool(true, String("missing"), o));
}

TEST(AutomationValues, ChangeTypeCoercesAsLateBoundArgumentsNeed) {
    AutomationValue out;
    ASSERT_TRUE(changeType(AutomationValue::text(u"42"), VT_I4, out));
    EXPECT_EQ(out.integerValue(), 42);
    // Conversion to an integer rounds to the nearest, so 2.6 gives 3 where truncation would give
    // 2.
    ASSERT_TRUE(changeType(AutomationValue::real(VT_R8, 2.6), VT_I4, out));
    EXPECT_EQ(out.integerValue(), 3);
    ASSERT_TRUE(changeType(AutomationValue::integer(VT_I4, 0), VT_BOOL, out));
    EXPECT_EQ(out.boolValue(), VARIANT_FALSE);
    ASSERT_TRUE(changeType(AutomationValue::boolean(true), VT_BSTR, out));
    EXPECT_EQ(out.textValue(), u"True");
    // Coercion fails rather than wrap, cut or guess: -1 has no unsigned form, "x1" is not a
    // number, null has no text, and 1e12 is beyond the 2147483647 that VT_I4 can hold.
    EXPECT_FALSE(changeType(AutomationValue::integer(VT_I4, -1), VT_UI4, out));
    EXPECT_FALSE(changeType(AutomationValue::text(u"x1"), VT_R8, out));
    EXPECT_FALSE(changeType(AutomationValue::null(), VT_BSTR, out));
    EXPECT_FALSE(changeType(AutomationValue::real(VT_R8, 1e12), VT_I4, out));
}

TEST(AutomationValues, TextCrossesAsUtf16AndBack) {
    const String text(L"\u00e9t\u00e9 \U0001F600");
    const std::u16string wide = toUtf16(text);
    // Three letters and a space take one unit each and the emoji two: 4 + 2 = 6.
    EXPECT_EQ(wide.size(), 6u);  // the emoji is a surrogate pair
    EXPECT_EQ(stringFromBstr(wide), text);
}
