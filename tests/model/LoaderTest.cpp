#include <gtest/gtest.h>

#include <string>

#include "model/ContentHash.h"
#include "model/JsonLoader.h"
#include "model/JsonWriters.h"
#include "model/TextEncoding.h"
#include "tests/model/TempFolder.h"
#include "tests/model/Utf16Bytes.h"

using namespace quorvel;
using namespace std::string_literals;
using quorvel::testing_support::Name;
using quorvel::testing_support::TTempFolder;
using quorvel::testing_support::Utf16Bytes;

namespace {

struct TLoad {
  bool ok = false;
  std::u16string encoding;
  bool malformed = false;
  std::string json;  // compact text of the document, when it loaded
};

// hash: where to put the hash of the bytes read, when it loaded.
TLoad Load(const std::u16string& file, int32_t maxSize = 0, int32_t tolerant = 0, uint64_t* hash = nullptr) {
  TLoad r;
  TJsonNode* data = reinterpret_cast<TJsonNode*>(1);  // must be reset on every path
  TLoadFacts facts;
  r.ok = LoadJsonFile(file, maxSize, tolerant, data, r.encoding, facts);
  r.malformed = facts.Malformed;
  if (hash) *hash = facts.Stamp.Hash;
  if (!r.ok) {
    EXPECT_EQ(data, nullptr);
    return r;
  }
  EXPECT_NE(data, nullptr);
  if (data) {
    r.json = Utf16ToUtf8(CompactJson(data));
    FreeNode(data);
  }
  return r;
}

std::string Shown(const std::string& bytes) { return ::testing::PrintToString(bytes); }

} // namespace

TEST(LoadJsonFile, EncodingsOfWholeFiles) {
  struct Case {
    std::string bytes;
    bool ok;
    const char16_t* encoding;
    std::string json;
  } cases[] = {
      {"\xEF\xBB\xBF{}", true, u"UTF-8", "{}"},
      {"{}", true, u"UTF-8", "{}"},
      {"\xFF\xFE[\0001\0]\0"s, true, u"UTF-16LE", "[1]"},
      {"[\0001\0]\0"s, true, u"UTF-16LE", "[1]"},
      {"\0[\0001\0]"s, true, u"UTF-16BE", "[1]"},
      {"\xFE\xFF\0[\0\"\0\xE9\0\"\0]"s, true, u"UTF-16BE", "[\"\xC3\xA9\"]"},
      {" \0[\0001\0]\0"s, false, u"UTF-8", ""},  // UTF-16LE without a mark, blank first
      {"[\"\xE9\"]", true, u"ANSI", "[\"\xC3\xA9\"]"},
      {"[\"\xC3\xA9\"]", true, u"UTF-8", "[\"\xC3\xA9\"]"},
      {"[\"\xC0\x80\"]", true, u"UTF-8", "[\"?\"]"},  // overlong: UTF-8, repaired by the reader
      {"", false, u"UTF-8", ""},
      {"  ", false, u"UTF-8", ""},
  };
  TTempFolder folder;
  for (const Case& c : cases) {
    TLoad r = Load(Name(folder.Write("data.json", c.bytes)));
    EXPECT_EQ(r.ok, c.ok) << Shown(c.bytes);
    EXPECT_EQ(r.encoding, c.encoding) << Shown(c.bytes);
    EXPECT_EQ(r.json, c.json) << Shown(c.bytes);
    EXPECT_FALSE(r.malformed);
  }
}

TEST(LoadJsonFile, SizeLimit) {
  TTempFolder folder;
  const std::string text = "[1,2,3]";
  const std::u16string file = Name(folder.Write("data.json", text));
  const int32_t n = static_cast<int32_t>(text.size());
  for (int32_t limit : {n, n + 1, 0, -1}) {
    TLoad r = Load(file, limit);
    EXPECT_TRUE(r.ok) << limit;
    EXPECT_EQ(r.json, "[1,2,3]");
  }
  TLoad over = Load(file, n - 1);
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.encoding, u"");  // refused before reading
}

