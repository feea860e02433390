// The page around the program (lumavero.js): the canvas at whole-number scales, the keyboard
// and the touch buttons, the speaker through WebAudio, and the panel of files kept in the
// browser. The program calls Module.lvPage; the page never polls it.
'use strict';

const PROGRAM_FOLDER = '/lumavero';   // the program's folder, kept in IndexedDB
const DEFAULTS_FOLDER = '/defaults';  // the settings files the page brings along
const SETTINGS_FILES = ['lvcfg.ini', 'LVMENU.INI'];
const LARGEST_UPLOAD = 16 * 1024 * 1024;

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', {alpha: false});
const notice = document.getElementById('notice');

function say(text) {
  notice.textContent = text;
}

// --- the screen ---------------------------------------------------------------------------

// The largest whole number of screen pixels per frame pixel that fits the stage.
function fitScreen() {
  const stage = document.getElementById('stage');
  const full = document.fullscreenElement === stage;
  const keysHeight = full ? 0 : document.getElementById('keys').offsetHeight + 48;
  const width = full ? window.screen.width : stage.clientWidth - 16;
  const height = (full ? window.screen.height : window.innerHeight) - keysHeight;
  const scale = Math.max(1, Math.floor(Math.min(width / canvas.width, height / canvas.height)));
  canvas.style.width = canvas.width * scale + 'px';
  canvas.style.height = canvas.height * scale + 'px';
}
window.addEventListener('resize', fitScreen);
document.addEventListener('fullscreenchange', () => {
  fitScreen();
  // In full screen Esc is the program's key, not the way out (where the browser lets a page
  // have it: holding Esc still leaves).
  if (document.fullscreenElement && navigator.keyboard && navigator.keyboard.lock)
    navigator.keyboard.lock(['Escape']).catch(() => {});
  canvas.focus();
});

function toggleFullScreen() {
  const stage = document.getElementById('stage');
  if (document.fullscreenElement) document.exitFullscreen();
  else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
}
document.getElementById('full-screen').addEventListener('click', toggleFullScreen);

// --- input ----------------------------------------------------------------------------------

// Keys of the page's keyboard by their key-script names. The browser's own use of them (help,
// scrolling, going back, the developer tools) gives way while the screen has the focus.
const NAMED_KEYS = {
  Enter: 'Enter', Escape: 'Esc', Backspace: 'BS', Tab: 'Tab', Insert: 'Ins', Delete: 'Del',
  Home: 'Home', End: 'End', PageUp: 'PgUp', PageDown: 'PgDn',
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
  F1: 'F1', F2: 'F2', F3: 'F3', F4: 'F4', F5: 'F5', F6: 'F6', F7: 'F7', F8: 'F8', F9: 'F9',
  F10: 'F10', F12: 'F12',
};

function eventOfKey(event) {
  if (event.altKey || event.metaKey) return null;
  if (event.key === 'Tab' && event.shiftKey) return 'key ShiftTab';
  if (event.ctrlKey) {
    if (event.key === 'c' || event.key === 'C') return 'interrupt';
    return null;  // the browser's shortcuts
  }
  if (NAMED_KEYS[event.key]) return 'key ' + NAMED_KEYS[event.key];
  if ([...event.key].length === 1) return 'text ' + event.key;
  return null;
}

canvas.addEventListener('keydown', event => {
  if (event.key === 'F11' && !event.ctrlKey && !event.altKey) {
    event.preventDefault();
    toggleFullScreen();
    return;
  }
  const input = eventOfKey(event);
  if (input === null) return;
  event.preventDefault();
  startAudio();
  lvPage.push(input);
});
canvas.addEventListener('pointerdown', () => canvas.focus());

for (const button of document.querySelectorAll('#keys button[data-key]')) {
  button.addEventListener('click', () => {
    startAudio();
    lvPage.push(button.dataset.key);
    canvas.focus();
  });
}

// --- sound ----------------------------------------------------------------------------------

