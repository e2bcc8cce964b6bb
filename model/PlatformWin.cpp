#include "model/Platform.h"

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

#ifdef QUORVEL_FILE_FAULTS
#include "tests/model/FileFaults.h"
#endif

namespace quorvel::platform {

namespace {

// Tests make any step of a save fail (tests/model/FileFaults.h); the plug-in
// is built without that hook.
#ifdef QUORVEL_FILE_FAULTS
using faults::TSaveStep;
bool Injected(TSaveStep step, DWORD error) {
  if (!faults::Fails(step)) return false;
  SetLastError(error);
  return true;
}
DWORD Writable(DWORD wanted) { return static_cast<DWORD>(faults::WritableBytes(wanted)); }
#else
enum class TSaveStep { CreateTemporary, Flush, Close, Replace };
constexpr bool Injected(TSaveStep, DWORD) { return false; }
constexpr DWORD Writable(DWORD wanted) { return wanted; }
#endif

const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// A move-only owner of one kernel object or view; Close frees it exactly once
// and tells whether that worked (a file's close may report a failed write).
template <typename H, H (*Invalid)(), bool (*Free)(H)>
class TOwned {
 public:
  TOwned() = default;
  explicit TOwned(H handle) : FHandle(handle) {}
  ~TOwned() { Close(); }
  TOwned(TOwned&& other) noexcept : FHandle(other.Release()) {}
  TOwned& operator=(TOwned&& other) noexcept {
    if (this != &other) {
      Close();
      FHandle = other.Release();
    }
    return *this;
  }
  TOwned(const TOwned&) = delete;
  TOwned& operator=(const TOwned&) = delete;

  H Get() const { return FHandle; }
  bool Valid() const { return FHandle != Invalid(); }
  // Gives the object up without freeing it.
  H Release() {
    H held = FHandle;
    FHandle = Invalid();
    return held;
  }
  bool Close() {
    H held = Release();
    return held == Invalid() || Free(held);
  }

 private:
  H FHandle = Invalid();
};

HANDLE NoFile() { return INVALID_HANDLE_VALUE; }
HANDLE NoMapping() { return nullptr; }
const void* NoView() { return nullptr; }
bool FreeHandle(HANDLE handle) { return CloseHandle(handle) != 0; }
bool FreeView(const void* view) { return UnmapViewOfFile(view) != 0; }
// A file from CreateFileW (INVALID_HANDLE_VALUE when none).
using TUniqueFile = TOwned<HANDLE, &NoFile, &FreeHandle>;
// A mapping from CreateFileMappingW (null when none).
using TUniqueMapping = TOwned<HANDLE, &NoMapping, &FreeHandle>;
// A view from MapViewOfFile (null when none).
using TUniqueView = TOwned<const void*, &NoView, &FreeView>;

// The folder part of a file name, with its trailing separator ("" for a bare name).
std::u16string FolderOf(const std::u16string& fileName) {
  size_t cut = fileName.find_last_of(u"\\/");
  if (cut != std::u16string::npos) return fileName.substr(0, cut + 1);
  if (fileName.size() >= 2 && fileName[1] == u':') return fileName.substr(0, 2);
  return {};
}

// The temporary name may pass the length limit of plain names where the
// file's own name does not: such a name is used in its long form.
std::u16string WithinLengthLimit(const std::u16string& path) {
  if (path.size() < MAX_PATH) return path;
  DWORD need = GetFullPathNameW(Wide(path), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::u16string full(need, u'\0');
  DWORD got = GetFullPathNameW(Wide(path), need, reinterpret_cast<wchar_t*>(full.data()), nullptr);
  if (got == 0 || got >= need) return path;
  full.resize(got);
  if (full.rfind(u"\\\\?\\", 0) == 0 || full.rfind(u"\\\\.\\", 0) == 0) return full;
  if (full.rfind(u"\\\\", 0) == 0) return u"\\\\?\\UNC\\" + full.substr(2);
  return u"\\\\?\\" + full;
}

bool WriteAll(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    const DWORD allowed = Writable(chunk);
    DWORD written = 0;
    if (allowed > 0 && (!WriteFile(h, bytes.data(), allowed, &written, nullptr) || written == 0)) return false;
    if (allowed < chunk) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

} // namespace

unsigned AnsiCodePage() { return GetACP(); }

std::u16string AnsiToUtf16(std::string_view bytes) {
  std::u16string out;
  if (bytes.empty()) return out;
  // The conversion counts in int; such a text could not be shown anyway.
  if (bytes.size() > 0x40000000u) throw std::length_error("text too long for the code page conversion");
  const int n = static_cast<int>(bytes.size());
  int need = MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, nullptr, 0);
  if (need <= 0) throw std::runtime_error("code page conversion failed");
  out.resize(static_cast<size_t>(need));
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), n, reinterpret_cast<wchar_t*>(out.data()), need);
  return out;
}

