// Native stand-in for the platform interface of the model, for sanitizer and
// fuzz builds: behaves like a Western Windows system (code page 1252, the
// thousands separator ","); tests may change both through PlatformNative.h.
// In code page 65001 malformed UTF-8 becomes "?" here, U+FFFD on Windows.
#include "model/Platform.h"
#include "model/TextEncoding.h"
#include "tests/model/FileFaults.h"
#include "tests/native/PlatformNative.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::platform {

namespace {

// Both settings start out as on a Western Windows system and are changed only through the native
// setters.
unsigned gCodePage = 1252;
std::u16string gThousandSeparator = u",";

// Code page 1252 at 0x80..0x9F; the five bytes it leaves open map to the
// control characters of the same value, as on Windows.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// File names as the native file system takes them.
std::string NarrowName(const std::u16string& name) { return Utf16ToUtf8(name); }

using faults::TSaveStep;

// True when the fault plan fails this step; errno is then set as a real failing call would set it.
bool Injected(TSaveStep step, int error) {
  if (!faults::Fails(step)) return false;
  errno = error;
  return true;
}

// Loops because write may take only part of the bytes. When the fault plan caps a write below what
// is left and the capped write succeeds, the call fails with ENOSPC: for 10 bytes with a cap of 4,
// four bytes land and the disk counts as full.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t allowed = faults::WritableBytes(bytes.size());
    ssize_t n = allowed > 0 ? ::write(fd, bytes.data(), allowed) : 0;
    if (allowed < bytes.size() && n >= 0 && static_cast<size_t>(n) == allowed) {
      errno = ENOSPC;
      return false;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

} // namespace

namespace native {
void SetAnsiCodePage(unsigned codePage) { gCodePage = codePage; }
void SetThousandSeparator(const std::u16string& separator) { gThousandSeparator = separator; }
} // namespace native

unsigned AnsiCodePage() { return gCodePage; }

// In 65001 the bytes are UTF-8; in any other code page each byte becomes one unit, taken from the
// table for 0x80..0x9F and unchanged otherwise.
std::u16string AnsiToUtf16(std::string_view bytes) {
  if (gCodePage == 65001) return Utf8ToUtf16(bytes);
  std::u16string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    unsigned char b = static_cast<unsigned char>(ch);
    out += (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
  }
  return out;
}

// Works per UTF-16 unit, so a surrogate pair gives two "?"; a unit is kept if it is ASCII or in
// 0xA0..0xFF, looked up in the table otherwise, and becomes "?" if it is in neither.
std::string Utf16ToAnsi(std::u16string_view text) {
  if (gCodePage == 65001) return Utf16ToUtf8(text);
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    char mapped = '?';
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      mapped = static_cast<char>(c);
    } else {
      for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == c) mapped = static_cast<char>(0x80 + k);
    }
    out += mapped;
  }
  return out;
}

std::u16string ThousandSeparator() { return gThousandSeparator; }

bool TFileBytes::Allocate(size_t size) {
  Release();
  // One extra byte holds a terminating NUL, and size + 1 would overflow at SIZE_MAX.
  if (size >= SIZE_MAX) return false;
  FData = static_cast<char*>(std::malloc(size + 1));
  if (!FData) return false;
  FCapacity = size;
  SetSize(0);
  // A large block is written once, page by page: huge pages spare most of
  // the page faults, which cost as much as the read itself.
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  // Rounds the start up and the end down to 2 MiB boundaries, so only whole huge pages inside the
  // block are advised: a 5 MiB block at 0x1000 gives 0x200000..0x400000.
  uintptr_t from = (reinterpret_cast<uintptr_t>(FData) + kHuge - 1) & ~(kHuge - 1);
  uintptr_t to = (reinterpret_cast<uintptr_t>(FData) + size) & ~(kHuge - 1);
  // The result is ignored: the advice is only a hint.
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
  return true;
}

// Clamps to the capacity, so the NUL always lands in the byte that Allocate reserved.
void TFileBytes::SetSize(size_t size) {
  FSize = size < FCapacity ? size : FCapacity;
  if (FData) FData[FSize] = 0;
}

bool TFileBytes::Failed() const { return false; }  // a copy, never a view

void TFileBytes::Release() {
  std::free(FData);
  FData = nullptr;
  FSize = FCapacity = 0;
}

namespace {
// A folder or device gives an unknown stamp. The write time is in nanoseconds, and a file counts
// as read-only when nobody has a write bit.
TFileStamp StampOf(const struct stat& st) {
  TFileStamp stamp;
  if (!S_ISREG(st.st_mode)) return stamp;
  stamp.Known = true;
  stamp.Size = static_cast<int64_t>(st.st_size);
  stamp.WriteTime = static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec);
  stamp.ReadOnly = (st.st_mode & 0222) == 0;
  return stamp;
}
} // namespace

TFileStamp FileStampOf(const std::u16string& fileName) {
  struct stat st{};
  if (::stat(NarrowName(fileName).c_str(), &st) != 0) return TFileStamp();
  return StampOf(st);
}

bool ReadWholeFile(const std::u16string& fileName, int64_t maxSize, TFileBytes& bytes) {
  TFileStamp stamp;
  return ReadWholeFile(fileName, maxSize, bytes, stamp);
}

