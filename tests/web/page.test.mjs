// The page in headless Chromium, used as a person would: keys on the screen, the buttons, the
// file panel; the screen read from the page's model and from its canvas.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';

import {nativeRunner, runScripted, sampleFolder, screenOf, tinyDatabase, top, typeKeys,
        waitForScreen} from './site.mjs';
import {serveSiteToABrowser} from './suite.mjs';

const MENU = 'A) Generate Data Sets';
const TITLE = 'Data Generation and Simulations';
const SWAP_PROMPT = 'Please choose (C)ancel request or (T)ry again :';
const GENERATE = 'a2{Enter}{Enter}10,2.2{Enter}e3{Enter}test{Enter}';
const TICKS = 4321;

const shared = serveSiteToABrowser();

// A page of its own (its own IndexedDB, unless it is given a context), at the menu.
async function openPage({query = '', context = null} = {}) {
  context = context || await shared.browser.createBrowserContext();
  const page = await context.newPage();
  page.on('pageerror', error => console.error('page error:', error.message));
  await page.setViewport({width: 1300, height: 900});
  await page.goto(shared.site.url + query);
  await waitForScreen(page, MENU);
  return page;
}

// A screenshot of the canvas: its pixels as 0xRRGGBB numbers, with the canvas's size.
async function canvasPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const colours = new Map();
    for (let i = 0; i < data.length; i += 4) {
      const colour = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
      colours.set(colour, (colours.get(colour) || 0) + 1);
    }
    return {width: canvas.width, height: canvas.height, colours: [...colours]};
  });
}

// Screenshots of the canvas as the user sees it, kept for a person to look at.
const screenshots = path.join(top, 'build-web', 'screenshots');

async function keepScreenshot(page, name) {
  fs.mkdirSync(screenshots, {recursive: true});
  await (await page.$('#screen')).screenshot({path: path.join(screenshots, name + '.png')});
}

// A native scripted run of the same keys: its folder (removed by the caller) and snapshots.
async function nativeRun(keys, args) {
  const dir = sampleFolder();
  const run = await runScripted(nativeRunner, ['--out', 'out', ...args], dir, keys);
  assert.equal(run.errors, '');
  return dir;
}

function snapshotIn(dir, name) {
  return JSON.parse(fs.readFileSync(path.join(dir, 'out', name + '.json'), 'utf8'));
}

function databaseNames(page) {
  return page.$$eval('#databases a.database', links => links.map(a => a.textContent));
}

test('the title, then the menu; Down moves the highlight as in the native program', async () => {
  const native = await nativeRun('{snap menu}{Down}{snap down}', ['lvsimu']);
  // Every screen the page shows, in order.
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    window.screensShown = [];
    window.lumaveroPresented = () => screensShown.push(lumaveroScreen().text.join('\n'));
  });
  await page.goto(shared.site.url);
  const menu = await waitForScreen(page, MENU);
  const shown = await page.evaluate(() => screensShown);
  assert.match(shown[0], /LUMAVERO 2\.10/, 'the title first');
  assert.ok(shown[0].includes(TITLE) && !shown[0].includes(MENU));
  assert.ok(shown.at(-1).includes(MENU), 'then the menu');
  assert.deepEqual(menu, snapshotIn(native, 'menu'));
  await keepScreenshot(page, 'menu');
  await typeKeys(page, '{Down}');
  assert.deepEqual(await screenOf(page), snapshotIn(native, 'down'));
  // The canvas shows the screen in the PC's colours: the menu's blue background, in most of it.
  const pixels = await canvasPixels(page);
  assert.deepEqual([pixels.width, pixels.height], [640, 400]);
  const blue = pixels.colours.find(([colour]) => colour === 0x0000aa);
  assert.ok(blue && blue[1] > 640 * 400 / 2, 'mostly the blue of the screen colours');
  fs.rmSync(native, {recursive: true, force: true});
  await context.close();
});

