// Inserting and deleting rows and deleting columns as a user does through
// the context menu's commands: the blank values and new names, the
// questions, the refusals, and the views rebuilt afterwards.
#include "tests/support/EditTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace viewer_test;

namespace {

// OpenEditing writes the document to file, opens the viewer at the root and turns edit mode on
// through the command; file keeps the path that Saved and ReadFileBytes read afterwards.
class StructureEditTest : public ViewerTest {
 protected:
  ViewerControls OpenEditing(const std::string& json, const std::string& name = "doc.json") {
    file = host.WriteFile(name, json);
    ViewerControls c = OpenAtRoot(host, file);
    Command(c, cmdEditMode);
    return c;
  }
  // The document as saved (indented, CR LF) with the line breaks and indents taken out.
  std::string Saved(const ViewerControls& c) {
    // Ctrl+S goes to the grid, and the mode must read SAVED before the file is read; Flat lets
    // expectations be written as compact JSON.
    CtrlS(c.grid);
    EXPECT_EQ(ModeStatus(c), L" SAVED");
    return Flat(ReadFileBytes(file));
  }
  fs::path file;
};

TEST_F(StructureEditTest, InsertRowBelowAddsABlankCopy) {
  // The new row is a blank of the clicked row's value: a number gives 0, true gives false, null
  // stays null, a string gives "", an array gives [], and an object keeps its keys with blank
  // values, nested ones too. In an object's table the new member is named newKey, or newKey1,
  // newKey2 and so on while the name is taken; NewKey differs in case and does not count, so the
  // last case gets newKey2.
  struct Case {
    std::string json;
    int row;
    std::string saved;
  } cases[] = {
      {"[1, true, null]", 1, "[1,true,false,null]"},
      {"[1, true, null]", 0, "[1,0,true,null]"},
      {"[1, true, null]", 2, "[1,true,null,null]"},
      {"[\"s\", 1.5]", 0, "[\"s\",\"\",1.5]"},
      {"[\"s\", 1.5]", 1, "[\"s\",1.5,0]"},
      {R"([{"a": 1.5, "b": "x", "o": {"p": true, "q": [1]}, "l": [2]}])", 0,
       R"([{"a":1.5,"b":"x","o":{"p":true,"q":[1]},"l":[2]},{"a":0,"b":"","o":{"p":false,"q":[]},"l":[]}])"},
      {R"({"a": 1, "b": 2, "c": 3})", 1, R"({"a":1,"b":2,"newKey":0,"c":3})"},
      {R"({"a": 1, "newKey": "x", "newKey1": null, "NewKey": 2})", 0,
       R"({"a":1,"newKey2":0,"newKey":"x","newKey1":null,"NewKey":2})"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.json);
    ViewerControls c = OpenEditing(t.json);
    ClickCell(c, t.row, 0);
    Command(c, cmdInsertRowBelow);
    EXPECT_EQ(ModeStatus(c), L" EDIT MODE *");
    // The inserted row sits directly below the clicked one and becomes the selection.
    EXPECT_EQ(GridSelectedRow(c.grid), t.row + 1);
    EXPECT_EQ(Saved(c), t.saved);
    host.Close(c.viewer);
  }
}

TEST_F(StructureEditTest, InsertingTwiceOnAMemberStacksTheNewNamesBelowIt) {
  ViewerControls c = OpenEditing(R"({"a": 1, "b": 2, "c": 3})");
  // Both inserts go below b: the first adds newKey at index 2, and the second pushes it down and
  // takes newKey1 because newKey is taken.
  ClickCell(c, 1, 0);
  Command(c, cmdInsertRowBelow);
  ClickCell(c, 1, 0);
  Command(c, cmdInsertRowBelow);
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"a|1", L"b|2", L"newKey1|0", L"newKey|0", L"c|3"}));
  EXPECT_EQ(GridSelectedRow(c.grid), 2);
  // The tree shows the new members too.
  EXPECT_EQ(TreeChildLabels(c.tree, TreeRoot(c.tree)),
            (std::vector<std::wstring>{L"a", L"b", L"newKey1", L"newKey", L"c"}));
  // The tree's selection stays on the root whose table the grid shows; closing with No drops the
  // unsaved inserts.
  EXPECT_EQ(TreeSelection(c.tree), TreeRoot(c.tree));
  CloseAnswering(host, c.viewer, IDNO);
}

TEST_F(StructureEditTest, InsertOnTheLastRowSelectsTheNewLastRow) {
  ViewerControls c = OpenEditing("[1, 2, 3]");
  ClickCell(c, 2, 0);
  Command(c, cmdInsertRowBelow);
  EXPECT_EQ(GridRowCount(c.grid), 4);
  EXPECT_EQ(GridSelectedRow(c.grid), 3);
  // Status part 4 counts the shown rows over all rows.
  EXPECT_EQ(StatusText(c.statusBar, 4), L" Rows: 4/4");
  CloseAnswering(host, c.viewer, IDNO);
}

