// The browser's store of the program's folder, used as a school's devices use it: two tabs of
// one browser, two copies of the site on one host, a store that runs out of room, settings that
// send the databases outside the kept folder, screen pictures, a tab closed mid-write.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';

import {screenOf, serveSite, siteDir, typeKeys, waitForScreen} from './site.mjs';
import {serveSiteToABrowser} from './suite.mjs';

const MENU = 'A) Generate Data Sets';
const generate = name => `a2{Enter}{Enter}10,2.2{Enter}e3{Enter}${name}{Enter}`;
const GENERATED = 'Database contains 3 records.';

const shared = serveSiteToABrowser();

async function openAt(context, url) {
  const page = await context.newPage();
  page.on('pageerror', error => console.error('page error:', error.message));
  await page.setViewport({width: 1300, height: 900});
  await page.goto(url);
  await waitForScreen(page, MENU);
  return page;
}

const listed = (page, kind = 'database') =>
    page.$$eval(`#files a.${kind}`, links => links.map(a => a.textContent));
const notice = page => page.$eval('#notice', e => e.textContent);
const readText = (page, name) =>
    page.evaluate(name => new TextDecoder('latin1').decode(FS.readFile('/lumavero/' + name)), name);

// A small dBASE III file: one field, NAME C(8), and `count` records.
function database(count = 2) {
  const headerLength = 32 + 32 + 1;
  const recordLength = 9;
  const bytes = Buffer.alloc(headerLength + count * recordLength + 1, 0x20);
  bytes.fill(0, 0, headerLength);
  bytes[0] = 0x03;
  bytes.set([124, 12, 24], 1);
  bytes.writeUInt32LE(count, 4);
  bytes.writeUInt16LE(headerLength, 8);
  bytes.writeUInt16LE(recordLength, 10);
  bytes.write('NAME', 32, 'latin1');
  bytes.write('C', 43, 'latin1');
  bytes[48] = 8;
  bytes[headerLength - 1] = 0x0d;
  bytes[bytes.length - 1] = 0x1a;
  return bytes;
}

function dropFile(page, name, bytes) {
  return page.$eval('#files', (target, name, bytes) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(bytes)], name));
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true,
                                                dataTransfer: transfer}));
    }
  }, name, [...bytes]);
}

// Saves the settings editor's text of lvcfg.ini with `change` applied; the page restarts.
async function saveSettings(page, change) {
  await page.bringToFront();
  await page.$eval('#edit-lvcfg\\.ini', (editor, change) => {
    editor.value = new Function('text', 'return ' + change)(editor.value);
  }, change);
  await Promise.all([page.waitForNavigation(), page.click('#save-settings')]);
}

test('two tabs of one browser: each keeps its own work and never undoes the other\'s',
     async () => {
  const context = await shared.browser.createBrowserContext();
  const a = await openAt(context, shared.site.url);
  const b = await openAt(context, shared.site.url);
  // A saves other colours (the menu's text yellow in place of white), then makes TABA.
  await saveSettings(a, "text.replace('15,1,', '14,1,')");
  await waitForScreen(a, MENU);
  const colours = await readText(a, 'lvcfg.ini');
  assert.match(colours, /14,1,/);
  await a.bringToFront();
  await typeKeys(a, generate('taba'));
  await waitForScreen(a, GENERATED);
  await typeKeys(a, '{Enter}');
  // B, open since before, makes TABB, and sees TABA come.
  await b.bringToFront();
  await typeKeys(b, generate('tabb'));
  await waitForScreen(b, GENERATED);
  await typeKeys(b, '{Enter}');
  await b.waitForFunction(() => document.querySelectorAll('#databases a.database').length === 2);
  assert.deepEqual(await listed(b), ['TABA.dbf', 'TABB.dbf']);
  assert.equal(await readText(b, 'lvcfg.ini'), colours, 'B takes in what A saved');
  // A new tab lists both, with A's colours.
  const c = await openAt(context, shared.site.url);
  assert.deepEqual(await listed(c), ['TABA.dbf', 'TABB.dbf']);
  assert.equal(await readText(c, 'lvcfg.ini'), colours);
  assert.equal((await screenOf(c)).attr[1], '1e'.repeat(80), 'the menu in A\'s colours');
  // A deletion in one tab is one in the others.
  await c.bringToFront();
  c.once('dialog', dialog => dialog.accept());
  await c.click('#databases li:first-child button.delete');
  // A is in the background, where the page paints no frames: the wait polls by time.
  await a.waitForFunction(() => document.querySelectorAll('#databases a.database').length === 1,
                          {polling: 50});
  assert.deepEqual(await listed(a), ['TABB.dbf']);
  await context.close();
});

