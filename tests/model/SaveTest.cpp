#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/ContentHash.h"
#include "model/JsonLoader.h"
#include "model/JsonNode.h"
#include "model/JsonWriters.h"
#include "model/TextEncoding.h"
#include "model/uJsonModel.h"
#include "tests/model/FileFaults.h"
#include "tests/model/TempFolder.h"
#include "tests/model/Utf16Bytes.h"
#include "tests/model/WholeTextBytes.h"
#ifndef _WIN32
#include "tests/native/PlatformNative.h"
#endif

using namespace quorvel;
using namespace std::string_literals;
using quorvel::testing_support::Name;
using quorvel::testing_support::TTempFolder;
using quorvel::testing_support::Utf16Bytes;
using quorvel::testing_support::WholeTextBytes;

namespace {

// A loaded document, freed at the end of the test.
struct TLoaded {
  TJsonNode* Data = nullptr;
  std::u16string Encoding;
  bool Ok = false;
  explicit TLoaded(const std::u16string& file) {
    bool malformed = false;
    Ok = LoadJsonFile(file, 0, 0, Data, Encoding, malformed);
  }
  ~TLoaded() { FreeNode(Data); }
};

// The text as the indented writer puts it out.
const std::u16string kPretty = u"{\r\n  \"a\": [\r\n    1.50,\r\n    \"\u00E9\"\r\n  ],\r\n  \"b\": 7\r\n}";

} // namespace

// A save streams its text in chunks: whatever the chunk, and wherever one
// ends (inside a long value, an escape, a character of two, three or four
// UTF-8 bytes, a surrogate pair), the file holds exactly the bytes of the
// whole text, in every encoding and for JSON Lines, and the stamp has their hash.
TEST(SaveJsonFile, StreamedBytesAreThoseOfTheWholeText) {
  std::string records = "[";
  for (int i = 0; i < 3000; ++i) {
    records += i ? ",{\"id\":" : "{\"id\":";
    records += std::to_string(i);
    records += ",\"name\":\"r\xC3\xA9" "cord \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x98\x80\\u0001\\\"\",\"v\":[1.50,true,null]}";
  }
  records += "]";
  const std::string emoji = "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82";
  struct TDocument {
    const char* what;
    std::string text;
    std::vector<size_t> chunks;
  } documents[] = {
      {"every kind of value",
       R"({"a":"plain","\u00e9":"\u00e9t\u00e9 \u6771\u4eac \ud83d\ude00 x","s":"\u0001\"\\\/\t\r\n","n":[1.50,-0,18446744073709551615,2e3,-7],"e":{},"l":[],"t":true,"z":null,"deep":[[{"k":"\ud83d\ude00\u20ac"}]]})",
       {1, 2, 3, 4, 5, 7, 8, 13, 16, 31, 64}},
      {"pairs at every offset", "[\"" + emoji + "\",\"x" + emoji + "\",\"xx" + emoji + "\",\"xxx" + emoji + "\"]",
       {1, 2, 3, 5, 7, 11}},
      {"a scalar root", "\"\xE4\xB8\xAD\xE2\x82\xAC" + emoji + "\"", {1, 2, 3}},
      {"an empty array", "[]", {1}},
      {"records longer than a chunk", records, {1000, 1u << 16}},
  };
  std::vector<unsigned> codePages = {0};
#ifndef _WIN32
  codePages.push_back(65001);  // the code page holds every character: pairs pass through it whole
#endif
  TTempFolder folder;
  for (const TDocument& d : documents) {
    TJsonNode* doc = nullptr;
    ASSERT_TRUE(ParseJsonText(d.text, doc, 1252u)) << d.what;
    for (const char* name : {"data.json", "data.jsonl"}) {
      const auto file = folder.Path() / name;
      const std::u16string text = IsJsonLinesFileName(Name(file)) ? JsonLinesText(doc) : PrettyJson(doc);
      for (unsigned codePage : codePages) {
#ifndef _WIN32
        if (codePage) platform::native::SetAnsiCodePage(codePage);
#endif
        for (const char16_t* encoding : {u"UTF-8", u"ANSI", u"UTF-16LE", u"UTF-16BE"}) {
          const std::string expected = WholeTextBytes(text, encoding);
          for (size_t chunk : d.chunks) {
            SCOPED_TRACE(std::string(d.what) + ", " + name + ", " + Utf16ToUtf8(encoding) + ", chunk " +
                         std::to_string(chunk) + (codePage ? ", code page " + std::to_string(codePage) : ""));
            SetSaveChunkForTesting(chunk);
            platform::TFileStamp written;
            ASSERT_TRUE(SaveJsonFile(Name(file), encoding, doc, written));
            const std::string bytes = TTempFolder::Read(file);
            EXPECT_EQ(bytes, expected);
            EXPECT_TRUE(written.Hashed);
            EXPECT_EQ(written.Hash, ContentHash(bytes));
          }
        }
#ifndef _WIN32
        platform::native::SetAnsiCodePage(1252);
#endif
      }
      std::filesystem::remove(file);
    }
    FreeNode(doc);
  }
  SetSaveChunkForTesting(1u << 16);
  EXPECT_EQ(folder.Listing(), "");
}

