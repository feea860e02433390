// The browser version's measures: the size of what a browser loads, the time from loading the
// page to its first picture, the CPU of the whole browser while the program waits at the menu
// (beside a blank page's), and the longest stretch a plot keeps the page from painting.
// Usage: node bench/web/measure.mjs [SECONDS]   (the idle measures' length; 10 by default)
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {launchBrowser, serveSite, siteDir, typeKeys, waitForScreen} from '../../tests/web/site.mjs';

const idleSeconds = Number(process.argv[2] || 10);
const MENU = 'A) Generate Data Sets';
const clockTicks = Number(execFileSync('getconf', ['CLK_TCK'], {encoding: 'utf8'}));

function sizes() {
  let raw = 0;
  let gzip = 0;
  // The program's files, named by their content's hash (lumavero.HASH.wasm).
  const program = fs.readdirSync(siteDir).filter(name => /^lumavero\.[0-9a-f]+\.(wasm|js)$/.test(name));
  if (program.length !== 2) throw new Error('the site has no program: ' + siteDir);
  for (const name of program) {
    const bytes = fs.readFileSync(path.join(siteDir, name));
    raw += bytes.length;
    gzip += zlib.gzipSync(bytes, {level: 9}).length;
  }
  return {raw, gzip};
}

// CPU seconds used so far by a process and all its descendants (from /proc/PID/stat).
function treeCpuSeconds(rootPid) {
  const stats = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(entry), {ppid: Number(fields[1]),
                                ticks: Number(fields[11]) + Number(fields[12])});
    } catch (e) {
      // ended meanwhile
    }
  }
  let ticks = 0;
  const todo = [rootPid];
  while (todo.length > 0) {
    const pid = todo.pop();
    ticks += stats.get(pid)?.ticks || 0;
    for (const [child, stat] of stats) if (stat.ppid === pid) todo.push(child);
  }
  return ticks / clockTicks;
}

async function idleCpuMs(url, ready) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await ready(page);
    await new Promise(resolve => setTimeout(resolve, 1000));  // let the loading settle
    const pid = browser.process().pid;
    const before = treeCpuSeconds(pid);
    await new Promise(resolve => setTimeout(resolve, idleSeconds * 1000));
    return Math.round((treeCpuSeconds(pid) - before) * 1000);
  } finally {
    await browser.close();
  }
}

const site = await serveSite();
try {
  const size = sizes();

  const firstPictures = [];
  const browser = await launchBrowser();
  let longestTask = 0;
  try {
    for (let i = 0; i < 5; ++i) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(site.url);
      await page.waitForFunction(() => lvPage.firstPictureAt !== null);
      firstPictures.push(await page.evaluate(() => lvPage.firstPictureAt));
      await context.close();
    }
    // The longest task of the page's main thread while the coin flips are drawn.
    const page = await browser.newPage();
    await page.goto(site.url);
    await waitForScreen(page, MENU);
    await page.evaluate(() => {
      window.longestTask = 0;
      new PerformanceObserver(list => {
        for (const entry of list.getEntries())
          window.longestTask = Math.max(window.longestTask, entry.duration);
      }).observe({type: 'longtask'});
    });
    await typeKeys(page, 'c{Enter}');
    await waitForScreen(page, snap => snap.mode !== 0 && snap.text.join('\n').includes('(Q)uit'));
    longestTask = await page.evaluate(() => window.longestTask);
  } finally {
    await browser.close();
  }
  firstPictures.sort((a, b) => a - b);

  const menuCpu = await idleCpuMs(site.url, page => waitForScreen(page, MENU));
  const blankCpu = await idleCpuMs('about:blank', async () => {});

  const kb = bytes => (bytes / 1024).toFixed(1) + ' KB';
  const lines = [
    `wasm + js: ${kb(size.raw)} raw, ${kb(size.gzip)} gzip (goal: under 300 KB gzip)`,
    `page load to first picture: median ${firstPictures[2].toFixed(0)} ms, ` +
        `longest ${firstPictures[4].toFixed(0)} ms of 5 loads (goal: under 200 ms)`,
    `whole browser's CPU over ${idleSeconds} s: ${menuCpu} ms idle at the menu, ` +
        `${blankCpu} ms on a blank page (goal: no more than the blank page)`,
    `longest task while the coin flips are drawn: ${longestTask.toFixed(0)} ms ` +
        `(0: none over 50 ms)`,
  ];
  console.log('Web measures:\n  ' + lines.join('\n  '));
} finally {
  site.stop();
}