TEST(LoadJsonFile, MissingFileOrFolder) {
  TTempFolder folder;
  for (auto name : {folder.Path() / "absent.json", folder.Path()}) {
    TLoad r = Load(Name(name));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.encoding, u"");
  }
}

TEST(LoadJsonFile, JsonLines) {
  struct Case {
    std::string bytes;
    bool ok;
    std::string json;
  } cases[] = {
      {"{\"a\":1}\n\n[2]\n3", true, "[{\"a\":1},[2],3]"},
      {"{\"a\":1}\r\n\r\n[2]\r\n3\r\n", true, "[{\"a\":1},[2],3]"},
      {"1\n \t \n2", true, "[1,2]"},  // a line of blanks is skipped
      {"  {\"b\":true}\t\n", true, "[{\"b\":true}]"},  // one line is still an array
      {"[1] x\n2", true, "[[1],2]"},  // what follows a line's value is not read
      {"\"\xE4\xB8\xAD\xE6\x96\x87\"\n{\"\xE5\x90\x8D\":1}", true, "[\"\xE4\xB8\xAD\xE6\x96\x87\",{\"\xE5\x90\x8D\":1}]"},
      {"1\n[2,\n3", false, ""},  // a value may not span lines
      {"1\nbad\n3", false, ""},
      {"", true, "[]"},  // no record: an empty array, as a save of one writes it
      {"\n \r\n\t", true, "[]"},
      {"\xEF\xBB\xBF", true, "[]"},
      {"1\r2", true, "[1]"},  // CR alone does not split: the 2 follows the line's value
  };
  TTempFolder folder;
  for (const Case& c : cases) {
    for (int32_t tolerant : {0, 1}) {  // the tolerant setting has no effect here
      TLoad r = Load(Name(folder.Write("data.jsonl", c.bytes)), 0, tolerant);
      EXPECT_EQ(r.ok, c.ok) << Shown(c.bytes);
      EXPECT_EQ(r.json, c.json) << Shown(c.bytes);
      EXPECT_FALSE(r.malformed);
    }
  }
}

