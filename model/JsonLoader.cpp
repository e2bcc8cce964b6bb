#include "model/JsonLoader.h"

#include <new>

#include "model/ContentHash.h"
#include "model/JsonWriters.h"
#include "model/Platform.h"
#include "model/TextEncoding.h"
#include "model/uJsonModel.h"

namespace quorvel {

namespace {

// Frees a node on every path that does not hand it on.
class TNodeHolder {
public:
  explicit TNodeHolder(TJsonNode* node = nullptr) : FNode(node) {}
  TNodeHolder(const TNodeHolder&) = delete;
  TNodeHolder& operator=(const TNodeHolder&) = delete;
  ~TNodeHolder() { FreeNode(FNode); }
  TJsonNode* Get() const { return FNode; }
  TJsonNode* Release() {
    TJsonNode* node = FNode;
    FNode = nullptr;
    return node;
  }

private:
  TJsonNode* FNode;
};

// A file whose bytes could not all be read tells no encoding.
bool Unreadable(std::u16string& encodingName) {
  encodingName.clear();
  return false;
}

std::string_view TrimLine(std::string_view line) {
  while (!line.empty() && static_cast<unsigned char>(line.front()) <= 0x20) line.remove_prefix(1);
  while (!line.empty() && static_cast<unsigned char>(line.back()) <= 0x20) line.remove_suffix(1);
  return line;
}

} // namespace

bool IsJsonLinesFileName(std::u16string_view fileName) {
  size_t start = fileName.find_last_of(u"\\/");
  std::u16string_view last = start == std::u16string_view::npos ? fileName : fileName.substr(start + 1);
  size_t dot = last.rfind(u'.');
  if (dot == std::u16string_view::npos) return false;
  std::u16string_view ext = last.substr(dot);
  static constexpr char16_t kExt[] = u".jsonl";
  if (ext.size() != 6) return false;
  for (size_t i = 0; i < 6; ++i) {
    char16_t c = ext[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != kExt[i]) return false;
  }
  return true;
}

bool ParseJsonLines(std::string_view text, TJsonNode*& data) {
  bool textAfterValue = false;
  return ParseJsonLines(text, data, textAfterValue);
}

bool ParseJsonLines(std::string_view text, TJsonNode*& data, bool& textAfterValue) {
  bool replaced = false;
  return ParseJsonLines(text, data, textAfterValue, replaced);
}

// All lines go into one array from one parse's arena.
bool ParseJsonLines(std::string_view text, TJsonNode*& data, bool& textAfterValue, bool& replaced) {
  data = nullptr;
  textAfterValue = false;
  replaced = false;
  TSourceJSONParser parser(platform::AnsiCodePage());
  parser.BeginElements();
  size_t pos = 0;
  for (;;) {
    size_t lf = text.find('\n', pos);
    std::string_view line = TrimLine(text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos));
    if (!line.empty()) {
      if (!parser.ReadElement(line)) {
        textAfterValue = false;
        return false;
      }
      textAfterValue = textAfterValue || !parser.OnlyBlanksFollow();
    }
    if (lf == std::string_view::npos) break;
    pos = lf + 1;
  }
  // No record at all is an empty array: what a save of one writes.
  data = parser.EndElements();
  if (!data) textAfterValue = false;
  replaced = data && parser.Replaced();
  return data != nullptr;
}

bool ParseJsonTolerant(std::string_view text, int32_t tolerant, TJsonNode*& data, bool& malformed) {
  bool textAfterValue = false;
  return ParseJsonTolerant(text, tolerant, data, malformed, textAfterValue);
}

bool ParseJsonTolerant(std::string_view text, int32_t tolerant, TJsonNode*& data, bool& malformed,
                       bool& textAfterValue) {
  bool replaced = false;
  return ParseJsonTolerant(text, tolerant, data, malformed, textAfterValue, replaced);
}