TEST_F(StructureEditTest, OperationsWhoseRuleDoesNotHoldAreRefused) {
  struct Case {
    const char* name;
    std::string settings;
    std::string json;
    bool editMode;
    int command, row, col;
  } cases[] = {
      {"insert outside edit mode", "", "[1, 2]", false, cmdInsertRowBelow, 0, 0},
      {"delete row outside edit mode", "", "[1, 2]", false, cmdDeleteRow, 0, 0},
      {"delete column outside edit mode", "", R"([{"a": 1}])", false, cmdDeleteColumn, 0, 0},
      {"insert in a scalar's table", "", "5", true, cmdInsertRowBelow, 0, 0},
      {"delete the scalar's row", "", "5", true, cmdDeleteRow, 0, 0},
      {"insert below no row", "", "[1, 2]", true, cmdInsertRowBelow, 5, 0},
      {"insert into a flat table of arrays", "FlatViewLevel=1\r\n", "[[1, 2], [3, 4]]", true, cmdInsertRowBelow,
       0, 0},
      {"delete the Element column", "", "[1, 2]", true, cmdDeleteColumn, 0, 0},
      {"delete a member named Element", "", R"([{"Element": 1}])", true, cmdDeleteColumn, 0, 0},
      {"delete an object's Attribute column", "", R"({"a": 1})", true, cmdDeleteColumn, 0, 0},
      {"delete an object's Value column", "", R"({"a": 1})", true, cmdDeleteColumn, 0, 1},
      {"delete a flat Attribute column", "FlatViewLevel=1\r\n", R"({"r1": {"a": 1}, "r2": {"a": 2}})", true,
       cmdDeleteColumn, 0, 0},
      {"delete a column of a flat table of arrays", "FlatViewLevel=1\r\n", "[[1, 2], [3, 4]]", true,
       cmdDeleteColumn, 0, 0},
  };
  // Each case writes its settings before opening, the empty ones included, then expects the
  // command to be refused: no question within 300 ms, the same grid rows, a close that asks
  // nothing, and the file as written.
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    host.WriteSettings(t.settings);
    file = host.WriteFile("doc.json", t.json);
    ViewerControls c = OpenAtRoot(host, file);
    if (t.editMode) Command(c, cmdEditMode);
    std::vector<std::wstring> before = GridRows(c.grid);
    // The case "insert below no row" clicks row 5 of a two-row table.
    ClickCell(c, t.row, t.col);
    MessageBoxAnswer none(IDYES, 300);
    Command(c, t.command);
    EXPECT_FALSE(none.Wait());  // nothing is asked
    EXPECT_EQ(ModeStatus(c), L" READ ONLY");
    EXPECT_EQ(GridRows(c.grid), before);
    EXPECT_FALSE(CloseAnswering(host, c.viewer, IDYES, nullptr, 300));
    EXPECT_EQ(ReadFileBytes(file), t.json);
  }
}

TEST_F(StructureEditTest, DeleteRowAsksAndNoChangesNothing) {
  ViewerControls c = OpenEditing(R"({"a": 1, "b": [2], "c": 3})");
  // Row 1 is "b" with its array value; the No answer leaves all three rows and no unsaved mark on
  // the mode.
  ClickCell(c, 1, 1);
  {
    MessageBoxAnswer answer(IDNO);
    Command(c, cmdDeleteRow);
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(answer.Text(), L"Delete this row?");
  }
  EXPECT_EQ(GridRowCount(c.grid), 3);
  EXPECT_EQ(ModeStatus(c), L" EDIT MODE");
  {
    MessageBoxAnswer answer(IDYES);
    Command(c, cmdDeleteRow);
    ASSERT_TRUE(answer.Wait());
  }
  // Yes removes b from the grid and the tree alike.
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"a|1", L"c|3"}));
  EXPECT_EQ(TreeChildLabels(c.tree, TreeRoot(c.tree)), (std::vector<std::wstring>{L"a", L"c"}));
  EXPECT_EQ(StatusText(c.statusBar, 5), L" 1:1");  // the current cell is back on the first row
  EXPECT_EQ(ModeStatus(c), L" EDIT MODE *");
  EXPECT_EQ(Saved(c), R"({"a":1,"c":3})");
  host.Close(c.viewer);
}