test('a generated database is listed, kept across a reload, and downloads as the native one',
     async () => {
  // The same keys, timer ticks and date as a native run give the same bytes.
  const native = await nativeRun(GENERATE + '{Enter}', ['--ticks', String(TICKS), 'lvsimu']);
  const expected = fs.readFileSync(path.join(native, 'TEST.dbf'));
  fs.rmSync(native, {recursive: true, force: true});
  const date = [1900 + expected[1], expected[2], expected[3]]
                   .map((n, i) => String(n).padStart(i === 0 ? 4 : 2, '0')).join('-');
  const query = `?ticks=${TICKS}&date=${date}`;

  const context = await shared.browser.createBrowserContext();
  let page = await openPage({query, context});
  await typeKeys(page, GENERATE);
  await waitForScreen(page, 'Database contains 3 records.');
  await typeKeys(page, '{Enter}');
  await waitForScreen(page, MENU);
  assert.deepEqual(await databaseNames(page), ['TEST.dbf']);

  await page.reload();
  await waitForScreen(page, MENU);
  assert.deepEqual(await databaseNames(page), ['TEST.dbf']);
  await typeKeys(page, 'e');
  await waitForScreen(page, 'TEST.dbf');

  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-downloads-'));
  const session = await shared.browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior',
                     {behavior: 'allow', downloadPath: downloads, browserContextId: context.id});
  await page.click('#databases a.database');
  const file = path.join(downloads, 'TEST.dbf');
  for (let i = 0; i < 200 && !fs.existsSync(file); ++i)
    await new Promise(resolve => setTimeout(resolve, 50));
  assert.ok(fs.readFileSync(file).equals(expected), 'the same bytes as the native run wrote');
  fs.rmSync(downloads, {recursive: true, force: true});
  await context.close();
});

// Drops a file of these bytes on an element of the page, as one dragged there from the desktop.
function dropFile(page, selector, name, bytes) {
  return page.$eval(selector, (target, name, bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], name));
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true,
                                                dataTransfer: transfer}));
    }
  }, name, [...bytes]);
}

test('a file dropped before the program is loaded waits for its folder, and keeps what is kept',
     async () => {
  const context = await shared.browser.createBrowserContext();
  let page = await openPage({context});
  await dropFile(page, '#files', 'first.dbf', tinyDatabase());
  await page.waitForFunction(() => document.querySelector('#databases a.database'));
  await page.close();

  // The page again, its program held back until a second file is dropped.
  page = await context.newPage();
  // The program's script from the network, where it can be held (not from the offline cache).
  await page.setBypassServiceWorker(true);
  await page.setRequestInterception(true);
  let release;
  const held = new Promise(resolve => release = resolve);
  page.on('request', async request => {
    if (/\/lumavero\.[0-9a-f]+\.js$/.test(request.url())) await held;
    request.continue();
  });
  const errors = [];
  page.on('pageerror', error => errors.push(error.message));
  await page.goto(shared.site.url, {waitUntil: 'domcontentloaded'});
  assert.deepEqual(await page.$$eval('#upload, #files button', controls =>
                                         controls.map(c => c.disabled)), [true, true, true]);
  await dropFile(page, '#files', 'second.dbf', tinyDatabase());
  release();
  await waitForScreen(page, MENU);
  await page.waitForFunction(() => document.querySelectorAll('#databases a.database').length === 2);
  assert.deepEqual(errors, []);
  await page.close();
  page = await openPage({context});
  assert.deepEqual(await databaseNames(page), ['first.dbf', 'second.dbf']);
  await context.close();
});

test('an uploaded database is listed by menu item E and its values shown', async () => {
  const page = await openPage();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-upload-'));
  const file = path.join(dir, 'tiny.dbf');
  fs.writeFileSync(file, tinyDatabase());
  const input = await page.$('#upload');
  await input.uploadFile(file);
  await page.waitForFunction(() => document.querySelector('#databases a.database'));
  assert.deepEqual(await databaseNames(page), ['tiny.dbf']);
  await typeKeys(page, 'e');
  await waitForScreen(page, 'tiny.dbf');
  await typeKeys(page, 'tiny{Enter}');
  const listing = await waitForScreen(page, 'ALPHA');
  assert.match(listing.text.join('\n'), /BETA/);
  fs.rmSync(dir, {recursive: true, force: true});
  await page.close();
});

