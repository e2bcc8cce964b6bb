// libFuzzer target for the reader: any text must parse or fail cleanly, and a
// tree that loads must write texts that read back to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/JsonNode.h"
#include "model/uJsonModel.h"

using namespace quorvel;

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string ReadBack(const std::string& text, unsigned codePage) {
  TJsonNode* root = nullptr;
  Check(ParseJsonText(text, root, codePage));
  std::string compact = JsonText(root);
  FreeNode(root);
  return compact;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (JsonModelInit(), true);
  (void)ready;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (unsigned codePage : {1252u, 65001u}) {
    TJsonNode* root = nullptr;
    bool ok = ParseJsonText(text, root, codePage);
    Check(ok == (root != nullptr));
    if (!ok) continue;
    std::string compact = JsonText(root);
    Check(ReadBack(compact, codePage) == compact);
    Check(ReadBack(FormattedJson(root), codePage) == compact);
    TJsonNode* copy = CloneNode(root);
    FreeNode(root);
    Check(JsonText(copy) == compact);
    FreeNode(copy);
  }
  return 0;
}