TEST(LoadJsonFile, JsonLinesByExtension) {
  struct Case {
    const char16_t* name;
    bool jsonLines;
  } cases[] = {
      {u"data.jsonl", true},      {u"data.JSONL", true},        {u"data.JsonL", true},
      {u"C:\\x\\y.jsonl", true},  {u"data.jsonl.bak", false},   {u"data.json", false},
      {u"jsonl", false},          {u"C:\\x.jsonl\\data", false}, {u"dir/x.jsonl/data", false},
      {u".jsonl", true},          {u"data.jsonlx", false},      {u"data.\u0130SONL", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsJsonLinesFileName(c.name), c.jsonLines) << Utf16ToUtf8(c.name);

  TTempFolder folder;
  const std::string two = "1\n2";
  EXPECT_EQ(Load(Name(folder.Write("data.JSONL", two))).json, "[1,2]");
  EXPECT_EQ(Load(Name(folder.Write("data.json", two))).json, "1");  // one value, the rest not read
}

TEST(LoadJsonFile, TolerantPieces) {
  struct Case {
    std::string text;
    bool okOn;
    bool malformed;
    std::string json;  // with the tolerant setting on
    bool okOff;
  } cases[] = {
      {"{\"a\":1},, {\"b\":2}", true, false, "{\"a\":1}", true},
      {"x {\"a\":1} y [2,] z {\"b\":2}", true, true, "[{\"a\":1},{\"b\":2}]", false},
      {"x {\"a\":1} y [2,]", true, true, "{\"a\":1}", false},
      {"x [1, {\"a\":1}", false, false, "", false},
      {"x \"[\" {\"a\":1}", false, false, "", false},
      {"x [1,2] [3] ]", true, true, "[[1,2],[3]]", false},
      {"} [\"]\\\"]\"] {", true, true, "[\"]\\\"]\"]", false},  // brackets in strings do not count
      {"[[1,] [2]] {\"c\":[3]}", true, true, "{\"c\":[3]}", false},  // a dropped piece's inner brackets are not tried
      {"no brackets at all", false, false, "", false},
      {"", false, false, "", false},
  };
  TTempFolder folder;
  for (const Case& c : cases) {
    const std::u16string file = Name(folder.Write("data.json", c.text));
    TLoad on = Load(file, 0, 1);
    EXPECT_EQ(on.ok, c.okOn) << c.text;
    EXPECT_EQ(on.malformed, c.malformed) << c.text;
    EXPECT_EQ(on.json, c.json) << c.text;
    TLoad off = Load(file, 0, 0);
    EXPECT_EQ(off.ok, c.okOff) << c.text;
    EXPECT_FALSE(off.malformed);
  }
}

TEST(ParseJsonTolerant, AnyNonZeroSettingIsOn) {
  TJsonNode* data = nullptr;
  bool malformed = false;
  ASSERT_TRUE(ParseJsonTolerant("x [1]", -7, data, malformed));
  EXPECT_TRUE(malformed);
  EXPECT_EQ(CompactJson(data), u"[1]");
  FreeNode(data);
}

TEST(LoadJsonFile, TellsWhenTextFollowsTheValueThatWasRead) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t tolerant;
    bool more;  // anything but blanks and comments after a value that was read
    bool malformed;
  } cases[] = {
      {"data.json", "{\"a\":1}", 0, false, false},
      {"data.json", " {\"a\":1} \r\n\t// note\r\n/* end */ ", 0, false, false},
      {"data.json", "{\"a\":1}\n{\"a\":2}", 0, true, false},  // JSON Lines under a .json name
      {"data.json", "{\"a\":1},, {\"b\":2}", 1, true, false},
      {"data.json", "[1] x", 0, true, false},
      {"data.json", "[1] /", 0, true, false},          // a lone slash is no comment
      {"data.json", "[1] /* open", 0, true, false},    // nor is an unclosed one
      {"data.json", "[1]\0 [2]"s, 0, true, false},     // a zero byte ends the reading, not the file
      {"data.json", "x {\"a\":1} y [2,] z {\"b\":2}", 1, false, true},  // the pieces tell themselves
      {"data.jsonl", "1\n2 // two\n3", 0, false, false},
      {"data.jsonl", "1\n2 3\n4", 0, true, false},
      {"data.jsonl", "[1] x\n2", 0, true, false},
  };
  TTempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.bytes));
    TJsonNode* data = nullptr;
    std::u16string encoding;
    bool malformed = true;
    bool more = !c.more;
    ASSERT_TRUE(LoadJsonFile(Name(folder.Write(c.name, c.bytes)), 0, c.tolerant, data, encoding, malformed, more));
    EXPECT_EQ(more, c.more);
    EXPECT_EQ(malformed, c.malformed);
    FreeNode(data);
  }
  // A failed load tells nothing.
  TJsonNode* data = nullptr;
  std::u16string encoding;
  bool malformed = true, more = true;
  EXPECT_FALSE(LoadJsonFile(Name(folder.Write("bad.jsonl", "1 x\nbad")), 0, 0, data, encoding, malformed, more));
  EXPECT_FALSE(more);
}