test('an upload goes to the settings\' folder in any case; one of a name there replaces it if told',
     async () => {
  const context = await shared.browser.createBrowserContext();
  let page = await openPage({context});
  // The settings name data\ for the databases; the folder is DATA.
  await page.evaluate(() => {
    FS.mkdir('/lumavero/DATA');
    const settings = new TextDecoder('latin1').decode(FS.readFile('/lumavero/lvcfg.ini'));
    FS.writeFile('/lumavero/lvcfg.ini', 'data\\' + settings.slice(settings.indexOf('\r\n')));
  });
  const notice = () => page.$eval('#notice', e => e.textContent);
  const sizeOfKept = () => page.evaluate(() => FS.stat('/lumavero/DATA/tiny.dbf').size);
  const first = tinyDatabase();
  await dropFile(page, '#files', 'tiny.dbf', first);
  await page.waitForFunction(() => /added/.test(document.getElementById('notice').textContent));
  assert.deepEqual(await databaseNames(page), ['DATA/tiny.dbf']);

  const three = tinyDatabase([['ALPHA', '  1.50'], ['BETA', ' -2.25'], ['GAMMA', '  3.00']]);
  const questions = [];
  page.once('dialog', dialog => {
    questions.push(dialog.message());
    dialog.dismiss();
  });
  await dropFile(page, '#files', 'TINY.DBF', three);
  await page.waitForFunction(() => /not added/.test(document.getElementById('notice').textContent));
  assert.equal(await notice(), 'TINY.DBF is not added: DATA/tiny.dbf is there already.');
  assert.equal(await sizeOfKept(), first.length);

  page.once('dialog', dialog => {
    questions.push(dialog.message());
    dialog.accept();
  });
  await dropFile(page, '#files', 'Tiny.dbf', three);
  await page.waitForFunction(() => /replaced/.test(document.getElementById('notice').textContent));
  assert.equal(await notice(), 'tiny.dbf replaced: menu item E lists it.');
  assert.equal(await sizeOfKept(), three.length);
  assert.deepEqual(await databaseNames(page), ['DATA/tiny.dbf']);
  assert.deepEqual(questions, ['DATA/tiny.dbf is there already. Replace it with TINY.DBF?',
                               'DATA/tiny.dbf is there already. Replace it with Tiny.dbf?']);

  // A file dropped on the screen is added as one dropped on the panel.
  await dropFile(page, '#screen', 'screen.dbf', first);
  await page.waitForFunction(() => /screen\.dbf added/.test(
                                 document.getElementById('notice').textContent));
  assert.deepEqual(await databaseNames(page), ['DATA/screen.dbf', 'DATA/tiny.dbf']);

  // A write that fails is told.
  await page.evaluate(() => FS.writeFile = () => {
    throw new FS.ErrnoError(28);
  });
  await dropFile(page, '#files', 'other.dbf', first);
  await page.waitForFunction(() => /could not/.test(document.getElementById('notice').textContent));
  assert.equal(await notice(), 'other.dbf could not be added: it could not be written.');

  // The program, started again with these settings, finds it there.
  await page.reload();
  await waitForScreen(page, MENU);
  await typeKeys(page, 'e');
  await waitForScreen(page, 'tiny.dbf');
  await context.close();
});

