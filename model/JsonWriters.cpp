#include "model/JsonWriters.h"

#include <cstdint>
#include <new>
#include <vector>

#include "model/ContentHash.h"
#include "model/JsonLoader.h"
#include "model/NumberText.h"
#include "model/Platform.h"
#include "model/TextEncoding.h"

namespace quorvel {

namespace {

const char16_t kHex[] = u"0123456789ABCDEF";

// What a writer does as its text grows: TWhole lets it grow whole; a save's
// stream (TSaveStream) passes it on whenever it holds a piece.
struct TWhole {
  static constexpr size_t Piece() { return SIZE_MAX; }
  void operator()() const {}
};

// The string escaping of the JSON layer, byte by byte on the UTF-8 text,
// between double quotes; runs that need no escape are converted whole, or in
// pieces of the flush's size, each cut where a character starts. Once out
// would hold more than limit characters the rest is not written.
template <typename Flush = TWhole>
void AppendQuoted(std::u16string& out, std::string_view s, size_t limit = SIZE_MAX, Flush&& flush = {}) {
  if (limit != SIZE_MAX) s = Utf8PrefixFor(s, out.size() <= limit ? limit - out.size() + 1 : 0);
  out += u'"';
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b >= 0x20 && b != '"' && b != '\\') {
      if (i - run < flush.Piece()) continue;
      size_t cut = i;
      while (cut > run && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
      AppendUtf8AsUtf16(out, s.substr(run, cut - run));
      run = cut;
      flush();
      continue;
    }
    AppendUtf8AsUtf16(out, s.substr(run, i - run));
    run = i + 1;
    switch (b) {
      case '"': out += u"\\\""; break;
      case '\\': out += u"\\\\"; break;
      case 0x08: out += u"\\b"; break;
      case 0x09: out += u"\\t"; break;
      case 0x0A: out += u"\\n"; break;
      case 0x0C: out += u"\\f"; break;
      case 0x0D: out += u"\\r"; break;
      default: {
        char16_t esc[6] = {u'\\', u'u', u'0', u'0', kHex[b >> 4], kHex[b & 15]};
        out.append(esc, 6);
      }
    }
    flush();
  }
  AppendUtf8AsUtf16(out, s.substr(run));
  out += u'"';
}

template <typename Flush>
void AppendScalar(std::u16string& out, const TJsonNode* node, size_t limit, Flush& flush) {
  switch (Kind(node)) {
    case jkNumber: AppendJsonNumber(out, node); break;
    case jkString: AppendQuoted(out, StringValue(node), limit, flush); break;
    case jkBoolean: out += BooleanValue(node) ? u"true" : u"false"; break;
    case jkNull: out += u"null"; break;
    default: break;
  }
}

// Both writers in one walk with an explicit stack, so that no document,
// however deep, can overrun the thread's stack. The walk stops once out holds
// more than limit characters; false then. flush sees the text grow.
template <typename Flush = TWhole>
bool AppendJson(std::u16string& out, const TJsonNode* root, int level, bool pretty, size_t limit = SIZE_MAX,
                Flush&& flush = {}) {
  struct TFrame {
    const TJsonNode* Node;
    int32_t Next;
    int32_t Count;
    int Level;
  };
  std::vector<TFrame> stack;
  auto indent = [&](int lvl) { out.append(2 * static_cast<size_t>(lvl), u' '); };
  auto open = [&](const TJsonNode* node, int lvl) {
    const TJsonNodeKind kind = Kind(node);
    if (kind != jkArray && kind != jkObject) {
      AppendScalar(out, node, limit, flush);
      return;
    }
    const int32_t count = Count(node);
    if (count == 0) {
      out += kind == jkObject ? u"{}" : u"[]";
      return;
    }
    out += kind == jkObject ? u'{' : u'[';
    if (pretty) out += u"\r\n";
    stack.push_back({node, 0, count, lvl});
  };

  open(root, level);
  while (!stack.empty() && out.size() <= limit) {
    TFrame& frame = stack.back();
    if (frame.Next == frame.Count) {
      if (pretty) {
        out += u"\r\n";
        indent(frame.Level);
      }
      out += Kind(frame.Node) == jkObject ? u'}' : u']';
      stack.pop_back();
      continue;
    }
    const int32_t i = frame.Next++;
    const TJsonNode* parent = frame.Node;
    const int childLevel = frame.Level + 1;
    if (i > 0) out += pretty ? u",\r\n" : u",";
    if (pretty) indent(childLevel);
    if (Kind(parent) == jkObject) {
      AppendQuoted(out, MemberName(parent, i), limit, flush);
      out += pretty ? u": " : u":";
    }
    open(Item(parent, i), childLevel);  // may grow the stack: frame is not used after this
    flush();
  }
  return stack.empty() && out.size() <= limit;
}

void AppendUtf16Bytes(std::string& bytes, std::u16string_view text, bool bigEndian) {
  bytes.reserve(bytes.size() + 2 * text.size());
  for (char16_t c : text) {
    char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
}

} // namespace

std::u16string JsonTypeName(const TJsonNode* node) {
  switch (Kind(node)) {
    case jkNumber: return u"NUMBER";
    case jkString: return u"STRING";
    case jkBoolean: return u"BOOLEAN";
    case jkNull: return u"NULL";
    case jkArray: return u"ARRAY";
    case jkObject: return u"OBJECT";
    case jkNone: break;
  }
  return {};
}

void AppendNodeDisplayTextPrefix(std::u16string& out, const TJsonNode* node, size_t maxChars) {
  if (Kind(node) != jkString) return AppendNodeDisplayText(out, node);
  AppendUtf8AsUtf16(out, Utf8PrefixFor(StringValue(node), maxChars));
}

void AppendNodeDisplayText(std::u16string& out, const TJsonNode* node) {
  switch (Kind(node)) {
    case jkNumber: AppendJsonNumber(out, node); return;
    case jkString: AppendUtf8AsUtf16(out, StringValue(node)); return;
    case jkArray: out += u"[Array]"; return;
    case jkObject: out += u"[Object]"; return;
    case jkBoolean: out += BooleanValue(node) ? u"true" : u"false"; return;
    case jkNull: out += u"null"; return;
    case jkNone: return;
  }
}

std::u16string NodeDisplayText(const TJsonNode* node) {
  std::u16string out;
  AppendNodeDisplayText(out, node);
  return out;
}

std::u16string QuoteJsonString(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size() + 2);
  AppendQuoted(out, utf8);
  return out;
}

