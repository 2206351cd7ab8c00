/*
 * Exercises the path from files to code points: SourceFiles loads and decodes texts, SourceFile
 * maps positions to lines, and SourceInput reads through a stack of cursors, one for each text or
 * include. Include paths are resolved against the folder of the text being read, by the same rules
 * that the path tests pin down. Files are written to a temporary folder where real reading
 * matters, and other texts live in memory. The last tests cover small helpers for lists, string
 * conversion, views and code point classes.
 */
#include "framework/services/parsers/CharClasses.h"
#include "framework/services/parsers/ParserText.h"
#include "framework/services/parsers/SourceFiles.h"
#include "framework/services/parsers/SourceInput.h"
#include "framework/services/parsers/SourcePaths.h"
#include "framework/services/parsers/SourceView.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::parsers;
using vorn::testing_support::TempFolder;

namespace {

// Every code point the input yields until it reports the end.
std::vector<uint32_t> readAll(SourceInput& input) {
    std::vector<uint32_t> points;
    // The bound of 1000 keeps an input that never reports its end from hanging the test.
    for (int guard = 0; guard < 1000 && !input.atEnd(); ++guard) {
        points.push_back(input.current());
        if (!input.advance()) break;
    }
    return points;
}

// Lets an expected sequence be written as a U"" literal and compared with what readAll returns.
std::vector<uint32_t> codes(const std::u32string& text) { return std::vector<uint32_t>(text.begin(), text.end()); }

}  // namespace

