// libFuzzer target for the save path: a document read from the input is saved
// in each of the four encodings into a temporary folder and loaded back from
// the file, which must give the same document. The first byte picks the form:
// bit 0 reads JSON Lines and saves under a ".jsonl" name.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>

#include "model/JsonLoader.h"
#include "model/JsonWriters.h"
#include "model/Platform.h"
#include "model/TextEncoding.h"
#include "model/uJsonModel.h"

using namespace quorvel;

namespace {

std::string gFolder;

void Check(bool condition) {
  if (!condition) std::abort();
}

void RemoveFolder() {
  if (!gFolder.empty()) ::rmdir(gFolder.c_str());
}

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

// The code page cannot hold every character: only a text that survives the
// conversion both ways must read back the same.
bool FitsTheCodePage(const std::u16string& text) {
  return platform::AnsiToUtf16(platform::Utf16ToAnsi(text)) == text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  JsonModelInit();
  const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string templ = std::string(base) + "/quorvel-fuzz-save-XXXXXX";
  if (::mkdtemp(templ.data())) gFolder = templ;
  std::atexit(RemoveFolder);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || gFolder.empty()) return 0;
  const bool lines = data[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  TJsonNode* root = nullptr;
  if (!(lines ? ParseJsonLines(text, root) : ParseJsonText(text, root))) return 0;
  const std::u16string expected = CompactJson(root);
  const bool collide = NamesCollideWhenWritten(root);
  const std::u16string written = lines ? JsonLinesText(root) : PrettyJson(root);
  const std::u16string file = Utf8ToUtf16(gFolder + (lines ? "/data.jsonl" : "/data.json"));

  for (const char16_t* encoding : {u"UTF-8", u"UTF-16LE", u"UTF-16BE", u"ANSI"}) {
    Check(SaveJsonFile(file, encoding, root));
    TJsonNode* back = nullptr;
    std::u16string found;
    bool malformed = false;
    const bool ok = LoadJsonFile(file, 0, 0, back, found, malformed);
    if (!ok) {
      // Only names the writer made equal, or an empty JSON Lines file, fail.
      Check(collide || (lines && written.empty()));
      continue;
    }
    Check(!malformed);
    bool same = true;
    if (std::u16string_view(encoding) == u"ANSI") {
      // An ANSI file whose bytes also read as UTF-8 is taken for UTF-8: the
      // same document only when those bytes are the text's UTF-8 (plain ASCII).
      same = FitsTheCodePage(written) &&
             (found == u"ANSI" || (found == u"UTF-8" && platform::Utf16ToAnsi(written) == Utf16ToUtf8(written)));
    } else {
      Check(found == encoding);
    }
    if (same && !collide) Check(CompactJson(back) == expected);
    FreeNode(back);
  }
  ::unlink(Utf16ToUtf8(file).c_str());
  FreeNode(root);
  return 0;
}
