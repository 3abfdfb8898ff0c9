// Files on Windows, through the wide-character calls only and with paths in the long form
// (wide.h), so that names past 260 characters work. Sharing modes and names that match
// ignoring case are the system's own; error codes are its own as well. The read-only
// attribute is checked here too before a write, a deletion or a replacement, because a
// compatibility layer run by the superuser does not enforce it.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include "base/path_text.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/win32/wide.h"

namespace varnel::platform::win32 {

namespace {

using base::make_error;

// ReadFile and WriteFile move at most this much in one call.
constexpr DWORD kLargestTransfer = 1u << 30;
// Attribute bits a caller may set; the others belong to the system.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL;

// Built for paths whose long form comes back empty. The message quotes the path as the caller gave
// it, not the native form.
base::Error no_place(std::string_view path) {
  return make_error(base::error::kPathNotFound, "no place on this machine for \"" + std::string(path) + "\"");
}

// Each access kind maps to GENERIC_READ, GENERIC_WRITE or both. The return after the switch covers
// a value outside the enumerators and falls back to read-only access.
DWORD desired_access(Access access) {
  switch (access) {
    case Access::kRead:
      return GENERIC_READ;
    case Access::kWrite:
      return GENERIC_WRITE;
    case Access::kReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
  }
  return GENERIC_READ;
}

// Each portable share bit is translated separately, and bits other than kRead, kWrite and kDelete
// are dropped. A share_mode of 0 asks CreateFileW for exclusive use.
DWORD sharing(unsigned share_mode) {
  DWORD mode = 0;
  if ((share_mode & share::kRead) != 0) mode |= FILE_SHARE_READ;
  if ((share_mode & share::kWrite) != 0) mode |= FILE_SHARE_WRITE;
  if ((share_mode & share::kDelete) != 0) mode |= FILE_SHARE_DELETE;
  return mode;
}

// Each disposition maps to one CreateFileW creation mode. A value outside the enumerators falls
// back to OPEN_EXISTING, which never creates a file.
DWORD creation(Disposition disposition) {
  switch (disposition) {
    case Disposition::kOpenExisting:
      return OPEN_EXISTING;
    case Disposition::kCreateAlways:
      return CREATE_ALWAYS;
    case Disposition::kOpenAlways:
      return OPEN_ALWAYS;
    case Disposition::kCreateNew:
      return CREATE_NEW;
  }
  return OPEN_EXISTING;
}

// Formats the message as why followed by the quoted path. For example, denied("read-only file",
// "a.txt") gives: read-only file "a.txt".
base::Error denied(std::string_view why, std::string_view path) {
  return make_error(base::error::kAccessDenied, std::string(why) + " \"" + std::string(path) + "\"");
}

// True only for an existing non-folder whose read-only bit is set. A missing path or a failed
// query counts as writable, so the system call that follows reports its own error.
bool read_only(const std::wstring& native) {
  const DWORD found = ::GetFileAttributesW(native.c_str());
  return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_READONLY) != 0 &&
         (found & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// kRead and kWrite each pass one of these tests, and kReadWrite passes both.
bool reads(Access access) { return access != Access::kWrite; }
bool writes(Access access) { return access != Access::kRead; }

// Owns one disk-file handle created by WinFileSystem::open and closes it when destroyed. Each
// operation first checks the access the file was opened with, so misuse fails with kAccessDenied
// before the system is asked. Every error names path_.
class WinFile final : public File {
 public:
  WinFile(HANDLE handle, Access access, std::string path) : handle_(handle), access_(access), path_(std::move(path)) {}
  ~WinFile() override { ::CloseHandle(handle_); }

  // Makes a single ReadFile call, so the result may be shorter than out. A success with 0 bytes
  // means end of file and is returned as 0.
  Result<size_t> read_some(std::span<uint8_t> out) override {
    if (!reads(access_)) return denied("not opened for reading:", path_);
    DWORD count = 0;
    // Clamping before the cast keeps a large span from wrapping. For example, 2^32 + 5 bytes would
    // otherwise become a request for 5 bytes; with the clamp it becomes 1 GiB (1 << 30).
    const auto asked = static_cast<DWORD>(std::min<size_t>(out.size(), kLargestTransfer));
    if (!::ReadFile(handle_, out.data(), asked, &count, nullptr)) return last_error("read", path_);
    return static_cast<size_t>(count);
  }

  // Loops until every byte is written, at most 1 GiB per WriteFile call, and advances the span by
  // the count actually written.
  Status write_all(std::span<const uint8_t> data) override {
    if (!writes(access_)) return denied("not opened for writing:", path_);
    while (!data.empty()) {
      DWORD count = 0;
      const auto asked = static_cast<DWORD>(std::min<size_t>(data.size(), kLargestTransfer));
      if (!::WriteFile(handle_, data.data(), asked, &count, nullptr)) return last_error("write", path_);
      // A successful call that wrote nothing would make the loop spin forever, so it is reported
      // as a full disk.
      if (count == 0) return make_error(base::error::kDiskFull, "write \"" + path_ + "\" failed");
      data = data.subspan(count);
    }
    return {};
  }

  // The offset is signed so that kCurrent and kEnd can move backwards. The result is always the
  // absolute position from the start of the file.
  Result<uint64_t> seek(int64_t offset, SeekFrom from) override {
    // Any value other than kBegin or kCurrent is treated as FILE_END.
    const DWORD method = from == SeekFrom::kBegin ? FILE_BEGIN : from == SeekFrom::kCurrent ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(handle_, distance, &position, method)) return last_error("seek", path_);
    return static_cast<uint64_t>(position.QuadPart);
  }

  // Moving by zero from the current position reads the pointer without changing it.
  Result<uint64_t> position() override { return seek(0, SeekFrom::kCurrent); }

  // Asks the open handle, so bytes written through this file are already counted.
  Result<uint64_t> size() override {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(handle_, &size)) return last_error("size of", path_);
    return static_cast<uint64_t>(size.QuadPart);
  }