// Made at the first key (browsers allow sound only after the user did something), suspended
// whenever nothing sounds, so an idle page keeps no audio process busy.
let audio = null;
let soundUntil = 0;  // when the sound queued so far ends, in performance.now() milliseconds
let suspendTimer = null;
let notesPlayed = 0;  // buffers with sound in them, for tests
const VOLUME = 0.25;

function startAudio() {
  if (audio || !window.AudioContext) return;
  audio = new AudioContext();
  audio.suspend();
}

function queueSound(samples, rate) {
  const now = performance.now();
  const start = Math.max(now, soundUntil);
  soundUntil = start + samples.length * 1000 / rate;
  // Rests and the tunes before the first key are timed by the program, but not played.
  if (!audio || samples.every(s => s === 0)) return;
  const buffer = audio.createBuffer(1, samples.length, rate);
  const channel = buffer.getChannelData(0);
  for (let i = 0; i < samples.length; ++i) channel[i] = samples[i] / 32768 * VOLUME;
  ++notesPlayed;
  clearTimeout(suspendTimer);
  audio.resume().then(() => {
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    source.start(audio.currentTime + Math.max(0, start - performance.now()) / 1000);
    clearTimeout(suspendTimer);
    suspendTimer = setTimeout(() => audio.suspend(), soundUntil - performance.now() + 250);
  });
}

// --- files ----------------------------------------------------------------------------------

// The program's folder can be read and written once the program has loaded it from the
// browser's store and copied the default settings in (it calls lvPage.diskReady). Until then
// the panel's controls are off, and a file dropped waits: written sooner it would be lost.
let diskIsReady;
const diskReady = new Promise(resolve => diskIsReady = resolve);
const diskControls = ['upload', 'save-settings', 'restore-settings'].map(
    id => document.getElementById(id));

// The store is the site's own: named by the folder of the page's address (the origin is the
// browser's part of the name), so two copies of the site on one host keep their own files.
const STORE_NAME = 'lumavero ' + new URL('.', location.href).pathname;

// Writes the folder's changes to the browser's store (and takes in other tabs'); resolves to
// {kept, quota, reason}. A failure is said on the page, and the write is tried again at the
// next chance.
async function keepDisk(onlyPath) {
  const result = await Module.lvStore.keep(onlyPath);
  if (!result.kept && Module.lvStore.loaded()) {
    say('The files could not be kept in this browser: ' + result.reason +
        (result.quota ? '. Delete a database or a picture to make room.' : '.'));
  }
  return result;
}

// The files of the program folder and its folders whose names match `pattern`, as paths. Hidden
// names (".", "..", a file being written) are none of the user's.
function filesOf(pattern, folder = PROGRAM_FOLDER) {
  let found = [];
  for (const name of FS.readdir(folder)) {
    if (name.startsWith('.')) continue;
    const path = folder + '/' + name;
    const mode = FS.stat(path).mode;
    if (FS.isDir(mode)) found = found.concat(filesOf(pattern, path));
    else if (FS.isFile(mode) && pattern.test(name)) found.push(path);
  }
  return found.sort();
}

const links = new Map();  // path -> {stamp, url}: a download link per file, made again on change

// A list of the panel: each file a download link and a button that deletes it.
function listFiles(listId, paths, type, className, none) {
  const list = document.getElementById(listId);
  const items = [];
  for (const path of paths) {
    const stat = FS.stat(path);
    const stamp = stat.size + ':' + stat.mtime.getTime();
    let link = links.get(path);
    if (!link || link.stamp !== stamp) {
      if (link) URL.revokeObjectURL(link.url);
      const blob = new Blob([FS.readFile(path)], {type});
      link = {stamp, url: URL.createObjectURL(blob)};
      links.set(path, link);
    }
    const shown = path.slice(PROGRAM_FOLDER.length + 1);
    const item = document.createElement('li');
    const anchor = document.createElement('a');
    anchor.href = link.url;
    anchor.download = path.slice(path.lastIndexOf('/') + 1);
    anchor.textContent = shown;
    anchor.className = className;
    const remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'delete';
    remove.textContent = 'Delete';
    remove.setAttribute('aria-label', 'Delete ' + shown);
    remove.addEventListener('click', () => deleteFile(path, shown));
    item.append(anchor, ' (' + stat.size + ' bytes) ', remove);
    items.push(item);
  }
  if (items.length === 0) {
    const item = document.createElement('li');
    item.className = 'none';
    item.textContent = none;
    items.push(item);
  }
  list.replaceChildren(...items);
}

