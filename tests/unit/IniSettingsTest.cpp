// Settings readers and writer on a real INI file. The unit-test program has
// no settings file beside it, so a host path set here is the file in use.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/IniSettings.h"
#include "tests/model/TempFolder.h"

namespace fs = std::filesystem;
using namespace quorvel;

namespace {

class IniFile : public ::testing::Test {
 protected:
  // The host path is kept from the first non-empty call until IniSettingsDone, so the previous
  // test's path must be dropped first, or this test would read that test's file.
  void SetUp() override {
    path_ = dir_ / "host.ini";
    IniSettingsDone();  // forget the path of the previous test
    SetHostIniPath(path_.u16string());
  }
  void TearDown() override { IniSettingsDone(); }
  void Write(const std::string& lines) {
    // Opening in binary mode truncates the file and keeps the \r\n endings as written, so each
    // call leaves only the section header plus the given lines.
    std::ofstream(path_, std::ios::binary) << "[quorvel]\r\n" << lines;
  }
  testing_support::TTempFolder folder_{"ini"};
  // Bound after folder_ is built, because members are initialised in declaration order; declaring
  // this above folder_ would bind a reference to an object not yet built.
  const fs::path& dir_ = folder_.Path();
  fs::path path_;
};

} // namespace

// A semicolon starts a comment only after a space or tab and outside quotes. An apostrophe with no
// partner, as in it's, keeps the rest of the line. Trailing blanks go and leading ones stay.
TEST(StripInlineComment, Table) {
  struct Case {
    const char16_t* text;
    const char16_t* result;
  } cases[] = {
      {u"a ; b", u"a"},           {u"a; b", u"a"},     {u"a ;b", u"a"},
      {u"a;b", u"a;b"},           {u"a;", u"a;"},      {u";x", u";x"},
      {u"'x ; y' ; z", u"'x ; y'"}, {u"it's ; fine", u"it's ; fine"},
      {u"\"a ; b\" ; c", u"\"a ; b\""}, {u"\"it's\" ; c", u"\"it's\""},
      {u"value  \t", u"value"},   {u"  lead", u"  lead"}, {u"", u""},
      {u"a\t;b", u"a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripInlineComment(c.text), std::u16string(c.result)) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

// Each case rewrites the whole file, so a missing key leaves only the header. $, 0x and x mark
// hex, % binary and & octal, so "$12", "%10010" and "&22" all give 18. A decimal beyond the int32
// range, a hex value over 32 bits, or text that is not wholly a number gives the default 16, while
// hex of up to 32 bits wraps: "$FFFFFFFF" is -1.
TEST_F(IniFile, IntegerSyntax) {
  struct Case {
    const char* value;  // nullptr: key missing
    int32_t result;
  } cases[] = {
      {"18", 18},          {"18 ; bigger", 18}, {"18;bigger", 16}, {"$12", 18},
      {"0x12", 18},        {"0X12", 18},        {"x12", 18},       {"X12", 18},
      {"%10010", 18},      {"&22", 18},         {"+18", 18},       {"-18", -18},
      {"018", 18},         {"1.5e1", 16},       {"2147483648", 16}, {"-2147483648", -2147483647 - 1},
      {"2147483647", 2147483647}, {"", 16},     {"$", 16},         {"0x", 16},
      {"-", 16},           {"\t 18", 18},       {"1 8", 16},       {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1}, {"$100000000", 16}, {"-$1", -1}, {"-$FFFFFFFF", 1},
      {"$ffffff", 16777215}, {"%2", 16},        {"&8", 16},        {"12a", 16},
      {nullptr, 16},
  };
  for (const Case& c : cases) {
    Write(c.value ? std::string("font-size=") + c.value + "\r\n" : "");
    EXPECT_EQ(ReadIniInteger(u"font-size", 16), c.result) << (c.value ? c.value : "(missing)");
  }
}

TEST_F(IniFile, OverlongIntegerTextDoesNotParse) {
  // With 255 zeros the value is 256 characters and is not read; 254 zeros make 255 characters,
  // which parse to 7.
  Write("font-size=" + std::string(255, '0') + "7\r\n");
  EXPECT_EQ(ReadIniInteger(u"font-size", 16), 16);
  Write("font-size=" + std::string(254, '0') + "7\r\n");
  EXPECT_EQ(ReadIniInteger(u"font-size", 16), 7);
}

TEST_F(IniFile, StringsAndCharacters) {
  Write("a=; \r\nb=; x\r\nc=\r\nfont=  Courier New  \r\nq=\"quoted value\"\r\n");
  // A value that begins with the semicolon is not a comment, so ';' itself is the character read.
  EXPECT_EQ(ReadIniChar(u"a", u'\t'), u';');
  EXPECT_EQ(ReadIniChar(u"b", u'\t'), u';');
  EXPECT_EQ(ReadIniChar(u"c", u'\t'), u'\t');
  EXPECT_EQ(ReadIniChar(u"missing", u'\t'), u'\t');
  EXPECT_EQ(ReadIniString(u"c", u"default"), u"");  // present but empty stays empty
  EXPECT_EQ(ReadIniString(u"missing", u"<N/A>"), u"<N/A>");
  EXPECT_EQ(ReadIniString(u"font", u"Arial"), u"Courier New");
  EXPECT_EQ(ReadIniString(u"q", u""), u"quoted value");
}

TEST_F(IniFile, WriteThenRead) {
  WriteIniInteger(u"tab-no", 1);
  EXPECT_EQ(ReadIniInteger(u"tab-no", 0), 1);
  WriteIniInteger(u"tab-no", -5);
  EXPECT_EQ(ReadIniInteger(u"tab-no", 0), -5);
  wchar_t raw[64];
  // Read back raw through the Windows API, to check that the writer stores plain decimal text.
  GetPrivateProfileStringW(L"quorvel", L"tab-no", L"", raw, 64, path_.c_str());
  EXPECT_STREQ(raw, L"-5");
}

TEST_F(IniFile, HostPathKeepsTheFirstNonEmptyPath) {
  // Ignored: the path set in SetUp still holds.
  SetHostIniPath((dir_ / "other.ini").u16string());
  EXPECT_EQ(GetIniPath(), path_.u16string());
  IniSettingsDone();
  // An empty path does not take the slot, so the next non-empty path still does.
  SetHostIniPath(u"");
  SetHostIniPath(path_.u16string());
  EXPECT_EQ(GetIniPath(), path_.u16string());
}
