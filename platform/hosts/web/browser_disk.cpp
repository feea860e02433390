#include "platform/hosts/web/browser_disk.h"

#include <emscripten.h>

#include <memory>

#include "platform/errors.h"

namespace {

// 1 when what the browser keeps was loaded, 0 when it could not be (the folder then holds
// none or part of it).
// clang-format off
EM_ASYNC_JS(int, lv_web_mount_disk, (const char* folder), {
  const path = UTF8ToString(folder);
  try {
    FS.mkdirTree(path);
  } catch (e) {
  }
  try {
    FS.mount(IDBFS, {}, path);
  } catch (e) {
    console.error('the browser disk could not be mounted', e);
    return 0;
  }
  return await new Promise(function(resolve) {
    FS.syncfs(true, function(error) {
      if (error) console.error('the browser disk could not be loaded', error);
      resolve(error ? 0 : 1);
    });
  });
});
EM_JS(void, lv_web_disk_ready, (int kept), { Module.lvPage.diskReady(kept !== 0); });
// clang-format on

std::string ReadWhole(lv::FileSystem& files, const std::string& path) {
  std::unique_ptr<lv::FileHandle> file = files.Open(path, lv::OpenMode::kRead);
  std::string bytes(static_cast<std::size_t>(file->Size()), '\0');
  bytes.resize(file->Read(0, bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace

namespace lv::web {

bool MountBrowserDisk(const std::string& folder) { return lv_web_mount_disk(folder.c_str()) != 0; }

void BrowserDiskReady(bool kept) { lv_web_disk_ready(kept ? 1 : 0); }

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
