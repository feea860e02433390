// The page as people's habits and schools' sites meet it: Ctrl+C pressed to copy, the
// browser's own keys and AltGr, the tab's title, no JavaScript, a strict Content-Security-Policy
// and a copy opened from a disk.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {test} from 'node:test';

import {serveSite, siteDir, tinyDatabase, typeKeys, uploadDatabase,
        waitForScreen} from './site.mjs';
import {serveSiteToABrowser} from './suite.mjs';

const MENU = 'A) Generate Data Sets';
const ENDED = 'Press any key to start LVSIMU again.';

const shared = serveSiteToABrowser();

// A page of its own at `url`; the errors of a page that cannot start are expected, not shown.
async function openPage(url = shared.site.url, {cannotStart = false} = {}) {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  if (!cannotStart) page.on('pageerror', error => console.error('page error:', error.message));
  await page.setViewport({width: 1300, height: 900});
  await page.goto(url);
  return page;
}

const notice = page => page.$eval('#notice', e => e.textContent);

test('Ctrl+C asks before it ends the program', async () => {
  const page = await openPage();
  await waitForScreen(page, MENU);
  const questions = [];
  const answer = accept => page.once('dialog', dialog => {
    questions.push(dialog.message());
    accept ? dialog.accept() : dialog.dismiss();
  });
  answer(false);
  await page.keyboard.down('Control');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  assert.deepEqual(questions, ['Ctrl+C ends the program: what it is doing now is lost. End it?']);
  // Not ended: the menu still takes keys.
  await typeKeys(page, '{Down}');
  await waitForScreen(page, snap => snap.attr[5].includes('70'));
  answer(true);
  await page.keyboard.down('Control');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  await waitForScreen(page, ENDED);
  assert.equal(questions.length, 2);
  await page.close();
});

test('the browser keeps its own keys; AltGr types its characters', async () => {
  const page = await openPage();
  await waitForScreen(page, MENU);
  // Whether the page took each key (after the screen's handler; the browser then does nothing).
  await page.evaluate(() => {
    window.taken = [];
    window.addEventListener('keydown', event => {
      taken.push(event.key + (event.defaultPrevented ? ' taken' : ' left'));
      event.preventDefault();
    });
  });
  await page.focus('#screen');
  const browserKeys = ['F2', 'F3', 'F4', 'F5', 'F7', 'F8', 'F9', 'F10'];
  const programKeys = ['ArrowDown', 'ArrowUp', 'Backspace', 'Tab', 'Home'];
  for (const key of [...browserKeys, ...programKeys]) await page.keyboard.press(key);
  assert.deepEqual(await page.evaluate(() => taken),
                   [...browserKeys.map(key => key + ' left'),
                    ...programKeys.map(key => key + ' taken')]);

  // AltGr+Q on a German keyboard: Windows reports it as Ctrl+Alt.
  await typeKeys(page, 'e');
  await waitForScreen(page, 'Enter database to use');
  const session = await page.createCDPSession();
  for (const type of ['keyDown', 'keyUp']) {
    await session.send('Input.dispatchKeyEvent', {
      type, modifiers: 3, key: '@', code: 'KeyQ', windowsVirtualKeyCode: 81,
      ...(type === 'keyDown' ? {text: '@', unmodifiedText: 'q'} : {}),
    });
  }
  const shown = await waitForScreen(page, snap => snap.text[snap.cursor[0] - 1].includes('@'));
  assert.match(shown.text[shown.cursor[0] - 1], /Enter database to use.*@/);
  await page.close();
});

test('the tab\'s title names the program and the open database', async () => {
  const page = await openPage();
  await waitForScreen(page, MENU);
  assert.equal(await page.title(), 'LVSIMU — LUMAVERO Data Generation and Simulations');
  await uploadDatabase(page, 'tiny.dbf', tinyDatabase());
  await typeKeys(page, 'e');
  await waitForScreen(page, 'tiny.dbf');
  await typeKeys(page, 'tiny{Enter}');
  await waitForScreen(page, 'ALPHA');
  await typeKeys(page, '{Enter}');
  await waitForScreen(page, 'Database currently open is:tiny.dbf');
  assert.equal(await page.title(), 'LVSIMU — tiny.dbf');
  await page.close();
});

test('without JavaScript the page says that it needs it', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setJavaScriptEnabled(false);
  await page.goto(shared.site.url);
  const names = [];
  const walk = node => {
    if (node.name) names.push(node.name);
    for (const child of node.children || []) walk(child);
  };
  walk(await page.accessibility.snapshot());
  assert.ok(names.some(name => /runs in this page with JavaScript/.test(name)), names.join('\n'));
  await context.close();
});

// A copy of the site whose page carries this Content-Security-Policy, served; the caller stops
// it and removes the folder.
async function siteWithPolicy(policy) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-site-'));
  fs.cpSync(siteDir, dir, {recursive: true});
  const index = path.join(dir, 'index.html');
  fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace(
      '<head>', `<head>\n<meta http-equiv="Content-Security-Policy" content="${policy}">`));
  return {dir, server: await serveSite(dir)};
}

test('a policy without \'wasm-unsafe-eval\' is explained; the README\'s policy runs the page',
     async () => {
  const strict = await siteWithPolicy("default-src 'self'; script-src 'self'");
  const allowed = await siteWithPolicy("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'");
  try {
    let page = await openPage(strict.server.url, {cannotStart: true});
    await page.waitForFunction(() => /Content-Security-Policy/.test(
                                   document.getElementById('notice').textContent));
    assert.equal(await notice(page),
                 'This site\'s Content-Security-Policy does not let the program run: its ' +
                 'script-src must allow \'wasm-unsafe-eval\' (see the README\'s list of the ' +
                 'headers the site needs).');
    await page.close();
    page = await openPage(allowed.server.url);
    await waitForScreen(page, MENU);
    await page.close();
  } finally {
    for (const copy of [strict, allowed]) {
      copy.server.stop();
      fs.rmSync(copy.dir, {recursive: true, force: true});
    }
  }
});

test('opened from a disk the page says that it must be served, and how', async () => {
  const page = await openPage('file://' + path.join(siteDir, 'index.html'), {cannotStart: true});
  await page.waitForFunction(() => document.getElementById('notice').textContent !== '');
  assert.equal(await notice(page),
               'This page must be served by a web server, not opened from a disk: in its ' +
               'folder run "python3 -m http.server", then open http://localhost:8000/.');
  assert.equal(await page.$eval('#notice', e => e.getAttribute('role')), 'alert');
  await page.close();
});