std::string Utf16ToAnsi(std::u16string_view text) {
  std::string out;
  if (text.empty()) return out;
  if (text.size() > 0x20000000u) throw std::length_error("text too long for the code page conversion");
  // Best-fit mapping would turn, say, a full-width digit into an ASCII one;
  // a missing character must become the default character instead. The UTF-8
  // code page takes no such flag.
  const DWORD flags = GetACP() == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  auto src = reinterpret_cast<const wchar_t*>(text.data());
  const int n = static_cast<int>(text.size());
  int need = WideCharToMultiByte(CP_ACP, flags, src, n, nullptr, 0, nullptr, nullptr);
  if (need <= 0) throw std::runtime_error("code page conversion failed");
  out.resize(static_cast<size_t>(need));
  WideCharToMultiByte(CP_ACP, flags, src, n, out.data(), need, nullptr, nullptr);
  return out;
}

std::u16string ThousandSeparator() {
  wchar_t buf[8] = {};
  int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, buf, 8);
  if (n <= 1) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buf), static_cast<size_t>(n - 1));
}

bool TFileBytes::Allocate(size_t size) {
  Release();
  if (size >= SIZE_MAX) return false;
  FData = static_cast<char*>(std::malloc(size + 1));
  if (!FData) return false;
  FCapacity = size;
  SetSize(0);
  return true;
}

void TFileBytes::SetSize(size_t size) {
  FSize = size < FCapacity ? size : FCapacity;
  if (FData) FData[FSize] = 0;
}

namespace {

// A page of a view that cannot come in (the disk or the network failing under
// the file; under Wine a file cut short by a program outside it) faults on the
// read that touches it. Within a guarded view the fault swaps the view for
// zero pages at the same place: the read goes on, sees the zeros end the text,
// and the load fails instead of the host.
struct TGuardedView {
  enum TState : LONG { Free, Mapped, Zeros, Lost };
  char* Base = nullptr;
  size_t Size = 0;
  TState State = Free;
};

constexpr int kGuardedViews = 16;
TGuardedView gViews[kGuardedViews];
int gGuarded = 0;
void* gHandler = nullptr;
SRWLOCK gViewsLock = SRWLOCK_INIT;

LONG CALLBACK ViewFault(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* record = info->ExceptionRecord;
  // Windows reports an in-page error; Wine an access violation.
  if ((record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR && record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) ||
      record->NumberParameters < 2 || record->ExceptionInformation[0] != 0 /* a read */)
    return EXCEPTION_CONTINUE_SEARCH;
  const auto at = static_cast<uintptr_t>(record->ExceptionInformation[1]);
  LONG result = EXCEPTION_CONTINUE_SEARCH;
  AcquireSRWLockExclusive(&gViewsLock);
  for (TGuardedView& view : gViews) {
    const auto base = reinterpret_cast<uintptr_t>(view.Base);
    if (view.State != TGuardedView::Mapped || at < base || at - base >= view.Size) continue;
    UnmapViewOfFile(view.Base);
    void* zeros = VirtualAlloc(view.Base, view.Size, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY);
    if (zeros == view.Base) {
      view.State = TGuardedView::Zeros;
      result = EXCEPTION_CONTINUE_EXECUTION;
    } else {
      // Another thread took the place meanwhile: nothing is left to show.
      if (zeros) VirtualFree(zeros, 0, MEM_RELEASE);
      view.State = TGuardedView::Lost;
    }
    break;
  }
  ReleaseSRWLockExclusive(&gViewsLock);
  return result;
}

} // namespace

bool TFileBytes::SetView(const char* view, size_t size) {
  Release();
  AcquireSRWLockExclusive(&gViewsLock);
  int place = -1;
  for (int i = 0; i < kGuardedViews && place < 0; ++i)
    if (gViews[i].State == TGuardedView::Free) place = i;
  // The handler is there only while a view is: the DLL may be unloaded later.
  if (place >= 0 && !gHandler) gHandler = AddVectoredExceptionHandler(1, ViewFault);
  if (place >= 0 && gHandler) {
    gViews[place] = {const_cast<char*>(view), size, TGuardedView::Mapped};  // never written: read-only
    ++gGuarded;
  } else {
    place = -1;
  }
  ReleaseSRWLockExclusive(&gViewsLock);
  if (place < 0) return false;
  FData = const_cast<char*>(view);
  FSize = FCapacity = size;
  FView = place;
  return true;
}