// Text read as ANSI came from the code page and maps back; only a \u escape
// can hold a character that the code page lacks. An "ANSI" save writes such
// a character as its escape again (best fit does not count as holding it),
// so the document reads back the same.
TEST(LoadJsonFile, AnAnsiFileEscapingWhatItsCodePageLacksSavesItAsAnEscape) {
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;  // 0xE9 makes a file ANSI
    const char* written;  // a part of the saved file; none: no escape beyond ASCII
  } cases[] = {
      {"a CJK character in a value", "a.json", "{\"a\":\"\\u4e2d\",\"b\":\"\xE9\"}", "\"a\": \"\\u4E2D\""},
      {"a CJK character in a name", "a.json", "{\"\\u4E2D\":\"\xE9\"}", "\"\\u4E2D\": \"\xE9\""},
      {"a full-width digit that best fit maps to 1", "a.json", "[\"\\uff11\", \"\xE9\"]", "\"\\uFF11\""},
      {"a surrogate pair", "a.json", "[\"\\ud83d\\ude00\xE9\"]", "\"\\uD83D\\uDE00\xE9\""},
      {"deep in an array of objects", "a.json", "[{\"x\":[1,{\"y\":\"ok\\u0100\"}]},\"\xE9\"]", "\"ok\\u0100\""},
      {"on a JSON Lines line", "a.jsonl", "\"\xE9\"\n{\"a\":\"\\u4e2d\"}\n", "{\"a\":\"\\u4E2D\"}"},
      {"an escape the code page holds", "a.json", "[\"\\u00e9\\u20AC\\u0178\", \"\xE9\"]", nullptr},
      {"an escaped ASCII character", "a.json", "[\"\\u0041\\u007f\", \"\xE9\"]", nullptr},
      {"raw code page text only", "a.json", "{\"\xE9\":\"\x80\xFF\"}", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    const auto file = folder.Write(c.name, c.bytes);
    TJsonNode* data = nullptr;
    std::u16string encoding;
    TLoadFacts facts;
    ASSERT_TRUE(LoadJsonFile(Name(file), 0, 0, data, encoding, facts));
    EXPECT_EQ(encoding, u"ANSI");
    EXPECT_FALSE(facts.Replaced);
    EXPECT_FALSE(facts.UnreadBytes);
    ASSERT_TRUE(SaveJsonFile(Name(file), encoding, data));
    const std::string saved = TTempFolder::Read(file);
    if (c.written) {
      EXPECT_NE(saved.find(c.written), std::string::npos) << saved;
    } else {
      EXPECT_EQ(saved.find("\\u"), std::string::npos) << saved;
    }
    TJsonNode* back = nullptr;
    ASSERT_TRUE(LoadJsonFile(Name(file), 0, 0, back, encoding, facts));
    EXPECT_EQ(encoding, u"ANSI");
    EXPECT_EQ(PrettyJson(back), PrettyJson(data));
    FreeNode(back);
    FreeNode(data);
  }
}

// An odd last byte of UTF-16 belongs to no name or value: whatever is edited,
// a save would drop it. A lone unit belongs to the string that holds it.
TEST(LoadJsonFile, AnOddLastByteOfUtf16IsAFactOfTheWholeFile) {
  struct Case {
    std::string bytes;
    bool unread, replaced;
  } cases[] = {
      {Utf16Bytes(u"[\"x\"]", false, true) + "A", true, false},
      {Utf16Bytes(u"[\"x\"]", true, false) + " ", true, false},
      {Utf16Bytes(u"[\"\xD800\"]", false, true) + " ", true, true},
      {Utf16Bytes(u"[\"x\"]", false, true), false, false},
  };
  for (const Case& c : cases) {
    TTempFolder folder;
    const auto file = folder.Write("a.json", c.bytes);
    TJsonNode* data = nullptr;
    std::u16string encoding;
    TLoadFacts facts;
    ASSERT_TRUE(LoadJsonFile(Name(file), 0, 0, data, encoding, facts));
    EXPECT_EQ(facts.UnreadBytes, c.unread);
    EXPECT_EQ(facts.Replaced, c.replaced);
    EXPECT_EQ(HoldsReadReplacements(data), c.replaced);
    FreeNode(data);
  }
}

#ifdef _WIN32
#include <windows.h>

#include "model/Platform.h"
#include "tests/model/FileFaults.h"

namespace {

// Under Wine a program outside it can cut a file short under a view (Windows
// refuses that, so there the test has nothing to cut with): the view's pages
// then fail as a failing disk's would.
bool CutShortFromOutside(const std::filesystem::path& file) {
  using TUnixName = char*(__cdecl*)(const wchar_t*);
  auto unixName = reinterpret_cast<TUnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return false;
  char* name = unixName(file.c_str());
  if (!name) return false;
  std::wstring command = L"truncate -s 0 \"";
  for (const char* p = name; *p; ++p) command += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  command += L"\"";
  HeapFree(GetProcessHeap(), 0, name);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(L"Z:\\usr\\bin\\truncate", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int i = 0; i < 500; ++i) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeLow == 0 &&
        data.nFileSizeHigh == 0)
      return true;
    Sleep(10);
  }
  return false;
}