TEST(SaveJsonFile, RoundTripInEachEncoding) {
  const std::string utf8 = Utf16ToUtf8(kPretty);
  const std::string le = Utf16Bytes(kPretty, false), be = Utf16Bytes(kPretty, true);
  std::string ansi = utf8;
  ansi.replace(ansi.find("\xC3\xA9"), 2, "\xE9");
  struct Case {
    const char* what;
    std::string file;
    const char16_t* encoding;
    std::string saved;
  } cases[] = {
      {"UTF-8", utf8, u"UTF-8", utf8},
      {"UTF-8 with a mark saves without it", "\xEF\xBB\xBF" + utf8, u"UTF-8", utf8},
      {"UTF-16LE", "\xFF\xFE" + le, u"UTF-16LE", "\xFF\xFE" + le},
      {"UTF-16LE without a mark saves with one", le, u"UTF-16LE", "\xFF\xFE" + le},
      {"UTF-16BE", "\xFE\xFF" + be, u"UTF-16BE", "\xFE\xFF" + be},
      {"UTF-16BE without a mark saves with one", be, u"UTF-16BE", "\xFE\xFF" + be},
      {"ANSI", ansi, u"ANSI", ansi},
  };
  TTempFolder folder;
  for (const Case& c : cases) {
    const auto file = folder.Write("data.json", c.file);
    TLoaded doc(Name(file));
    ASSERT_TRUE(doc.Ok) << c.what;
    EXPECT_EQ(doc.Encoding, c.encoding) << c.what;
    ASSERT_TRUE(SaveJsonFile(Name(file), doc.Encoding, doc.Data)) << c.what;
    EXPECT_EQ(TTempFolder::Read(file), c.saved) << c.what;
    EXPECT_EQ(folder.Listing(), "data.json;") << c.what;  // no temporary file left behind
  }
}

// A character the code page lacks is written as its \u escape (a pair as
// two), which reads back as it; what the code page holds stays as it is.
TEST(SaveJsonFile, AnsiCharacterOutsideTheCodePageIsWrittenAsItsEscape) {
  TTempFolder folder;
  const auto file = folder.Write("data.json", "[\"\xE9\"]");
  TLoaded doc(Name(file));
  ASSERT_EQ(doc.Encoding, u"ANSI");
  AddString(doc.Data, "\xE4\xB8\xAD\xE2\x82\xAC");  // a Chinese character and the euro sign
  AddString(doc.Data, "\xF0\x9F\x98\x80!");          // beyond the first 65,536 characters
  ASSERT_TRUE(SaveJsonFile(Name(file), doc.Encoding, doc.Data));
  EXPECT_EQ(TTempFolder::Read(file),
            "[\r\n  \"\xE9\",\r\n  \"\\u4E2D\x80\",\r\n  \"\\uD83D\\uDE00!\"\r\n]");
  TLoaded back(Name(file));
  ASSERT_TRUE(back.Ok);
  EXPECT_EQ(back.Encoding, u"ANSI");
  EXPECT_EQ(PrettyJson(back.Data), PrettyJson(doc.Data));
}