// The panel's lists of files: the databases and the screen pictures.
function listDatabases() {
  const databases = filesOf(/\.dbf$/i);
  const pictures = filesOf(/^SCREEN\d+\.PNG$/i);
  listFiles('databases', databases, 'application/x-dbf', 'database',
            'None yet: menu item A makes one.');
  listFiles('pictures', pictures, 'image/png', 'picture', 'F12 takes one.');
  for (const [path, link] of links) {
    if (!databases.includes(path) && !pictures.includes(path)) {
      URL.revokeObjectURL(link.url);
      links.delete(path);
    }
  }
}

// Deletes a file of the folder, in every tab, once the user says so: it frees its room in the
// store at once.
async function deleteFile(path, shown) {
  if (!confirm('Delete ' + shown + '? It cannot be brought back.')) return;
  try {
    FS.unlink(path);
  } catch (e) {
    // Gone already (another tab deleted it).
  }
  const result = await keepDisk();
  showFolder();
  if (result.kept) say(shown + ' is deleted.');
}

// The program's own rules for names (DOS names: letters in any case), asked of the program
// through its exported functions. Its strings are passed in memory allocated for the call (the
// runtime's ccall cannot be used: it takes the program's waiting for a key for a call of its own
// that has not returned yet).
function askProgram(name, ...texts) {
  const pointers = texts.map(text => {
    const size = lengthBytesUTF8(text) + 1;
    const pointer = Module._malloc(size);
    stringToUTF8(text, pointer, size);
    return pointer;
  });
  try {
    return UTF8ToString(Module['_' + name](...pointers));
  } finally {
    pointers.forEach(pointer => Module._free(pointer));
  }
}

// The folder where the program looks for databases: the data path's folder of lvcfg.ini where
// that is a folder of the program folder, else the program folder.
function databaseFolder() {
  return askProgram('lv_web_database_folder') || PROGRAM_FOLDER;
}

// The entry of `folder` that the program takes for `name` (that name in any case), or null.
function entryOf(folder, name) {
  const path = askProgram('lv_web_host_path', folder, name);
  if (!path || !FS.analyzePath(path).exists) return null;
  return path.slice(path.lastIndexOf('/') + 1);
}

// Adds a database file to the folder where the program looks for them. A database of that
// name (in any case) is replaced only when the user says so. A file the browser's store does
// not take (for want of room) is not added: the panel says why.
async function upload(file) {
  if (!/\.dbf$/i.test(file.name)) {
    say(file.name + ' is not a .dbf file.');
    return;
  }
  if (file.size > LARGEST_UPLOAD) {
    say(file.name + ' is too large (over 16 MB).');
    return;
  }
  // A name the program can be given: letters, digits, - and _ before the extension.
  const stem = file.name.slice(0, -4).replace(/[^A-Za-z0-9_-]/g, '_') || 'DATA';
  const name = stem + file.name.slice(-4);
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    await diskReady;
    const folder = databaseFolder();
    const shown = folder.slice(PROGRAM_FOLDER.length + 1);  // as the panel lists it
    const existing = entryOf(folder, name);
    if (existing !== null) {
      const there = (shown ? shown + '/' : '') + existing;
      if (!FS.isFile(FS.stat(folder + '/' + existing).mode)) {
        say(file.name + ' is not added: ' + there + ' is there, and is no file.');
        return;
      }
      if (!confirm(there + ' is there already. Replace it with ' + file.name + '?')) {
        say(file.name + ' is not added: ' + there + ' is there already.');
        return;
      }
    }
    const path = folder + '/' + (existing ?? name);
    // Written beside, then renamed: an earlier file of that name stays whole until the new one
    // is kept.
    const beside = folder + '/.' + (existing ?? name) + '.upload.tmp';
    FS.writeFile(beside, bytes);
    const kept = await Module.lvStore.keep(beside);
    if (!kept.kept && Module.lvStore.holds(beside)) {
      FS.unlink(beside);
      say(file.name + ' was not kept: ' + kept.reason + '.' +
          (kept.quota ? ' Delete a database or a picture to make room, then add it again.' : ''));
      return;
    }
    FS.rename(beside, path);
    await keepDisk();
    showFolder();
    say((existing !== null ? existing + ' replaced' : name + ' added') +
        ': menu item E lists it.');
  } catch (error) {
    // A file system error says no more than its number.
    const reason = error && error.errno !== undefined ? 'it could not be written'
                                                      : String(error && error.message || error);
    say(file.name + ' could not be added: ' + reason + '.');
  }
}

