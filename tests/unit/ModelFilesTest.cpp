// What the document model takes from Windows itself: the ANSI code page, the
// user locale's thousands separator, Unicode file names and sharing.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/JsonLoader.h"
#include "model/JsonNode.h"
#include "model/JsonWriters.h"
#include "model/NumberText.h"
#include "model/Platform.h"
#include "tests/model/TempFolder.h"

using namespace quorvel;
using quorvel::testing_support::Name;
using quorvel::testing_support::TTempFolder;

namespace {

// Sets the user's thousands separator and puts the old one back afterwards.
class TThousandSeparator {
public:
  // The old separator is saved before the change so that the destructor can restore it; the
  // setting belongs to the user, not to this process, so it must be put back even when a check
  // fails.
  explicit TThousandSeparator(const wchar_t* separator) {
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, FOld, 8);
    FSet = SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator) != 0;
  }
  ~TThousandSeparator() { SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, FOld); }
  bool Set() const { return FSet; }

private:
  // Eight wide characters, terminator included, as passed to GetLocaleInfoW.
  wchar_t FOld[8] = {};
  bool FSet = false;
};

// Closes the handle when the test ends, also when an ASSERT returns early; INVALID_HANDLE_VALUE is
// skipped.
struct THandle {
  HANDLE H;
  ~THandle() {
    if (H != INVALID_HANDLE_VALUE) CloseHandle(H);
  }
};

} // namespace

TEST(ModelOnWindows, AnsiConversionInCodePage1252) {
  // Every expected text below depends on this code page, so the test stops here on a machine with
  // another one.
  ASSERT_EQ(platform::AnsiCodePage(), 1252u);
  EXPECT_EQ(platform::AnsiToUtf16("\x80\x81\xE9\x9F"), u"\u20AC\u0081\u00E9\u0178");
  // Missing characters become "?", with no best-fit look-alike ("A" for U+0100).
  EXPECT_EQ(platform::Utf16ToAnsi(u"\u00E9\u20AC\u0100\u4E2D\xD800!"), "\xE9\x80???" "!");
  EXPECT_EQ(platform::Utf16ToAnsi(u"\uFF11"), "?");
  double v = 0;
  EXPECT_FALSE(TryReadNumber(u"\uFF11", v));  // a full-width digit is not a digit
}

TEST(ModelOnWindows, LocaleThousandsSeparator) {
  EXPECT_EQ(platform::ThousandSeparator(), u",");
  double v = 0;
  // The locale's thousands separator is not accepted inside a number.
  EXPECT_FALSE(TryReadNumber(u"1,234", v));
  {
    TThousandSeparator point(L".");
    ASSERT_TRUE(point.Set());
    EXPECT_EQ(platform::ThousandSeparator(), u".");
    ASSERT_TRUE(TryReadNumber(u"1.5", v));  // "." is the decimal point whatever the locale
    EXPECT_EQ(v, 1.5);
  }
  {
    // A blank separator is found before the trimming.
    TThousandSeparator blank(L" ");
    ASSERT_TRUE(blank.Set());
    EXPECT_FALSE(TryReadNumber(u"7 ", v));
    EXPECT_TRUE(TryReadNumber(u"7", v));
  }
  // The destructors have put the original separator back.
  EXPECT_EQ(platform::ThousandSeparator(), u",");
}

TEST(ModelOnWindows, UnicodeFileNames) {
  TTempFolder folder;
  const std::filesystem::path sub = folder.Path() / u"\u00DCn\u00EFc\u00F6d\u00E9 \u4E2D\u6587 \U0001F600";
  std::filesystem::create_directory(sub);
  // The second name's upper-case .JSONL extension still counts as JSON Lines.
  for (const char16_t* name : {u"\u30C7\u30FC\u30BF.json", u"\u884C.JSONL"}) {
    const auto file = folder.Write(sub / name, "[1,\"\xC3\xA9\"]");
    TJsonNode* data = nullptr;
    std::u16string encoding;
    bool malformed = false;
    ASSERT_TRUE(LoadJsonFile(Name(file), 0, 0, data, encoding, malformed)) << file;
    EXPECT_EQ(encoding, u"UTF-8");
    const bool lines = IsJsonLinesFileName(Name(file));
    // A JSON Lines file loads as an outer array around its lines' values, so the single line is
    // wrapped once more.
    EXPECT_EQ(CompactJson(data), lines ? u"[[1,\"\u00E9\"]]" : u"[1,\"\u00E9\"]");
    EXPECT_TRUE(SaveJsonFile(Name(file), u"UTF-16LE", data));
    FreeNode(data);
    // The expected string is built with an explicit length of 4 because the UTF-16 '[' carries a
    // zero byte; the file starts with the FF FE byte-order mark.
    EXPECT_EQ(TTempFolder::Read(file).substr(0, 4), std::string("\xFF\xFE[\0", 4));
  }
  // Exactly the two saved files remain, so no temporary file is left in the Unicode folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub), std::filesystem::directory_iterator()), 2);
}

