// What the browser tests and the web measures share: the built site served on a free port of
// the loopback address, and headless Chromium (Debian's) driven through puppeteer-core.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import puppeteer from 'puppeteer-core';

export const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const siteDir = process.env.LV_WEB_SITE || path.join(top, 'build-web/site');

// Serves the site with python's static server on a port the system picks; resolves to
// {url, stop}. The server is ended by its process id. A server that does not start says why:
// what it wrote to stderr until then.
export function serveSite(dir = siteDir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1'],
                         {cwd: dir, stdio: ['ignore', 'pipe', 'pipe']});
    let said = '';
    let errors = '';
    let settled = false;
    const fail = why => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      reject(new Error('the web server did not start: ' + why +
                       (errors ? '\n' + errors : said ? '\n' + said : '')));
    };
    const timer = setTimeout(() => {
      server.kill();
      fail('no port after 10 s');
    }, 10000);
    server.stdout.on('data', data => {
      said += data;
      const port = /port (\d+)/.exec(said);
      if (!port || settled) return;
      settled = true;
      clearTimeout(timer);
      resolve({
        url: `http://127.0.0.1:${port[1]}/`,
        stop: () => {
          try {
            process.kill(server.pid);
          } catch (e) {
          }
        },
      });
    });
    // Until the port shows, what it says is why it failed; after, it is the request log.
    server.stderr.on('data', data => {
      if (!settled) errors += data;
    });
    server.on('error', error => fail(error.message));
    server.on('close', (status, signal) => fail(`it ended (${signal || 'status ' + status})`));
  });
}

// Headless Chromium with a fresh profile; no sandbox only where it cannot have one (as root).
export async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: process.env.LV_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args,
      ignoreDefaultArgs: ['--enable-automation'],
    });
  } catch (error) {
    fs.rmSync(profile, {recursive: true, force: true});
    throw error;
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  browser.profile = profile;
  return browser;
}

// The screen the page shows, as the scripted runner's snapshot ({mode, cursor, text, attr}).
export function screenOf(page) {
  return page.evaluate(() => window.lumaveroScreen ? window.lumaveroScreen() : null);
}

// Waits until the screen's text has `wanted` in it (a string or a predicate on the snapshot).
export async function waitForScreen(page, wanted, timeoutMs = 15000) {
  const test = typeof wanted === 'function' ? wanted
                                            : snap => snap.text.join('\n').includes(wanted);
  const end = Date.now() + timeoutMs;
  let snap = null;
  for (;;) {
    try {
      snap = await screenOf(page);
    } catch (e) {
      snap = null;  // the page is loading
    }
    if (snap && snap.text && test(snap)) return snap;
    if (Date.now() > end) {
      throw new Error('the screen never showed ' + wanted + '; it shows:\n' +
                      (snap && snap.text ? snap.text.join('\n') : '(nothing)'));
    }
    await new Promise(resolve => setTimeout(resolve, 50));
  }
}

// The page's keyboard names of a key script's named keys.
const PAGE_KEYS = {
  Enter: 'Enter', Esc: 'Escape', BS: 'Backspace', Tab: 'Tab', F1: 'F1', F12: 'F12',
  Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight', Home: 'Home',
  End: 'End', PgUp: 'PageUp', PgDn: 'PageDown', Del: 'Delete',
};

// The keys of a key script ("a2{Enter}"), as the page's keyboard names them.
export function keysOf(script) {
  const keys = [];
  for (let i = 0; i < script.length;) {
    if (script[i] === '{') {
      const close = script.indexOf('}', i);
      const name = script.slice(i + 1, close);
      if (!PAGE_KEYS[name]) throw new Error('no page key for {' + name + '}');
      keys.push(PAGE_KEYS[name]);
      i = close + 1;
    } else {
      keys.push(script[i++]);
    }
  }
  return keys;
}

// Types a key script on the screen, each key when the program waits for one (as the scripted
// runner does), and waits until the program has read the last one.
export async function typeKeys(page, script) {
  await page.focus('#screen');
  for (const key of keysOf(script)) {
    await page.waitForFunction(() => lvPage.waitingForKey && lvPage.events.length === 0,
                               {polling: 20, timeout: 20000});
    await page.keyboard.press(key);
  }
  await page.waitForFunction(() => lvPage.events.length === 0, {polling: 20, timeout: 20000});
}

// Runs the native scripted runner in `dir` (made and given the sample settings when missing);
// resolves to its exit status. The folder's files are the run's result.
export const nativeBuild = process.env.LV_NATIVE_BUILD || path.join(top, 'build');

export function sampleFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-web-test-'));
  for (const name of ['lvcfg.ini', 'LVMENU.INI'])
    fs.copyFileSync(path.join(top, 'run', name), path.join(dir, name));
  return dir;
}

export function runScripted(command, args, dir, keys) {
  return new Promise((resolve, reject) => {
    const child = spawn(command[0], [...command.slice(1), ...args], {cwd: dir,
                                                                     stdio: ['pipe', 'ignore', 'pipe']});
    let errors = '';
    child.stderr.on('data', data => errors += data);
    child.on('error', reject);
    child.on('close', status => resolve({status, errors}));
    child.stdin.end(keys);
  });
}

export const nativeRunner = [path.join(nativeBuild, 'lvscript')];
export const nodeRunner = ['node', '--no-experimental-fetch', path.join(top, 'build-web/lvscript.js')];
