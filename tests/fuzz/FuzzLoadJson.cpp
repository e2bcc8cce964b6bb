// libFuzzer target for the loader's text path: encoding detection and
// decoding, JSON Lines or tolerant pieces, then every writer over the result,
// checked to read back as the same document, and the number rule. The first
// byte picks the path.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "model/JsonLoader.h"
#include "model/JsonWriters.h"
#include "model/NumberText.h"
#include "model/TextEncoding.h"
#include "model/uJsonModel.h"

using namespace quorvel;

namespace {

// Whether some object holds two names that the writers cannot tell apart:
// a malformed UTF-8 sequence in a name is written as "?".
bool NamesCollideWhenWritten(const TJsonNode* node) {
  const int32_t count = Count(node);
  if (Kind(node) == jkObject) {
    std::set<std::u16string> written;
    for (int32_t i = 0; i < count; ++i)
      if (!written.insert(Utf8ToUtf16(MemberName(node, i))).second) return true;
  }
  for (int32_t i = 0; i < count; ++i)
    if (NamesCollideWhenWritten(Item(node, i))) return true;
  return false;
}

// A written text read back gives the same document, or only fails for names
// that collide.
void ExpectReadsBack(const TJsonNode* root, const std::u16string& written, bool lines) {
  TJsonNode* again = nullptr;
  const std::string utf8 = Utf16ToUtf8(written);
  const bool ok = lines ? ParseJsonLines(utf8, again) : ParseJsonText(utf8, again);
  if (!ok) {
    if (!NamesCollideWhenWritten(root)) std::abort();
    return;
  }
  const bool same = CompactJson(again) == CompactJson(root);
  FreeNode(again);
  if (!same) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  JsonModelInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  const TTextEncoding encoding = DetectTextEncoding(bytes);
  const std::string text = DecodeToUtf8(bytes, encoding);
  if (encoding == teUtf8 && text.size() + Utf8MarkLength(bytes) != bytes.size()) std::abort();

  TJsonNode* root = nullptr;
  bool malformed = false;
  const bool ok = mode & 1 ? ParseJsonLines(text, root) : ParseJsonTolerant(text, mode & 2, root, malformed);
  if (ok != (root != nullptr)) std::abort();
  if (root) {
    const std::u16string pretty = PrettyJson(root);
    if (pretty.empty() || CompactJson(root).empty()) std::abort();
    ExpectReadsBack(root, pretty, false);
    // An empty array too: its empty text reads back as no records.
    if (Kind(root) == jkArray) ExpectReadsBack(root, JsonLinesText(root), true);
    else JsonLinesText(root);
    NodeDisplayText(root);
    JsonTypeName(root);
    FreeNode(root);
  }

  // The number rule on the same bytes as UTF-16, and the float text of what it reads.
  const std::u16string utf16 = Utf8ToUtf16(bytes.substr(0, 300));
  double value = 0;
  if (TryReadNumber(utf16, value) && std::isfinite(value)) {
    double back = 0;
    if (!TryReadNumber(FormatJsonFloat(value), back) || !std::isfinite(back)) std::abort();
  }
  Utf16ToUtf8(utf16);
  return 0;
}
