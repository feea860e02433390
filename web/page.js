// The page around the program (lumavero.js): the canvas at whole device pixels, the keyboard,
// the touch keys and taps, the screen's text for screen readers, the speaker through WebAudio,
// and the panel of files kept in the browser. The program calls Module.lvPage; the page never
// polls it.
'use strict';

const PROGRAM_FOLDER = '/lumavero';   // the program's folder, kept in IndexedDB
const DEFAULTS_FOLDER = '/defaults';  // the settings files the page brings along
const SETTINGS_FILES = ['lvcfg.ini', 'LVMENU.INI'];
const LARGEST_UPLOAD = 16 * 1024 * 1024;
const SCREEN_ROWS = 25;
const SCREEN_COLUMNS = 80;

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', {alpha: false});
const notice = document.getElementById('notice');

function say(text) {
  notice.textContent = text;
}

// --- the screen ---------------------------------------------------------------------------

// Device pixels per frame pixel in an area of this many device pixels, as the window chooses
// them: the largest whole number that fits, and 1.5 where 2 does not fit but 1.5 does. Whole
// numbers give every frame pixel the same square of device pixels, so one-pixel strokes stay
// even at any zoom and display scaling; 1.5 is the exception because 1 would leave a 640-pixel
// picture on a 1024 x 768 projector. Below 1 the frame shrinks to the area (a phone held
// upright), smoothed.
function fitScale(frameWidth, frameHeight, areaWidth, areaHeight) {
  const fit = Math.min(areaWidth / frameWidth, areaHeight / frameHeight);
  if (fit >= 2) return Math.floor(fit);
  if (fit >= 1.5) return 1.5;
  if (fit >= 1) return 1;
  return Math.max(fit, 0.01);
}

let fittedRatio = window.devicePixelRatio;  // the device pixel ratio the screen was fitted at

function fitScreen() {
  const stage = document.getElementById('stage');
  const full = document.fullscreenElement === stage;
  const ratio = window.devicePixelRatio || 1;
  fittedRatio = ratio;
  // Below the screen (or beside it, on a phone on its side): the rows of keys and the notice
  // that are shown (in full screen only the touch keys, and a notice that says something), and
  // outside full screen a margin.
  const controls = document.getElementById('controls');
  const beside = getComputedStyle(stage).flexDirection === 'row';
  let below = full ? 0 : 24;
  if (!beside) {
    for (const id of ['keys', 'pad', 'notice']) {
      const height = document.getElementById(id).offsetHeight;
      if (height > 0) below += height + 8;
    }
  }
  // Beside the screen the keys take at least their column's basis, and what the screen leaves.
  const width = stage.clientWidth - 16 -
                (beside ? parseFloat(getComputedStyle(controls).flexBasis) + 8 : 0);
  const height = (full ? stage.clientHeight : window.innerHeight) - below;
  const deviceScale = fitScale(canvas.width, canvas.height, width * ratio, height * ratio);
  canvas.style.width = canvas.width * deviceScale / ratio + 'px';
  canvas.style.height = canvas.height * deviceScale / ratio + 'px';
  canvas.classList.toggle('smooth', deviceScale < 1);
  alignScreen(ratio);
  adviseLandscape();
}

// The canvas starts on a whole device pixel: a fraction off, every pixel would be resampled.
// The page lays out in 64ths of a CSS pixel, so the start is the nearest whole device pixel
// that such a position can reach exactly (at 1.25, every fifth one).
function alignScreen(ratio) {
  canvas.style.left = canvas.style.top = '0px';
  const box = canvas.getBoundingClientRect();
  const offset = at => {
    const device = Math.round(at * ratio);
    for (let step = 0; step < 64; ++step) {
      for (const target of [device + step, device - step]) {
        const css = Math.round(target / ratio * 64) / 64;
        if (Math.abs(css * ratio - target) < 1e-6) return css - at;
      }
    }
    return 0;
  };
  canvas.style.left = offset(box.left + window.scrollX) + 'px';
  canvas.style.top = offset(box.top + window.scrollY) + 'px';
}

// A phone held upright shows the screen small: the page says that on its side it is larger.
const upright = window.matchMedia('(orientation: portrait) and (max-width: 639px)');
function adviseLandscape() {
  const advice = 'Turn the device on its side for a larger screen.';
  if (upright.matches && notice.textContent === '') say(advice);
  else if (!upright.matches && notice.textContent === advice) say('');
}