// One file after the other, so that each question is asked about one file.
async function uploadAll(files) {
  for (const file of files) await upload(file);
}

document.getElementById('upload').addEventListener('change', event => {
  uploadAll([...event.target.files]);
  event.target.value = '';
});
// A file dropped anywhere on the page is added (the browser would open it in the page's
// place); the panel shows where it goes. Text dragged into an editor stays the browser's.
const panel = document.getElementById('files');
const draggingFiles = event => event.dataTransfer && event.dataTransfer.types.includes('Files');
document.addEventListener('dragover', event => {
  if (!draggingFiles(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  panel.classList.add('dropping');
});
// Moving on to another element, the drag leaves one element and is over the next at once.
document.addEventListener('dragleave', () => panel.classList.remove('dropping'));
document.addEventListener('drop', event => {
  if (!draggingFiles(event)) return;
  event.preventDefault();
  panel.classList.remove('dropping');
  uploadAll([...event.dataTransfer.files]);
});

// The settings files in their editors: bytes as Latin-1 characters, lines ended by CR LF.
function readText(path) {
  try {
    return new TextDecoder('latin1').decode(FS.readFile(path));
  } catch (e) {
    return '';
  }
}

// An editor shows the file again only while the user has not changed what it showed last.
const settingsShown = new Map();  // file name -> the text last put in its editor

function showSettings() {
  for (const name of SETTINGS_FILES) {
    const editor = document.getElementById('edit-' + name);
    if (editor.value !== (settingsShown.get(name) ?? '')) continue;
    const text = readText(PROGRAM_FOLDER + '/' + name).replace(/\r\n/g, '\n');
    editor.value = text;
    settingsShown.set(name, text);
  }
}

// The panel shows the folder again only when what it holds changed: the path, size and time of
// change of each entry tell that at little cost.
let folderShown = null;  // the stamp of the folder as the panel last showed it

function folderStamp(folder = PROGRAM_FOLDER) {
  let stamp = '';
  for (const name of FS.readdir(folder)) {
    if (name === '.' || name === '..') continue;
    const path = folder + '/' + name;
    const stat = FS.stat(path);
    stamp += path + ' ' + stat.size + ' ' + stat.mtime.getTime() + '\n';
    if (FS.isDir(stat.mode)) stamp += folderStamp(path);
  }
  return stamp;
}

// Shows the folder again where it changed.
function showFolder() {
  const stamp = folderStamp();
  if (stamp === folderShown) return;
  folderShown = stamp;
  listDatabases();
  showSettings();
}

function latin1Bytes(text) {
  return Uint8Array.from(text, c => Math.min(c.charCodeAt(0), 255));
}

async function restartWith(write) {
  await diskReady;
  write();
  const result = await keepDisk();
  if (result.kept || !Module.lvStore.loaded()) location.reload();
}

document.getElementById('save-settings').addEventListener('click', () => restartWith(() => {
  for (const name of SETTINGS_FILES) {
    const text = document.getElementById('edit-' + name).value.replace(/\r?\n/g, '\r\n');
    FS.writeFile(PROGRAM_FOLDER + '/' + name, latin1Bytes(text));
  }
}));
document.getElementById('restore-settings').addEventListener('click', () => restartWith(() => {
  for (const name of SETTINGS_FILES)
    FS.writeFile(PROGRAM_FOLDER + '/' + name, FS.readFile(DEFAULTS_FOLDER + '/' + name));
}));

// --- pictures ---------------------------------------------------------------------------------

// A screen picture is a file of the folder (SCREENnn.PNG), listed with the databases' panel.
function pictureKept(name, kept) {
  showFolder();
  say(kept ? 'A picture of the screen: ' + name + ' (in the panel).'
           : 'The picture ' + name + ' was not kept: the browser\'s storage for this site is ' +
             'full or refused it. Delete a database or a picture to make room.');
}

// --- what the program calls ---------------------------------------------------------------------

const channel = new MessageChannel();
let resumeAfterYield = null;
channel.port1.onmessage = () => resumeAfterYield();

const lvPage = {
  events: [],
  wake: null,           // ends the program's wait when an event comes
  waitingForKey: false, // the program waits for a key, with no time limit
  firstPictureAt: null, // performance.now() when the first picture was shown

  push(event) {
    this.events.push(event);
    if (this.wake) this.wake();
  },
  nextEvent() {
    return this.events.shift();
  },
  // Resolves when an event is there, or after timeoutMs (never, when it is negative).
  waitForInput(timeoutMs) {
    if (this.events.length > 0) return Promise.resolve();
    return new Promise(resolve => {
      const timer = timeoutMs >= 0 ? setTimeout(() => this.wake(), timeoutMs) : null;
      this.waitingForKey = timeoutMs < 0;
      this.wake = () => {
        clearTimeout(timer);
        this.wake = null;
        this.waitingForKey = false;
        resolve();
      };
    });
  },
  // A task boundary: the browser paints and handles events, then the program goes on.
  yieldToBrowser() {
    return new Promise(resolve => {
      resumeAfterYield = resolve;
      channel.port2.postMessage(0);
    });
  },
  present(rgba, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      fitScreen();
    }
    context.putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer, rgba.byteOffset,
                                                             rgba.length), width, height), 0, 0);
    if (this.firstPictureAt === null) this.firstPictureAt = performance.now();
    if (window.lumaveroPresented) window.lumaveroPresented();  // a test's
  },
  // The program's folder is loaded (`kept`), or it could not be and is this session's own.
  diskReady(kept) {
    if (!kept) {
      const lost = 'The files kept in this browser could not be read: nothing is kept in it ' +
                   'this time.';
      say(lost);
      document.getElementById('kept').textContent = lost;
    }
    showFolder();
    for (const control of diskControls) control.disabled = false;
    diskIsReady();
  },
  // The program waits for a key.
  idle() {
    showFolder();
    keepDisk();
  },
  // Another tab changed the folder.
  folderChanged() {
    showFolder();
  },
  queueSound,
  pictureKept,
};

