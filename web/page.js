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

// The program's folder can be read and written once the program has loaded it from IndexedDB
// and copied the default settings in (it calls lvPage.diskReady). Until then the panel's
// controls are off, and a file dropped waits: written sooner it would be lost, and its
// write-back would remove from IndexedDB every file the folder did not hold yet.
let diskIsReady;
const diskReady = new Promise(resolve => diskIsReady = resolve);
const diskControls = ['upload', 'save-settings', 'restore-settings'].map(
    id => document.getElementById(id));

let diskKept = false;  // the folder was loaded from IndexedDB, and its changes go back there
let keeping = null;    // the write to IndexedDB under way
let keepAgain = false; // asked for while one was under way

// Writes the program folder's changes to IndexedDB; resolves when they are there, to false when
// they could not be written. Nothing is written when the folder was not loaded from there: its
// write-back would remove what it lacks.
function keepDisk() {
  if (!diskKept) return Promise.resolve(true);
  if (keeping) {
    keepAgain = true;
    return keeping;
  }
  keeping = new Promise(resolve => FS.syncfs(false, error => {
    if (error) say('The files could not be kept in this browser: ' + error);
    resolve(!error);
  })).then(kept => {
    keeping = null;
    if (keepAgain) {
      keepAgain = false;
      return keepDisk();
    }
    return kept;
  });
  return keeping;
}

// The .dbf files of the program folder and its folders, as [path, name] pairs.
function databaseFiles(folder = PROGRAM_FOLDER) {
  let found = [];
  for (const name of FS.readdir(folder)) {
    if (name === '.' || name === '..') continue;
    const path = folder + '/' + name;
    const mode = FS.stat(path).mode;
    if (FS.isDir(mode)) found = found.concat(databaseFiles(path));
    else if (FS.isFile(mode) && /\.dbf$/i.test(name)) found.push(path);
  }
  return found.sort();
}

const links = new Map();  // path -> {stamp, url}: a download link per file, made again on change

function listDatabases() {
  const list = document.getElementById('databases');
  const paths = databaseFiles();
  const items = [];
  for (const path of paths) {
    const stat = FS.stat(path);
    const stamp = stat.size + ':' + stat.mtime.getTime();
    let link = links.get(path);
    if (!link || link.stamp !== stamp) {
      if (link) URL.revokeObjectURL(link.url);
      const blob = new Blob([FS.readFile(path)], {type: 'application/x-dbf'});
      link = {stamp, url: URL.createObjectURL(blob)};
      links.set(path, link);
    }
    const item = document.createElement('li');
    const anchor = document.createElement('a');
    anchor.href = link.url;
    anchor.download = path.slice(path.lastIndexOf('/') + 1);
    anchor.textContent = path.slice(PROGRAM_FOLDER.length + 1);
    anchor.className = 'database';
    item.append(anchor, ' (' + stat.size + ' bytes)');
    items.push(item);
  }
  for (const [path, link] of links) {
    if (!paths.includes(path)) {
      URL.revokeObjectURL(link.url);
      links.delete(path);
    }
  }
  if (items.length === 0) {
    const none = document.createElement('li');
    none.className = 'none';
    none.textContent = 'None yet: menu item A makes one.';
    items.push(none);
  }
  list.replaceChildren(...items);
}

// Names compared as the program compares them: ASCII letters without regard to case.
function sameName(a, b) {
  const upper = text => text.replace(/[a-z]/g, c => c.toUpperCase());
  return upper(a) === upper(b);
}

// The entry of `folder` that the program takes for `name`: that very name, else one that differs
// only in case (a folder first where a folder is wanted, then the lowest in byte order); null
// when there is none.
function entryOf(folder, name, wantFolder = false) {
  const entries = FS.readdir(folder);
  if (entries.includes(name)) return name;
  const isFolder = entry => FS.isDir(FS.stat(folder + '/' + entry).mode);
  const matches = entries.filter(entry => entry !== '.' && entry !== '..' && sameName(entry, name))
                      .sort((a, b) => (wantFolder ? isFolder(b) - isFolder(a) : 0) ||
                                      (a < b ? -1 : a > b ? 1 : 0));
  return matches.length > 0 ? matches[0] : null;
}

// The folder where the program looks for databases: the folder part of the path that the
// settings give them (line 1 of lvcfg.ini, to which the program adds the names), found as the
// program finds it, where that is a folder of the program folder; else the program folder.
function databaseFolder() {
  try {
    const settings = new TextDecoder('latin1').decode(FS.readFile(PROGRAM_FOLDER + '/lvcfg.ini'));
    const dataPath = settings.split(/\r?\n/)[0];
    const folderPart = dataPath.slice(0, Math.max(dataPath.lastIndexOf('\\'),
                                                  dataPath.lastIndexOf('/')) + 1);
    const parts = folderPart.split(/[\\/]/).filter(part => part !== '' && part !== '.');
    if (/^[\\/]/.test(folderPart) || folderPart.includes(':') || parts.includes('..'))
      return PROGRAM_FOLDER;
    let folder = PROGRAM_FOLDER;
    for (const part of parts) {
      const entry = entryOf(folder, part, true);
      if (entry === null || !FS.isDir(FS.stat(folder + '/' + entry).mode)) return PROGRAM_FOLDER;
      folder += '/' + entry;
    }
    return folder;
  } catch (e) {
    return PROGRAM_FOLDER;
  }
}

// Adds a database file to the folder where the program looks for them. A database of that
// name (in any case) is replaced only when the user says so.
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
    FS.writeFile(folder + '/' + (existing ?? name), bytes);
    await keepDisk();
    listDatabases();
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

// The panel shows the folder again, and writes it back, only when what it holds changed: the
// path, size and time of change of each entry tell that at little cost.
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

function showFolder() {
  const stamp = folderStamp();
  if (stamp === folderShown) return;
  folderShown = stamp;
  // A write-back that failed is tried again at the next chance.
  keepDisk().then(kept => {
    if (!kept) folderShown = null;
  });
  listDatabases();
  showSettings();
}

function latin1Bytes(text) {
  return Uint8Array.from(text, c => Math.min(c.charCodeAt(0), 255));
}

async function restartWith(write) {
  await diskReady;
  write();
  await keepDisk();
  location.reload();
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

let pictureCount = 0;

function offerPicture(rgba, width, height) {
  const picture = document.createElement('canvas');
  picture.width = width;
  picture.height = height;
  picture.getContext('2d').putImageData(
      new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
  const name = 'screen-' + ++pictureCount + '.png';
  picture.toBlob(blob => {
    const list = document.getElementById('pictures');
    list.querySelector('.none')?.remove();
    const item = document.createElement('li');
    const anchor = document.createElement('a');
    anchor.href = URL.createObjectURL(blob);
    anchor.download = name;
    anchor.textContent = name;
    anchor.className = 'picture';
    item.append(anchor);
    list.prepend(item);
    say('A picture of the screen: ' + name + ' (in the panel).');
  }, 'image/png');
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
    diskKept = kept;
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
  },
  keepDisk,
  queueSound,
  offerPicture,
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

var Module = {
  lvPage,
  arguments: programArguments,
  printErr: text => console.error(text),
  onAbort: what => say('The program stopped: ' + what + '. Reload the page to start again.'),
};

fitScreen();
canvas.focus();
