// The browser's store of the program's folder: each file of the folder (in emscripten's memory
// file system, where the program reads and writes it) is kept as one record of an IndexedDB
// database, so that every tab of the site works on the same files and none undoes another's:
//
// - A tab writes only what it changed itself, file by file, each in a transaction of its own
//   made against what is stored now: a file another tab changed in between is not put back,
//   a file another tab added is never removed, and a name moved (a data set renamed over the
//   earlier one) moves without its bytes being written again.
// - Before and after writing, a tab takes in what the others changed (files it did not change
//   itself since), and tells them through a BroadcastChannel that it wrote.
// - Names and bytes are stored apart (`names`: path -> {kind, id, version, mtime}; `contents`:
//   id -> bytes), so that a rename or a deletion needs no room, and a write refused for want of
//   room (QuotaExceededError) leaves the store as it was.
// - The database is named by the site's folder as well as its origin: two copies of the site on
//   one host keep their own files.
// - Unfinished files (the hidden `.NAME.PID.XXXXXX.tmp` that a replacement is written to before it
//   takes its place) are dropped when the store is loaded: a tab closed mid-write leaves one.
//
// This file runs inside the program's script (emscripten's --pre-js), where FS and MEMFS are.
Module.lvStore = (function() {
  'use strict';

  let db = null;
  let folder = '';         // the kept folder, e.g. /lumavero
  let broadcast = null;
  let mark = 0;            // a number given to each change of a file's bytes
  // What this tab knows to be stored, by path below the folder ("DATA/A.DBF"):
  // {kind, version, node, mark} - node and mark tell whether the local file changed since.
  const kept = new Map();
  let queue = Promise.resolve();  // one store operation at a time in this tab
  let onChange = () => {};        // called after files of the folder changed from outside

  const isLeftover = name => /^\..+\.tmp$/.test(name);
  const newVersion = () => Date.now().toString(36) + '-' + Math.random().toString(36).slice(2);

  function serial(operation) {
    const result = queue.then(operation);
    queue = result.catch(() => {});
    return result;
  }

  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }

  function done(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      transaction.onabort = () => reject(transaction.error || new DOMException('aborted', 'AbortError'));
      transaction.onerror = () => {};  // the abort that follows reports it
    });
  }

  function abortQuietly(transaction, finished) {
    finished.catch(() => {});
    try {
      transaction.abort();
    } catch (e) {
      // Over already.
    }
  }

  // Every change of a file's bytes or length gives its node a new mark. Memory file nodes share
  // their operations, so wrapping them once covers every file.
  function watchChanges() {
    const stream = MEMFS.ops_table.file.stream;
    const node = MEMFS.ops_table.file.node;
    const write = stream.write;
    stream.write = function(s) {
      s.node.lvMark = ++mark;
      return write.apply(this, arguments);
    };
    const allocate = stream.allocate;
    stream.allocate = function(s) {
      s.node.lvMark = ++mark;
      return allocate.apply(this, arguments);
    };
    const setattr = node.setattr;
    node.setattr = function(n, attr) {
      if (attr.size !== undefined) n.lvMark = ++mark;
      return setattr.call(this, n, attr);
    };
  }

  function nodeOf(path) {
    try {
      return FS.lookupPath(folder + '/' + path).node;
    } catch (e) {
      return null;
    }
  }

  // The folder's entries now: path -> {kind, node}.
  function localEntries() {
    const found = new Map();
    const walk = relative => {
      const here = relative ? folder + '/' + relative : folder;
      for (const name of FS.readdir(here)) {
        if (name === '.' || name === '..') continue;
        const path = relative ? relative + '/' + name : name;
        const node = FS.lookupPath(here + '/' + name).node;
        if (FS.isDir(node.mode)) {
          found.set(path, {kind: 'folder', node});
          walk(path);
        } else if (FS.isFile(node.mode)) {
          found.set(path, {kind: 'file', node});
        }
      }
    };
    walk('');
    return found;
  }

  // Whether this tab changed the entry at `path` since it was last stored or taken in.
  function changedHere(path, local) {
    const known = kept.get(path);
    if (!local) return known !== undefined;
    if (!known || known.kind !== local.kind) return true;
    return local.kind === 'file' && (known.node !== local.node || known.mark !== local.node.lvMark);
  }

  function remember(path, kind, version, node) {
    kept.set(path, {kind, version, node, mark: node ? node.lvMark : undefined});
  }

  // --- writing --------------------------------------------------------------------------------

  // Puts the file's bytes (or a folder) under `path`; `exclusive`: only where the store holds
  // nothing of that name (resolves to false when it does).
  async function put(path, local, exclusive = false) {
    const version = newVersion();
    const bytes = local.kind === 'file' ? FS.readFile(folder + '/' + path) : null;
    const mark = local.node.lvMark;
    const t = db.transaction(['names', 'contents'], 'readwrite');
    const names = t.objectStore('names');
    const contents = t.objectStore('contents');
    const finished = done(t);
    let refused = false;
    try {
      const old = await request(names.get(path));
      if (old && exclusive) {
        refused = true;
        t.abort();
      } else {
        if (old && old.kind === 'file') contents.delete(old.id);
        if (bytes) contents.put(bytes, version);
        names.put({kind: local.kind, id: bytes ? version : null, version,
                   mtime: local.node.timestamp}, path);
      }
    } catch (error) {
      // A request refused at once (a store out of room may say so here): nothing of the
      // transaction may stay.
      abortQuietly(t, finished);
      throw error;
    }
    try {
      await finished;
    } catch (error) {
      if (refused) return false;
      throw error;
    }
    kept.set(path, {kind: local.kind, version, node: local.node, mark});
    return true;
  }

  // Gives the stored file `from` the name `to`, as the folder did; false when the store's file
  // is no longer the one this tab knew (another tab changed it): then it is written anew.
  async function move(from, to, local) {
    const known = kept.get(from);
    const version = newVersion();
    const t = db.transaction(['names', 'contents'], 'readwrite');
    const names = t.objectStore('names');
    const contents = t.objectStore('contents');
    const finished = done(t);
    try {
      const record = await request(names.get(from));
      if (!record || record.version !== known.version) {
        abortQuietly(t, finished);
        return false;
      }
      const old = await request(names.get(to));
      if (old && old.kind === 'file') contents.delete(old.id);
      names.put(Object.assign({}, record, {version}), to);
      names.delete(from);
    } catch (error) {
      abortQuietly(t, finished);
      throw error;
    }
    await finished;
    kept.delete(from);
    kept.set(to, {kind: 'file', version, node: local.node, mark: known.mark});
    return true;
  }

  // Removes what this tab removed, unless another tab changed it meanwhile.
  async function remove(path) {
    const known = kept.get(path);
    const t = db.transaction(['names', 'contents'], 'readwrite');
    const names = t.objectStore('names');
    const finished = done(t);
    try {
      const record = await request(names.get(path));
      if (record && record.version === known.version) {
        names.delete(path);
        if (record.kind === 'file') t.objectStore('contents').delete(record.id);
      }
    } catch (error) {
      abortQuietly(t, finished);
      throw error;
    }
    await finished;
    kept.delete(path);
  }

  // Writes every change of this tab (or only that of `onlyPath` and the folders above it):
  // names moved first and removals next, which need no room and free it, then new contents.
  // Every change is tried; the first failure is thrown after.
  async function writeChanges(onlyPath) {
    const local = localEntries();
    const wanted = path => !onlyPath || path === onlyPath || onlyPath.startsWith(path + '/');
    // Folders first, so that a file's folder is stored before it.
    const changed = [...local.keys()].filter(path => wanted(path) &&
                                                     changedHere(path, local.get(path)))
                        .sort((a, b) => a.length - b.length);
    const gone = [...kept.keys()].filter(path => !local.has(path) && wanted(path));
    let wrote = false;
    let failure = null;
    const attempt = async step => {
      try {
        await step();
        wrote = true;
      } catch (error) {
        failure = failure || error;
      }
    };
    // A file moved here from a name that is gone keeps its stored bytes.
    const toPut = [];
    for (const path of changed) {
      const entry = local.get(path);
      const from = entry.kind === 'file' && gone.find(old => {
        const known = kept.get(old);
        return known.node === entry.node && known.mark === entry.node.lvMark;
      });
      if (from && await move(from, path, entry).catch(() => false)) {
        gone.splice(gone.indexOf(from), 1);
        wrote = true;
      } else {
        toPut.push(path);
      }
    }
    if (!onlyPath) {
      for (const path of gone.sort((a, b) => b.length - a.length)) {
        if (kept.has(path)) await attempt(() => remove(path));
      }
    }
    for (const path of toPut) await attempt(() => put(path, local.get(path)));
    if (failure) throw failure;
    return wrote;
  }

  // --- taking in what other tabs did ------------------------------------------------------------

  // A file's new bytes take its name as a rename does: a program that has it open still reads
  // the bytes it opened.
  function placeFile(path, bytes, mtime) {
    const target = folder + '/' + path;
    const slash = target.lastIndexOf('/');
    const beside = target.slice(0, slash + 1) + '.' + target.slice(slash + 1) + '.incoming.tmp';
    FS.mkdirTree(target.slice(0, slash));
    FS.writeFile(beside, bytes);
    FS.utime(beside, mtime, mtime);
    FS.rename(beside, target);
    return FS.lookupPath(target).node;
  }

  // Takes in what the store holds that this tab did not change itself; true when the folder
  // changed.
  async function takeIn() {
    const t = db.transaction(['names', 'contents'], 'readonly');
    const names = t.objectStore('names');
    const all = await Promise.all([request(names.getAllKeys()), request(names.getAll())]);
    const stored = new Map(all[0].map((path, i) => [path, all[1][i]]));
    const local = localEntries();
    const wanted = [];
    for (const path of stored.keys()) {
      const record = stored.get(path);
      const known = kept.get(path);
      if (known && known.version === record.version) continue;
      if (isLeftover(path.slice(path.lastIndexOf('/') + 1))) continue;
      if (changedHere(path, local.get(path))) continue;
      wanted.push(path);
    }
    const bytes = await Promise.all(wanted.map(path => stored.get(path).kind === 'file'
        ? request(t.objectStore('contents').get(stored.get(path).id)) : null));
    // The program may have run while the store was read: what it changed since stays its own.
    const now = localEntries();
    let changed = false;
    // In path order, so that a folder is there before its files.
    wanted.forEach((path, i) => {
      const record = stored.get(path);
      if (changedHere(path, now.get(path))) return;
      try {
        if (record.kind === 'folder') {
          FS.mkdirTree(folder + '/' + path);
          remember(path, 'folder', record.version, null);
        } else if (bytes[i]) {
          remember(path, 'file', record.version, placeFile(path, bytes[i], record.mtime));
        }
        changed = true;
      } catch (e) {
        // A name that clashes with what this tab has (a file where it has a folder) stays
        // this tab's until it writes.
      }
    });
    for (const path of [...kept.keys()].sort((a, b) => b.length - a.length)) {
      const known = kept.get(path);
      if (stored.has(path) || changedHere(path, now.get(path))) continue;
      try {
        if (known.kind === 'folder') FS.rmdir(folder + '/' + path);
        else FS.unlink(folder + '/' + path);
        changed = true;
      } catch (e) {
        // A folder that still holds this tab's files stays.
        continue;
      }
      kept.delete(path);
    }
    return changed;
  }

  // Puts back the stored content of a file whose new content the store refused: the write
  // failed, so the file is as it was before it (a file written over in place among them).
  async function revert(path) {
    const known = kept.get(path);
    if (!known || known.kind !== 'file') return;
    const t = db.transaction(['names', 'contents'], 'readonly');
    const record = await request(t.objectStore('names').get(path));
    if (!record || record.kind !== 'file') return;
    const bytes = await request(t.objectStore('contents').get(record.id));
    if (bytes) remember(path, 'file', record.version, placeFile(path, bytes, record.mtime));
  }

  // --- loading ----------------------------------------------------------------------------------

  // Resolves to the store's database; `made` tells whether it was made just now.
  function openDatabase(name) {
    return new Promise((resolve, reject) => {
      const r = indexedDB.open(name, 1);
      let made = false;
      r.onupgradeneeded = () => {
        made = true;
        r.result.createObjectStore('names');
        r.result.createObjectStore('contents');
      };
      r.onsuccess = () => resolve({db: r.result, made});
      r.onerror = () => reject(r.error);
      r.onblocked = () => reject(new Error('the store is blocked by another tab'));
    });
  }

  // The files that earlier versions of the page kept (emscripten's IDBFS: one database named by
  // the folder, shared by every copy of the site on the origin), copied into a store made just
  // now, so that nothing kept before an update is lost. The earlier database stays as it was.
  async function importEarlier() {
    const earlier = await new Promise(resolve => {
      const r = indexedDB.open(folder);
      // None there: opening would make one, which it must not.
      r.onupgradeneeded = () => r.transaction.abort();
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => resolve(null);
    });
    if (!earlier) return;
    if (!earlier.objectStoreNames.contains('FILE_DATA')) {
      earlier.close();
      return;
    }
    const files = earlier.transaction('FILE_DATA').objectStore('FILE_DATA');
    const all = await Promise.all([request(files.getAllKeys()), request(files.getAll())]);
    earlier.close();
    const t = db.transaction(['names', 'contents'], 'readwrite');
    const finished = done(t);
    all[0].forEach((path, i) => {
      const relative = String(path).slice(folder.length + 1);
      const entry = all[1][i];
      if (!String(path).startsWith(folder + '/') || !entry || !entry.mode ||
          isLeftover(relative.slice(relative.lastIndexOf('/') + 1))) {
        return;
      }
      const version = newVersion();
      const mtime = entry.timestamp instanceof Date ? entry.timestamp.getTime() : Date.now();
      if (FS.isDir(entry.mode)) {
        t.objectStore('names').put({kind: 'folder', id: null, version, mtime}, relative);
      } else if (FS.isFile(entry.mode) && entry.contents) {
        t.objectStore('contents').put(new Uint8Array(entry.contents), version);
        t.objectStore('names').put({kind: 'file', id: version, version, mtime}, relative);
      }
    });
    await finished;
  }

  // Drops the unfinished files that a tab closed mid-write left.
  async function dropLeftovers() {
    const t = db.transaction(['names', 'contents'], 'readwrite');
    const names = t.objectStore('names');
    const all = await Promise.all([request(names.getAllKeys()), request(names.getAll())]);
    all[0].forEach((path, i) => {
      if (!isLeftover(path.slice(path.lastIndexOf('/') + 1))) return;
      names.delete(path);
      if (all[1][i].kind === 'file') t.objectStore('contents').delete(all[1][i].id);
    });
    await done(t);
  }

  const quotaError = error => error && (error.name === 'QuotaExceededError' ||
                                        /quota/i.test(String(error.message)));

  // Why a store operation failed, in words for the page.
  function reasonOf(error) {
    if (quotaError(error)) return "the browser's storage for this site is full";
    return String(error && (error.message || error.name) || error);
  }

  return {
    // Loads the kept files into `path` (a folder of the memory file system); resolves to true,
    // or to false when the store cannot be read (then nothing of this session is kept).
    load(path, name, changed) {
      folder = path;
      onChange = changed || onChange;
      return serial(async () => {
        try {
          FS.mkdirTree(folder);
          watchChanges();
          const opened = await openDatabase(name);
          db = opened.db;
          if (opened.made) {
            await importEarlier().catch(error => console.error('the earlier files were not read', error));
          }
          await dropLeftovers();
          await takeIn();
        } catch (error) {
          console.error('the browser store could not be read', error);
          db = null;
          return false;
        }
        db.onversionchange = () => db.close();
        if (typeof BroadcastChannel === 'function') {
          broadcast = new BroadcastChannel(name);
          broadcast.onmessage = () => serial(takeIn).then(moved => {
            if (moved) onChange();
          }).catch(error => console.error('the browser store could not be read', error));
        }
        return true;
      });
    },
    // Writes this tab's changes (or that of one file and its folders), then takes in the other
    // tabs'. Resolves to {kept: true} or {kept: false, quota, reason}; a file of its own that
    // the store refuses is put back as the store has it.
    keep(onlyPath) {
      if (!db) return Promise.resolve({kept: false, quota: false, reason: 'nothing is kept'});
      return serial(async () => {
        const relative = onlyPath && onlyPath.slice(folder.length + 1);
        try {
          const wrote = await writeChanges(relative);
          if (wrote && broadcast) broadcast.postMessage('changed');
          if (!onlyPath && await takeIn()) onChange();
          return {kept: true};
        } catch (error) {
          console.error('the browser store refused a write', error);
          if (relative) await revert(relative).catch(() => {});
          return {kept: false, quota: quotaError(error), reason: reasonOf(error)};
        }
      });
    },
    // Keeps a new file only where the store holds none of its name, even from another tab:
    // resolves to 'kept', 'taken' (another tab has one of that name: it is taken in here in
    // place of this tab's) or the reason it could not be kept.
    keepNew(path) {
      if (!db) return Promise.resolve('kept');
      return serial(async () => {
        const relative = path.slice(folder.length + 1);
        try {
          const parent = relative.slice(0, Math.max(0, relative.lastIndexOf('/')));
          if (parent) await writeChanges(parent);
          const node = nodeOf(relative);
          if (!node) return 'missing';
          if (!await put(relative, {kind: 'file', node}, true)) {
            FS.unlink(path);
            kept.delete(relative);
            await takeIn();
            onChange();
            return 'taken';
          }
          if (broadcast) broadcast.postMessage('changed');
          return 'kept';
        } catch (error) {
          console.error('the browser store refused a write', error);
          return quotaError(error) ? 'quota' : reasonOf(error);
        }
      });
    },
    // Takes in what other tabs changed; resolves to whether the folder changed.
    refresh() {
      if (!db) return Promise.resolve(false);
      return serial(takeIn).catch(() => false);
    },
    // Whether the store was loaded: else nothing of this session is kept.
    loaded() {
      return db !== null;
    },
    // Whether a path of the file system is in the kept folder, and the store is there.
    holds(path) {
      return db !== null && path.startsWith(folder + '/');
    },
  };
})();
