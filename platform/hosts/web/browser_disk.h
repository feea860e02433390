// The browser's disk: a folder of emscripten's file system kept in the browser's IndexedDB,
// so what the programs write there is found again after the page is reloaded. The files
// themselves are read and written with the POSIX file calls (lv_posix_files), as on any host.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

namespace lv::web {

// Makes `folder` the browser's disk and waits until what the browser keeps for it is loaded.
// Anything in the folder before is replaced by what was kept, so nothing of the page's own goes
// there: default files are copied in afterwards (CopyMissingFiles). False when what is kept
// could not be read: the folder holds none or part of it.
bool MountBrowserDisk(const std::string& folder);

// Tells the page that the disk is loaded and holds the default files: its panel of files shows
// them from now on, and takes the user's files (until then it keeps them waiting, for a write
// to a folder not yet loaded would be lost, and a write-back of it would remove what is kept).
// The page writes the disk's changes to the browser's store now (in the background), whenever
// the program waits for a key and they changed, and when a program syncs a file of the disk.
// Not `kept` (the disk could not be loaded): the page says so and keeps nothing of the folder
// this session, for writing it back would remove from the browser what could not be read.
void BrowserDiskReady(bool kept);

// Copies each named file of `from` into `to` where `to` has none of that name (in any case).
void CopyMissingFiles(FileSystem& files, const std::string& from, const std::string& to,
                      const std::vector<std::string>& names);

}  // namespace lv::web
