// The site as a teacher deploys it: file names that carry their content's hash, a new version
// that reaches the next load, the page without the network once it was loaded, and the web app
// manifest that makes it installable.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {launchBrowser, serveSite, siteDir, waitForScreen} from './site.mjs';

const MENU = 'A) Generate Data Sets';
// The files whose names stay as they are: the page, its worker and its manifest, the icons.
const FIXED_NAMES = /^(|index\.html|sw\.js|manifest\.webmanifest|icons\/[^/]+)$/;

let browser;

before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// A copy of the site of its own, served: tests that change it or stop its server.
async function siteCopy() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-site-'));
  fs.cpSync(siteDir, dir, {recursive: true});
  const served = await serveSite(dir);
  return {dir, ...served, remove: () => {
    served.stop();
    fs.rmSync(dir, {recursive: true, force: true});
  }};
}

// Loads the page and waits until its service worker controls it, every file of the site kept.
async function openKept(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  await waitForScreen(page, MENU);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {polling: 50});
  return page;
}

const shortHash = bytes => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 16);

test('every file the page loads, but the page itself, is named by its content\'s hash',
     async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const loaded = [];
  page.on('requestfinished', request => loaded.push(new URL(request.url()).pathname.slice(1)));
  const served = await serveSite();
  try {
    await page.goto(served.url);
    await waitForScreen(page, MENU);
    const hashed = loaded.filter(name => !FIXED_NAMES.test(name));
    assert.deepEqual(hashed.map(name => name.replace(/\.[0-9a-f]{16}\./, '.')).sort(),
                     ['lumavero.js', 'lumavero.wasm', 'page.css', 'page.js']);
    for (const name of hashed) {
      const hash = /\.([0-9a-f]{16})\./.exec(name)[1];
      assert.equal(hash, shortHash(fs.readFileSync(path.join(siteDir, name))), name);
    }
    // Nothing of another name is there to be loaded by mistake.
    for (const name of fs.readdirSync(siteDir))
      assert.ok(FIXED_NAMES.test(name) || hashed.includes(name) || name === 'icons', name);
  } finally {
    served.stop();
    await context.close();
  }
});

test('a page loaded once starts without the network, with its files', async () => {
  const site = await siteCopy();
  try {
    const context = await browser.createBrowserContext();
    const page = await openKept(context, site.url);
    await page.evaluate(() => FS.writeFile('/lumavero/KEPT.dbf', new Uint8Array(40)));
    await page.evaluate(() => Module.lvStore.keep());
    site.stop();
    await page.reload();
    await waitForScreen(page, MENU);
    assert.ok(await page.evaluate(() => FS.analyzePath('/lumavero/KEPT.dbf').exists));
    // A new tab too, and with the address a test gives.
    const other = await context.newPage();
    await other.goto(site.url + '?ticks=5');
    await waitForScreen(other, MENU);
    await context.close();
  } finally {
    site.remove();
  }
});

test('a new version of the site reaches the next load, never mixed with the old one',
     async () => {
  const site = await siteCopy();
  try {
    const context = await browser.createBrowserContext();
    const page = await openKept(context, site.url);
    // The teacher puts a new version in place: another page.js, under its own hashed name.
    const index = fs.readFileSync(path.join(site.dir, 'index.html'), 'utf8');
    const oldName = /page\.[0-9a-f]{16}\.js/.exec(index)[0];
    const script = fs.readFileSync(path.join(site.dir, oldName), 'utf8') +
                   '\nwindow.newVersion = true;\n';
    const newName = `page.${shortHash(script)}.js`;
    fs.writeFileSync(path.join(site.dir, newName), script);
    fs.rmSync(path.join(site.dir, oldName));
    fs.writeFileSync(path.join(site.dir, 'index.html'), index.replace(oldName, newName));
    await page.reload();
    await waitForScreen(page, MENU);
    assert.equal(await page.evaluate(() => window.newVersion), true);
    await context.close();
  } finally {
    site.remove();
  }
});

test('the web app manifest names the program, its start and its icons', async () => {
  const site = await siteCopy();
  try {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(site.url);
    await waitForScreen(page, MENU);
    const session = await page.createCDPSession();
    const {url, errors, data} = await session.send('Page.getAppManifest');
    assert.equal(url, site.url + 'manifest.webmanifest');
    assert.deepEqual(errors, []);
    const manifest = JSON.parse(data);
    assert.equal(manifest.name, 'LUMAVERO Data Generation and Simulations');
    assert.equal(new URL(manifest.start_url, url).href, site.url);
    assert.ok(manifest.icons.some(icon => icon.sizes === '256x256'));
    for (const icon of manifest.icons) {
      const bytes = fs.readFileSync(path.join(site.dir, icon.src));
      assert.ok(bytes.length > 0, icon.src);
      const loaded = await page.evaluate(async src => (await fetch(src)).ok, icon.src);
      assert.ok(loaded, icon.src);
    }
    await context.close();
  } finally {
    site.remove();
  }
});
