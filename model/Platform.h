// What the portable document model needs of the operating system, behind a
// small interface so the model builds natively too. Windows: PlatformWin.cpp;
// native builds: tests/native/PlatformNative.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::platform {

// The system's ANSI code page (1252 on a Western system, 65001 when it is UTF-8).
unsigned AnsiCodePage();

// Bytes in the system's ANSI code page to UTF-16.
std::u16string AnsiToUtf16(std::string_view bytes);

// UTF-16 to the system's ANSI code page; a character the code page lacks
// (a lone surrogate included) becomes the code page's default character.
std::string Utf16ToAnsi(std::u16string_view text);

// The thousands separator of the user's locale (read each time, so a change
// of the user's settings applies at once).
std::u16string ThousandSeparator();

// A file's bytes in one block: a copy not cleared before the read (a zero
// byte follows it), or a read-only view of the file itself (nothing follows
// it). Release lets the memory go at once.
class TFileBytes {
public:
  TFileBytes() = default;
  TFileBytes(const TFileBytes&) = delete;
  TFileBytes& operator=(const TFileBytes&) = delete;
  ~TFileBytes() { Release(); }

  std::string_view View() const { return {FData ? FData : "", FSize}; }
  // Room for size bytes (contents undefined); false when memory runs out.
  bool Allocate(size_t size);
  // Keeps the first size bytes (at most the allocated ones).
  void SetSize(size_t size);
  char* Data() { return FData; }
  // Holds a view of the file's first size bytes in place of a copy; Release
  // unmaps it. False when no view can be guarded now. Windows only.
  bool SetView(const char* view, size_t size);
  bool IsView() const { return FView >= 0; }
  // Whether a page of the view could not be read (the file's disk or network
  // failed under it): the view then reads as zeros, and the bytes are not the
  // file's.
  bool Failed() const;
  void Release();

private:
  char* FData = nullptr;
  size_t FSize = 0;
  size_t FCapacity = 0;
  int FView = -1;  // the view's place among the guarded ones, or -1: a copy
};

// Reads the whole file named by its full UTF-16 name, opened for reading
// with other processes free to read and write it meanwhile. A large file on a
// local disk comes as a view (see TFileBytes). maxSize > 0
// refuses a larger file before reading; 0 or below means no limit. False when
// the file cannot be opened or read, is too large, or does not fit in memory.
bool ReadWholeFile(const std::u16string& fileName, int64_t maxSize, TFileBytes& bytes);

// What tells one version of a file from another: its size and its last write
// time, and whether it may be written. The loader adds the hash of the bytes
// it read, so that a new time alone can be told from new content.
struct TFileStamp {
  bool Known = false;  // false: no file (none there, or a folder of that name)
  int64_t Size = 0;
  uint64_t WriteTime = 0;
  bool ReadOnly = false;
  bool Hashed = false;  // Hash is of the file's Size bytes
  uint64_t Hash = 0;
  bool SameVersion(const TFileStamp& other) const {
    return Known == other.Known && Size == other.Size && WriteTime == other.WriteTime;
  }
};
// The same read, with the stamp of the file as it was opened for it.
bool ReadWholeFile(const std::u16string& fileName, int64_t maxSize, TFileBytes& bytes, TFileStamp& stamp);
// The stamp of the file now; Known false when there is no file of that name.
TFileStamp FileStampOf(const std::u16string& fileName);

// Why writing a file failed, as far as the system said.
enum class TWriteProblem : uint8_t {
  Unknown,       // no reason known (SystemError may still name one)
  InUse,         // another program holds the file
  AccessDenied,  // no right to the file or to make a file in its folder
  DiskFull,
  NoFolder,      // the file's folder is not there
  NoMemory,
  ReadOnly,      // the file has the read-only attribute
};
struct TWriteFailure {
  TWriteProblem Problem = TWriteProblem::Unknown;
  uint32_t SystemError = 0;  // the failing step's error (Win32 error, errno natively); 0 when none
};

// A file's new content written piece by piece without ever leaving it half
// written: the pieces go into a temporary file in the same folder, which
// Commit flushes and puts in the file's place in one step. On any failure, and
// when the writer ends without Commit, the file stays as it was and the
// temporary file is removed.
class TSafeFileWriter {
public:
  // Creates the temporary file; Failed() tells when it could not.
  explicit TSafeFileWriter(const std::u16string& fileName);
  ~TSafeFileWriter();
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;

  // Appends bytes; false (and every later call false) once a write failed.
  bool Write(std::string_view bytes);
  // Flushes, closes and replaces the file; true when the new content is in place.
  bool Commit();
  bool Failed() const { return FFailed; }
  // Why, once Failed(): from the first step that failed.
  const TWriteFailure& Failure() const { return FFailure; }

private:
  void Discard();

  std::u16string FFileName;
  std::u16string FTemporary;
  intptr_t FHandle = -1;  // the temporary file's handle (descriptor natively); -1: none
  bool FFailed = false;
  TWriteFailure FFailure;
};

// The same in one piece: bytes as the file's new content; on failure, why,
// from the step that failed.
inline bool WriteFileSafely(const std::u16string& fileName, std::string_view bytes, TWriteFailure& failure) {
  TSafeFileWriter writer(fileName);
  const bool ok = writer.Write(bytes) && writer.Commit();
  failure = ok ? TWriteFailure() : writer.Failure();
  return ok;
}

inline bool WriteFileSafely(const std::u16string& fileName, std::string_view bytes) {
  TWriteFailure failure;
  return WriteFileSafely(fileName, bytes, failure);
}

} // namespace quorvel::platform
