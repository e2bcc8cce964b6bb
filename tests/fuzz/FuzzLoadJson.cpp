// libFuzzer target for the loader's text path: encoding detection and
// decoding, JSON Lines or tolerant pieces, then every writer over the result,
// and the number rule. The first byte picks the path.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/JsonLoader.h"
#include "model/JsonWriters.h"
#include "model/NumberText.h"
#include "model/TextEncoding.h"
#include "model/uJsonModel.h"

using namespace quorvel;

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
    if (PrettyJson(root).empty() || CompactJson(root).empty()) std::abort();
    JsonLinesText(root);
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