bool TFileBytes::Failed() const {
  if (FView < 0) return false;
  AcquireSRWLockShared(&gViewsLock);
  bool failed = gViews[FView].State != TGuardedView::Mapped;
  ReleaseSRWLockShared(&gViewsLock);
  return failed;
}

void TFileBytes::Release() {
  if (FView >= 0) {
    AcquireSRWLockExclusive(&gViewsLock);
    TGuardedView& view = gViews[FView];
    if (view.State == TGuardedView::Mapped) UnmapViewOfFile(view.Base);
    else if (view.State == TGuardedView::Zeros) VirtualFree(view.Base, 0, MEM_RELEASE);
    view = TGuardedView{};
    if (--gGuarded == 0 && gHandler) {
      RemoveVectoredExceptionHandler(gHandler);
      gHandler = nullptr;
    }
    ReleaseSRWLockExclusive(&gViewsLock);
  } else {
    std::free(FData);
  }
  FData = nullptr;
  FSize = FCapacity = 0;
  FView = -1;
}

namespace {

// A copy of a large file costs a page fault for every page of fresh memory,
// as much as parsing it; a view takes the pages the system's file cache holds.
constexpr size_t kViewFrom = size_t{1} << 20;

// Only a file on a local disk is viewed: over a network, on a removable
// drive, or with content fetched when read, a page fails too easily for a
// view that the fault guard then has to let go.
bool ViewSafe(HANDLE file, const std::u16string& fileName) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  constexpr DWORD kFetched = FILE_ATTRIBUTE_OFFLINE | 0x00040000 /* recall on open */ |
                             0x00400000 /* recall on data access */;
  if (info.dwFileAttributes & kFetched) return false;
  std::u16string volume(fileName.size() + 2, u'\0');
  if (!GetVolumePathNameW(Wide(fileName), reinterpret_cast<wchar_t*>(volume.data()),
                          static_cast<DWORD>(volume.size())))
    return false;
  return GetDriveTypeW(reinterpret_cast<const wchar_t*>(volume.c_str())) == DRIVE_FIXED;
}

// The file's first size bytes as a read-only view (none when it fails).
TUniqueView ViewOf(HANDLE file, size_t size) {
  TUniqueMapping mapping(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
  if (!mapping.Valid()) return TUniqueView();
  // The view keeps the mapping alive; a file that shrank meanwhile fails here.
  return TUniqueView(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, size));
}

} // namespace

namespace {
uint64_t TimeValue(const FILETIME& time) { return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime; }
} // namespace