window.addEventListener('resize', fitScreen);
// A zoom or a move to a screen of other scaling changes the device pixel ratio, and with it the
// canvas's size in device pixels, without always resizing the window.
let ratioQuery = null;  // matches while the ratio is the fitted one (kept from collection)
function watchPixelRatio() {
  ratioQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
  ratioQuery.addEventListener('change', () => {
    fitScreen();
    watchPixelRatio();
  }, {once: true});
}
watchPixelRatio();
try {
  new ResizeObserver(() => {
    if (window.devicePixelRatio !== fittedRatio) fitScreen();
  }).observe(canvas, {box: 'device-pixel-content-box'});
} catch (e) {
  // A browser without device pixel boxes (Safari) has the media query and the resize event.
}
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

// The program's keys by their key-script names. The browser's own use of them (help,
// scrolling, going back) gives way while the screen has the focus; the function keys the
// programs do not read (F2 to F5, F7 to F10) stay the browser's, F5 reloading the page.
const NAMED_KEYS = {
  Enter: 'Enter', Escape: 'Esc', Backspace: 'BS', Tab: 'Tab', Insert: 'Ins', Delete: 'Del',
  Home: 'Home', End: 'End', PageUp: 'PgUp', PageDown: 'PgDn',
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
  F1: 'F1', F12: 'F12',
};
// The page's own keys: F6 moves between the screen and the panel, F11 is full screen.
const FOCUS_KEY = 'F6';

// A character typed with AltGr (which Windows reports as Ctrl+Alt) is a character.
function isAltGr(event) {
  return event.getModifierState('AltGraph') || (event.ctrlKey && event.altKey);
}

function eventOfKey(event) {
  const character = [...event.key].length === 1;
  if (character && isAltGr(event) && !event.metaKey) return 'text ' + event.key;
  if (event.altKey || event.metaKey) return null;
  if (event.key === 'Tab' && event.shiftKey) return 'key ShiftTab';
  if (event.ctrlKey) {
    if (event.key === 'c' || event.key === 'C') return 'interrupt';
    return null;  // the browser's shortcuts
  }
  if (NAMED_KEYS[event.key]) return 'key ' + NAMED_KEYS[event.key];
  if (character) return 'text ' + event.key;
  return null;
}

// Ctrl+C ends the running program, as in a terminal, but only when the user says so: pressed
// by habit to copy, it would lose what the program was doing.
function interrupt() {
  if (confirm('Ctrl+C ends the program: what it is doing now is lost. End it?'))
    lvPage.push('interrupt');
}

const typing = document.getElementById('typing');  // the touch keys' field

function takeKey(event) {
  if (event.key === 'F11' && !event.ctrlKey && !event.altKey) {
    event.preventDefault();
    toggleFullScreen();
    return;
  }
  const input = eventOfKey(event);
  if (input === null) return;
  event.preventDefault();
  startAudio();
  if (input === 'interrupt') interrupt();
  else lvPage.push(input);
}
canvas.addEventListener('keydown', takeKey);

// The buttons type their keys on the screen. The field of the touch keys keeps the system
// keyboard up while it types into the program.
for (const button of document.querySelectorAll('#keys button[data-key], #pad button[data-key]')) {
  // A tap on a button leaves the focus where it was (the field, and its keyboard, stay).
  button.addEventListener('pointerdown', event => event.preventDefault());
  button.addEventListener('click', () => {
    startAudio();
    lvPage.push(button.dataset.key);
    if (document.activeElement !== typing) canvas.focus();
  });
}

// --- keyboard only --------------------------------------------------------------------------

// F6 moves the focus from the screen to the panel's first control (Tab goes on from there),
// and from anywhere else back to the screen. While the screen does not have the keyboard a
// notice over it says how to give it back.
const focusNotice = document.getElementById('focus-notice');
const programHasKeys = () => document.activeElement === canvas ||
                             document.activeElement === typing;

document.addEventListener('keydown', event => {
  if (event.key !== FOCUS_KEY || event.altKey || event.metaKey || event.shiftKey) return;
  event.preventDefault();
  if (programHasKeys()) {
    const first = document.querySelector(
        '#files a[href], #files input:not([disabled]), #files button:not([disabled]), ' +
        '#files summary');
    (first || document.getElementById('full-screen')).focus();
  } else {
    canvas.focus();
  }
});
function showFocusNotice() {
  focusNotice.hidden = programHasKeys();
}
document.addEventListener('focusin', showFocusNotice);
document.addEventListener('focusout', () => setTimeout(showFocusNotice));
focusNotice.addEventListener('click', () => canvas.focus());

