// What the browser tests and the web measures share: the built site served on a free port of
// the loopback address, and headless Chromium (Debian's) driven through puppeteer-core.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';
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

// A PNG's pixels ({width, height, pixel(x, y) -> 0xRRGGBB}), for screenshots: 8-bit RGB or
// RGBA, not interlaced, as Chromium writes them.
export function decodePng(bytes) {
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6))
        throw new Error('a PNG of another kind than Chromium writes');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a
                    : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      pixels[y * stride + x] = (line[x] + predicted) & 255;
    }
  }
  const pixel = (x, y) => {
    const i = y * stride + x * channels;
    return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
  };
  return {width, height, pixel};
}

// The centre of a screen cell (row and column from 0) in the page's CSS pixels.
export function cellCentre(page, row, column) {
  return page.$eval('#screen', (canvas, row, column) => {
    const box = canvas.getBoundingClientRect();
    return {x: box.left + (column + 0.5) * box.width / 80,
            y: box.top + (row + 0.5) * box.height / 25};
  }, row, column);
}

// The row and column (from 0) where `text` begins on the screen.
export async function cellOf(page, text) {
  const shown = await screenOf(page);
  const row = shown.text.findIndex(line => line.includes(text));
  if (row < 0) throw new Error('the screen does not show ' + text);
  return {row, column: shown.text[row].indexOf(text)};
}

// A small dBASE III file: two fields, NAME C(8) and AMOUNT N(6,2), and its records.
export function tinyDatabase(records = [['ALPHA', '  1.50'], ['BETA', ' -2.25']]) {
  const fields = [['NAME', 'C', 8, 0], ['AMOUNT', 'N', 6, 2]];
  const recordLength = 1 + fields.reduce((sum, field) => sum + field[2], 0);
  const headerLength = 32 + 32 * fields.length + 1;
  const bytes = Buffer.alloc(headerLength + records.length * recordLength + 1, 0);
  bytes[0] = 0x03;
  bytes.set([124, 12, 24], 1);
  bytes.writeUInt32LE(records.length, 4);
  bytes.writeUInt16LE(headerLength, 8);
  bytes.writeUInt16LE(recordLength, 10);
  fields.forEach(([name, type, width, decimals], i) => {
    const at = 32 + 32 * i;
    bytes.write(name, at, 'latin1');
    bytes.write(type, at + 11, 'latin1');
    bytes[at + 16] = width;
    bytes[at + 17] = decimals;
  });
  bytes[headerLength - 1] = 0x0d;
  records.forEach((record, i) => {
    const at = headerLength + i * recordLength;
    bytes.write(' ' + record[0].padEnd(8) + record[1], at, 'latin1');
  });
  bytes[bytes.length - 1] = 0x1a;
  return bytes;
}

// Puts a database into the program's folder through the panel's file button.
export async function uploadDatabase(page, name, bytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lv-upload-'));
  try {
    fs.writeFileSync(path.join(dir, name), bytes);
    await (await page.$('#upload')).uploadFile(path.join(dir, name));
    await page.waitForFunction(n => [...document.querySelectorAll('#databases a.database')]
                                        .some(a => a.textContent === n), {}, name);
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}
