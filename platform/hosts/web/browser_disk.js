// A file of the browser's disk made to reach the medium (fsync) is written to the browser's
// store at once, and the program waits until it is there: a store that refuses it for want of
// room makes the sync fail as a full disk does (ENOSPC), any other refusal as an I/O error.
// Emscripten expands the macros in triple braces before this is JavaScript: no formatter may
// touch them.
// clang-format off
mergeInto(LibraryManager.library, {
  fd_sync__sig: 'ii',
  fd_sync__deps: ['$FS'],
  fd_sync: function(fd) {
    var stream = FS.getStream(fd);
    if (!stream) return {{{ cDefine('EBADF') }}};
    var store = Module.lvStore;
    if (!stream.path || !store.holds(stream.path)) return 0;  // in memory only: nothing to keep
    return Asyncify.handleSleep(function(wakeUp) {
      store.keep(stream.path).then(function(result) {
        wakeUp(result.kept ? 0 : result.quota ? {{{ cDefine('ENOSPC') }}} : {{{ cDefine('EIO') }}});
      });
    });
  },
});