// On failure the bytes are empty, but the stamp still holds what fstat found. maxSize of zero or
// less means no limit. A read that ends early keeps the bytes read so far, while a read error
// fails the whole call.
bool ReadWholeFile(const std::u16string& fileName, int64_t maxSize, TFileBytes& bytes, TFileStamp& stamp) {
  bytes.Release();
  stamp = TFileStamp();
  int fd = ::open(NarrowName(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = false;
  struct stat st{};
  if (::fstat(fd, &st) == 0) stamp = StampOf(st);
  if (stamp.Known && !(maxSize > 0 && st.st_size > maxSize) &&
      bytes.Allocate(static_cast<size_t>(st.st_size))) {
    const size_t total = static_cast<size_t>(st.st_size);
    size_t got = 0;
    ok = true;
    while (got < total) {
      ssize_t n = ::read(fd, bytes.Data() + got, total - got);
      if (n < 0) ok = false;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (ok) bytes.SetSize(got);
    else bytes.Release();
  }
  ::close(fd);
  return ok;
}

namespace {

// An error not listed keeps the default problem but still carries its number.
TWriteFailure FailureOf(int error) {
  TWriteFailure failure;
  failure.SystemError = static_cast<uint32_t>(error);
  switch (error) {
    case EBUSY:
    case ETXTBSY: failure.Problem = TWriteProblem::InUse; break;
    case EACCES:
    case EPERM:
    case EROFS: failure.Problem = TWriteProblem::AccessDenied; break;
    case ENOSPC:
    case EDQUOT: failure.Problem = TWriteProblem::DiskFull; break;
    case ENOENT:
    case ENOTDIR: failure.Problem = TWriteProblem::NoFolder; break;
    case ENOMEM: failure.Problem = TWriteProblem::NoMemory; break;
    default: break;
  }
  return failure;
}

} // namespace

// The temporary file goes in the target's folder so the final rename replaces the target in place.
// O_EXCL turns a name already taken into EEXIST, which tries a new name, up to 32 times; any other
// error stops at once. The counter is shared by all writers in the process.
TSafeFileWriter::TSafeFileWriter(const std::u16string& fileName) : FFileName(fileName) {
  const std::string target = NarrowName(fileName);
  size_t cut = target.find_last_of('/');
  std::string folder = cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
  static unsigned counter = 0;
  int error = 0;
  for (int attempt = 0; attempt < 32 && FHandle < 0; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "~qv%08X.tmp", (unsigned(::getpid()) * 2654435761u) ^ (++counter * 40503u));
    const std::string temp = folder + name;
    // Named before it exists, as on Windows.
    FTemporary = Utf8ToUtf16(temp);
    int fd = Injected(TSaveStep::CreateTemporary, EACCES) ? -1 : ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      FHandle = fd;
      break;
    }
    error = errno;
    FTemporary.clear();
    if (error != EEXIST) break;
  }
  // Records the errno of the last failed open as the failure.
  FFailed = FHandle < 0;
  if (FFailed) FFailure = FailureOf(error);
}

// An uncommitted temporary file is removed; after a commit there is nothing left to remove.
TSafeFileWriter::~TSafeFileWriter() { Discard(); }

// After any failure every later write returns false, and the temporary file is already gone.
bool TSafeFileWriter::Write(std::string_view bytes) {
  if (FFailed) return false;
  if (!WriteAll(static_cast<int>(FHandle), bytes)) {
    FFailure = FailureOf(errno);
    Discard();
  }
  return !FFailed;
}

// Clears the handle first so Discard cannot close it a second time. The noted lambda keeps the
// first errno. Close runs even if the flush failed, and the rename runs only if both succeeded.
bool TSafeFileWriter::Commit() {
  if (FFailed) return false;
  const int fd = static_cast<int>(FHandle);
  FHandle = -1;
  int error = 0;
  auto noted = [&error](bool ok) {
    if (!ok && !error) error = errno;
    return ok;
  };
  bool ok = noted(!Injected(TSaveStep::Flush, EIO) && ::fsync(fd) == 0);
  ok = noted(::close(fd) == 0 && !Injected(TSaveStep::Close, ENOSPC)) && ok;
  ok = ok && noted(!Injected(TSaveStep::Replace, EACCES) &&
                   ::rename(NarrowName(FTemporary).c_str(), NarrowName(FFileName).c_str()) == 0);
  if (ok) {
    // A committed file now has the target's name, so Discard must not unlink it.
    FTemporary.clear();
  } else {
    FFailure = FailureOf(error);
    Discard();
  }
  return ok;
}
// Marks the writer failed for good and keeps errno across the unlink, so the failure already
// recorded stays the one reported.
void TSafeFileWriter::Discard() {
  FFailed = true;
  if (FHandle >= 0) ::close(static_cast<int>(FHandle));
  FHandle = -1;
  if (!FTemporary.empty()) {
    const int reason = errno;
    try {
      ::unlink(NarrowName(FTemporary).c_str());
    } catch (...) {
      // The name takes memory here (not on Windows): none left, the file stays.
    }
    errno = reason;
  }
  FTemporary.clear();
}

} // namespace quorvel::platform