test('a plot is drawn on the graphics screen, and F12 keeps it as a PNG', async () => {
  const page = await openPage();
  await typeKeys(page, 'c{Enter}');
  const plot = await waitForScreen(page, snap => snap.mode !== 0 &&
                                                 snap.text.join('\n').includes('(Q)uit'));
  assert.equal(plot.mode, 2);
  await keepScreenshot(page, 'coin-flips');
  const pixels = await canvasPixels(page);
  assert.deepEqual([pixels.width, pixels.height], [640, 400]);
  assert.ok(pixels.colours.length >= 2, 'something is drawn on the black');
  // The flips are timed by rests alone: nothing is played, the audio stays suspended.
  assert.deepEqual(await page.evaluate(() => lumaveroSound()), {state: 'suspended', notesPlayed: 0});

  await typeKeys(page, '{F12}');
  await page.waitForFunction(() => document.querySelector('#pictures a.picture'));
  const png = await page.$eval('#pictures a.picture', async link => {
    const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
    return {name: link.download, bytes: [...bytes.slice(0, 24)]};
  });
  assert.equal(png.name, 'SCREEN01.PNG');
  const header = Buffer.from(png.bytes);
  assert.ok(header.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])));
  assert.deepEqual([header.readUInt32BE(16), header.readUInt32BE(20)], [640, 400]);
  // Its tone says the picture was taken.
  assert.equal((await page.evaluate(() => lumaveroSound())).notesPlayed, 1);
  // The picture key never reaches the program: the plot still waits for its answer.
  assert.deepEqual(await screenOf(page), plot);
  await page.close();
});

test('the module entry LVDEMO starts the banner program in the page', async () => {
  const native = await nativeRun('', ['lvdemo']);
  const page = await openPage();
  await typeKeys(page, '4');
  const banner = await waitForScreen(page, snap => !snap.text.join('\n').includes('Swapping') &&
                                                   !snap.text.join('\n').includes(MENU));
  assert.deepEqual(banner, snapshotIn(native, 'end'));
  fs.rmSync(native, {recursive: true, force: true});
  await page.close();
});

test('a module that is not in the page gives the swap-disk prompt', async () => {
  const page = await openPage();
  await typeKeys(page, '1');
  await waitForScreen(page, SWAP_PROMPT);
  // The low tone of the failed start sounds (the key allowed sound), then the sound stops.
  assert.equal((await page.evaluate(() => lumaveroSound())).notesPlayed, 1);
  await page.waitForFunction(() => lumaveroSound().state === 'suspended', {timeout: 5000});
  await typeKeys(page, 'c{Enter}');
  await waitForScreen(page, MENU);
  await page.close();
});

test('F1 shows the help viewer on the same screen, and Esc goes back to the menu', async () => {
  const page = await openPage();
  await page.click('#keys button[data-key="key F1"]');
  const help = await waitForScreen(page, 'Help: lumavero.hlp');
  assert.match(help.text[1], /LUMAVERO/);
  await typeKeys(page, '{Esc}');
  await waitForScreen(page, MENU);
  await page.close();
});

test('the settings files are edited and restored', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await openPage({context});
  const defaults = fs.readFileSync(path.join(top, 'run', 'lvcfg.ini'), 'latin1');
  await page.evaluate(() => document.querySelector('details').open = true);
  const editor = '#edit-lvcfg\\.ini';
  assert.equal(await page.$eval(editor, e => e.value), defaults.replace(/\r\n/g, '\n'));
  assert.equal((await screenOf(page)).attr[1], '1f'.repeat(80));
  // Grey on black for the screen, in place of white on blue.
  await page.$eval(editor, e => e.value = '\n2\n7,0,0,7\n');
  await Promise.all([page.waitForNavigation(), page.click('#save-settings')]);
  const menu = await waitForScreen(page, MENU);
  assert.equal(menu.attr[1], '07'.repeat(80));
  await Promise.all([page.waitForNavigation(), page.click('#restore-settings')]);
  await waitForScreen(page, MENU);
  assert.equal(await page.$eval(editor, e => e.value), defaults.replace(/\r\n/g, '\n'));
  await context.close();
});