// --- touch ----------------------------------------------------------------------------------

// On a touch screen the keys the program needs are under it: the arrows, Enter, Backspace,
// Tab, PgUp and PgDn beside F1, F12 and Esc, and a field that brings up the system keyboard for
// digits, letters, the comma and the point. A tap on the screen does what a click does.
function showTouchKeys() {
  if (!document.getElementById('pad').hidden) return;
  document.getElementById('pad').hidden = false;
  document.body.classList.add('touch');
  fitScreen();
}
if (navigator.maxTouchPoints > 0 || window.matchMedia('(any-pointer: coarse)').matches)
  showTouchKeys();

// What the field takes: named keys as on the screen, characters as they are typed (a system
// keyboard may name no key, and give only the text it inserts), a word composed by the
// keyboard when it is complete. The field keeps one blank, so that Backspace has something to
// delete: some keyboards send nothing for it in an empty field.
const KEPT_IN_FIELD = ' ';
function emptyField() {
  typing.value = KEPT_IN_FIELD;
  typing.setSelectionRange(KEPT_IN_FIELD.length, KEPT_IN_FIELD.length);
}
emptyField();
const typeText = text => {
  for (const character of text || '') lvPage.push('text ' + character);
};
typing.addEventListener('keydown', event => {
  if (event.key === 'Unidentified' || event.key === 'Process' || event.isComposing) return;
  takeKey(event);
});
typing.addEventListener('beforeinput', event => {
  // A composition cannot be cancelled: its text is taken when it ends.
  if (event.isComposing || event.inputType === 'insertCompositionText') return;
  event.preventDefault();
  startAudio();
  if (event.inputType === 'insertText' || event.inputType === 'insertReplacementText') {
    typeText(event.data ?? (event.dataTransfer && event.dataTransfer.getData('text/plain')));
  } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
    lvPage.push('key Enter');
  } else if (event.inputType === 'deleteContentBackward') {
    lvPage.push('key BS');
  } else if (event.inputType === 'deleteContentForward') {
    lvPage.push('key Del');
  }
});
typing.addEventListener('compositionend', event => {
  startAudio();
  typeText(event.data);
  emptyField();
});
// Whatever a keyboard put there regardless is taken away again, once no word is composed.
typing.addEventListener('input', event => {
  if (!event.isComposing) emptyField();
});

// A click or a tap on a line of a menu or a pick list moves the bar there; on the bar's line,
// it chooses that line (Enter). A tap on a question's choice, "(Q)uit", answers it; a tap on
// the words "Press Enter" is Enter, and so is a tap anywhere while the program asks for any key.
// A click also gives the screen the keyboard; a tap while the touch keys' field has it leaves it
// there, with the system keyboard up.
let tapStart = null;
canvas.addEventListener('pointerdown', event => {
  if (event.pointerType === 'touch') showTouchKeys();
  if (event.pointerType === 'touch' && document.activeElement === typing) event.preventDefault();
  else canvas.focus();
  tapStart = event.isPrimary && event.button === 0 ? {x: event.clientX, y: event.clientY} : null;
});
canvas.addEventListener('pointerup', event => {
  const start = tapStart;
  tapStart = null;
  if (!start || Math.hypot(event.clientX - start.x, event.clientY - start.y) > 12) return;
  const box = canvas.getBoundingClientRect();
  const row = Math.floor((event.clientY - box.top) / box.height * SCREEN_ROWS);
  const column = Math.floor((event.clientX - box.left) / box.width * SCREEN_COLUMNS);
  if (row < 0 || row >= SCREEN_ROWS || column < 0 || column >= SCREEN_COLUMNS) return;
  startAudio();
  tapAt(row, column);
});

let pointing = false;  // a move of the bar is under way: taps meanwhile are not taken

