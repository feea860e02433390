// The page for a screen reader and for the keyboard alone: the screen's text in the
// accessibility tree and its changes said, the focus moved out of the screen and back, the
// notice when the screen has lost the keyboard, and a focus ring that shows.
import assert from 'node:assert/strict';
import {test} from 'node:test';

import {tinyDatabase, typeKeys, uploadDatabase, waitForScreen} from './site.mjs';
import {serveSiteToABrowser} from './suite.mjs';

const MENU = 'A) Generate Data Sets';

const shared = serveSiteToABrowser();

async function openPage() {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  page.on('pageerror', error => console.error('page error:', error.message));
  await page.setViewport({width: 1300, height: 900});
  await page.goto(shared.site.url);
  await waitForScreen(page, MENU);
  return page;
}

// Every name in the accessibility tree as a screen reader gets it, in order.
async function namesInTree(page) {
  const names = [];
  const walk = node => {
    if (node.name) names.push(node.name);
    for (const child of node.children || []) walk(child);
  };
  walk(await page.accessibility.snapshot());
  return names;
}

// Waits until the tree has a name that `wanted` matches (a string it holds, or a pattern).
async function waitForName(page, wanted) {
  const matches = name => typeof wanted === 'string' ? name.includes(wanted) : wanted.test(name);
  let names = [];
  for (let i = 0; i < 100; ++i) {
    names = await namesInTree(page);
    if (names.some(matches)) return names;
    await new Promise(resolve => setTimeout(resolve, 50));
  }
  throw new Error('the accessibility tree never held ' + wanted + '; it holds:\n' +
                  names.join('\n'));
}

const spoken = page => page.$eval('#spoken', e => e.textContent);

test('a screen reader reads the menu, the line under the bar, and hears the bar move',
     async () => {
  const page = await openPage();
  const names = await waitForName(page, 'Selected: A) Generate Data Sets');
  for (const line of ['B) 95% Confidence Interval Simulation', 'Esc) QUIT:End the program',
                      'No database currently open LVSIMU:Data Generation and Simulations'])
    assert.ok(names.includes(line), line + ' is in the tree');
  assert.ok(!names.some(name => /[│┌═]/.test(name)), 'no frame characters are read');
  assert.equal(await page.$eval('#spoken', e => e.getAttribute('aria-live')), 'polite');
  assert.match(await spoken(page),
               /\nSelected: A\) Generate Data Sets\nB\) 95% Confidence Interval Simulation\n/);
  assert.equal(await page.$eval('#mirror', e => getComputedStyle(e).display), 'block');

  await typeKeys(page, '{Down}');
  await waitForName(page, 'Selected: B) 95% Confidence Interval Simulation');
  assert.equal(await spoken(page), 'B) 95% Confidence Interval Simulation');
  assert.ok(!(await namesInTree(page)).includes('Selected: A) Generate Data Sets'));
  await page.close();
});

test('a new window is said with its prompt, and typing in its field is not said again',
     async () => {
  const page = await openPage();
  await typeKeys(page, 'a');
  await waitForScreen(page, 'How many variables');
  assert.equal(await spoken(page), 'How many variables to create (enter 1 to 10)');
  await page.evaluate(() => document.getElementById('spoken').textContent = 'before');
  await typeKeys(page, '2');
  assert.equal(await spoken(page), 'before');
  await typeKeys(page, '{Enter}');
  await waitForScreen(page, 'Choose PDF');
  assert.equal(await spoken(page), 'For variable number 1 Choose PDF to Use\n' +
                                   'Selected: Normal Distribution\nUniform Distribuion\n' +
                                   'Exponential Distribution');
  await page.close();
});

test('the rows of a listing are in the accessibility tree', async () => {
  const page = await openPage();
  await uploadDatabase(page, 'tiny.dbf', tinyDatabase());
  await typeKeys(page, 'e');
  await waitForScreen(page, 'tiny.dbf');
  await typeKeys(page, 'tiny{Enter}');
  await waitForScreen(page, 'ALPHA');
  const names = await waitForName(page, /ALPHA\s+1\.50/);
  assert.ok(names.some(name => /BETA\s+-2\.25/.test(name)), 'the second record too');
  assert.match(await spoken(page), /ALPHA\s+1\.50/);
  await page.close();
});