test('two copies of the site on one host keep their own files and settings', async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-sites-'));
  for (const copy of ['lumavero', 'other'])
    fs.cpSync(siteDir, path.join(root, 'stats', copy), {recursive: true});
  const host = await serveSite(root);
  try {
    const context = await shared.browser.createBrowserContext();
    const one = await openAt(context, host.url + 'stats/lumavero/');
    await dropFile(one, 'mine.dbf', database());
    await one.waitForFunction(() => /added/.test(document.getElementById('notice').textContent));
    const other = await openAt(context, host.url + 'stats/other/');
    assert.deepEqual(await listed(other), []);
    await saveSettings(other, "text.replace('15,1,', '14,1,')");
    await waitForScreen(other, MENU);
    await one.reload();
    await waitForScreen(one, MENU);
    assert.deepEqual(await listed(one), ['mine.dbf']);
    assert.doesNotMatch(await readText(one, 'lvcfg.ini'), /14,1,/);
    await context.close();
  } finally {
    host.stop();
    fs.rmSync(root, {recursive: true, force: true});
  }
});

// The store given room for `window.storeRoom` more bytes of file contents than it holds when
// that is set: a write beyond that is refused as a full browser store refuses it
// (QuotaExceededError), and a deletion frees its room.
function limitStore() {
  const sizes = new Map();  // stored key -> bytes, as committed
  let used = 0;
  let budget = Infinity;
  window.storeRoom = room => budget = used + room;
  const put = IDBObjectStore.prototype.put;
  const remove = IDBObjectStore.prototype.delete;
  const pendingOf = transaction => {
    if (!transaction.lvPending) {
      transaction.lvPending = new Map();
      transaction.addEventListener('complete', () => {
        for (const [key, size] of transaction.lvPending) {
          used += size - (sizes.get(key) || 0);
          if (size) sizes.set(key, size);
          else sizes.delete(key);
        }
      });
    }
    return transaction.lvPending;
  };
  IDBObjectStore.prototype.put = function(value, key) {
    if (this.name === 'contents') {
      const pending = pendingOf(this.transaction);
      let after = used;
      for (const [k, size] of pending) after += size - (sizes.get(k) || 0);
      after += value.byteLength - (pending.has(key) ? pending.get(key) : sizes.get(key) || 0);
      if (after > budget) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      pending.set(key, value.byteLength);
    }
    return put.call(this, value, key);
  };
  IDBObjectStore.prototype.delete = function(key) {
    if (this.name === 'contents') pendingOf(this.transaction).set(key, 0);
    return remove.call(this, key);
  };
}