async function tapAt(row, column) {
  if (pointing || !lvPage.waitingForKey) return;
  const shown = shownScreen();
  if (!shown) return;
  const list = listAt(shown, row, column);
  if (list) {
    if (list.bar === row) lvPage.push('key Enter');
    else if (list.items.includes(row)) await moveBar(row, column);
    return;
  }
  const line = shown.text[row];
  // A choice written "(L)etters" in a question that waits for its answer after the colon, with
  // nothing typed yet: its letter, and Enter.
  const [cursorRow, cursorColumn] = [shown.cursor[0] - 1, shown.cursor[1] - 1];
  if (row === cursorRow && /:\s*$/.test(line.slice(0, cursorColumn)) &&
      line.slice(cursorColumn).trim() === '') {
    for (const match of line.slice(0, cursorColumn).matchAll(/\(([A-Za-z0-9])\)\S*/g)) {
      if (column >= match.index && column < match.index + match[0].length) {
        lvPage.push('text ' + match[1]);
        lvPage.push('key Enter');
        return;
      }
    }
  }
  // The words "Press Enter" tapped are that key.
  for (const match of line.matchAll(/press enter/gi)) {
    if (column >= match.index && column < match.index + match[0].length) {
      lvPage.push('key Enter');
      return;
    }
  }
  if (/press any key/i.test(shown.text.join('\n'))) lvPage.push('key Enter');
}

// Moves the bar to `row` one line at a time, each key when the program waits for the next,
// and stops where the bar does not come nearer (a list of another shape than expected).
async function moveBar(row, column) {
  pointing = true;
  try {
    for (let step = 0; step < SCREEN_ROWS * 2; ++step) {
      const before = listAt(shownScreen(), row, column);
      if (!before || before.bar === row) return;
      lvPage.push(row < before.bar ? 'key Up' : 'key Down');
      if (!await nextKeyWait()) return;
      const after = listAt(shownScreen(), row, column);
      if (!after || Math.abs(after.bar - row) >= Math.abs(before.bar - row)) return;
    }
  } finally {
    pointing = false;
  }
}

// --- the screen's text -----------------------------------------------------------------------

// The screen the page shows: {mode, cursor, text: 25 rows, attr: 25 rows of hex attributes};
// null before the program has shown one.
function shownScreen() {
  if (!window.Module || !Module.calledRun) return null;
  const json = UTF8ToString(Module._lv_web_screen_json());
  return json ? JSON.parse(json) : null;
}

const VERTICALS = '\u2502\u2551';  // the frames' sides
// Frames, lines, shading and blocks say nothing read aloud; nor does a rule of dashes or the
// like, which underlines.
const DRAWING = /[\u2500-\u259f\u25a0\u25ac]/g;
const RULE = /^[-=_.*~ ]+$/;

// A row as it is read: the drawing characters gone, runs of blanks one blank.
function readable(line) {
  return line.replace(DRAWING, ' ').replace(/\s+/g, ' ').trim();
}

// The framed list under a cell: the box whose sides are left and right of it on that row and
// on the rows above and below, its item rows (those with something other than lines), and its
// bar: the one item row drawn in other colours than its frame. Null where the cell is in no
// box, or the box has no single bar (a window of text, a prompt).
function listAt(shown, row, column) {
  if (!shown) return null;
  const text = shown.text[row];
  let left = column;
  while (left >= 0 && !VERTICALS.includes(text[left])) --left;
  let right = column;
  while (right < SCREEN_COLUMNS && !VERTICALS.includes(text[right])) ++right;
  if (left < 0 || right >= SCREEN_COLUMNS || left === column || right === column) return null;
  const inBox = r => VERTICALS.includes(shown.text[r][left]) &&
                     VERTICALS.includes(shown.text[r][right]);
  let top = row;
  while (top > 0 && inBox(top - 1)) --top;
  let bottom = row;
  while (bottom < SCREEN_ROWS - 1 && inBox(bottom + 1)) ++bottom;
  const attribute = (r, c) => shown.attr[r].substr(c * 2, 2);
  const items = [];
  const bars = [];
  for (let r = top; r <= bottom; ++r) {
    if (readable(shown.text[r].slice(left + 1, right)) === '') continue;
    items.push(r);
    let other = 0;
    for (let c = left + 1; c < right; ++c) other += attribute(r, c) !== attribute(r, left);
    if (other * 2 > right - left - 1) bars.push(r);
  }
  if (bars.length !== 1) return null;
  return {bar: bars[0], items, left, right};
}

// The rows of the screen under a list's bar.
function barRows(shown) {
  const bars = new Set();
  for (let row = 0; row < SCREEN_ROWS; ++row) {
    const text = shown.text[row];
    for (let c = 0; c + 1 < SCREEN_COLUMNS; ++c) {
      if (!VERTICALS.includes(text[c]) || VERTICALS.includes(text[c + 1])) continue;
      const list = listAt(shown, row, c + 1);
      if (list) bars.add(list.bar);
    }
  }
  return bars;
}