// For tests: the screen the page shows, as the scripted runner's snapshot, and the sound.
window.lumaveroScreen = () => JSON.parse(UTF8ToString(Module._lv_web_screen_json()));
window.lumaveroSound = () => ({state: audio ? audio.state : 'none', notesPlayed});

// The address may give the timer tick count and the date (?ticks=N&date=YYYY-MM-DD), so that
// a run repeats another one exactly.
const address = new URLSearchParams(location.search);
const programArguments = [];
for (const name of ['ticks', 'date']) {
  if (address.has(name)) programArguments.push('--' + name, address.get(name));
}

// The site names its files by their content's hash (the build does): the program's wasm file
// is named in the page's head. A page served from the source folder has the plain name.
const WASM_FILE = document.querySelector('meta[name="lumavero-wasm"]')?.content;

var Module = {
  lvPage,
  lvStoreName: STORE_NAME,
  locateFile: (name, prefix) => prefix + (name === 'lumavero.wasm' && WASM_FILE ? WASM_FILE : name),
  arguments: programArguments,
  printErr: text => console.error(text),
  onAbort: what => say('The program stopped: ' + what + '. Reload the page to start again.'),
};

// The service worker keeps the site for use without the network (sw.js). A page opened from a
// disk has none, nor one whose browser refuses it (private windows of some browsers).
if ('serviceWorker' in navigator && location.protocol !== 'file:')
  navigator.serviceWorker.register('sw.js').catch(error => console.warn('no offline use:', error));

fitScreen();
canvas.focus();