TEST(SourceFile, LocationsAndTheLineIndex) {
    // A carriage return is an ordinary character for the line index; the end
    // of the content has a location of its own.
    const std::string text = "\xC3\xA9x\r\ny\n";
    const SourceFile file("t", text);
    struct Case {
        std::size_t offset;
        uint32_t line, column;
    } cases[] = {{0, 1, 1}, {2, 1, 3}, {3, 1, 4}, {4, 1, 5}, {5, 2, 1}, {6, 2, 2}, {7, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const SourceLocation at = file.location(file.begin() + c.offset);
        EXPECT_EQ(at.line, c.line);
        EXPECT_EQ(at.column, c.column);
        EXPECT_EQ(at.offset, c.offset);
    }
    // The length is counted in bytes from the first position: 5 - 2 = 3 here, and 7 - 2 = 5 up to
    // the end.
    const SourceLocation span = file.location(file.begin() + 2, file.begin() + 5);
    EXPECT_EQ(span.length, 3u);
    EXPECT_EQ(file.location(file.begin() + 2, file.end()).length, 5u);
}

TEST(SourceFiles, FindsFilesByNameAndPosition) {
    SourceFiles files;
    const auto a = files.add("first", "a.txt");
    const auto b = files.add("second\nline", "b.txt");
    EXPECT_EQ(files.findByName("b.txt"), b);
    EXPECT_EQ(files.findByName("B.txt"), nullptr);
    EXPECT_EQ(files.findContaining(b->begin() + 7), b);
    // SourceFile::location accepts its own end, but the search over several files does not assign
    // that position to a file.
    EXPECT_EQ(files.findContaining(a->end()), nullptr) << "the end is outside the content";
    const SourceLocation at = files.location(b->begin() + 8, b->begin() + 10);
    EXPECT_EQ(at.name, "b.txt");
    EXPECT_EQ(at.line, 2u);
    EXPECT_EQ(at.column, 2u);
    EXPECT_EQ(at.length, 2u);
    const std::string elsewhere = "x";
    const SourceLocation none = files.location(elsewhere.data());
    EXPECT_TRUE(none.name.empty());
    EXPECT_EQ(none.line + none.column + none.offset + none.length, 0u);
}

TEST(SourceFiles, OpensFilesOnceAndDecodesThem) {
    // The literal for wide.txt is split because A is a hex digit and would otherwise become part
    // of the \xFE escape. Its length of 6 is given explicitly, as the text contains NUL bytes.
    TempFolder folder;
    // UTF-16 with its byte-order mark becomes UTF-8 without it.
    folder.put("wide.txt", std::string("\xFF\xFE" "A\0\xE9\0", 6));
    SourceFiles files;
    const SourceFiles::Opened wide = files.open(folder.file("wide.txt"));
    ASSERT_EQ(wide.code, kNoError);
    EXPECT_EQ(wide.file->content(), "A\xC3\xA9");

    // A name added before is not read again, even when the file changed.
    folder.put("wide.txt", "changed");
    const SourceFiles::Opened again = files.open(folder.file("wide.txt"));
    // The same file object comes back, so positions that point into its content stay valid.
    EXPECT_EQ(again.file, wide.file);
    EXPECT_EQ(files.size(), 1u);

    // Latin-1 without a mark.
    folder.put("latin.txt", "\xE9t\xE9");
    // Byte E9 is é in Latin-1 and becomes the two bytes C3 A9 in UTF-8.
    EXPECT_EQ(files.open(folder.file("latin.txt")).file->content(), "\xC3\xA9t\xC3\xA9");

    EXPECT_EQ(files.open(folder.file("missing.txt")).code, kFailedToOpenFile);
    EXPECT_EQ(files.open(folder.str()).code, kFailedToOpenFile) << "a folder is no text";
    EXPECT_EQ(files.open("/dev/zero").code, kFailedToOpenFile) << "a device could be read without end";
    // Just wide.txt and latin.txt were added; the three failed calls leave no entry behind.
    EXPECT_EQ(files.size(), 2u);
}

TEST(SourceFiles, AFailedStreamAddsNothing) {
    SourceFiles files;
    std::istringstream stream("text");
    // The stream still holds its text, but the bad bit alone must make loading fail. The code says
    // that reading failed, not opening.
    stream.setstate(std::ios::badbit);
    const SourceFiles::Opened loaded = files.load(stream, "bad");
    EXPECT_EQ(loaded.code, kFailedToReadFile);
    EXPECT_EQ(loaded.file, nullptr);
    EXPECT_EQ(files.size(), 0u);
}

TEST(SourceInput, TextsInMemoryAreNumberedSources) {
    SourceInput input;
    EXPECT_TRUE(input.atEnd());
    EXPECT_FALSE(input.advance());
    EXPECT_EQ(input.addText("ab")->name(), "source0");
    EXPECT_EQ(input.addText("named", "c")->name(), "named");
    // The number is the position among the added texts, named ones included, so the third text is
    // source2 and not source1.
    EXPECT_EQ(input.addText("d")->name(), "source2");
    EXPECT_EQ(input.currentFile()->name(), "source2");

    // A second input on the same set reads its first text.
    SourceInput shared(input.files());
    EXPECT_EQ(shared.currentFile()->name(), "source0");
    EXPECT_EQ(readAll(shared), codes(U"ab"));
    EXPECT_FALSE(shared.advance());
}

TEST(SourceInput, AnIncludeEndsWithTheMarkerAndTheIncludingTextGoesOn) {
    // The main text exists in memory only, but its name lies in the temporary folder, and includes
    // are resolved against that folder.
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / "sub");
    // UTF-8 needs its byte-order mark: without one a text is Latin-1.
    folder.put("sub/one.txt", "\xEF\xBB\xBF" "1\xC3\xA9");
    folder.put("sub/two.txt", "2");
    SourceInput input;
    input.addText(folder.file("main.txt"), "ab");
    ASSERT_EQ(input.current(), 'a');
    ASSERT_EQ(input.include("sub/one.txt"), kNoError);
    EXPECT_EQ(input.currentFile()->name(), folder.file("sub/one.txt"));
    ASSERT_EQ(input.current(), '1');
    // Moves past the 1, so that é is the character waiting when the second include begins.
    input.advance();
    // An include inside an include resolves against the folder of its text.
    ASSERT_EQ(input.include("../sub/./two.txt"), kNoError);
    EXPECT_EQ(input.depth(), 3u);
    // The 2 ends with the marker U+0003, then one.txt goes on with its waiting é, ends with a
    // marker too, and main.txt resumes at the a. That a was current when the include was made and
    // is not lost.
    EXPECT_EQ(readAll(input), codes(U"2\u0003\u00E9\u0003ab"));
    EXPECT_FALSE(input.advance());
    EXPECT_TRUE(input.atEnd());

    // Reading is back in main.txt, so these names are again resolved against the outer folder.
    EXPECT_TRUE(input.isAdded("sub/two.txt"));
    EXPECT_FALSE(input.isAdded("sub/three.txt"));
}

TEST(SourceInput, FailedIncludesLeaveTheInputAsItWas) {
    TempFolder folder;
    SourceInput input;
    input.addText(folder.file("main.txt"), "x");
    // A failed include must not push a cursor, so depth and current character stay the same and
    // the caller can report the error and go on.
    EXPECT_EQ(input.include("missing.txt"), kFailedToOpenFile);
    EXPECT_EQ(input.depth(), 1u);
    EXPECT_EQ(input.current(), 'x');
}

