// The browser's disk: a folder of emscripten's file system whose files are kept in the browser
// (browser_store.js: one IndexedDB record per file, shared safely by the site's tabs), so what
// the programs write there is found again after the page is reloaded and in every other tab.
// The files themselves are read and written with the POSIX file calls, as on any host; only
// the kept folder may be written.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/hosts/posix/posix_files.h"

namespace lv::web {

// Loads into `folder` what the browser keeps for the site (the page names the store by its
// origin and path, so each copy of the site keeps its own) and waits until it is there. Anything in
// the folder before may be replaced, so nothing of the page's own goes there: default files are
// copied in afterwards (CopyMissingFiles). False when what is kept could not be read: nothing is
// kept this session.
bool MountBrowserDisk(const std::string& folder);

// Tells the page that the disk is loaded and holds the default files: its panel of files shows
// them from now on, and takes the user's files (until then it keeps them waiting). Changes are
// written to the browser's store whenever the program waits for a key, and at once when a
// program syncs a file of the disk (so a store that refuses it, for want of room, is an error
// of the step that synced: disk full).
void BrowserDiskReady(bool kept);

// The host's files, where every change (a file written, made, replaced or removed) is in
// `kept_folder` or is refused before anything is written: error 76, path not found, as for a
// folder that is not there. What is outside the kept folder would be lost at the next load.
class KeptFolderFiles : public PosixFileSystem {
 public:
  explicit KeptFolderFiles(std::string kept_folder) : kept_folder_(std::move(kept_folder)) {}

  std::unique_ptr<FileHandle> Open(const std::string& host_path, OpenMode mode) override;
  void Remove(const std::string& host_path) override;
  std::unique_ptr<FileHandle> OpenReplacement(const std::string& host_path) override;

  // Whether a host path is the kept folder or inside it (by its parts: "a/../.." is not).
  bool Holds(const std::string& host_path) const;

 private:
  void CheckKept(const std::string& host_path) const;
  std::string kept_folder_;
};

// The data path of the settings in `folder` (line 1 of its lvcfg.ini), when it leads outside
// the kept folder ("../", "/", "/tmp/", a drive): the program would write its databases where
// the browser keeps nothing. Nothing when it stays inside, or there is no such file.
std::optional<std::string> DataPathOutside(KeptFolderFiles& files, const std::string& folder);

// The folder where the program looks for databases, as a host path: the folder part of the data
// path found as the program finds it (names in any case), where that is a folder inside the
// kept one; else the kept folder itself.
std::string DatabaseFolder(KeptFolderFiles& files, const std::string& folder);

// Copies each named file of `from` into `to` where `to` has none of that name (in any case).
void CopyMissingFiles(FileSystem& files, const std::string& from, const std::string& to,
                      const std::vector<std::string>& names);

}  // namespace lv::web
