// libFuzzer target for the save path: a document read from the input is saved
// in each of the four encodings into a temporary folder and loaded back from
// the file, which must give the same document, names and texts byte for byte.
// A document that the writers cannot give back exactly must not be saved at
// all, and then the file keeps its bytes. With "ANSI", the input's text in
// the code page is also loaded as a file: a document that the viewer would
// save over it must come back the same. The first byte picks the form: bit 0
// reads JSON Lines and saves under a ".jsonl" name; the other bits choose the
// chunk in which the save streams its text, whose bytes must be exactly those
// of the text writers' whole text. QUORVEL_FUZZ_ENCODING
// (UTF-8, UTF-16LE, UTF-16BE or ANSI) limits the run to one encoding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "model/JsonLoader.h"
#include "model/JsonWriters.h"
#include "model/Platform.h"
#include "model/TextEncoding.h"
#include "model/uJsonModel.h"
#include "tests/model/WholeTextBytes.h"

using namespace quorvel;

namespace {

std::string gFolder;
std::vector<std::u16string> gEncodings = {u"UTF-8", u"UTF-16LE", u"UTF-16BE", u"ANSI"};

void Check(bool condition) {
  if (!condition) std::abort();
}

void RemoveFolder() {
  if (!gFolder.empty()) ::rmdir(gFolder.c_str());
}

// The same document: kinds, number kinds and texts, strings, and names byte
// for byte, in order. Recursive: the reader's nesting limit bounds it.
bool SameDocument(const TJsonNode* a, const TJsonNode* b) {
  if (Kind(a) != Kind(b)) return false;
  switch (Kind(a)) {
    case jkNumber: return NumberKind(a) == NumberKind(b) && NumberText(a) == NumberText(b);
    case jkString: return StringValue(a) == StringValue(b);
    case jkBoolean: return BooleanValue(a) == BooleanValue(b);
    case jkArray:
    case jkObject: {
      if (Count(a) != Count(b)) return false;
      for (int32_t i = 0; i < Count(a); ++i) {
        if (Kind(a) == jkObject && MemberName(a, i) != MemberName(b, i)) return false;
        if (!SameDocument(Item(a, i), Item(b, i))) return false;
      }
      return true;
    }
    default: return true;
  }
}

// The code page cannot hold every character: only a text that survives the
// conversion both ways must read back the same.
bool FitsTheCodePage(const std::u16string& text) {
  return platform::AnsiToUtf16(platform::Utf16ToAnsi(text)) == text;
}

void WriteBytes(const std::string& name, std::string_view bytes) {
  if (FILE* f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// The input's text as an ANSI file: a document that the save decision lets
// through reads back the same after an "ANSI" save, the characters that the
// code page lacks written as escapes.
void AnsiFileSavesItsDocumentBack(std::string_view text, const std::string& name, const std::u16string& file) {
  WriteBytes(name, platform::Utf16ToAnsi(Utf8ToUtf16(text)));
  TJsonNode* doc = nullptr;
  std::u16string found;
  TLoadFacts facts;
  if (!LoadJsonFile(file, 0, 0, doc, found, facts)) return;
  if (found == u"ANSI") {
    if (!facts.Malformed && !facts.TextAfterValue && !facts.UnreadBytes &&
        !(facts.Replaced && HoldsReadReplacements(doc)) && JsonTextsWriteExactly(doc)) {
      Check(SaveJsonFile(file, u"ANSI", doc));
      TJsonNode* back = nullptr;
      TLoadFacts again;
      Check(LoadJsonFile(file, 0, 0, back, found, again));
      // Bytes that also read as UTF-8 are taken for UTF-8: the same document
      // only when they are plain ASCII.
      const std::u16string written = IsJsonLinesFileName(file) ? JsonLinesText(doc) : PrettyJson(doc);
      if (found == u"ANSI" || platform::Utf16ToAnsi(written) == Utf16ToUtf8(written)) Check(SameDocument(back, doc));
      FreeNode(back);
    }
  }
  FreeNode(doc);
}

std::string FileBytes(const std::string& name) {
  std::string bytes;
  int fd = ::open(name.c_str(), O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  ::close(fd);
  return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  JsonModelInit();
  const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  std::string templ = std::string(base) + "/quorvel-fuzz-save-XXXXXX";
  if (::mkdtemp(templ.data())) gFolder = templ;
  std::atexit(RemoveFolder);
  if (const char* only = std::getenv("QUORVEL_FUZZ_ENCODING")) {
    const std::u16string name = Utf8ToUtf16(only);
    bool known = false;
    for (const std::u16string& encoding : gEncodings) known = known || encoding == name;
    if (known) gEncodings = {name};
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || gFolder.empty()) return 0;
  const bool lines = data[0] & 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  TJsonNode* root = nullptr;
  bool more = false, replaced = false;
  if (!(lines ? ParseJsonLines(text, root, more, replaced) : ParseJsonText(text, root, more, replaced))) return 0;
  const bool exact = JsonTextsWriteExactly(root);
  const std::u16string written = lines ? JsonLinesText(root) : PrettyJson(root);
  SetSaveChunkForTesting(1 + (data[0] >> 1));
  const std::string name = gFolder + (lines ? "/data.jsonl" : "/data.json");
  const std::u16string file = Utf8ToUtf16(name);

  for (const std::u16string& encoding : gEncodings) {
    static const std::string kOld = "[\"old\",   1]";
    if (!exact) {
      // Refused, and the file as it was.
      WriteBytes(name, kOld);
      Check(!SaveJsonFile(file, encoding, root));
      Check(FileBytes(name) == kOld);
      continue;
    }
    Check(SaveJsonFile(file, encoding, root));
    Check(FileBytes(name) == testing_support::WholeTextBytes(written, encoding));
    TJsonNode* back = nullptr;
    std::u16string found;
    TLoadFacts facts;
    // Every saved file opens again, an empty JSON Lines one as no records.
    Check(LoadJsonFile(file, 0, 0, back, found, facts));
    Check(!facts.Malformed && !facts.TextAfterValue);
    bool same = true;
    if (encoding == u"ANSI") {
      // An ANSI file whose bytes also read as UTF-8 is taken for UTF-8: the
      // same document only when those bytes are the text's UTF-8 (plain ASCII).
      same = FitsTheCodePage(written) &&
             (found == u"ANSI" || (found == u"UTF-8" && platform::Utf16ToAnsi(written) == Utf16ToUtf8(written)));
    } else {
      Check(found == encoding);
      // What was read exactly is written exactly and reads the same again.
      Check(!facts.Replaced);
    }
    if (same) Check(SameDocument(back, root));
    FreeNode(back);
  }
  for (const std::u16string& encoding : gEncodings)
    if (encoding == u"ANSI") AnsiFileSavesItsDocumentBack(text, name, file);
  ::unlink(name.c_str());
  FreeNode(root);
  return 0;
}