  // The end of file is set at the current file pointer, so callers seek first. For example,
  // seek(100, kBegin) followed by truncate_here() leaves exactly 100 bytes.
  Status truncate_here() override {
    if (!writes(access_)) return denied("not opened for writing:", path_);
    if (!::SetEndOfFile(handle_)) return last_error("truncate", path_);
    return {};
  }

  // A handle opened only for reading is skipped: the call returns success without asking the
  // system.
  Status flush() override {
    if (writes(access_) && !::FlushFileBuffers(handle_)) return last_error("flush", path_);
    return {};
  }

  // One call per piece; on a handle opened for plain (not overlapped) use the file pointer
  // ends behind the write, which the contract leaves open.
  Status write_at(uint64_t offset, std::span<const uint8_t> data) override {
    // Each pass writes at most 1 GiB at an explicit offset and does not depend on the file
    // pointer.
    if (!writes(access_)) return denied("not opened for writing:", path_);
    while (!data.empty()) {
      OVERLAPPED at{};
      // The 64-bit offset is split into two halves. For example, 0x100000010 becomes Offset 0x10
      // and OffsetHigh 1.
      at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD count = 0;
      const auto asked = static_cast<DWORD>(std::min<size_t>(data.size(), kLargestTransfer));
      if (!::WriteFile(handle_, data.data(), asked, &count, &at)) return last_error("write", path_);
      if (count == 0) return make_error(base::error::kDiskFull, "write \"" + path_ + "\" failed");
      // Advancing by the count written places the next piece directly after this one.
      offset += count;
      data = data.subspan(count);
    }
    return {};
  }