// An empty JSON Lines file holds no records: it opens as an empty array.
TEST_F(StructureEditTest, DeletingEveryRowOfJsonLinesSavesAFileThatOpensAgain) {
  ViewerControls c = OpenEditing("{\"a\": 1}\n{\"a\": 2}\n", "doc.jsonl");
  // Both passes click row 0 because, after the first deletion, the second record has moved up to
  // it.
  for (int i = 0; i < 2; ++i) {
    ClickCell(c, 0, 0);
    MessageBoxAnswer answer(IDYES);
    Command(c, cmdDeleteRow);
    ASSERT_TRUE(answer.Wait());
  }
  EXPECT_EQ(GridRowCount(c.grid), 0);
  CtrlS(c.grid);
  EXPECT_EQ(ModeStatus(c), L" SAVED");
  // With no records left the saved file is empty, and reopening it shows no rows and asks nothing
  // on close.
  EXPECT_EQ(ReadFileBytes(file), "");
  host.Close(c.viewer);
  ViewerControls again = OpenAtRoot(host, file);
  ASSERT_NE(again.viewer, nullptr);
  EXPECT_EQ(GridRowCount(again.grid), 0);
  EXPECT_FALSE(CloseAnswering(host, again.viewer, IDYES, nullptr, 300));
  EXPECT_EQ(ReadFileBytes(file), "");
}

TEST_F(StructureEditTest, DeleteColumnRemovesTheMemberFromEveryObjectRow) {
  // Column 1 is b; the row 7 has no members and keeps its value, {"b": 3} becomes {}, and {"a": 4}
  // stays as it was.
  ViewerControls c = OpenEditing(R"([{"a": 1, "b": 2}, 7, {"b": 3}, {"a": 4}])");
  ClickCell(c, 0, 1);
  {
    MessageBoxAnswer answer(IDNO);
    Command(c, cmdDeleteColumn);
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(answer.Text(), L"Delete column \"b\"?");
  }
  // After No both headers are still there.
  EXPECT_EQ(GridHeaders(c.grid), (std::vector<std::wstring>{L"a", L"b"}));
  {
    MessageBoxAnswer answer(IDYES);
    Command(c, cmdDeleteColumn);
    ASSERT_TRUE(answer.Wait());
  }
  EXPECT_EQ(GridHeaders(c.grid), (std::vector<std::wstring>{L"a"}));
  EXPECT_EQ(Saved(c), R"([{"a":1},7,{},{"a":4}])");
  host.Close(c.viewer);
}

const char kSeparatorInName[] = R"([{"a\u0001b": "flat", "a": {"b": "nested"}, "z": 1},
                                   {"a\u0001b": "flat2", "a": {"b": "nested2"}, "z": 2}])";

TEST_F(StructureEditTest, DeleteColumnOfAFlatTableFollowsTheKeyPath) {
  // An empty saved means the file must stay as written; an empty question means the expected text
  // is built from the header.
  struct Case {
    const char* name;
    std::string json;
    int col;
    std::wstring header;
    std::wstring status;
    std::string saved;      // empty: unchanged
    std::wstring question;  // empty: the header's
  } cases[] = {
      {"nested objects", R"([{"id": 1, "pos": {"x": 2, "y": 3}}, {"id": 4, "pos": {"x": 5}}])", 1, L"pos.x",
       L" EDIT MODE *", R"([{"id":1,"pos":{"y":3}},{"id":4,"pos":{}}])", L""},
      {"through an array", R"([{"t": [1, 2]}, {"t": [3]}])", 0, L"t.0", L" NOTHING DELETED", "", L""},
      {"object of objects", R"({"r1": {"a": 1, "b": 2}, "r2": {"b": 3}})", 2, L"b", L" EDIT MODE *",
       R"({"r1":{"a":1},"r2":{}})", L""},
      // A name holding the separator and the path a -> b are two columns.
      {"a name holding the separator", kSeparatorInName, 0, L"a\x01" L"b", L" EDIT MODE *",
       R"([{"a":{"b":"nested"},"z":1},{"a":{"b":"nested2"},"z":2}])", L"Delete column \"a\\u0001b\"?"},
      {"the path beside it", kSeparatorInName, 1, L"a.b", L" EDIT MODE *",
       R"([{"a\u0001b":"flat","a":{},"z":1},{"a\u0001b":"flat2","a":{},"z":2}])", L""},
  };
  // Through an array (t.0) the question is asked and answered Yes, yet the status reads NOTHING
  // DELETED and a close asks nothing; in the object of objects, column 2 is b, after columns a and
  // the attribute.
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    host.WriteSettings("FlatViewLevel=1\r\n");
    ViewerControls c = OpenEditing(t.json);
    ASSERT_EQ(GridHeaders(c.grid).at(static_cast<size_t>(t.col)), t.header);
    ClickCell(c, 0, t.col);
    MessageBoxAnswer answer(IDYES);
    Command(c, cmdDeleteColumn);
    ASSERT_TRUE(answer.Wait());
    EXPECT_EQ(answer.Text(), t.question.empty() ? L"Delete column \"" + t.header + L"\"?" : t.question);
    EXPECT_EQ(ModeStatus(c), t.status);
    if (t.saved.empty()) {
      EXPECT_FALSE(CloseAnswering(host, c.viewer, IDYES, nullptr, 300));
      EXPECT_EQ(ReadFileBytes(file), t.json);
    } else {
      EXPECT_EQ(Saved(c), t.saved);
      host.Close(c.viewer);
    }
  }
}