TEST(SourceInput, AnIncludeAtTheEndOfTheFirstTextEndsTheInput) {
    TempFolder folder;
    folder.put("inc.txt", "i");
    SourceInput input;
    input.addText(folder.file("main.txt"), "m");
    // Reads past the one character, so the including text has nothing left to resume with.
    input.advance();
    ASSERT_TRUE(input.atEnd());
    ASSERT_EQ(input.include("inc.txt"), kNoError);
    // No marker follows the i this time, in contrast to an include whose including text still has
    // characters to give.
    EXPECT_EQ(readAll(input), codes(U"i"));
    EXPECT_TRUE(input.atEnd());
}

TEST(SourceInput, ATextThatIncludesItselfIsStopped) {
    TempFolder folder;
    folder.put("self.txt", "s");
    SourceInput input;
    ASSERT_EQ(input.open(folder.file("self.txt")), kNoError);
    int32_t code = kNoError;
    // The loop's own bound of 1000 ends the test if the depth were not limited.
    std::size_t includes = 0;
    while ((code = input.include("self.txt")) == kNoError && includes < 1000) ++includes;
    EXPECT_EQ(code, kFailedToOpenFile);
    // The text opened first is not counted. kMaxIncludeDepth includes succeed on top of it, and
    // the next one is refused with the same code as a file that cannot be opened.
    EXPECT_EQ(includes, SourceInput::kMaxIncludeDepth);
}

TEST(SourceInput, SeekMovesTheLowestCursorHoldingThePositionAndResetStops) {
    SourceInput input;
    const auto main = input.addText("m", "abc");
    const auto other = input.addText("o", "xyz");
    EXPECT_EQ(input.current(), 'x');
    // The cursor of the first text lies below the current one. It moves to the c, but reading
    // still happens at the top.
    ASSERT_TRUE(input.seek(main->begin() + 2));
    EXPECT_EQ(input.current(), 'x') << "the top cursor reads the other text";
    ASSERT_TRUE(input.seek(other->begin() + 1));
    EXPECT_EQ(input.current(), 'y');
    EXPECT_EQ(input.currentPosition(), other->begin() + 1);
    const std::string elsewhere = "q";
    // A position in none of the texts is refused instead of moving some cursor.
    EXPECT_FALSE(input.seek(elsewhere.data()));

    // A reset leaves a single cursor that stands at the end, so the texts added before are not
    // read again.
    input.reset();
    EXPECT_EQ(input.depth(), 1u);
    EXPECT_TRUE(input.atEnd());
    EXPECT_EQ(input.current(), 0u);
    EXPECT_FALSE(input.advance());
}

// Joined paths come out with forward slashes, while an absolute path is returned untouched, as
// "D:\z" shows. Steps above the root are dropped: from "C:\dir" the first ".." removes dir and the
// other two have no effect, giving "C:/x". Doubled separators shrink to one.
TEST(SourcePaths, ResolvesAgainstTheIncludingFolder) {
    struct Case {
        const char* path;
        const char* base;
        const char* resolved;
    } cases[] = {
        {"a.txt", "C:\\dir\\sub", "C:/dir/sub/a.txt"},
        {"..\\..\\..\\x", "C:\\dir", "C:/x"},
        {"./y", "C:\\dir", "C:/dir/y"},
        {"x.txt", "", "x.txt"},
        {"D:\\z", "C:\\dir", "D:\\z"},
        {"\\\\server\\share\\f", "C:\\dir", "\\\\server\\share\\f"},
        {"inc/a.h", "/home/u/defs", "/home/u/defs/inc/a.h"},
        {"../../../../x", "/home/u", "/x"},
        {"/etc/x", "/home/u", "/etc/x"},
        {"sub//a.txt", "rel\\dir\\", "rel/dir/sub/a.txt"},
        {"a", "/", "/a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.base);
        EXPECT_EQ(resolvePath(c.path, c.base), c.resolved);
    }
    // Both kinds of separator are recognized, and the ones that remain are not converted, unlike
    // in resolvePath.
    EXPECT_EQ(directoryOf("C:\\dir/sub\\a.txt"), "C:\\dir/sub");
    EXPECT_EQ(directoryOf("a.txt"), "");
    // A drive letter at the start is enough even without a separator after it, but a colon further
    // inside the path does not count.
    EXPECT_TRUE(isAbsolutePath("C:x"));
    EXPECT_TRUE(isAbsolutePath("C:\\x"));
    EXPECT_FALSE(isAbsolutePath("dir\\C:x"));
    EXPECT_FALSE(isAbsolutePath("dir\\x"));
}

// An empty item between commas is kept, but nothing is added after a trailing comma. That is why "
// , " gives one empty item and not two. White space is removed inside items as well, so "x y"
// becomes "xy".
TEST(ParserText, SplitCommaList) {
    struct Case {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"a, b,,c", {"a", "b", "", "c"}},
        {"a,b,", {"a", "b"}},
        {"", {}},
        {" , ", {""}},
        {"x y,\tz\n", {"xy", "z"}},
        {",", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitCommaList(c.text), c.items);
    }
}