TEST(SaveJsonFile, EncodingNameDecidesExactly) {
  TTempFolder folder;
  const auto file = folder.Write("data.json", "[\"\xC3\xA9\"]");
  TLoaded doc(Name(file));
  const std::string utf8 = "[\r\n  \"\xC3\xA9\"\r\n]";
  struct Case {
    const char16_t* name;
    std::string saved;
  } cases[] = {
      {u"ANSI", "[\r\n  \"\xE9\"\r\n]"},
      {u"ansi", utf8},  // case-sensitive: any other name is UTF-8
      {u"UTF-16le", utf8},
      {u"", utf8},
      {u"UTF-16BE", "\xFE\xFF" + Utf16Bytes(u"[\r\n  \"\u00E9\"\r\n]", true)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(SaveJsonFile(Name(file), c.name, doc.Data));
    EXPECT_EQ(TTempFolder::Read(file), c.saved) << Utf16ToUtf8(c.name);
  }
}

TEST(SaveJsonFile, DocumentIsWrittenAnew) {
  TTempFolder folder;
  const auto file = folder.Write("data.json", "{ a : 007, 'b':'x\\u0041', \"c\": [1.50, -0, 2e3] } // note");
  TLoaded doc(Name(file));
  platform::TFileStamp written;
  ASSERT_TRUE(SaveJsonFile(Name(file), doc.Encoding, doc.Data, written));
  EXPECT_EQ(TTempFolder::Read(file),
            "{\r\n  \"a\": 7,\r\n  \"b\": \"xA\",\r\n  \"c\": [\r\n    1.50,\r\n    0,\r\n    2e3\r\n  ]\r\n}");
  // The stamp of the file written, with the hash of its bytes.
  EXPECT_TRUE(written.SameVersion(platform::FileStampOf(Name(file))));
  EXPECT_TRUE(written.Hashed);
  EXPECT_EQ(written.Hash, ContentHash(TTempFolder::Read(file)));
}

TEST(SaveJsonFile, JsonLines) {
  TTempFolder folder;
  const auto file = folder.Write("data.JSONL", "{\"a\": 1}\n\n[2, \"x\"]\n");
  TLoaded doc(Name(file));
  ASSERT_TRUE(doc.Ok);
  ASSERT_TRUE(SaveJsonFile(Name(file), doc.Encoding, doc.Data));
  EXPECT_EQ(TTempFolder::Read(file), "{\"a\":1}\r\n[2,\"x\"]");

  // All rows deleted: an empty file, which loads again as no records.
  while (Count(doc.Data) > 0) DeleteElement(doc.Data, 0);
  ASSERT_TRUE(SaveJsonFile(Name(file), doc.Encoding, doc.Data));
  EXPECT_EQ(TTempFolder::Read(file), "");
  {
    TLoaded again(Name(file));
    ASSERT_TRUE(again.Ok);
    EXPECT_EQ(CompactJson(again.Data), u"[]");
    ASSERT_TRUE(SaveJsonFile(Name(file), again.Encoding, again.Data));
    EXPECT_EQ(TTempFolder::Read(file), "");
  }

  // UTF-16 keeps its mark even when the text is empty, and loads again too.
  ASSERT_TRUE(SaveJsonFile(Name(file), u"UTF-16LE", doc.Data));
  EXPECT_EQ(TTempFolder::Read(file), "\xFF\xFE");
  TLoaded again(Name(file));
  ASSERT_TRUE(again.Ok);
  EXPECT_EQ(again.Encoding, u"UTF-16LE");
  EXPECT_EQ(CompactJson(again.Data), u"[]");
}

TEST(SaveJsonFile, NoDocumentLeavesTheFileAlone) {
  TTempFolder folder;
  const auto file = folder.Write("data.json", "[1]");
  EXPECT_FALSE(SaveJsonFile(Name(file), u"UTF-8", nullptr));
  EXPECT_EQ(TTempFolder::Read(file), "[1]");
  EXPECT_EQ(folder.Listing(), "data.json;");
}

// The replace fails: nothing is lost and no temporary file stays behind.
TEST(SaveJsonFile, FailedReplaceKeepsEverything) {
  TTempFolder folder;
  const auto file = folder.Write("data.json", "[1]");
  TLoaded doc(Name(file));
  ASSERT_TRUE(doc.Ok);

  // The target turned into a folder of the same name after loading.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  folder.Write(file / "inside.txt", "keep");
  EXPECT_FALSE(SaveJsonFile(Name(file), doc.Encoding, doc.Data));
  EXPECT_TRUE(std::filesystem::is_directory(file));
  EXPECT_EQ(TTempFolder::Read(file / "inside.txt"), "keep");
  EXPECT_EQ(folder.Listing(), "data.json;");

  // The target's folder no longer exists.
  const auto gone = folder.Path() / "gone" / "data.json";
  EXPECT_FALSE(SaveJsonFile(Name(gone), doc.Encoding, doc.Data));
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "gone"));
  EXPECT_EQ(folder.Listing(), "data.json;");
}