TEST_F(StructureEditTest, ADeletionUnderAPendingEditCancelsIt) {
  ViewerControls c = OpenEditing(R"([{"a": 1, "b": 2}, {"a": 3, "b": 4}])");
  // Enter with this text in column a's number cell leaves the editor open, as the assert checks;
  // deleting that row closes the editor and drops the text, so the save holds only the first row.
  DoubleClick(c, 1, 0);
  TypeAndEnter(c, L"not a number");
  ASSERT_NE(Editor(c), nullptr);
  ClickCell(c, 1, 0);
  MessageBoxAnswer answer(IDYES);
  Command(c, cmdDeleteRow);
  ASSERT_TRUE(answer.Wait());
  EXPECT_EQ(Editor(c), nullptr);
  EXPECT_EQ(GridRows(c.grid), (std::vector<std::wstring>{L"1|2"}));
  EXPECT_EQ(Saved(c), R"([{"a":1,"b":2}])");
  host.Close(c.viewer);
}


// The host acts while a delete question is open, from inside the box's loop:
// it closes the viewer (ListCloseWindow) or destroys the viewer's window.
TEST_F(StructureEditTest, ACloseDuringADeleteQuestionWaitsForItAndDeletesNothing) {
  const std::string json = R"([{"a": 1, "b": 2}, {"a": 3, "b": 4}])";
  const std::wstring deleteRow = L"Delete this row?", deleteColumn = L"Delete column \"a\"?";
  const std::wstring saveQuestion = L"Save changes to \"doc.json\" before closing?";
  // The edit saved, the deletion not made.
  const std::string savedEdit =
      "[\r\n  {\r\n    \"a\": 9,\r\n    \"b\": 2\r\n  },\r\n  {\r\n    \"a\": 3,\r\n    \"b\": 4\r\n  }\r\n]";
  // edited says whether the first cell is set to 9 first, boxes lists the expected question texts
  // in order, and file is the content expected afterwards. A close after an edit brings the save
  // question, answered Yes, so the file holds savedEdit; a destroyed window asks nothing and
  // leaves the file as written, edited or not.
  struct Case {
    const char* name;
    int command;
    UINT action;
    bool edited;  // the first cell was changed to 9 before
    std::vector<std::wstring> boxes;
    std::string file;  // afterwards
  } cases[] = {
      {"row, closed", cmdDeleteRow, kHostCloses, false, {deleteRow}, json},
      {"column, closed", cmdDeleteColumn, kHostCloses, false, {deleteColumn}, json},
      {"row, closed after an edit", cmdDeleteRow, kHostCloses, true, {deleteRow, saveQuestion}, savedEdit},
      {"column, closed after an edit", cmdDeleteColumn, kHostCloses, true, {deleteColumn, saveQuestion},
       savedEdit},
      {"row, window destroyed", cmdDeleteRow, kHostDestroys, true, {deleteRow}, json},
      {"column, window destroyed", cmdDeleteColumn, kHostDestroys, false, {deleteColumn}, json},
  };
  // One HostActs serves every case; ResetActions clears its count each time, so Actions() == 1
  // means the host acted once in this case.
  HostActs hostActs(host.Module());
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    ViewerControls c = OpenEditing(json);
    if (t.edited) {
      DoubleClick(c, 0, 0);
      TypeAndEnter(c, L"9");
      ASSERT_EQ(ModeStatus(c), L" EDIT MODE *");
    }
    ClickCell(c, 0, 0);
    hostActs.ResetActions();
    // Yes to the deletion once the host has acted; Yes to a save question that follows.
    BoxScript boxes({{IDYES, hostActs.Window(), t.action, reinterpret_cast<LPARAM>(c.viewer)}, {IDYES}});
    Command(c, t.command);
    boxes.Wait();
    EXPECT_EQ(hostActs.Actions(), 1);
    EXPECT_EQ(boxes.Texts(), t.boxes);
    // Unexpected counts boxes beyond the two scripted answers, and there must be none.
    EXPECT_EQ(boxes.Unexpected(), 0);
    EXPECT_FALSE(IsWindow(c.viewer));
    // The deletion is never made: the file holds either the JSON as written or the saved edit.
    EXPECT_EQ(ReadFileBytes(file), t.file);
    // The gone window is left alone.
    hostActs.Close(c.viewer);
  }
}

} // namespace