std::u16string PrettyJsonAt(const TJsonNode* node, int level) {
  std::u16string out;
  AppendJson(out, node, level < 0 ? 0 : level, true);
  return out;
}

std::u16string PrettyJson(const TJsonNode* node) { return PrettyJsonAt(node, 0); }

std::u16string PrettyJsonPrefix(const TJsonNode* node, size_t maxChars, bool& complete) {
  std::u16string out;
  complete = AppendJson(out, node, 0, true, maxChars);
  if (!complete) {
    out.resize(maxChars);
    out.shrink_to_fit();
  }
  return out;
}

std::u16string CompactJson(const TJsonNode* node) {
  std::u16string out;
  AppendJson(out, node, 0, false);
  return out;
}

std::u16string JsonLinesText(const TJsonNode* node) {
  if (Kind(node) != jkArray) return CompactJson(node);
  std::u16string out;
  const int32_t count = Count(node);
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0) out += u"\r\n";
    AppendJson(out, Item(node, i), 0, false);
  }
  return out;
}

namespace {

// Whether every member name and string value passes, in document order;
// without recursion, holding one frame per level (not the children waiting).
template <typename Passes>
bool EveryText(const TJsonNode* node, Passes passes) {
  struct TFrame {
    const TJsonNode* Node;
    int32_t Next;
  };
  std::vector<TFrame> stack;
  auto visit = [&](const TJsonNode* item) {
    switch (Kind(item)) {
      case jkString: return passes(StringValue(item));
      case jkObject:
      case jkArray: stack.push_back({item, 0}); return true;
      default: return true;
    }
  };
  if (!visit(node)) return false;
  while (!stack.empty()) {
    TFrame& frame = stack.back();
    const TJsonNode* parent = frame.Node;
    if (frame.Next == Count(parent)) {
      stack.pop_back();
      continue;
    }
    const int32_t i = frame.Next++;
    if (Kind(parent) == jkObject && !passes(MemberName(parent, i))) return false;
    if (!visit(Item(parent, i))) return false;  // may grow the stack: frame is not used after this
  }
  return true;
}

} // namespace

bool JsonTextsWriteExactly(const TJsonNode* node) { return EveryText(node, IsWellFormedUtf8); }

namespace {

bool CodePageHolds(std::u16string_view text) {
  return platform::AnsiToUtf16(platform::Utf16ToAnsi(text)) == text;
}

// The text in the ANSI code page. Beyond ASCII the writers' text holds
// characters only inside names and strings, so one the code page lacks is
// written as its \u escapes (a pair as two), which read back as it; all the
// code page holds stays as it was.
std::string ToAnsiEscaping(std::u16string_view text) {
  std::string bytes = platform::Utf16ToAnsi(text);
  if (platform::AnsiToUtf16(bytes) == text) return bytes;
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string escaped;
  escaped.reserve(text.size() + 64);
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    if (text[i] < 0x80) {
      escaped += text[i++];
      continue;
    }
    size_t end = i;
    while (end < n && text[end] >= 0x80) ++end;
    const std::u16string_view run(text.data() + i, end - i);
    if (CodePageHolds(run)) {
      escaped += run;
    } else {
      for (size_t k = 0; k < run.size();) {
        const std::u16string_view one = run.substr(k, IsSurrogatePairAt(run, k) ? 2 : 1);
        if (CodePageHolds(one)) {
          escaped += one;
        } else {
          for (char16_t unit : one) {
            escaped += u"\\u";
            for (int shift = 12; shift >= 0; shift -= 4) escaped += kHex[(unit >> shift) & 0xF];
          }
        }
        k += one.size();
      }
    }
    i = end;
  }
  return platform::Utf16ToAnsi(escaped);
}