bool ParseJsonTolerant(std::string_view text, int32_t tolerant, TJsonNode*& data, bool& malformed,
                       bool& textAfterValue, bool& replaced) {
  data = nullptr;
  malformed = false;
  textAfterValue = false;
  replaced = false;
  if (ParseJsonText(text, data, textAfterValue, replaced) || tolerant == 0)
    return data != nullptr;

  // All pieces go into one array from one parse's arena, as JSON Lines do:
  // memory follows the text's bytes, not the number of its pieces.
  TSourceJSONParser parser(platform::AnsiCodePage());
  parser.BeginElements();
  size_t pieces = 0;
  size_t p = 0;
  const size_t n = text.size();
  for (;;) {
    while (p < n && text[p] != '[' && text[p] != '{') ++p;
    if (p >= n) break;
    // Walk to the bracket that brings the depth back to 0; both bracket kinds
    // count alike, and brackets inside double-quoted strings not at all.
    int64_t depth = 0;
    bool inString = false, escaped = false;
    size_t q = p;
    size_t close = std::string_view::npos;
    for (; q < n; ++q) {
      char c = text[q];
      if (inString) {
        if (escaped) escaped = false;
        else if (c == '\\') escaped = true;
        else if (c == '"') inString = false;
      } else if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if (c == ']' || c == '}') {
        if (--depth == 0) {
          close = q;
          break;
        }
      }
    }
    if (close == std::string_view::npos) break;  // the run never closes
    if (parser.ReadPiece(text.substr(p, close - p + 1))) ++pieces;
    p = close + 1;
  }

  if (pieces == 0) return false;
  // A piece that failed may have set it too: it only leads to a look for marks.
  replaced = parser.Replaced();
  TNodeHolder all(parser.EndElements());
  if (!all.Get()) throw std::bad_alloc();  // the pieces were read; only their array failed
  data = pieces == 1 ? ExtractElement(all.Get(), 0) : all.Release();
  malformed = true;
  return true;
}

bool LoadJsonFile(const std::u16string& fileName, int32_t maxSize, int32_t tolerant, TJsonNode*& data,
                  std::u16string& encodingName, bool& malformed) {
  bool textAfterValue = false;
  return LoadJsonFile(fileName, maxSize, tolerant, data, encodingName, malformed, textAfterValue);
}

bool LoadJsonFile(const std::u16string& fileName, int32_t maxSize, int32_t tolerant, TJsonNode*& data,
                  std::u16string& encodingName, bool& malformed, bool& textAfterValue) {
  TLoadFacts facts;
  bool ok = LoadJsonFile(fileName, maxSize, tolerant, data, encodingName, facts);
  malformed = facts.Malformed;
  textAfterValue = facts.TextAfterValue;
  return ok;
}

bool LoadJsonFile(const std::u16string& fileName, int32_t maxSize, int32_t tolerant, TJsonNode*& data,
                  std::u16string& encodingName, TLoadFacts& facts) {
  data = nullptr;
  encodingName.clear();
  facts = TLoadFacts();
  try {
    platform::TFileBytes bytes;
    platform::TFileStamp stamp;
    if (!platform::ReadWholeFile(fileName, maxSize, bytes, stamp)) return false;
    // The hash is taken with the detection, which reads every byte anyway,
    // before UTF-8 is parsed in place or the others let go.
    TContentHasher hasher;
    const TTextEncoding encoding = DetectTextEncoding(bytes.View(), hasher);
    HashIntoStamp(stamp, hasher);
    encodingName = EncodingName(encoding);

    // UTF-8 is parsed in place, past its mark; the others are decoded once
    // and the file's bytes let go before parsing.
    std::string decoded;
    std::string_view text;
    bool unreadBytes = false;
    if (encoding == teUtf8) {
      text = bytes.View().substr(Utf8MarkLength(bytes.View()));
    } else if (encoding == teAnsi) {
      // Through UTF-16, twice the file's size: the bytes go before the second step.
      std::u16string wide = platform::AnsiToUtf16(bytes.View());
      // Bytes the code page cannot give back would be saved otherwise.
      unreadBytes = platform::Utf16ToAnsi(wide) != bytes.View();
      if (bytes.Failed()) return Unreadable(encodingName);
      bytes.Release();
      decoded = Utf16ToUtf8(wide);
      text = decoded;
    } else {
      decoded = DecodeToUtf8(bytes.View(), encoding, unreadBytes);
      if (bytes.Failed()) return Unreadable(encodingName);
      bytes.Release();
      text = decoded;
    }

    TJsonNode* root = nullptr;
    bool dataMalformed = false;
    bool more = false;
    bool parseReplaced = false;
    bool ok = IsJsonLinesFileName(fileName) ? ParseJsonLines(text, root, more, parseReplaced)
                                            : ParseJsonTolerant(text, tolerant, root, dataMalformed, more, parseReplaced);
    // A view whose pages failed read as zeros: what was parsed is not the file.
    if (bytes.Failed()) {
      FreeNode(root);
      return Unreadable(encodingName);
    }
    if (!ok) return false;
    data = root;
    facts.Malformed = dataMalformed;
    facts.TextAfterValue = more;
    facts.Replaced = parseReplaced;
    facts.UnreadBytes = unreadBytes;
    facts.Stamp = stamp;
    return true;
  } catch (...) {
    // Every path above frees what it made before an exception leaves it.
    data = nullptr;
    facts = TLoadFacts();
    return false;
  }
}

} // namespace quorvel