TEST(SaveJsonFile, SavedFileLoadsBackTheSameDocument) {
  TTempFolder folder;
  const std::string text = R"({"s":"tab\t\"q\" \\ \/ \u0001 \u00e9 \ud83d\ude00","n":[1.5e3,-0.0,18446744073709551616,-9223372036854775808],"e":{},"l":[],"t":true,"z":null})";
  for (const char16_t* encoding : {u"UTF-8", u"UTF-16LE", u"UTF-16BE"}) {
    const auto file = folder.Write("data.json", text);
    TLoaded first(Name(file));
    ASSERT_TRUE(SaveJsonFile(Name(file), encoding, first.Data));
    TLoaded second(Name(file));
    ASSERT_TRUE(second.Ok);
    EXPECT_EQ(second.Encoding, encoding);
    EXPECT_EQ(CompactJson(second.Data), CompactJson(first.Data)) << Utf16ToUtf8(encoding);
  }
}

// Names and values go back to the file as the document holds them, or the
// file is not touched: a malformed name would be written as "?" (and two
// names could become one); long names are whole.
TEST(SaveJsonFile, NamesAndValuesAreWrittenExactlyOrNotAtAll) {
  const std::string long1 = "config." + std::string(294, 'x') + "end1";
  const std::string long2 = "config." + std::string(294, 'x') + "end2";
  struct Case {
    const char* what;
    std::string text;
    bool saves;
  } cases[] = {
      {"surrogate halves written as UTF-8 in names",
       "{\"k\xED\xA0\xBD\xED\xB8\x80\":1,\"k\xED\xA0\xBD\xED\xB8\x81\":2,\"n\":\"x\"}", false},
      {"an overlong form in a name", "{\"a\xC0\x80\":\"one\",\"a?\":\"two\"}", false},
      {"a bad byte in a nested name", "[{\"ok\":{\"\xFF\":1}}]", false},
      {"a code point above U+10FFFF in a name", "{\"\xF4\x90\x80\x80\":1}", false},
      {"long names that share their first 255 bytes", "{\"edit\":2,\"" + long1 + "\":1,\"" + long2 + "\":3}", true},
      {"U+0000 and a supplementary character in a name", "{\"a\\u0000b\":1,\"a\":2,\"\xF0\x9F\x98\x80\":3}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TTempFolder folder;
    const std::string old = "[\"old\",   1]";
    const auto file = folder.Write("data.json", old);
    TJsonNode* doc = nullptr;
    ASSERT_TRUE(ParseJsonText(c.text, doc, 1252u));
    EXPECT_EQ(JsonTextsWriteExactly(doc), c.saves);
    for (const char16_t* encoding : {u"UTF-8", u"UTF-16LE", u"UTF-16BE"}) {
      EXPECT_EQ(SaveJsonFile(Name(file), encoding, doc), c.saves);
      if (!c.saves) {
        EXPECT_EQ(TTempFolder::Read(file), old);
        continue;
      }
      TLoaded back(Name(file));
      ASSERT_TRUE(back.Ok);
      ASSERT_EQ(Count(back.Data), Count(doc));
      for (int32_t i = 0; i < Count(doc); ++i) EXPECT_EQ(MemberName(back.Data, i), MemberName(doc, i));
    }
    EXPECT_EQ(folder.Listing(), "data.json;");
    FreeNode(doc);
  }
  // A malformed value (kept when the code page is UTF-8) is no different.
  TJsonNode* doc = nullptr;
  ASSERT_TRUE(ParseJsonText("[\"a\xC0\x80\"]", doc, 65001u));
  EXPECT_FALSE(JsonTextsWriteExactly(doc));
  FreeNode(doc);
}

namespace faults = quorvel::platform::faults;

// Each step of a save failing as the system makes it fail (a folder without
// the right to create, a full disk at once or part way, a flush or a late
// write error, a target that cannot be replaced): the save says so and why,
// the file keeps its bytes exactly, no temporary file stays, and the next
// save without the fault completes.
TEST(SaveJsonFile, FaultAtAnyStepKeepsTheOriginal) {
  const std::string old = "[\"old\",   1]";  // not in the writer's form: a rewrite would show
  TJsonNode* doc = NewArray();
  for (int i = 0; i < 500; ++i) AddString(doc, "a string that makes the document some kilobytes long");
  const std::string saved = Utf16ToUtf8(PrettyJson(doc));
  using Step = faults::TSaveStep;
  using platform::TWriteProblem;
  struct Case {
    const char* what;
    Step step;
    size_t after;
    TWriteProblem problem;
  } cases[] = {
      {"temporary file cannot be created", Step::CreateTemporary, 0, TWriteProblem::AccessDenied},
      {"disk full at the first byte", Step::Write, 0, TWriteProblem::DiskFull},
      {"disk full part way", Step::Write, 1000, TWriteProblem::DiskFull},
      {"disk full one byte short", Step::Write, saved.size() - 1, TWriteProblem::DiskFull},
      {"flush fails", Step::Flush, 0, TWriteProblem::Unknown},
      {"close reports a late write error", Step::Close, 0, TWriteProblem::DiskFull},
      {"target cannot be replaced", Step::Replace, 0, TWriteProblem::AccessDenied},
  };
  for (const Case& c : cases) {
    TTempFolder folder;
    const auto file = folder.Write("data.json", old);
    faults::FailNextSave(c.step, c.after);
    platform::TFileStamp written;
    platform::TWriteFailure failure;
    EXPECT_FALSE(SaveJsonFile(Name(file), u"UTF-8", doc, written, failure)) << c.what;
    faults::FailNextSave(Step::None);
    EXPECT_EQ(failure.Problem, c.problem) << c.what;
    EXPECT_NE(failure.SystemError, 0u) << c.what;  // the step's own error, not one of the cleanup
    EXPECT_EQ(TTempFolder::Read(file), old) << c.what;
    EXPECT_EQ(folder.Listing(), "data.json;") << c.what;
    EXPECT_TRUE(SaveJsonFile(Name(file), u"UTF-8", doc, written, failure)) << c.what;
    EXPECT_EQ(failure.Problem, TWriteProblem::Unknown) << c.what;
    EXPECT_EQ(failure.SystemError, 0u) << c.what;
    EXPECT_EQ(TTempFolder::Read(file), saved) << c.what;
    EXPECT_EQ(folder.Listing(), "data.json;") << c.what;
  }
  FreeNode(doc);
}

// Failures that come from the file's place rather than from a step: the
// read-only attribute and a folder that is not there say so.
TEST(SaveJsonFile, AFailureSaysWhereTheFileCannotGo) {
  namespace fs = std::filesystem;
  TJsonNode* doc = NewArray();
  AddString(doc, "x");
  platform::TFileStamp written;
  platform::TWriteFailure failure;
  {
    TTempFolder folder;
    const auto file = folder.Write("data.json", "[1]");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(SaveJsonFile(Name(file), u"UTF-8", doc, written, failure));
    EXPECT_EQ(failure.Problem, platform::TWriteProblem::ReadOnly);
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  }
  {
    TTempFolder folder;
    const auto file = folder.Write("data.json", "[1]");
    const auto gone = file.parent_path() / "gone" / "data.json";
    EXPECT_FALSE(SaveJsonFile(Name(gone), u"UTF-8", doc, written, failure));
    EXPECT_EQ(failure.Problem, platform::TWriteProblem::NoFolder);
    EXPECT_EQ(folder.Listing(), "data.json;");
  }
  FreeNode(doc);
}

// The file changed on disk between loading and saving.
TEST(SaveJsonFile, TargetChangedAfterLoading) {
  namespace fs = std::filesystem;
  const std::string old = "[1,   2]";
  const std::string saved = "[\r\n  1,\r\n  2\r\n]";
  {
    TTempFolder folder;
    const auto file = folder.Write("data.json", old);
    TLoaded doc(Name(file));
    ASSERT_TRUE(doc.Ok);
    fs::remove(file);  // deleted: the save makes it anew
    EXPECT_TRUE(SaveJsonFile(Name(file), doc.Encoding, doc.Data));
    EXPECT_EQ(TTempFolder::Read(file), saved);
    EXPECT_EQ(folder.Listing(), "data.json;");
  }
  {
    TTempFolder folder;
    const auto file = folder.Write("data.json", old);
    TLoaded doc(Name(file));
    ASSERT_TRUE(doc.Ok);
    // Turned read-only: not replaced, also where the system would let the
    // replace through (Wine as root, POSIX as root).
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(SaveJsonFile(Name(file), doc.Encoding, doc.Data));
    EXPECT_EQ(TTempFolder::Read(file), old);
    EXPECT_EQ(folder.Listing(), "data.json;");
    fs::permissions(file, fs::perms::owner_all, fs::perm_options::add);
  }
}

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>

// A write that fails part way (here: a file size limit, as a full disk would)
// leaves the old content whole.
TEST(SaveJsonFile, WriteFailingPartWayKeepsTheOldContent) {
  TTempFolder folder;
  const std::string old = "[\"old\"]";
  const auto file = folder.Write("data.json", old);
  TJsonNode* big = NewArray();
  for (int i = 0; i < 10000; ++i) AddString(big, "a string that makes the document large");

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = saved;
  limit.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool ok = SaveJsonFile(Name(file), u"UTF-8", big);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  FreeNode(big);

  EXPECT_FALSE(ok);
  EXPECT_EQ(TTempFolder::Read(file), old);
  EXPECT_EQ(folder.Listing(), "data.json;");
}
#endif
