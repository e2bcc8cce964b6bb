// The JSON layer's reader: the grammar in one pass over UTF-8 text, reporting
// each value to a callback. It knows nothing of nodes; TJsonParser builds them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/JsonNode.h"

namespace quorvel {

class TJsonReader {
public:
  // String values are repaired to valid UTF-8 unless the code page is 65001.
  explicit TJsonReader(unsigned ansiCodePage);
  virtual ~TJsonReader() = default;

  // Reads exactly one value and stops; a zero byte ends the text. False on the
  // first error (a callback's exception included); what follows the value is
  // not read. Running out of memory throws std::bad_alloc.
  bool Read(std::string_view text);

  // After a successful Read: whether only blanks and comments follow the
  // value (a zero byte counts as text).
  bool OnlyBlanksFollow();

  // Whether any read so far put "?" in place of what a string held: a
  // malformed UTF-8 sequence of a value, or a \u escape of a lone surrogate.
  // The document then differs from its text.
  bool Replaced() const { return FReplaced; }

protected:
  // Value callbacks. The views live only for the call. A callback may throw to
  // stop the read. For a number, OnNumberText comes first, then exactly one of
  // the four number callbacks.
  virtual void OnFloat(double value) = 0;
  virtual void OnNumberText(std::string_view text) = 0;
  virtual void OnInteger(int32_t value) = 0;
  virtual void OnInt64(int64_t value) = 0;
  virtual void OnUInt64(uint64_t value) = 0;
  virtual void OnString(std::string_view value) = 0;
  virtual void OnBoolean(bool value) = 0;
  virtual void OnNull() = 0;
  virtual void OnBeginArray() = 0;
  virtual void OnEndArray() = 0;
  virtual void OnBeginObject() = 0;
  virtual void OnMemberName(std::string_view name) = 0;  // as read, not cut
  virtual void OnEndObject() = 0;
  // In place of OnString and OnMemberName for a text into which reading put
  // "?" (rare: the common path asks nothing more per string). By default
  // they are those two.
  virtual void OnReplacedString(std::string_view value) { OnString(value); }
  virtual void OnReplacedMemberName(std::string_view name) { OnMemberName(name); }

private:
  bool ReadValues();
  bool SkipBlanks();
  // What ReadString gives: failed, read as it is, or read with "?" put in.
  enum TStringRead { srFailed, srRead, srReplaced };
  TStringRead ReadString(char quote, bool isName, std::string_view& out);
  bool ReadNumber();
  bool ReadIdentifier(std::string_view& out);

  const char* FPos = nullptr;
  const char* FEnd = nullptr;
  bool FRepairUtf8;
  bool FReplaced = false;
  std::string FBuffer;      // unescaped string text when it differs from the source
  std::string FNumberText;  // a number token with "0" put in front
  bool FInObject[JsonNestingLimit];
};

// Whether the text is one number token of the reader's grammar, alone.
bool IsJsonNumberToken(std::string_view text);

// Converts a number token to the nearest double; beyond the double range it
// gives an infinity (or a zero) of the token's sign.
double JsonTokenToDouble(std::string_view token);

} // namespace quorvel