// --- the screen for assistive technology ---------------------------------------------------

// A text mirror of the screen, out of sight but read by screen readers: its rows that hold
// text, the line under a bar marked as the current one, a graphics screen introduced as such.
// When the program waits for a key, what changed since the last wait is said through a polite
// live region: the new window or prompt, the line the bar moved to, a demonstration's results.
const mirrorRows = document.getElementById('mirror-rows');
const spoken = document.getElementById('spoken');
let mirrored = null;   // the screen the mirror shows
let announced = null;  // the screen at the last announcement
let mirrorTimer = null;

const GRAPHICS_INTRO = 'A graphics screen (a plot), with this text:';
const SELECTED = 'Selected: ';

// The pieces of text of a row, as {row, start, end, text}: runs of it apart by three blanks or
// more (columns of a table stay one piece when their gaps are narrower).
function piecesOf(line, row) {
  const pieces = [];
  const plain = line.replace(DRAWING, ' ');
  for (const match of plain.matchAll(/\S+(?: {1,2}\S+)*/g)) {
    // A rule joins a label's rows, and says nothing.
    const text = RULE.test(match[0]) ? '' : match[0];
    pieces.push({row, start: match.index, end: match.index + match[0].length, text});
  }
  return pieces;
}

// A graphics screen's text is labels put around a plot: the pieces on adjoining rows that
// overlap in their columns are one label (the results' column, a title), read together, in the
// order of their first rows.
function labelsOf(shown) {
  const pieces = shown.text.flatMap((line, row) => piecesOf(line, row));
  const label = pieces.map((_, i) => i);
  const find = i => label[i] === i ? i : (label[i] = find(label[i]));
  for (let i = 0; i < pieces.length; ++i) {
    for (let j = 0; j < i; ++j) {
      const [a, b] = [pieces[i], pieces[j]];
      if (a.row - b.row === 1 && a.start < b.end && b.start < a.end) label[find(i)] = find(j);
    }
  }
  const labels = new Map();
  pieces.forEach((piece, i) => {
    const root = find(i);
    if (!labels.has(root)) labels.set(root, []);
    labels.get(root).push(piece.text);
  });
  return [...labels.values()].map(texts => texts.filter(text => text).join(' '))
      .filter(text => text);
}

// The screen's lines as they are read, as {text, row, current}: a text screen's rows that hold
// text (`current` for the line under a bar), a graphics screen's labels after a line that says
// what it is.
function linesOf(shown) {
  if (shown.mode !== 0) return [GRAPHICS_INTRO, ...labelsOf(shown)].map(text => ({text}));
  const bars = barRows(shown);
  const lines = [];
  for (let row = 0; row < SCREEN_ROWS; ++row) {
    const text = readable(shown.text[row]);
    if (text !== '' && !RULE.test(text)) lines.push({text, row, current: bars.has(row)});
  }
  return lines;
}

const lineText = line => line.current ? SELECTED + line.text : line.text;

function mirrorScreen(shown = shownScreen()) {
  clearTimeout(mirrorTimer);
  mirrorTimer = null;
  if (!shown || (mirrored && sameScreen(shown, mirrored))) return;
  mirrored = shown;
  mirrorRows.replaceChildren(...linesOf(shown).map(line => {
    const element = document.createElement('p');
    element.textContent = lineText(line);
    if (line.current) element.setAttribute('aria-current', 'true');
    return element;
  }));
}

function sameScreen(a, b) {
  return a.mode === b.mode && a.text.every((line, row) => line === b.text[row] &&
                                                          a.attr[row] === b.attr[row]);
}

// While the program draws, the mirror follows a few times a second.
function mirrorSoon() {
  if (mirrorTimer === null) mirrorTimer = setTimeout(() => mirrorScreen(), 300);
}