size_t gSaveChunk = size_t{1} << 16;

// A save's text on its way into the file: the writers fill Text, and each
// time it holds a chunk it goes out in the file's encoding, so that the save
// holds a chunk of text and its bytes, never the file's whole text. A chunk
// never ends inside a surrogate pair, so every conversion sees whole
// characters; the bytes' hash is taken as they pass.
class TSaveStream {
public:
  TSaveStream(platform::TSafeFileWriter& file, const std::u16string& encodingName)
      : FFile(file),
        FEncoding(encodingName == u"ANSI"       ? TOut::Ansi
                  : encodingName == u"UTF-16LE" ? TOut::Utf16LE
                  : encodingName == u"UTF-16BE" ? TOut::Utf16BE
                                                : TOut::Utf8),
        FChunk(gSaveChunk) {
    Text.reserve(FChunk + 64);
    if (FEncoding == TOut::Utf16LE) Put("\xFF\xFE");
    if (FEncoding == TOut::Utf16BE) Put("\xFE\xFF");
  }

  std::u16string Text;

  size_t Piece() const { return FChunk; }
  void operator()() {
    if (Text.size() >= FChunk) Emit(false);
  }
  // The rest of the text; false when a write failed.
  bool Finish() {
    Emit(true);
    return !FFile.Failed();
  }
  const TContentHasher& Hasher() const { return FHasher; }

private:
  enum class TOut { Utf8, Ansi, Utf16LE, Utf16BE };

  void Emit(bool last) {
    size_t n = Text.size();
    if (!last && n > 0 && Text[n - 1] >= 0xD800 && Text[n - 1] <= 0xDBFF) --n;  // its low half comes next
    const std::u16string_view chunk(Text.data(), n);
    FBytes.clear();
    switch (FEncoding) {
      case TOut::Utf8: AppendUtf16AsUtf8(FBytes, chunk); break;
      case TOut::Ansi: FBytes = ToAnsiEscaping(chunk); break;
      case TOut::Utf16LE: AppendUtf16Bytes(FBytes, chunk, false); break;
      case TOut::Utf16BE: AppendUtf16Bytes(FBytes, chunk, true); break;
    }
    Put(FBytes);
    Text.erase(0, n);
  }
  void Put(std::string_view bytes) {
    if (bytes.empty() || !FFile.Write(bytes)) return;
    FHasher.Add(bytes);
  }

  platform::TSafeFileWriter& FFile;
  const TOut FEncoding;
  const size_t FChunk;
  std::string FBytes;
  TContentHasher FHasher;
};

// The save's text (JSON Lines or indented) through the stream.
bool StreamJson(TSaveStream& stream, const TJsonNode* data, bool jsonLines) {
  if (!jsonLines || Kind(data) != jkArray) {
    AppendJson(stream.Text, data, 0, !jsonLines, SIZE_MAX, stream);
  } else {
    for (int32_t i = 0, count = Count(data); i < count; ++i) {
      if (i > 0) stream.Text += u"\r\n";
      AppendJson(stream.Text, Item(data, i), 0, false, SIZE_MAX, stream);
    }
  }
  return stream.Finish();
}

} // namespace

void SetSaveChunkForTesting(size_t units) { gSaveChunk = units > 0 ? units : 1; }

bool SaveJsonFile(const std::u16string& fileName, const std::u16string& encodingName, const TJsonNode* data) {
  platform::TFileStamp written;
  return SaveJsonFile(fileName, encodingName, data, written);
}

bool SaveJsonFile(const std::u16string& fileName, const std::u16string& encodingName, const TJsonNode* data,
                  platform::TFileStamp& written) {
  platform::TWriteFailure failure;
  return SaveJsonFile(fileName, encodingName, data, written, failure);
}

bool SaveJsonFile(const std::u16string& fileName, const std::u16string& encodingName, const TJsonNode* data,
                  platform::TFileStamp& written, platform::TWriteFailure& failure) {
  failure = platform::TWriteFailure();
  if (!data) return false;
  try {
    if (!JsonTextsWriteExactly(data)) return false;
    // Where the system would let a replace through (as an administrator),
    // the attribute still says the file is not to be written.
    if (platform::FileStampOf(fileName).ReadOnly) {
      failure.Problem = platform::TWriteProblem::ReadOnly;
      return false;
    }
    platform::TSafeFileWriter file(fileName);
    TSaveStream stream(file, encodingName);
    if (file.Failed() || !StreamJson(stream, data, IsJsonLinesFileName(fileName)) || !file.Commit()) {
      failure = file.Failure();
      return false;
    }
    written = platform::FileStampOf(fileName);
    HashIntoStamp(written, stream.Hasher());
    return true;
  } catch (const std::bad_alloc&) {
    failure.Problem = platform::TWriteProblem::NoMemory;
    return false;
  } catch (...) {
    return false;
  }
}

} // namespace quorvel