// Exactly 2 MiB, the value at the very end: a view of it has no byte behind
// the text, and the page after it is not the file's.
std::string EndingAt2MiB(const std::string& tail) { return std::string((size_t{2} << 20) - tail.size(), ' ') + tail; }

} // namespace

// A large file on the local disk is read as a view of the file: the same
// documents as from the bytes in memory, whatever stands at its very end.
// Whether reading put a character in place of text it could not keep: such
// a document differs from its file, and saving it over the file would
// replace that text for good. And the stamp of the file as it was read.
TEST(LoadJsonFile, TellsWhenReadingReplacedText) {
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    bool replaced;
  } cases[] = {
      {"clean UTF-8", "a.json", "{\"a\":\"\xC3\xA9\",\"b\":\"\\ud83d\\ude00\"}", false},
      {"a lone surrogate escape in a value", "a.json", "{\"a\":\"\\ud800\",\"b\":\"x\"}", true},
      {"a lone low surrogate escape in a name", "a.json", "{\"\\udc00\":1}", true},
      {"an overlong form in a value", "a.json", "[\"a\xC0\x80\"]", true},
      {"a lone surrogate escape on a JSON Lines line", "a.jsonl", "1\n\"\\ud800\"\n", true},
      {"clean JSON Lines", "a.jsonl", "1\n\"x\"\n", false},
      {"clean UTF-16LE", "a.json", Utf16Bytes(u"[\"\u00E9\"]", false, true), false},
      {"an unpaired UTF-16LE unit", "a.json", Utf16Bytes(u"[\"a\xD800" u"b\"]", false, true), true},
      {"an unpaired UTF-16BE unit", "a.json", Utf16Bytes(u"[\"\xDC00\"]", true, true), true},
      {"an unpaired UTF-16 unit in a comment", "a.json", Utf16Bytes(u"[1 /*\xDC00*/]", false, true), false},
      {"clean ANSI", "a.json", "[\"\xE9\"]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    const auto file = folder.Write(c.name, c.bytes);
    TJsonNode* data = nullptr;
    std::u16string encoding;
    TLoadFacts facts;
    ASSERT_TRUE(LoadJsonFile(Name(file), 0, 0, data, encoding, facts));
    EXPECT_EQ(facts.Replaced, c.replaced);
    // The names and values that hold it carry their marks.
    EXPECT_EQ(HoldsReadReplacements(data), c.replaced);
    EXPECT_FALSE(facts.UnreadBytes);
    EXPECT_TRUE(facts.Stamp.Known);
    EXPECT_EQ(facts.Stamp.Size, static_cast<int64_t>(c.bytes.size()));
    EXPECT_TRUE(facts.Stamp.SameVersion(platform::FileStampOf(Name(file))));
    EXPECT_TRUE(facts.Stamp.Hashed);
    EXPECT_EQ(facts.Stamp.Hash, ContentHash(c.bytes));
    FreeNode(data);
  }
}