TEST(ParserText, Utf8ToStringKeepsEveryCharacter) {
    EXPECT_EQ(utf8ToString("a\xC3\xA9"), String(L"a\u00E9"));
    // The expected string holds the character in one wchar_t, which needs a wchar_t of 32 bits.
    EXPECT_EQ(utf8ToString("\xF0\x9F\x98\x80"), String(std::wstring(1, wchar_t(0x1F600))));
    // The length is passed on both sides, since the NUL would otherwise end the text after the a.
    EXPECT_EQ(utf8ToString(std::string("a\0b", 3)), String(std::wstring(L"a\0b", 3)));
    EXPECT_EQ(utf8ToString("x\xC3"), String(L"x\uFFFD"));
}

TEST(SourceView, SetLastRefusesAPositionBeforeTheStart) {
    const char text[] = "abcd";
    // The view starts at the b, so the a lies before its start although it is in the same array.
    SourceView view(text + 1, text + 1);
    view.setLast(text + 3);
    EXPECT_EQ(view.last(), text + 3);
    EXPECT_THROW(view.setLast(text), InternalException);
    // The refused call must leave the earlier end in place.
    EXPECT_EQ(view.last(), text + 3);
}

TEST(CodePoint, Classes) {
    EXPECT_EQ(CodePoint('a').hexDigitValue(), 10);
    EXPECT_EQ(CodePoint('A').hexDigitValue(), 10);
    EXPECT_EQ(CodePoint('f').hexDigitValue(), 15);
    EXPECT_EQ(CodePoint('F').hexDigitValue(), 15);
    EXPECT_EQ(CodePoint('g').hexDigitValue(), -1);
    for (uint32_t c : {0x20u, 0xA0u, 0x1680u, 0x2000u, 0x200Au, 0x202Fu, 0x205Fu, 0x3000u}) {
        EXPECT_TRUE(CodePoint(c).isSpaceSeparator()) << c;
        EXPECT_TRUE(CodePoint(c).isWhiteSpace()) << c;
    }
    EXPECT_FALSE(CodePoint('\t').isSpaceSeparator());
    EXPECT_TRUE(CodePoint('\t').isAsciiWhiteSpace());
    EXPECT_FALSE(CodePoint(0xA0).isAsciiWhiteSpace());
    EXPECT_TRUE(CodePoint(0xFEFF).isWhiteSpace() && CodePoint(0xFEFF).isByteOrderMark());
    EXPECT_TRUE(CodePoint('+').isOneOf({'-', '+'}));
    // 0x12B has the low byte 0x2B, which is '+', so a comparison cut down to 8 bits would match by
    // mistake.
    EXPECT_FALSE(CodePoint(0x12B).isOneOf({'+'})) << "only whole code points match";
    EXPECT_EQ(CodePoint('z').toAscii(), 'z');
    // 255 stands for a code point outside ASCII, so callers have to check for it before using the
    // result as a character.
    EXPECT_EQ(CodePoint(0xE9).toAscii(), 255);
    // This code point needs two UTF-16 units and cannot fit in one, so the replacement character
    // is returned. A lone surrogate such as 0xDC00 gives the same, while 0xFFFC passes unchanged.
    EXPECT_EQ(CodePoint(0x1F600).toUtf16Unit(), u'\uFFFD');
    EXPECT_EQ(CodePoint(0xDC00).toUtf16Unit(), u'\uFFFD');
    EXPECT_EQ(CodePoint(0xFFFC).toUtf16Unit(), u'\uFFFC');
    EXPECT_TRUE(CodePoint(0x41).inRange('A', 'Z'));
}