// What is said when the program waits for a key, from what changed since it last waited.
function announcement(shown, before) {
  const sameMode = before !== null && before.mode === shown.mode;
  const changed = new Set();
  for (let row = 0; row < SCREEN_ROWS; ++row) {
    if (!sameMode || before.text[row] !== shown.text[row] || before.attr[row] !== shown.attr[row])
      changed.add(row);
  }
  if (changed.size === 0) return '';
  const lines = linesOf(shown);
  const read = chosen => chosen.map(lineText).join('\n');
  // Only the bar moved: the line it is on now.
  if (sameMode && [...changed].every(row => before.text[row] === shown.text[row])) {
    return lines.filter(line => line.current && changed.has(line.row)).map(line => line.text)
        .join('\n');
  }
  // Typing in a field: the screen reader says the characters itself.
  if (sameMode && changed.size === 1 && changed.has(shown.cursor[0] - 1) &&
      before.cursor[0] === shown.cursor[0])
    return '';
  // A graphics screen: all of it when it is new, else the labels it did not have.
  if (shown.mode !== 0) {
    if (!sameMode) return read(lines);
    const known = new Set(linesOf(before).map(line => line.text));
    return read(lines.filter(line => !known.has(line.text)));
  }
  // The rows that changed, in their order.
  return read(lines.filter(line => changed.has(line.row)));
}

function announce() {
  const shown = shownScreen();
  if (!shown) return;
  mirrorScreen(shown);
  const message = announcement(shown, announced);
  announced = shown;
  if (message !== '') spoken.textContent = message;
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

const PAGE_TITLE = document.title;

// The program has come to a key wait: the screen is said, and whoever waits for that goes on.
let keyWaiters = [];
function keyWaitReached() {
  announce();
  const waiters = keyWaiters;
  keyWaiters = [];
  for (const resolve of waiters) resolve(true);
}
// Resolves to true at the program's next key wait, to false when it is busy for a while
// (a key that started an activity).
function nextKeyWait() {
  return new Promise(resolve => {
    keyWaiters.push(resolve);
    setTimeout(() => resolve(false), 5000);
  });
}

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
    // Once the program has handed control back (reading the screen calls into it).
    if (timeoutMs < 0) queueMicrotask(keyWaitReached);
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
    mirrorSoon();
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
  // What the program has open ("" for nothing), named in the tab's title beside the program.
  setTitle(subject) {
    document.title = subject ? 'LVSIMU \u2014 ' + subject : PAGE_TITLE;
  },
  queueSound,
  pictureKept,
};

// For tests: the screen the page shows, as the scripted runner's snapshot, and the sound.
window.lumaveroScreen = shownScreen;
window.lumaveroSound = () => ({state: audio ? audio.state : 'none', notesPlayed});

// The address may give the timer tick count and the date (?ticks=N&date=YYYY-MM-DD), so that
// a run repeats another one exactly.
const address = new URLSearchParams(location.search);
const programArguments = [];
for (const name of ['ticks', 'date']) {
  if (address.has(name)) programArguments.push('--' + name, address.get(name));
}

// --- what keeps the program from starting ------------------------------------------------------

const SERVE = 'This page must be served by a web server, not opened from a disk: in its ' +
              'folder run "python3 -m http.server", then open http://localhost:8000/.';
const CSP = 'This site\'s Content-Security-Policy does not let the program run: its ' +
            'script-src must allow \'wasm-unsafe-eval\' (see the README\'s list of the headers ' +
            'the site needs).';
let refusedByPolicy = false;

function sayProblem(text) {
  say(text);
  notice.classList.add('problem');
  notice.setAttribute('role', 'alert');
}

// The browser reports a policy that forbids compiling WebAssembly before the program says why
// it could not start.
document.addEventListener('securitypolicyviolation', event => {
  if (event.blockedURI !== 'wasm-eval' && !/^script-src/.test(event.effectiveDirective || ''))
    return;
  refusedByPolicy = true;
  sayProblem(CSP);
});

function programStopped(what) {
  if (location.protocol === 'file:') sayProblem(SERVE);
  else if (refusedByPolicy || /Content.Security.Policy|unsafe-eval|wasm-eval/i.test(String(what)))
    sayProblem(CSP);
  else say('The program stopped: ' + what + '. Reload the page to start again.');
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
  onAbort: programStopped,
};

// From a disk the browser fetches no program: say so at once rather than after it tried.
if (location.protocol === 'file:') sayProblem(SERVE);

// The service worker keeps the site for use without the network (sw.js). A page opened from a
// disk has none, nor one whose browser refuses it (private windows of some browsers).
if ('serviceWorker' in navigator && location.protocol !== 'file:')
  navigator.serviceWorker.register('sw.js').catch(error => console.warn('no offline use:', error));

fitScreen();
canvas.focus();
showFocusNotice();
