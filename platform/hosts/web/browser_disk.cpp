#include "platform/hosts/web/browser_disk.h"

#include <emscripten.h>
#include <unistd.h>

#include <memory>

#include "platform/errors.h"

namespace {

// 1 when what the browser keeps was loaded, 0 when it could not be. The store and its name are
// the page's (Module.lvStoreName); its changes from other tabs are shown by the page.
// clang-format off
EM_ASYNC_JS(int, lv_web_mount_disk, (const char* folder), {
  const kept = await Module.lvStore.load(UTF8ToString(folder), Module.lvStoreName || 'lumavero',
                                         function() { Module.lvPage.folderChanged(); });
  return kept ? 1 : 0;
});
EM_JS(void, lv_web_disk_ready, (int kept), { Module.lvPage.diskReady(kept !== 0); });
// clang-format on

std::string ReadWhole(lv::FileSystem& files, const std::string& path) {
  std::unique_ptr<lv::FileHandle> file = files.Open(path, lv::OpenMode::kRead);
  std::string bytes(static_cast<std::size_t>(file->Size()), '\0');
  bytes.resize(file->Read(0, bytes.data(), bytes.size()));
  return bytes;
}

// The path made absolute (against the process's folder) with its "." and ".." parts resolved
// by name: the kept folder holds no links, so this is where the path leads.
std::string Normalised(const std::string& path) {
  std::string whole = path;
  if (whole.empty() || whole[0] != '/') {
    char here[4096];
    whole = std::string(::getcwd(here, sizeof here) != nullptr ? here : "/") + "/" + whole;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= whole.size()) {
    std::size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

// The first line of a settings file, without its line end; nothing when it cannot be read.
std::optional<std::string> FirstLine(lv::FileSystem& files, const std::string& path) {
  try {
    lv::TextReader reader(files.Open(path, lv::OpenMode::kRead));
    if (reader.AtEnd()) return std::string();
    return reader.ReadLine();
  } catch (const lv::RuntimeError&) {
    return std::nullopt;
  }
}

// The folder part of a data path: up to its last separator ("" when it has none).
std::string FolderPart(const std::string& data_path) {
  const std::size_t last = data_path.find_last_of("\\/");
  return last == std::string::npos ? std::string() : data_path.substr(0, last + 1);
}

}  // namespace

namespace lv::web {

bool MountBrowserDisk(const std::string& folder) { return lv_web_mount_disk(folder.c_str()) != 0; }

void BrowserDiskReady(bool kept) { lv_web_disk_ready(kept ? 1 : 0); }

bool KeptFolderFiles::Holds(const std::string& host_path) const {
  const std::string path = Normalised(host_path);
  const std::string folder = Normalised(kept_folder_);
  return path == folder || path.rfind(folder + "/", 0) == 0;
}

void KeptFolderFiles::CheckKept(const std::string& host_path) const {
  if (!Holds(host_path)) {
    throw RuntimeError(kPathNotFound, host_path + ": outside the folder this browser keeps (" +
                                          kept_folder_ + ")");
  }
}

std::unique_ptr<FileHandle> KeptFolderFiles::Open(const std::string& host_path, OpenMode mode) {
  if (mode != OpenMode::kRead) CheckKept(host_path);
  return PosixFileSystem::Open(host_path, mode);
}

void KeptFolderFiles::Remove(const std::string& host_path) {
  CheckKept(host_path);
  PosixFileSystem::Remove(host_path);
}

std::unique_ptr<FileHandle> KeptFolderFiles::OpenReplacement(const std::string& host_path) {
  CheckKept(host_path);
  return PosixFileSystem::OpenReplacement(host_path);
}

std::optional<std::string> DataPathOutside(KeptFolderFiles& files, const std::string& folder) {
  const std::optional<std::string> data_path =
      FirstLine(files, HostPath(files, folder, "lvcfg.ini"));
  if (!data_path || data_path->empty()) return std::nullopt;
  // Where a database of that path would be written, as the program names it.
  try {
    const std::string database = HostPath(files, folder, *data_path + "X.DBF");
    if (files.Holds(database)) return std::nullopt;
  } catch (const RuntimeError&) {
    // A drive letter or a control character: no folder of the kept one either.
  }
  return *data_path;
}

std::string DatabaseFolder(KeptFolderFiles& files, const std::string& folder) {
  const std::optional<std::string> data_path =
      FirstLine(files, HostPath(files, folder, "lvcfg.ini"));
  const std::string part = data_path ? FolderPart(*data_path) : std::string();
  if (part.empty()) return folder;
  try {
    const std::string found = HostPath(files, folder, part);
    if (files.Holds(found) && files.Status(found).kind == FileStatus::Kind::kFolder)
      return Normalised(found);
  } catch (const RuntimeError&) {
    // Not a folder of the kept one.
  }
  return folder;
}

void CopyMissingFiles(FileSystem& files, const std::string& from, const std::string& to,
                      const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // Plain file names, which HostPath only looks up (in any case).
    const std::string target = HostPath(files, to, name);
    if (files.Status(target).kind != FileStatus::Kind::kMissing) continue;
    try {
      WriteWholeFile(files, target, ReadWhole(files, JoinHostPath(from, name)));
    } catch (const RuntimeError&) {
      // A default that cannot be copied is missed as any missing file is: the program says so.
    }
  }
}

}  // namespace lv::web
