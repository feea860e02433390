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
// {url, stop}. The server is ended by its process id.
export function serveSite(dir = siteDir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1'],
                         {cwd: dir, stdio: ['ignore', 'pipe', 'pipe']});
    let said = '';
    const timer = setTimeout(() => {
      server.kill();
      reject(new Error('the web server did not start: ' + said));
    }, 10000);
    server.stdout.on('data', data => {
      said += data;
      const port = /port (\d+)/.exec(said);
      if (!port) return;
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
    server.stderr.on('data', () => {});  // the request log
    server.on('error', reject);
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
  const browser = await puppeteer.launch({
    executablePath: process.env.LV_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    ignoreDefaultArgs: ['--enable-automation'],
  });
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