TEST(ModelOnWindows, LoadWhileAnotherProgramWritesTheFile) {
  TTempFolder folder;
  const auto file = folder.Write("data.json", "{\"a\":1}");
  // This handle has write access and shares reading and writing; the load can open the file only
  // if it also allows write sharing.
  THandle writer{CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr)};
  ASSERT_NE(writer.H, INVALID_HANDLE_VALUE);
  TJsonNode* data = nullptr;
  std::u16string encoding;
  bool malformed = false;
  ASSERT_TRUE(LoadJsonFile(Name(file), 0, 0, data, encoding, malformed));
  FreeNode(data);
}

TEST(ModelOnWindows, SaveRefusedWhileTheFileIsHeldKeepsIt) {
  TTempFolder folder;
  const auto file = folder.Write("data.json", "[\"old\"]");
  TJsonNode* doc = NewArray();
  AddString(doc, "new");
  {
    // Another program holds the file without letting it be replaced.
    THandle holder{CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               0, nullptr)};
    ASSERT_NE(holder.H, INVALID_HANDLE_VALUE);
    // The holder grants no delete sharing, so replacing the file fails. The old text, and a
    // listing with no temporary file, show that nothing was changed.
    EXPECT_FALSE(SaveJsonFile(Name(file), u"UTF-8", doc));
    EXPECT_EQ(TTempFolder::Read(file), "[\"old\"]");
    EXPECT_EQ(folder.Listing(), "data.json;");
  }
  EXPECT_TRUE(SaveJsonFile(Name(file), u"UTF-8", doc));
  // The saved text uses CRLF line ends and two-space indentation.
  EXPECT_EQ(TTempFolder::Read(file), "[\r\n  \"new\"\r\n]");
  FreeNode(doc);
}

TEST(ModelOnWindows, SaveKeepsNoTemporaryFileInABareName) {
  // A name without a folder is saved in the current folder, the temporary file too.
  TTempFolder folder;
  wchar_t old[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, old);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));
  TJsonNode* doc = NewNull();
  // Saved while the temporary folder is current; the old folder is restored before any check, so a
  // failure still leaves the process's current folder as it was.
  const bool ok = SaveJsonFile(u"bare.json", u"UTF-8", doc);
  FreeNode(doc);
  SetCurrentDirectoryW(old);
  EXPECT_TRUE(ok);
  // A null document is saved as the bare word null.
  EXPECT_EQ(TTempFolder::Read(folder.Path() / "bare.json"), "null");
  EXPECT_EQ(folder.Listing(), "bare.json;");
}

TEST(ModelOnWindows, SaveKeepsTheHiddenAttribute) {
  TTempFolder folder;
  const auto file = folder.Write("data.json", "[1]");
  // The file is hidden before the save; afterwards the bit must still be set and the content
  // replaced.
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN));
  TJsonNode* doc = NewArray();
  const bool ok = SaveJsonFile(Name(file), u"UTF-8", doc);
  FreeNode(doc);
  ASSERT_TRUE(ok);
  EXPECT_EQ(TTempFolder::Read(file), "[]");
  EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(ModelOnWindows, SaveWhereOnlyTheTemporaryNameIsTooLong) {
  // The file's name fits within MAX_PATH; the temporary one beside it does not.
  TTempFolder folder;
  // The loop adds 30-character folders until the path reaches MAX_PATH - 40 (220); one folder of
  // 'e' then brings it to exactly 250 characters, and "\a.json" makes the file 257, under 260.
  std::filesystem::path sub = folder.Path();
  while (sub.native().size() < MAX_PATH - 40) sub /= std::wstring(30, L'd');
  sub /= std::wstring(MAX_PATH - 10 - sub.native().size(), L'e');
  std::filesystem::create_directories(sub);
  const auto file = folder.Write(sub / L"a.json", "[1]");
  ASSERT_LT(file.native().size(), static_cast<size_t>(MAX_PATH));
  TJsonNode* doc = NewArray();
  AddString(doc, "new");
  const bool ok = SaveJsonFile(Name(file), u"UTF-8", doc);
  FreeNode(doc);
  EXPECT_TRUE(ok);
  EXPECT_EQ(TTempFolder::Read(file), "[\r\n  \"new\"\r\n]");
  // Only a.json is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sub), std::filesystem::directory_iterator()), 1);
}