 private:
  // Owned here and closed only by the destructor.
  HANDLE handle_;
  // Holds the caller's access, not the wider access open may have requested for kCreateAlways.
  // Reads stay refused on a kWrite file even when the handle itself was opened with more rights.
  Access access_;
  // Used only in error messages.
  std::string path_;
};

// Closes a search when it goes.
struct Search {
  // Starts invalid so that the destructor skips FindClose when FindFirstFileExW failed.
  HANDLE handle = INVALID_HANDLE_VALUE;
  ~Search() {
    if (handle != INVALID_HANDLE_VALUE) ::FindClose(handle);
  }
};

// An empty native path is treated like a missing one. Any failure gives nullopt, so callers cannot
// tell "absent" from "unreadable".
std::optional<WIN32_FILE_ATTRIBUTE_DATA> attribute_data(const std::wstring& native) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (native.empty() || !::GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  return data;
}

// Joins the two 32-bit halves. For example, high 1 and low 5 give 4294967301.
uint64_t size_of(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// Holds no state. Each call converts its UTF-8 path with long_path and reports an empty result as
// no_place before touching the system.
class WinFileSystem final : public FileSystem {
 public:
  // Widens the access if needed, checks the read-only bit, creates the handle, rejects anything
  // that is not a disk file, and only then wraps the handle in a WinFile.
  Result<std::unique_ptr<File>> open(std::string_view path, Access access, unsigned share_mode,
                                     Disposition disposition) override {
    const std::wstring native = long_path(path);
    if (native.empty()) return no_place(path);
    // Truncating needs write access even when the caller only reads.
    DWORD wanted = desired_access(access);
    if (disposition == Disposition::kCreateAlways) wanted |= GENERIC_WRITE;
    // Runs before CreateFileW. read_only is false for a missing file, so new files are never
    // blocked here.
    if ((wanted & GENERIC_WRITE) != 0 && read_only(native)) return denied("read-only file", path);
    HANDLE handle = ::CreateFileW(native.c_str(), wanted, sharing(share_mode), nullptr, creation(disposition),
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_error("open", path);
    // Rejects handles to pipes, consoles and other devices. The handle is closed here because no
    // WinFile owns it yet.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
      ::CloseHandle(handle);
      return denied("not a plain file:", path);
    }
    // Passes the caller's access, not wanted, so the checks inside WinFile follow what was asked
    // for.
    return std::unique_ptr<File>(std::make_unique<WinFile>(handle, access, std::string(path)));
  }

  // Returns false on any failure, including a path with no long form, and also for folders.
  bool file_exists(std::string_view path) override {
    auto data = attribute_data(long_path(path));
    return data && (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  bool folder_exists(std::string_view path) override {
    auto data = attribute_data(long_path(path));
    return data && (data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  // Reads the size from the attribute data without opening the file, so it works even when another
  // program holds the file exclusively.
  Result<uint64_t> file_size(std::string_view path) override {
    const std::wstring native = long_path(path);
    if (native.empty()) return no_place(path);
    auto data = attribute_data(native);
    if (!data) return last_error("size of", path);
    if ((data->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return denied("a folder has no file size:", path);
    return size_of(data->nFileSizeHigh, data->nFileSizeLow);
  }

  // A missing file passes the read-only check, and DeleteFileW then reports it as missing.
  Status delete_file(std::string_view path) override {
    const std::wstring native = long_path(path);
    if (native.empty()) return no_place(path);
    if (read_only(native)) return denied("read-only file", path);
    if (!::DeleteFileW(native.c_str())) return last_error("delete", path);
    return {};
  }

  // The steps run in order: a change of letter case only, then a plain replacing move, then the
  // fallback for a target that another program holds open.
  Status rename(std::string_view from, std::string_view to) override {
    const std::wstring source = long_path(from);
    const std::wstring target = long_path(to);
    if (source.empty()) return no_place(from);
    if (target.empty()) return no_place(to);
    // Only the target is checked; a read-only source may still be moved.
    if (read_only(target)) return denied("read-only file", to);
    // For example, renaming "a.txt" to "A.txt" in the same folder.
    if (same_name_respelled(source, target)) return respell(source, target, from);
    if (::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
    const DWORD code = ::GetLastError();
    // Any other failure, or access denied when no target exists, is reported as it is. The move's
    // error code is put back because the attribute query may have overwritten it.
    if (code != ERROR_ACCESS_DENIED || ::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
      ::SetLastError(code);
      return last_error("rename", from);
    }
    // The target exists but refused the replacement, so it is treated as held open by another
    // program.
    return replace_open_target(source, target, from);
  }

  // Makes one write-through move, with no case-respelling step and no held-open-target fallback;
  // those cases fail here with the system's error.
  Status rename_durably(std::string_view from, std::string_view to) override {
    const std::wstring source = long_path(from);
    const std::wstring target = long_path(to);
    if (source.empty()) return no_place(from);
    if (target.empty()) return no_place(to);
    if (read_only(target)) return denied("read-only file", to);
    if (!::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return last_error("rename", from);
    }
    return {};
  }

  // Reports the system attribute bits, including the folder bit.
  Result<uint32_t> attributes(std::string_view path) override {
    const std::wstring native = long_path(path);
    if (native.empty()) return no_place(path);
    const DWORD found = ::GetFileAttributesW(native.c_str());
    if (found == INVALID_FILE_ATTRIBUTES) return last_error("attributes of", path);
    // The archive bit is the backup programs' business and other systems do not keep it:
    // leaving it out lets attributes saved here be compared and restored anywhere.
    const uint32_t reported = found & ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE);
    // For example, ARCHIVE alone becomes 0 and is reported as kNormal, while READONLY|ARCHIVE is
    // reported as READONLY.
    return reported == 0 ? attribute::kNormal : reported;
  }

  // SetFileAttributesW replaces every settable bit at once, so bits missing from attributes are
  // cleared.
  Status set_attributes(std::string_view path, uint32_t attributes) override {
    const std::wstring native = long_path(path);
    if (native.empty()) return no_place(path);
    // The folder bit reported by attributes() is masked off here, so that value can be passed back
    // unchanged. DIRECTORY|HIDDEN sets HIDDEN only.
    DWORD wanted = attributes & kSettableAttributes;
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileAttributesW(native.c_str(), wanted)) return last_error("set attributes of", path);
    return {};
  }

  // Creates each missing folder from the top down. For example, "\\?\C:\a\b" has root_length 6, so
  // it visits "\\?\C:\a" and then "\\?\C:\a\b".
  Status create_folders(std::string_view path) override {
    const std::wstring native = long_path(path);
    if (native.empty()) return no_place(path);
    // Every "\" past the volume's root ends one folder to make; the last one may have none.
    std::wstring current;
    const size_t start = native.find(L'\\', root_length(native));
    // A bare volume such as "\\?\C:" has nothing below its root to create.
    if (start == std::wstring::npos) return {};
    std::wstring whole = native;
    // The added separator makes the loop visit the last component as well.
    if (!whole.ends_with(L'\\')) whole += L'\\';
    for (size_t end = whole.find(L'\\', start + 1); end != std::wstring::npos; end = whole.find(L'\\', end + 1)) {
      current = whole.substr(0, end);
      const DWORD found = ::GetFileAttributesW(current.c_str());
      if (found != INVALID_FILE_ATTRIBUTES) {
        // Folders that already exist are skipped, so calling this again succeeds.
        if ((found & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
        // A file in the final place gives kAlreadyExists; a file at any earlier level gives
        // kPathNotFound.
        const bool last = end + 1 == whole.size();
        return make_error(last ? base::error::kAlreadyExists : base::error::kPathNotFound,
                          "a file stands where the folder \"" + narrow(current) + "\" should be");
      }
      // ERROR_ALREADY_EXISTS is tolerated for a folder created by someone else between the check
      // and the call.
      if (!::CreateDirectoryW(current.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return last_error("create folder", narrow(current));
      }
    }
    return {};
  }

  // RemoveDirectoryW removes only an empty folder, so a folder with contents fails with the
  // system's error.
  Status remove_folder(std::string_view path) override {
    const std::wstring native = long_path(path);
    if (native.empty()) return no_place(path);
    if (!::RemoveDirectoryW(native.c_str())) return last_error("remove folder", path);
    return {};
  }

  // Searches "folder\*" with FindExInfoBasic, which skips the short 8.3 names.
  Result<std::vector<FolderEntry>> list(std::string_view folder) override {
    std::wstring native = long_path(folder);
    if (native.empty()) return no_place(folder);
    if (!native.ends_with(L'\\')) native += L'\\';
    Search search;
    WIN32_FIND_DATAW found{};
    search.handle = ::FindFirstFileExW((native + L'*').c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                       nullptr, 0);
    if (search.handle == INVALID_HANDLE_VALUE) {
      // Listing a missing folder names a missing path, whatever its parent.
      if (::GetLastError() == ERROR_FILE_NOT_FOUND) {
        return make_error(base::error::kPathNotFound, "no folder \"" + std::string(folder) + "\"");
      }
      return last_error("list", folder);
    }
    std::vector<FolderEntry> entries;
    do {
      const std::wstring_view name = found.cFileName;
      // In a do-while, continue still runs the FindNextFileW condition, so skipping "." and ".."
      // does not end the loop.
      if (name == L"." || name == L"..") continue;
      FolderEntry entry;
      entry.name = narrow(name);
      // Links are reported with their own attributes and size and are not followed.
      entry.is_link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      entry.is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      entry.size = entry.is_folder ? 0 : size_of(found.nFileSizeHigh, found.nFileSizeLow);
      entries.push_back(std::move(entry));
    } while (::FindNextFileW(search.handle, &found));
    // The loop ends on the first FindNextFileW failure; only ERROR_NO_MORE_FILES marks a normal
    // end.
    if (::GetLastError() != ERROR_NO_MORE_FILES) return last_error("list", folder);
    // Sorts by byte order on the UTF-8 names, so the order is ordinal and case-sensitive: "B"
    // comes before "a".
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
  }

  // For example, with only C:\x existing, "C:\x\new\f.txt" keeps rest "\new\f.txt" and asks the
  // system to resolve "\\?\C:\x".
  Result<std::string> resolve(std::string_view path) override {
    const std::wstring native = long_path(path);
    if (native.empty()) return no_place(path);
    // The longest existing prefix is resolved by the system; the rest stays as asked.
    std::wstring existing = native;
    std::wstring rest;
    // Stops at the volume root, so the root itself is always passed on to the system.
    while (existing.size() > root_length(existing) &&
           ::GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
      const size_t cut = existing.find_last_of(L'\\');
      // Without a separator nothing more can be cut off.
      if (cut == std::wstring::npos) break;
      rest = existing.substr(cut) + rest;
      existing.resize(cut);
    }
    Result<std::wstring> final_path = final_path_of(existing);
    // Returns the error from final_path_of without changes.
    if (!final_path) return final_path.error();
    std::wstring resolved = *final_path;
    while (resolved.ends_with(L'\\') && !rest.empty()) resolved.pop_back();
    // GetFinalPathNameByHandleW returns the long form, so the prefix is removed here. For example,
    // "\\?\UNC\srv\sh\x" becomes "\\srv\sh\x".
    return narrow(without_long_prefix(resolved + rest));
  }

 private:
  // Another spelling of the same name in the same folder.
  static bool same_name_respelled(const std::wstring& source, const std::wstring& target) {
    // Compares the whole paths without regard to case, so a change of case in a folder name also
    // counts. Identical strings go through the plain move.
    return source != target && ::CompareStringOrdinal(source.c_str(), static_cast<int>(source.size()), target.c_str(),
                                                      static_cast<int>(target.size()), TRUE) == CSTR_EQUAL;
  }

  // A new spelling goes through a name of its own, since a rename onto the same file may
  // keep the old spelling.
  static Status respell(const std::wstring& source, const std::wstring& target, std::string_view from) {
    // Moves the source to a temporary name and then to the target. If the second move fails, the
    // file is moved back to its source name; that move's own failure is ignored so the first error
    // is returned.
    const std::wstring between = aside_name(target);
    if (!::MoveFileExW(source.c_str(), between.c_str(), 0)) return last_error("rename", from);
    if (!::MoveFileExW(between.c_str(), target.c_str(), 0)) {
      base::Error error = last_error("rename", from);
      ::MoveFileExW(between.c_str(), source.c_str(), 0);
      return error;
    }
    return {};
  }

  // A free name beside `native` for a moment's use.
  static std::wstring aside_name(const std::wstring& native) {
    // The counter is shared by all threads. The process id plus the count, such as
    // "t.txt.varnel-4242-7", keeps names apart without checking whether they exist.
    static std::atomic<unsigned> counter{0};
    return native + L".varnel-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
  }

  // A target that another program holds open cannot be replaced in one step. When that
  // program shares deletion, the target is moved aside and deleted (the system finishes
  // the deletion when the program closes it); when it does not, the replacement is the
  // sharing violation it would be for a deletion.
  static Status replace_open_target(const std::wstring& source, const std::wstring& target, std::string_view from) {
    // Asks for DELETE access with full sharing, which opens only if every current holder shares
    // deletion. FILE_FLAG_BACKUP_SEMANTICS lets this open a folder too.
    HANDLE probe = ::CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return last_error("replace", narrow(target));
    ::CloseHandle(probe);
    const std::wstring aside = aside_name(target);
    // If the source cannot then be moved in, the old target is moved back from its temporary name.
    if (!::MoveFileExW(target.c_str(), aside.c_str(), 0)) return last_error("replace", narrow(target));
    if (!::MoveFileExW(source.c_str(), target.c_str(), 0)) {
      base::Error error = last_error("rename", from);
      ::MoveFileExW(aside.c_str(), target.c_str(), 0);
      return error;
    }
    ::DeleteFileW(aside.c_str());
    return {};
  }

  // Where the part below a volume's root starts: after "\\?\C:" or "\\?\UNC\server\share".
  static size_t root_length(const std::wstring& native) {
    // Examples: "\\?\C:\a" gives 6. "\\?\UNC\srv\sh\a" gives the index of the separator after
    // "sh". A path without a drive or UNC form gives 0.
    constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
    if (native.starts_with(kUnc)) {
      size_t server_end = native.find(L'\\', kUnc.size());
      // A UNC path that names only a server, or only a server and share, is all root.
      if (server_end == std::wstring::npos) return native.size();
      size_t share_end = native.find(L'\\', server_end + 1);
      return share_end == std::wstring::npos ? native.size() : share_end;
    }
    const size_t drive_end = native.find(L':');
    return drive_end == std::wstring::npos ? 0 : drive_end + 1;
  }

  // Maps "\\?\UNC\srv\x" to "\\srv\x" and "\\?\C:\x" to "C:\x"; any other path is returned
  // unchanged.
  static std::wstring without_long_prefix(const std::wstring& native) {
    constexpr std::wstring_view kUnc = L"\\\\?\\UNC\\";
    constexpr std::wstring_view kLong = L"\\\\?\\";
    if (native.starts_with(kUnc)) return L"\\\\" + native.substr(kUnc.size());
    if (native.starts_with(kLong)) return native.substr(kLong.size());
    return native;
  }

  static Result<std::wstring> final_path_of(const std::wstring& native) {
    // Access 0 opens the path for metadata only; backup semantics allow folders as well as files.
    HANDLE handle = ::CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_error("resolve", narrow(native));
    // The buffer holds kLongestPath characters.
    std::wstring result(kLongestPath, L'\0');
    // Flags 0 ask for the normalized name with a drive letter.
    const DWORD length = ::GetFinalPathNameByHandleW(handle, result.data(), static_cast<DWORD>(result.size()), 0);
    // The code is read before CloseHandle, which could change it.
    const DWORD code = ::GetLastError();
    ::CloseHandle(handle);
    // A compatibility layer that cannot give the final path of a long name says it needs
    // more room than any path has: the path then stays as it was asked.
    if (length == 0 && code == ERROR_MORE_DATA) return native;
    // A length at or above the buffer size is the size the name would need, so the result is not
    // usable.
    if (length == 0 || length >= result.size()) {
      ::SetLastError(code);
      return last_error("resolve", narrow(native));
    }
    result.resize(length);
    return result;
  }
};

}  // namespace

}  // namespace varnel::platform::win32

namespace varnel::platform {

// One instance, built on first use; C++ makes that initialization thread-safe, and every call
// returns the same object.
FileSystem& native_file_system() {
  static win32::WinFileSystem files;
  return files;
}

}  // namespace varnel::platform