test('the coin flips\' results are read from the graphics screen, and said', async () => {
  const page = await openPage();
  await typeKeys(page, 'c{Enter}');
  await waitForScreen(page, snap => snap.mode !== 0 && snap.text.join('\n').includes('(Q)uit'));
  // The results are read as one label, apart from the axis's labels beside them.
  const results =
      /^RESULTS\.\.\. NUMBER HEADS: (\d+) NUMBER TAILS: (\d+) PROPORTION HEADS (0?\.\d+)$/;
  const names = await waitForName(page, results);
  const [, heads, tails, proportion] = names.find(name => results.test(name)).match(results);
  assert.equal(Number(heads) + Number(tails), 100);
  assert.equal(Number(proportion), Number(heads) / 100);
  for (const text of ['A graphics screen (a plot), with this text:',
                      'Relative Cumulative Frequency of Heads- Fair Coin Flip',
                      'Expected Value= 0.50', 'Choose: (R)epeat Simulation (E)xplain or (Q)uit :'])
    assert.ok(names.includes(text), text);
  const said = (await spoken(page)).split('\n');
  assert.equal(said[0], 'A graphics screen (a plot), with this text:');
  assert.ok(said.some(line => results.test(line)), 'the results are said');
  await page.close();
});

// The contrast of two colours, as WCAG defines it.
function contrast(a, b) {
  const luminance = colour => {
    const [r, g, b] = colour.match(/\d+/g).slice(0, 3).map(Number).map(c => {
      const s = c / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (high + 0.05) / (low + 0.05);
}

const focused = page => page.evaluate(() => document.activeElement.id ||
                                             document.activeElement.textContent.trim());
const noticeShown = page => page.$eval('#focus-notice', e => !e.hidden && e.offsetHeight > 0);

test('F6 moves from the screen to the panel, Tab reaches its controls, F6 goes back',
     async () => {
  const page = await openPage();
  assert.equal(await focused(page), 'screen');
  assert.equal(await noticeShown(page), false);
  // Tab and Esc stay the program's: the screen keeps the focus.
  await typeKeys(page, '{Tab}');
  assert.equal(await focused(page), 'screen');

  await page.keyboard.press('F6');
  assert.notEqual(await focused(page), 'screen');
  assert.equal(await noticeShown(page), true);
  assert.match(await page.$eval('#focus-notice', e => e.textContent),
               /click here or press F6 to type into it/);
  // Tab goes through the panel, and after its last control back to the screen.
  const reached = new Set([await focused(page)]);
  for (let i = 0; i < 20 && !reached.has('screen'); ++i) {
    await page.keyboard.press('Tab');
    reached.add(await focused(page));
  }
  assert.ok(reached.has('screen'));
  for (const control of ['upload', 'save-settings', 'restore-settings'])
    assert.ok(reached.has(control), control + ' is reached by Tab');
  // The program took none of these keys: the menu is as it was.
  await waitForScreen(page, snap => snap.attr[4].includes('70'));

  // To the panel once more, and F6 back.
  await page.keyboard.press('F6');
  assert.notEqual(await focused(page), 'screen');
  await page.keyboard.press('F6');
  assert.equal(await focused(page), 'screen');
  assert.equal(await noticeShown(page), false);
  await typeKeys(page, '{Down}');
  await waitForScreen(page, snap => snap.attr[5].includes('70'));

  // A click on the panel leaves the screen without the keyboard; a click on the notice gives
  // it back.
  await page.click('#files h2');
  await page.evaluate(() => document.activeElement.blur());
  await page.waitForFunction(() => !document.getElementById('focus-notice').hidden);
  await page.click('#focus-notice');
  assert.equal(await focused(page), 'screen');
  await page.close();
});

test('the focus ring shows at 3 : 1 or more, on the screen and on the panel', async () => {
  const page = await openPage();
  const ring = () => page.evaluate(() => {
    const element = document.activeElement;
    const style = getComputedStyle(element);
    let around = element.parentElement;
    while (getComputedStyle(around).backgroundColor === 'rgba(0, 0, 0, 0)')
      around = around.parentElement;
    return {style: style.outlineStyle, width: parseFloat(style.outlineWidth),
            colour: style.outlineColor, background: getComputedStyle(around).backgroundColor};
  });
  const screen = await ring();
  assert.notEqual(screen.style, 'none');
  assert.ok(screen.width >= 2, 'the ring is ' + screen.width + ' pixels wide');
  assert.ok(contrast(screen.colour, screen.background) >= 3,
            `${screen.colour} on ${screen.background}`);
  await page.keyboard.press('F6');
  await page.keyboard.press('Tab');
  const id = await focused(page);
  const control = await ring();
  assert.notEqual(control.style, 'none');
  assert.ok(contrast(control.colour, control.background) >= 3,
            `${id}: ${control.colour} on ${control.background}`);
  await page.close();
});