TEST(LoadJsonFile, ALargeFileReadsAsAViewWithTheSameDocuments) {
  struct Case {
    const char* name;
    std::string tail;
    int32_t tolerant;
  } cases[] = {
      {"data.json", "[1,2]", 0},
      {"data.json", "123", 0},
      {"data.json", "-1.5e", 0},
      {"data.json", "tru", 0},
      {"data.json", "[1] /* open", 0},
      {"data.json", "[1] //", 0},
      {"data.json", "[\"abc", 1},
      {"data.json", "{\"a\":1} [\"\\u12", 1},
      {"data.json", "{\"a\":1} [\"\\", 1},
      {"data.json", "[\"\xE9\"]", 0},  // ANSI
      {"data.json", "[\"\xC3", 0},      // a sequence cut by the end: ANSI
      {"data.jsonl", "{\"a\":1}\n{\"a\":2}", 0},
      {"data.jsonl", "{\"a\":1}\n{\"a\":", 0},
  };
  TTempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.tail));
    const std::string bytes = EndingAt2MiB(c.tail);
    const std::u16string file = Name(folder.Write(c.name, bytes));
    platform::TFileBytes read;
    ASSERT_TRUE(platform::ReadWholeFile(file, 0, read));
    EXPECT_TRUE(read.IsView());
    EXPECT_TRUE(read.View() == bytes);
    read.Release();

    uint64_t hash = 0;
    TLoad viewed = Load(file, 0, c.tolerant, &hash);
    // The same text from memory, as the loader would take it.
    const TTextEncoding encoding = DetectTextEncoding(bytes);
    const std::string text = DecodeToUtf8(bytes, encoding);
    TJsonNode* data = nullptr;
    bool malformed = false;
    bool ok = IsJsonLinesFileName(file) ? ParseJsonLines(text, data)
                                        : ParseJsonTolerant(text, c.tolerant, data, malformed);
    EXPECT_EQ(viewed.ok, ok);
    EXPECT_EQ(viewed.encoding, ok ? std::u16string(EncodingName(encoding)) : viewed.encoding);
    EXPECT_EQ(viewed.malformed, malformed);
    EXPECT_EQ(viewed.json, data ? Utf16ToUtf8(CompactJson(data)) : "");
    if (viewed.ok) {
      EXPECT_EQ(hash, ContentHash(bytes));  // taken from the view
    }
    FreeNode(data);
  }
  // UTF-16 and a small file are no different.
  std::string wide = "\xFF\xFE";
  for (char ch : std::string(1 << 20, ' ') + "[7]") wide += std::string{ch, '\0'};
  TLoad utf16 = Load(Name(folder.Write("wide.json", wide)));
  EXPECT_TRUE(utf16.ok);
  EXPECT_EQ(utf16.encoding, u"UTF-16LE");
  EXPECT_EQ(utf16.json, "[7]");
  platform::TFileBytes small;
  ASSERT_TRUE(platform::ReadWholeFile(Name(folder.Write("small.json", "[1]")), 0, small));
  EXPECT_FALSE(small.IsView());
  EXPECT_EQ(small.View(), "[1]");
}

// While the view is open another program cannot cut the file short under it
// (which would make the view's pages fail); once it is let go, it can.
TEST(LoadJsonFile, AViewedFileCannotBeCutShortUntilItIsLetGo) {
  TTempFolder folder;
  const std::string bytes = EndingAt2MiB("[1]");
  const std::u16string file = Name(folder.Write("data.json", bytes));
  platform::TFileBytes read;
  ASSERT_TRUE(platform::ReadWholeFile(file, 0, read));
  ASSERT_TRUE(read.IsView());
  HANDLE other = CreateFileW(reinterpret_cast<const wchar_t*>(file.c_str()), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(SetEndOfFile(other));
  EXPECT_TRUE(read.View() == bytes);
  read.Release();
  EXPECT_TRUE(SetEndOfFile(other));
  CloseHandle(other);
  EXPECT_EQ(TTempFolder::Read(folder.Path() / "data.json"), "");
}
// A view whose pages fail while it is read (the disk or the network failing
// under the file) ends the load as a file that cannot be read, in every
// encoding, instead of ending the host; views after it read as before.
TEST(LoadJsonFile, AViewWhosePagesFailEndsTheLoadAsUnreadable) {
  if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) GTEST_SKIP() << "needs Wine";
  TTempFolder folder;
  std::string wide = "\xFF\xFE";
  for (char ch : EndingAt2MiB("[7]")) wide += std::string{ch, '\0'};
  for (const std::string& bytes : {EndingAt2MiB("[1,2]"), wide, EndingAt2MiB("[\"\xE9\"]")}) {
    const std::filesystem::path file = folder.Write("data.json", bytes);
    bool cut = false;
    platform::faults::onNextView = [&] { cut = CutShortFromOutside(file); };
    TLoad r = Load(Name(file));
    platform::faults::onNextView = nullptr;
    ASSERT_TRUE(cut);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.encoding, u"");
  }
  const std::string bytes = EndingAt2MiB("[3]");
  platform::TFileBytes read;
  ASSERT_TRUE(platform::ReadWholeFile(Name(folder.Write("again.json", bytes)), 0, read));
  EXPECT_TRUE(read.IsView());
  EXPECT_TRUE(read.View() == bytes);
  EXPECT_FALSE(read.Failed());
}
#endif