test('a store without room: the program says disk full, the panel says not kept, and room ' +
     'made by a deletion serves at once', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(limitStore);
  await page.goto(shared.site.url);
  await waitForScreen(page, MENU);
  // Most of the room taken by one database.
  await dropFile(page, 'big.dbf', database(2000));
  await page.waitForFunction(() => /big\.dbf added/.test(document.getElementById('notice').textContent));
  await page.evaluate(() => storeRoom(20));
  // An upload with no room is not added, and the panel says why.
  await dropFile(page, 'up.dbf', database(300));
  await page.waitForFunction(() => /up\.dbf/.test(document.getElementById('notice').textContent));
  assert.match(await notice(page), /^up\.dbf was not kept: the browser's storage for this site is full/);
  assert.deepEqual(await listed(page), ['big.dbf']);
  // A generation with no room is error 61, never "Database contains".
  await typeKeys(page, generate('full'));
  const refused = await waitForScreen(page, snap => /Error found # ?61/.test(snap.text.join('\n')));
  assert.doesNotMatch(refused.text.join('\n'), /Database contains/);
  await typeKeys(page, '{Enter}');
  await waitForScreen(page, MENU);
  assert.deepEqual(await listed(page), ['big.dbf']);
  // The big one deleted from the panel: the same generation works, without a reload.
  page.once('dialog', dialog => dialog.accept());
  await page.click('#databases li:first-child button.delete');
  await page.waitForFunction(() => /big\.dbf is deleted/.test(document.getElementById('notice').textContent));
  await typeKeys(page, generate('full'));
  await waitForScreen(page, GENERATED);
  await typeKeys(page, '{Enter}');
  // With no room again, regenerating it with more records fails and leaves it as it was.
  const before = await page.evaluate(() => [...FS.readFile('/lumavero/FULL.dbf')]);
  await page.evaluate(() => storeRoom(0));
  await typeKeys(page, 'a2{Enter}{Enter}10,2.2{Enter}e300{Enter}full{Enter}');
  await waitForScreen(page, snap => /Error found # ?61/.test(snap.text.join('\n')));
  await typeKeys(page, '{Enter}');
  await waitForScreen(page, MENU);
  assert.deepEqual(await page.evaluate(() => [...FS.readFile('/lumavero/FULL.dbf')]), before);
  await page.evaluate(() => storeRoom(Infinity));
  await page.reload();
  await waitForScreen(page, MENU);
  assert.deepEqual(await listed(page), ['FULL.dbf']);
  await context.close();
});

for (const dataPath of ['../', '/', '/tmp/', 'C:\\DATA\\']) {
  test(`a data path outside the kept folder (${dataPath}) is refused at start-up`, async () => {
    const context = await shared.browser.createBrowserContext();
    const page = await openAt(context, shared.site.url);
    await saveSettings(page, `${JSON.stringify(dataPath)} + text.slice(text.indexOf('\\n'))`);
    const shown = await waitForScreen(page, 'leads outside the program\'s folder');
    assert.ok(shown.text[0].includes(`"${dataPath}"`));
    // Put right in the panel, the program starts.
    await saveSettings(page, "text.slice(text.indexOf('\\n'))");
    await waitForScreen(page, MENU);
    await context.close();
  });
}

test('a database name that leads outside the kept folder is refused before anything is said ' +
     'to be written', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await openAt(context, shared.site.url);
  for (const name of ['../outside', '/tmp/outside']) {
    await typeKeys(page, generate(name));
    const refused = await waitForScreen(page, snap => /Error found # ?76/.test(snap.text.join('\n')));
    assert.doesNotMatch(refused.text.join('\n'), /Database contains/);
    await typeKeys(page, '{Enter}');
    await waitForScreen(page, MENU);
  }
  assert.deepEqual(await page.evaluate(() => [FS.analyzePath('/OUTSIDE.dbf').exists,
                                              FS.analyzePath('/tmp/OUTSIDE.dbf').exists]),
                   [false, false]);
  await context.close();
});

test('screen pictures are kept as SCREENnn.PNG, never over a file there, until deleted',
     async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await openAt(context, shared.site.url);
  // A file of the first picture's name, in other case: the pictures take the next numbers.
  await page.evaluate(() => FS.writeFile('/lumavero/screen01.png', 'mine'));
  await typeKeys(page, '{F12}');
  await page.waitForFunction(() => /SCREEN02\.PNG/.test(document.getElementById('notice').textContent));
  await typeKeys(page, '{F12}');
  await page.waitForFunction(() => /SCREEN03\.PNG/.test(document.getElementById('notice').textContent));
  assert.equal(await readText(page, 'screen01.png'), 'mine');
  // Another tab's picture takes the next number, not one of these.
  const other = await openAt(context, shared.site.url);
  await other.bringToFront();
  await typeKeys(other, '{F12}');
  await other.waitForFunction(() => /SCREEN04\.PNG/.test(document.getElementById('notice').textContent));
  await page.bringToFront();
  await page.reload();
  await waitForScreen(page, MENU);
  assert.deepEqual(await listed(page, 'picture'),
                   ['SCREEN02.PNG', 'SCREEN03.PNG', 'SCREEN04.PNG', 'screen01.png']);
  const png = await page.evaluate(() => [...FS.readFile('/lumavero/SCREEN02.PNG').slice(0, 8)]);
  assert.deepEqual(png, [137, 80, 78, 71, 13, 10, 26, 10]);
  page.once('dialog', dialog => dialog.accept());
  await page.click('#pictures li:first-child button.delete');
  await page.waitForFunction(() => /deleted/.test(document.getElementById('notice').textContent));
  await page.reload();
  await waitForScreen(page, MENU);
  assert.deepEqual(await listed(page, 'picture'), ['SCREEN03.PNG', 'SCREEN04.PNG', 'screen01.png']);
  await context.close();
});

test('an unfinished file left by a tab closed mid-write is dropped at the next load', async () => {
  const context = await shared.browser.createBrowserContext();
  let page = await openAt(context, shared.site.url);
  // As a generation leaves it when the tab goes between writing its new file and renaming it.
  await page.evaluate(async () => {
    FS.writeFile('/lumavero/.TEST.dbf.Ab12Cd.tmp', new Uint8Array(5000));
    await Module.lvStore.keep('/lumavero/.TEST.dbf.Ab12Cd.tmp');
  });
  await page.close();
  page = await openAt(context, shared.site.url);
  const names = await page.evaluate(() => new Promise(resolve => {
    const opening = indexedDB.open(Module.lvStoreName);
    opening.onsuccess = () => {
      const keys = opening.result.transaction('names').objectStore('names').getAllKeys();
      keys.onsuccess = () => resolve(keys.result);
    };
  }));
  assert.ok(names.includes('lvcfg.ini'));
  assert.deepEqual(names.filter(name => name.endsWith('.tmp')), []);
  assert.deepEqual(await page.evaluate(() => FS.readdir('/lumavero').filter(n => n.endsWith('.tmp'))),
                   []);
  await context.close();
});

test('the files an earlier version of the page kept are there after the update', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  // The earlier page kept its folder in emscripten's IDBFS: a database named by the folder.
  await page.goto(shared.site.url + 'manifest.webmanifest');
  await page.evaluate(bytes => new Promise((resolve, reject) => {
    const opening = indexedDB.open('/lumavero', 21);
    opening.onupgradeneeded = () => {
      opening.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp');
    };
    opening.onsuccess = () => {
      const t = opening.result.transaction('FILE_DATA', 'readwrite');
      const files = t.objectStore('FILE_DATA');
      const when = new Date(2026, 0, 5);
      files.put({timestamp: when, mode: 0o40777}, '/lumavero/DATA');
      files.put({timestamp: when, mode: 0o100666, contents: new Uint8Array(bytes)},
                '/lumavero/DATA/OLD.dbf');
      files.put({timestamp: when, mode: 0o100666, contents: new Uint8Array(9)},
                '/lumavero/.OLD.dbf.Xy12Zw.tmp');
      t.oncomplete = () => {
        opening.result.close();
        resolve();
      };
      t.onerror = () => reject(t.error);
    };
  }), [...database()]);
  await page.goto(shared.site.url);
  await waitForScreen(page, MENU);
  assert.deepEqual(await listed(page), ['DATA/OLD.dbf']);
  assert.equal(await page.evaluate(() => FS.stat('/lumavero/DATA/OLD.dbf').size), database().length);
  assert.deepEqual(await page.evaluate(() => FS.readdir('/lumavero').filter(n => n.endsWith('.tmp'))),
                   []);
  await context.close();
});
