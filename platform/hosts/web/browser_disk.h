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
// there: default files are copied in afterwards (CopyMissingFiles).
void MountBrowserDisk(const std::string& folder);

// Tells the page that the disk is loaded and holds the default files: its panel of files shows
// them from now on, and takes the user's files (until then it keeps them waiting, for a write
// to a folder not yet loaded would be lost, and a write-back of it would remove what is kept).
void BrowserDiskReady();

// Asks the page to write the disk's changes to the browser's store (it does so in the
// background, and again whenever the program waits for a key).
void KeepBrowserDisk();

// Copies each named file of `from` into `to` where `to` has none of that name (in any case).
void CopyMissingFiles(FileSystem& files, const std::string& from, const std::string& to,
                      const std::vector<std::string>& names);

}  // namespace lv::web