TFileStamp FileStampOf(const std::u16string& fileName) {
  TFileStamp stamp;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(fileName), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return stamp;
  stamp.Known = true;
  stamp.Size = static_cast<int64_t>((uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
  stamp.WriteTime = TimeValue(data.ftLastWriteTime);
  stamp.ReadOnly = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  return stamp;
}

bool ReadWholeFile(const std::u16string& fileName, int64_t maxSize, TFileBytes& bytes) {
  TFileStamp stamp;
  return ReadWholeFile(fileName, maxSize, bytes, stamp);
}

bool ReadWholeFile(const std::u16string& fileName, int64_t maxSize, TFileBytes& bytes, TFileStamp& stamp) {
  bytes.Release();
  stamp = TFileStamp();
  TUniqueFile file(CreateFileW(Wide(fileName), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file.Get(), &info)) {
    stamp.Known = true;
    stamp.Size = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
    stamp.WriteTime = TimeValue(info.ftLastWriteTime);
    stamp.ReadOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  }
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0) return false;
  if (maxSize > 0 && size.QuadPart > maxSize) return false;
  if (static_cast<uint64_t>(size.QuadPart) >= static_cast<uint64_t>(PTRDIFF_MAX)) return false;
  const size_t total = static_cast<size_t>(size.QuadPart);
  if (total >= kViewFrom && ViewSafe(file.Get(), fileName)) {
    TUniqueView view = ViewOf(file.Get(), total);
    if (view.Valid() && bytes.SetView(static_cast<const char*>(view.Get()), total)) {
      view.Release();  // the bytes own it now
#ifdef QUORVEL_FILE_FAULTS
      faults::Viewed();
#endif
      return true;
    }
  }
  if (!bytes.Allocate(total)) return false;
  // Another process may write the file meanwhile: keep what was there.
  size_t got = 0;
  while (got < total) {
    size_t left = total - got;
    DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
    DWORD read = 0;
    if (!ReadFile(file.Get(), bytes.Data() + got, chunk, &read, nullptr)) {
      bytes.Release();
      return false;
    }
    if (read == 0) break;
    got += read;
  }
  bytes.SetSize(got);
  return true;
}

namespace {

HANDLE FileHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The reason a user can act on, from the error of the step that failed.
TWriteFailure FailureOf(DWORD error) {
  TWriteFailure failure;
  failure.SystemError = error;
  switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: failure.Problem = TWriteProblem::InUse; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED: failure.Problem = TWriteProblem::AccessDenied; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: failure.Problem = TWriteProblem::DiskFull; break;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE: failure.Problem = TWriteProblem::NoFolder; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: failure.Problem = TWriteProblem::NoMemory; break;
    default: break;
  }
  return failure;
}

// A replace refused as access denied is often a file that another program
// holds open (without sharing its deletion): asking for the right to delete
// it tells the two apart.
DWORD ReplaceError(const std::u16string& fileName, DWORD error) {
  if (error != ERROR_ACCESS_DENIED) return error;
  TUniqueFile probe(CreateFileW(Wide(fileName), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!probe.Valid() && GetLastError() == ERROR_SHARING_VIOLATION) return ERROR_SHARING_VIOLATION;
  return error;
}

} // namespace

TSafeFileWriter::TSafeFileWriter(const std::u16string& fileName) : FFileName(fileName) {
  const std::u16string folder = FolderOf(fileName);
  // The rename gives the file the temporary file's attributes: carry over
  // the ones a user sets on purpose.
  const DWORD old = GetFileAttributesW(Wide(fileName));
  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  if (old != INVALID_FILE_ATTRIBUTES && !(old & FILE_ATTRIBUTE_DIRECTORY) &&
      (old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)))
    attributes = old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  // A short name in the target's folder, so that the final rename stays on
  // one volume and is atomic.
  static unsigned counter = 0;
  DWORD error = 0;
  for (int attempt = 0; attempt < 32 && FHandle == -1; ++attempt) {
    unsigned tag = (GetCurrentProcessId() * 2654435761u) ^ static_cast<unsigned>(GetTickCount64()) ^ (++counter * 40503u);
    std::u16string temp = folder + u"~qv";
    for (int shift = 28; shift >= 0; shift -= 4) temp += u"0123456789ABCDEF"[(tag >> shift) & 15];
    temp += u".tmp";
    // Named before it exists: nothing that could throw lies between its
    // creation and the owner that removes it.
    FTemporary = WithinLengthLimit(temp);
    HANDLE file = Injected(TSaveStep::CreateTemporary, ERROR_ACCESS_DENIED)
                      ? INVALID_HANDLE_VALUE
                      : CreateFileW(Wide(FTemporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      FHandle = reinterpret_cast<intptr_t>(file);
      break;
    }
    error = GetLastError();
    FTemporary.clear();  // another's file, or none: not ours to remove
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  FFailed = FHandle == -1;
  if (FFailed) FFailure = FailureOf(error);
}

TSafeFileWriter::~TSafeFileWriter() { Discard(); }

bool TSafeFileWriter::Write(std::string_view bytes) {
  if (FFailed) return false;
  if (!WriteAll(FileHandle(FHandle), bytes)) {
    FFailure = FailureOf(GetLastError());
    Discard();
  }
  return !FFailed;
}

bool TSafeFileWriter::Commit() {
  if (FFailed) return false;
  TUniqueFile file(FileHandle(FHandle));
  FHandle = -1;
  // The error of the first step that fails: the ones after it may set another.
  DWORD error = 0;
  auto noted = [&error](bool ok) {
    if (!ok && !error) error = GetLastError();
    return ok;
  };
  bool ok = noted(!Injected(TSaveStep::Flush, ERROR_IO_DEVICE) && FlushFileBuffers(file.Get()));
  ok = noted(file.Close() && !Injected(TSaveStep::Close, ERROR_DISK_FULL)) && ok;
  // One rename: either the new content is in place or the old file is untouched.
  if (ok && !noted(!Injected(TSaveStep::Replace, ERROR_ACCESS_DENIED) &&
                   MoveFileExW(Wide(FTemporary), Wide(FFileName), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))) {
    ok = false;
    error = ReplaceError(FFileName, error);
  }
  if (ok) {
    FTemporary.clear();
  } else {
    FFailure = FailureOf(error);
    Discard();
  }
  return ok;
}

void TSafeFileWriter::Discard() {
  FFailed = true;
  if (FHandle != -1) CloseHandle(FileHandle(FHandle));
  FHandle = -1;
  if (!FTemporary.empty()) {
    // The failure's reason outlasts the clean-up.
    const DWORD reason = GetLastError();
    DeleteFileW(Wide(FTemporary));
    SetLastError(reason);
  }
  FTemporary.clear();
}

} // namespace quorvel::platform
