// The rules of a cell edit: the number grammar, what each kind of node takes
// and refuses (with the integer widths), the mode texts, what a save may do
// and the close question.
#include <gtest/gtest.h>

#include <string>

#include "model/JsonNode.h"
#include "model/JsonWriters.h"
#include "model/uJsonModel.h"
#include "viewer/CellEditLogic.h"

namespace quorvel {
namespace {

[[maybe_unused]] const bool kModelReady = (JsonModelInit(), true);

std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

TEST(CellEditLogic, NumberGrammar) {
  const char16_t* pass[] = {u"0", u"-0", u"10", u"1.50", u"2e10", u"1E-7", u"1e+7", u"-0.0e0", u"123456789012345678901234567890"};
  const char16_t* fail[] = {u"", u"-", u"+1", u"01", u"-01", u"1.", u".5", u"1e", u"1e+", u"1,5", u" 1", u"1 ",
                            u"1 2", u"Inf", u"NaN", u"0x10", u"1.5.1", u"--1", u"1e1.5", u"\uFF11"};
  for (const char16_t* text : pass) EXPECT_TRUE(IsJsonNumberText(text)) << Narrow(text);
  for (const char16_t* text : fail) EXPECT_FALSE(IsJsonNumberText(text)) << Narrow(text);
}

struct EditCase {
  const char* json;         // the node, as read from a file
  TJsonNumberKind number;   // its number kind, to be sure of what is tested
  const char16_t* text;     // typed into its cell
  TCellEditAction action;
  const char16_t* status;
  const char* after;        // the node's text afterwards (unchanged when refused)
};

TEST(CellEditLogic, EachKindTakesOrRefusesTheTypedText) {
  const EditCase cases[] = {
      // floats keep what was typed
      {"1.50", nkFloat, u"1.50", ceUnchanged, u"", "1.50"},
      {"1.50", nkFloat, u"1.5", ceWrite, u"", "1.5"},
      {"1.5", nkFloat, u"2e3", ceWrite, u"", "2e3"},
      {"1.5", nkFloat, u"-0", ceWrite, u"", "-0"},
      {"1.5", nkFloat, u"1e-999", ceWrite, u"", "1e-999"},
      {"1.5", nkFloat, u"1e999", ceRefuse, kStatusInvalidNumber, "1.5"},
      {"1.5", nkFloat, u"-1e999", ceRefuse, kStatusInvalidNumber, "1.5"},
      // the grammar refuses what the number reading alone would take
      {"1.5", nkFloat, u"+1", ceRefuse, kStatusInvalidNumber, "1.5"},
      {"1.5", nkFloat, u" 1", ceRefuse, kStatusInvalidNumber, "1.5"},
      {"1.5", nkFloat, u"Inf", ceRefuse, kStatusInvalidNumber, "1.5"},
      {"1.5", nkFloat, u"", ceRefuse, kStatusInvalidNumber, "1.5"},
      {"1.5", nkFloat, u"01", ceRefuse, kStatusInvalidNumber, "1.5"},
      {"1.5", nkFloat, u".5", ceRefuse, kStatusInvalidNumber, "1.5"},
      {"1.5", nkFloat, u"1.", ceRefuse, kStatusInvalidNumber, "1.5"},
      {"1.5", nkFloat, u"1,5", ceRefuse, kStatusInvalidNumber, "1.5"},
      // integers keep their width
      {"7", nkInt32, u"2147483647", ceWrite, u"", "2147483647"},
      {"7", nkInt32, u"-2147483648", ceWrite, u"", "-2147483648"},
      {"7", nkInt32, u"2147483648", ceRefuse, kStatusInvalidNumber, "7"},
      {"7", nkInt32, u"-2147483649", ceRefuse, kStatusInvalidNumber, "7"},
      {"7", nkInt32, u"1.0", ceRefuse, kStatusInvalidNumber, "7"},
      {"7", nkInt32, u"1e2", ceRefuse, kStatusInvalidNumber, "7"},
      {"7", nkInt32, u"-0", ceWrite, u"", "0"},
      {"4294967296", nkInt64, u"9223372036854775807", ceWrite, u"", "9223372036854775807"},
      {"4294967296", nkInt64, u"-9223372036854775808", ceWrite, u"", "-9223372036854775808"},
      {"4294967296", nkInt64, u"9223372036854775808", ceRefuse, kStatusInvalidNumber, "4294967296"},
      {"18446744073709551615", nkUInt64, u"18446744073709551614", ceWrite, u"", "18446744073709551614"},
      {"18446744073709551615", nkUInt64, u"18446744073709551616", ceRefuse, kStatusInvalidNumber,
       "18446744073709551615"},
      {"18446744073709551615", nkUInt64, u"-1", ceRefuse, kStatusInvalidNumber, "18446744073709551615"},
      {"18446744073709551615", nkUInt64, u"-0", ceWrite, u"", "0"},
      // strings take any text and stay strings
      {"\"abc\"", nkNone, u"", ceWrite, u"", "\"\""},
      {"\"abc\"", nkNone, u"123", ceWrite, u"", "\"123\""},
      {"\"abc\"", nkNone, u"abc", ceUnchanged, u"", "\"abc\""},
      {"\"abc\"", nkNone, u"\u00E9\u4E2D", ceWrite, u"", "\"\xC3\xA9\xE4\xB8\xAD\""},
      // but a lone surrogate is no character: no file could hold it
      {"\"abc\"", nkNone, u"a\xD800" u"b", ceRefuse, kStatusInvalidText, "\"abc\""},
      {"\"abc\"", nkNone, u"\xDC00", ceRefuse, kStatusInvalidText, "\"abc\""},
      {"\"abc\"", nkNone, u"\xDE00\xD83D", ceRefuse, kStatusInvalidText, "\"abc\""},
      {"\"abc\"", nkNone, u"\xD83D\xDE00", ceWrite, u"", "\"\xF0\x9F\x98\x80\""},
      // booleans: lower-case words only
      {"true", nkNone, u"false", ceWrite, u"", "false"},
      {"true", nkNone, u"true", ceUnchanged, u"", "true"},
      {"true", nkNone, u"True", ceRefuse, kStatusUseBoolean, "true"},
      {"true", nkNone, u"TRUE", ceRefuse, kStatusUseBoolean, "true"},
      {"true", nkNone, u"1", ceRefuse, kStatusUseBoolean, "true"},
      {"false", nkNone, u"yes", ceRefuse, kStatusUseBoolean, "false"},
      // null cannot change
      {"null", nkNone, u"null", ceUnchanged, u"", "null"},
      {"null", nkNone, u"", ceRefuse, kStatusUseNull, "null"},
      {"null", nkNone, u"0", ceRefuse, kStatusUseNull, "null"},
      // containers are no cells to edit
      {"[1]", nkNone, u"[Array]", ceRefuse, u"", "[1]"},
      {"{}", nkNone, u"x", ceRefuse, u"", "{}"},
  };
  for (const EditCase& t : cases) {
    SCOPED_TRACE(std::string(t.json) + " <- \"" + Narrow(t.text) + "\"");
    TJsonNode* node = nullptr;
    ASSERT_TRUE(ParseJsonText(t.json, node, 1252));
    EXPECT_EQ(NumberKind(node), t.number);
    TCellEditDecision d = ApplyCellText(node, t.text);
    EXPECT_EQ(d.Action, t.action);
    EXPECT_EQ(std::u16string(d.Status), t.status);
    EXPECT_EQ(NumberKind(node), t.number);  // a number never changes its kind
    EXPECT_EQ(JsonText(node), t.after);
    FreeNode(node);
  }
}

TEST(CellEditLogic, ADecisionComparesWithTheDisplayTextExactly) {
  // The unchanged test is exact: the same value in another spelling is a change.
  EXPECT_EQ(DecideCellEdit(jkNumber, u"1.50", u"1.50").Action, ceUnchanged);
  EXPECT_EQ(DecideCellEdit(jkNumber, u"1.50", u"1.500").Action, ceWrite);
  EXPECT_EQ(DecideCellEdit(jkString, u"Abc", u"abc").Action, ceWrite);
  EXPECT_EQ(DecideCellEdit(jkNone, u"", u"").Action, ceRefuse);
  // A long unchanged text is still unchanged.
  std::u16string longText(5000, u'x');
  EXPECT_EQ(DecideCellEdit(jkString, longText, longText).Action, ceUnchanged);
}

TEST(CellEditLogic, ModeTextsAndSaveDecisions) {
  EXPECT_EQ(ModeText(true, true), u" EDIT MODE *");
  EXPECT_EQ(ModeText(true, false), u" EDIT MODE");
  EXPECT_EQ(ModeText(false, true), u" MODIFIED *");
  EXPECT_EQ(ModeText(false, false), u"");

  struct SaveCase {
    bool editorOpen, modified, incomplete;
    TSaveAction action;
  };
  const SaveCase cases[] = {
      {true, true, false, svEditorRefused}, {true, false, false, svEditorRefused},
      {false, false, false, svNoChanges},   {false, false, true, svNoChanges},
      {false, true, true, svIncomplete},    {false, true, false, svWrite},
  };
  for (const SaveCase& t : cases)
    EXPECT_EQ(DecideSave(t.editorOpen, t.modified, t.incomplete), t.action)
        << t.editorOpen << t.modified << t.incomplete;
}

// A file that another program may have changed: its bytes are read and
// hashed whenever its size is as read, whatever its time, since the time can
// be put back; only bytes that cannot be read leave it to the time.
TEST(CellEditLogic, AFileIsChangedWhenItsSizeOrItsBytesDiffer) {
  platform::TFileStamp read;
  read.Known = true;
  read.Size = 10;
  read.WriteTime = 100;
  read.Hashed = true;
  read.Hash = 0xABCD;
  auto stamp = [&](bool known, int64_t size, uint64_t time) {
    platform::TFileStamp now = read;
    now.Known = known;
    now.Size = size;
    now.WriteTime = time;
    now.Hashed = false;
    return now;
  };
  platform::TFileStamp unhashed = read;
  unhashed.Hashed = false;
  struct Case {
    const char* what;
    platform::TFileStamp read, now;
    bool readable;
    uint64_t hashNow;
    bool asked, changed;
  } cases[] = {
      {"the same stamp and bytes", read, stamp(true, 10, 100), true, 0xABCD, true, false},
      {"other bytes of the same size under the old time", read, stamp(true, 10, 100), true, 0xABCE, true, true},
      {"the same stamp, bytes that cannot be read", read, stamp(true, 10, 100), false, 0xABCE, true, false},
      {"the same stamp, no hash taken when read", unhashed, stamp(true, 10, 100), true, 0xABCE, false, false},
      {"gone since", read, stamp(false, 0, 0), true, 1, false, false},
      {"another size", read, stamp(true, 11, 100), true, 0xABCD, false, true},
      {"another size and time", read, stamp(true, 9, 200), true, 0xABCD, false, true},
      {"touched", read, stamp(true, 10, 200), true, 0xABCD, true, false},
      {"other bytes of the same size", read, stamp(true, 10, 200), true, 0xABCE, true, true},
      {"bytes that cannot be read", read, stamp(true, 10, 200), false, 0xABCD, true, true},
      {"no hash taken when read", unhashed, stamp(true, 10, 200), true, 0xABCD, false, true},
  };
  for (const Case& t : cases) {
    int asked = 0;
    const bool changed = ChangedSinceRead(t.read, t.now, [&](uint64_t& hash) {
      ++asked;
      hash = t.hashNow;
      return t.readable;
    });
    EXPECT_EQ(changed, t.changed) << t.what;
    EXPECT_EQ(asked, t.asked ? 1 : 0) << t.what;
  }
}

// What reading could not keep refuses with a text that says what it is: bytes
// of the file as a whole before a replaced name or value that is still there.
TEST(CellEditLogic, ReasonsFromReadingRefuseWithTheirOwnTexts) {
  struct Case {
    bool unreadBytes, replaced;
    TSaveAction action;
    const char16_t* text;
  } cases[] = {
      {true, false, svUnreadBytes, u" NOT SAVED: BYTES OF THE FILE COULD NOT BE READ AS TEXT"},
      {true, true, svUnreadBytes, u" NOT SAVED: BYTES OF THE FILE COULD NOT BE READ AS TEXT"},
      {false, true, svReplaced, u" NOT SAVED: TEXT OF THE FILE WAS REPLACED WHEN READ"},
  };
  for (const Case& t : cases) {
    TSaveFacts facts;
    facts.UnreadBytes = t.unreadBytes;
    facts.Replaced = t.replaced;
    EXPECT_EQ(DecideSave(false, true, facts), t.action);
    EXPECT_EQ(std::u16string(SaveRefusalText(t.action)), t.text);
  }
}

// The box after Yes in the close question, when the save did not write: a
// write that failed offers Retry with the reason the system gave; a refused
// text in the editor offers to save without it; a refusal says why, OK alone.
TEST(CellEditLogic, AFailedSaveOnCloseSaysWhyAndWhatRetryDoes) {
  using platform::TWriteProblem;
  const std::u16string file = u"C:\\data\\doc.json";
  const std::u16string again = u".\n\nRetry to save again, or Cancel to close without the changes.";
  const std::u16string lead = u"The changes could not be saved to \"C:\\data\\doc.json\"";
  struct Case {
    TSaveAction action;
    TWriteProblem problem;
    uint32_t error;
    bool retry;
    std::u16string text;
  } cases[] = {
      {svWrite, TWriteProblem::InUse, 32, true, lead + u": the file is in use by another program" + again},
      {svWrite, TWriteProblem::AccessDenied, 5, true, lead + u": access is denied" + again},
      {svWrite, TWriteProblem::DiskFull, 112, true, lead + u": the disk is full" + again},
      {svWrite, TWriteProblem::NoFolder, 3, true, lead + u": its folder cannot be found" + again},
      {svWrite, TWriteProblem::NoMemory, 0, true, lead + u": there is not enough memory" + again},
      {svWrite, TWriteProblem::ReadOnly, 0, true, lead + u": the file is read-only" + again},
      {svWrite, TWriteProblem::Unknown, 1117, true, lead + u": the system reported error 1117" + again},
      {svWrite, TWriteProblem::Unknown, 0, true, lead + again},
      {svEditorRefused, TWriteProblem::Unknown, 0, true,
       lead + u": the value being edited is not valid.\n\nRetry to save the other changes without it, or Cancel to "
              u"close without the changes."},
      {svChangedOnDisk, TWriteProblem::Unknown, 0, false,
       u"The changes to \"doc.json\" cannot be saved: the file was changed by another program."},
  };
  for (const Case& t : cases) {
    platform::TWriteFailure failure;
    failure.Problem = t.problem;
    failure.SystemError = t.error;
    const TCloseSaveFailure box = CloseSaveFailure(file, t.action, failure);
    EXPECT_EQ(box.Retry, t.retry) << static_cast<int>(t.problem);
    EXPECT_EQ(box.Text, t.text);
  }
}

TEST(CellEditLogic, CloseQuestionNamesTheFileWithoutItsFolder) {
  EXPECT_EQ(CloseQuestionText(u"C:\\data\\a.json"), u"Save changes to \"a.json\" before closing?");
  EXPECT_EQ(CloseQuestionText(u"dir/sub/b.jsonl"), u"Save changes to \"b.jsonl\" before closing?");
  EXPECT_EQ(CloseQuestionText(u"C:c.json"), u"Save changes to \"c.json\" before closing?");
  EXPECT_EQ(CloseQuestionText(u"plain.json"), u"Save changes to \"plain.json\" before closing?");
  EXPECT_EQ(CloseQuestionText(u"C:\\dir\\"), u"Save changes to \"\" before closing?");
}

} // namespace
} // namespace quorvel
