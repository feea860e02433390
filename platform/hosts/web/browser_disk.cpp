#include "platform/hosts/web/browser_disk.h"

#include <emscripten.h>

#include <memory>

#include "platform/errors.h"

namespace {

// A failure to load leaves an empty disk (the page says so); the programs still run.
// clang-format off
EM_ASYNC_JS(void, lv_web_mount_disk, (const char* folder), {
  const path = UTF8ToString(folder);
  try {
    FS.mkdirTree(path);
  } catch (e) {
  }
  FS.mount(IDBFS, {}, path);
  await new Promise(function(resolve) {
    FS.syncfs(true, function(error) {
      if (error) console.error('the browser disk could not be loaded', error);
      resolve();
    });
  });
});
// clang-format on

EM_JS(void, lv_web_keep_disk, (), { Module.lvPage.keepDisk(); });
EM_JS(void, lv_web_disk_ready, (), { Module.lvPage.diskReady(); });

std::string ReadWhole(lv::FileSystem& files, const std::string& path) {
  std::unique_ptr<lv::FileHandle> file = files.Open(path, lv::OpenMode::kRead);
  std::string bytes(static_cast<std::size_t>(file->Size()), '\0');
  bytes.resize(file->Read(0, bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace

namespace lv::web {

void MountBrowserDisk(const std::string& folder) { lv_web_mount_disk(folder.c_str()); }

void BrowserDiskReady() { lv_web_disk_ready(); }

void KeepBrowserDisk() { lv_web_keep_disk(); }

void CopyMissingFiles(FileSystem& files, const std::string& from, const std::string& to,
                      const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    std::string target;
    try {
      target = HostPath(files, to, name);
    } catch (const RuntimeError&) {
      continue;  // the folder is not there: nothing to copy into
    }
    if (files.Status(target).kind != FileStatus::Kind::kMissing) continue;
    try {
      WriteWholeFile(files, target, ReadWhole(files, JoinHostPath(from, name)));
    } catch (const RuntimeError&) {
      // A default that cannot be copied is missed as any missing file is: the program says so.
    }
  }
}

}  // namespace lv::web
