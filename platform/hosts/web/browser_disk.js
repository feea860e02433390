// A file of the browser's disk made to reach the medium (fsync) is kept through the page, which
// writes the disk's changes to IndexedDB one write-back at a time, and none at all when the
// disk could not be loaded. (By default each fsync would write the whole folder back at once,
// beside the page's own write-backs, and even over what could not be read.)
// Emscripten expands the macros in triple braces before this is JavaScript: no formatter may
// touch them.
// clang-format off
mergeInto(LibraryManager.library, {
  fd_sync__sig: 'ii',
  fd_sync__deps: ['$FS'],
  fd_sync: function(fd) {
    var stream = FS.getStream(fd);
    if (!stream) return {{{ cDefine('EBADF') }}};
    if (!stream.node.mount.type.syncfs) return 0;  // a file in memory only: nothing to keep
    return Asyncify.handleSleep(function(wakeUp) {
      Module.lvPage.keepDisk().then(function(kept) {
        wakeUp(kept ? 0 : {{{ cDefine('EIO') }}});
      });
    });
  },
});