test('when the kept files cannot be read the page says so, and writes nothing back', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    window.storeOpenings = 0;
    IDBFactory.prototype.open = () => {
      ++storeOpenings;
      throw new DOMException('the store is not there', 'UnknownError');
    };
  });
  await page.goto(shared.site.url);
  await waitForScreen(page, MENU);
  const lost = /could not be read: nothing is kept in it this time/;
  assert.match(await page.$eval('#notice', e => e.textContent), lost);
  assert.match(await page.$eval('#files .hint', e => e.textContent), lost);
  // A database written, and the key waits after it: no write-back is tried.
  await typeKeys(page, GENERATE);
  await waitForScreen(page, 'Database contains 3 records.');
  await typeKeys(page, '{Enter}');
  await waitForScreen(page, MENU);
  assert.deepEqual(await databaseNames(page), ['TEST.dbf']);
  assert.equal(await page.evaluate(() => storeOpenings), 1);
  assert.match(await page.$eval('#notice', e => e.textContent), lost);
  await context.close();
});

test('an edit of the settings not saved yet stays when the program takes keys', async () => {
  const page = await openPage();
  const editor = '#edit-LVMENU\\.INI';
  await page.evaluate(() => document.querySelectorAll('details').forEach(d => d.open = true));
  await page.click(editor);
  await page.keyboard.type('LVDEMO,"A banner"\n');
  const edited = await page.$eval(editor, e => e.value);
  await typeKeys(page, '{Down}{Up}');
  assert.equal(await page.$eval(editor, e => e.value), edited);
  await page.close();
});

test('settings saved while the title shows are the files as they were', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(shared.site.url);
  await waitForScreen(page, 'Default file path is');
  await Promise.all([page.waitForNavigation(), page.click('#save-settings')]);
  const menu = await waitForScreen(page, MENU);
  assert.equal(menu.attr[1], '1f'.repeat(80), 'the colours of the sample settings');
  const defaults = fs.readFileSync(path.join(top, 'run', 'lvcfg.ini'), 'latin1');
  assert.equal(await page.$eval('#edit-lvcfg\\.ini', e => e.value),
               defaults.replace(/\r\n/g, '\n'));
  await context.close();
});

test('when LVSIMU ends, a key starts it again', async () => {
  const page = await openPage();
  await typeKeys(page, '{Esc}');
  await waitForScreen(page, 'Press any key to start LVSIMU again.');
  await typeKeys(page, 'x');
  await waitForScreen(page, MENU);
  await page.close();
});

test('a key wait writes the folder back only when it changed', async () => {
  const page = await openPage();
  // The settings copied in at the start are kept first (the write-back of the menu's key wait).
  await page.evaluate(() => Module.lvStore.keep());
  await page.evaluate(() => {
    window.writeBacks = 0;
    const transaction = IDBDatabase.prototype.transaction;
    IDBDatabase.prototype.transaction = function(names, mode, ...rest) {
      if (mode === 'readwrite') ++writeBacks;
      return transaction.call(this, names, mode, ...rest);
    };
  });
  await typeKeys(page, '{Down}{Up}{Esc}');
  await waitForScreen(page, 'Press any key to start LVSIMU again.');
  assert.equal(await page.evaluate(() => writeBacks), 0);
  await page.evaluate(() => FS.writeFile('/lumavero/NOTE.TXT', 'changed'));
  await typeKeys(page, 'x');
  await waitForScreen(page, MENU);
  assert.equal(await page.evaluate(() => writeBacks), 1);
  await page.close();
});

test('F12 on the closing screen keeps its picture, as on every screen', async () => {
  const page = await openPage();
  await typeKeys(page, '{Esc}');
  await waitForScreen(page, 'Press any key to start LVSIMU again.');
  await typeKeys(page, '{F12}');
  await page.waitForFunction(() => document.querySelector('#pictures a.picture'));
  const written = await page.evaluate(() => FS.readdir('/lumavero'));
  assert.deepEqual(written.filter(name => /screen/i.test(name)), ['SCREEN01.PNG']);
  await page.close();
});
