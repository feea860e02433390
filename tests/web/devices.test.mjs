// The page on the devices of a school: a phone and a tablet (touch, a narrow screen), and
// screens and projectors at several zooms and display scalings.
import assert from 'node:assert/strict';
import {test} from 'node:test';
import {KnownDevices} from 'puppeteer-core';

import {cellCentre, cellOf, decodePng, screenOf, waitForScreen} from './site.mjs';
import {serveSiteToABrowser} from './suite.mjs';

const MENU = 'A) Generate Data Sets';
const HIGHLIGHT = '70';  // the menu's bar in the sample settings' colours
const PICK_BAR = '1f';   // a pick list's bar

const shared = serveSiteToABrowser();

async function openOn(device) {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  page.on('pageerror', error => console.error('page error:', error.message));
  await page.emulate(device);
  await page.goto(shared.site.url);
  await waitForScreen(page, MENU);
  return page;
}

// A tap on the screen where `text` is shown.
async function tapText(page, text) {
  const {row, column} = await cellOf(page, text);
  const at = await cellCentre(page, row, column + 1);
  await page.touchscreen.tap(at.x, at.y);
}

// The screen once the program waits for a key again with nothing left to take, and the page
// moves no bar.
async function settled(page) {
  await page.waitForFunction(() => lvPage.waitingForKey && lvPage.events.length === 0 &&
                                   !pointing, {polling: 20, timeout: 20000});
  return screenOf(page);
}

// The attribute where `text` is shown.
function attributeOf(shown, text) {
  const row = shown.text.findIndex(line => line.includes(text));
  const column = shown.text[row].indexOf(text);
  return shown.attr[row].substr(column * 2, 2);
}

// Types characters as a system keyboard does: text inserted into the focused field, no keys.
async function typeOnKeyboard(page, text) {
  await page.waitForFunction(() => lvPage.waitingForKey, {polling: 20, timeout: 20000});
  await page.keyboard.sendCharacter(text);
  await settled(page);
}

// Types a word as a phone's keyboard composes it: letter by letter as one composition, then
// committed.
async function composeOnKeyboard(page, word) {
  await page.waitForFunction(() => lvPage.waitingForKey, {polling: 20, timeout: 20000});
  const session = await page.createCDPSession();
  for (let i = 1; i <= word.length; ++i) {
    await session.send('Input.imeSetComposition',
                       {text: word.slice(0, i), selectionStart: i, selectionEnd: i});
  }
  await session.send('Input.insertText', {text: word});
  await session.detach();
  await settled(page);
}

async function tapKey(page, label) {
  const [button] =
      await page.$$(`xpath/.//div[@id="keys" or @id="pad"]//button[text()="${label}"]`);
  assert.ok(button, 'a key ' + label + ' on the page');
  await page.waitForFunction(() => lvPage.waitingForKey, {polling: 20, timeout: 20000});
  await button.tap();
  await settled(page);
}

test('a phone held upright shows the whole screen and advises turning it; few pixels smooth it',
     async () => {
  const page = await openOn(KnownDevices['iPhone 13']);
  const fit = await page.$eval('#screen', canvas => {
    const box = canvas.getBoundingClientRect();
    return {left: box.left, right: box.right, viewport: document.documentElement.clientWidth,
            scrollable: document.documentElement.scrollWidth};
  });
  assert.ok(fit.left >= 0, 'the screen starts on the page, at ' + fit.left);
  assert.ok(fit.right <= fit.viewport, 'and ends on it: ' + fit.right + ' of ' + fit.viewport);
  assert.ok(fit.scrollable <= fit.viewport, 'nothing is cut off or to be scrolled to');
  assert.equal(await page.$eval('#notice', e => e.textContent),
               'Turn the device on its side for a larger screen.');
  // Fewer device pixels than the screen has: scaled down, smoothed.
  await page.setViewport({width: 360, height: 640, deviceScaleFactor: 1, isMobile: true,
                          hasTouch: true});
  await page.waitForFunction(() => document.getElementById('screen').className === 'smooth');
  const width = await page.$eval('#screen', canvas => canvas.getBoundingClientRect().width);
  assert.ok(width > 300 && width <= 360 - 16, 'the width there is, at ' + width);
  await page.close();
});

test('on a phone a tap moves the menu bar, a second chooses, and the keys are on the page',
     async () => {
  const page = await openOn(KnownDevices['iPhone 13 landscape']);
  assert.ok(await page.$eval('#pad', pad => !pad.hidden && pad.offsetHeight > 0),
            'the touch keys are shown');
  for (const label of ['↑', '↓', '←', '→', 'Enter', 'Tab', 'F1', 'F12', 'Esc'])
    assert.equal((await page.$$(`xpath/.//button[text()="${label}"]`)).length, 1, label);
  assert.ok(await page.$('#pad button[aria-label="Backspace"]'));
  // On its side the phone shows the screen and every key at once, the screen at twice its
  // size or more (in device pixels): nothing needs scrolling to.
  const outside = await page.evaluate(() => [...document.querySelectorAll(
      '#screen, #keys button, #pad button, #typing')].filter(element => {
    const box = element.getBoundingClientRect();
    return box.left < 0 || box.top < 0 || box.right > innerWidth || box.bottom > innerHeight;
  }).map(element => element.id || element.textContent));
  assert.deepEqual(outside, []);
  assert.ok(await page.$eval('#screen', canvas => Math.round(
                                           canvas.getBoundingClientRect().width *
                                           devicePixelRatio) >= 1280));

  // A tap on item C moves the bar there; the menu still waits.
  await tapText(page, 'C) Flip a Coin');
  let shown = await settled(page);
  assert.equal(attributeOf(shown, 'C) Flip a Coin'), HIGHLIGHT);
  assert.notEqual(attributeOf(shown, MENU), HIGHLIGHT);
  // Across the menu's separator, and back up.
  await tapText(page, '2) Descriptive Statistics');
  shown = await settled(page);
  assert.equal(attributeOf(shown, '2) Descriptive Statistics'), HIGHLIGHT);
  await tapText(page, 'A) Generate');
  shown = await settled(page);
  assert.equal(attributeOf(shown, MENU), HIGHLIGHT);
  // A tap on the separator or outside the menu does nothing.
  await tapText(page, '═════');
  await tapText(page, 'No database currently open');
  assert.deepEqual(await settled(page), shown);

  // A second tap on the bar's line chooses it; the field and the keys type the rest.
  await tapText(page, MENU);
  await waitForScreen(page, 'How many variables');
  await page.tap('#typing');
  await typeOnKeyboard(page, '2');
  await tapKey(page, 'Enter');
  // A pick list: the first tap moves its bar, the second chooses.
  await waitForScreen(page, 'Exponential Distribution');
  await tapText(page, 'Uniform Distribuion');
  shown = await settled(page);
  assert.equal(attributeOf(shown, 'Uniform Distribuion'), PICK_BAR);
  await tapText(page, 'Normal Distribution');
  await settled(page);
  await tapText(page, 'Normal Distribution');
  await waitForScreen(page, 'Enter Mean, S.D.');
  await typeOnKeyboard(page, '10,2.2');
  await tapKey(page, '⌫');
  await typeOnKeyboard(page, '2');
  await tapKey(page, 'Enter');
  await waitForScreen(page, 'For variable number  2');
  await tapText(page, 'Exponential Distribution');
  await settled(page);
  await tapText(page, 'Exponential Distribution');
  await waitForScreen(page, 'Enter sample size');
  await typeOnKeyboard(page, '3');
  await tapKey(page, 'Enter');
  // The name composed as a word: typed once.
  await composeOnKeyboard(page, 'test');
  assert.equal(await page.$eval('#typing', field => field.value), ' ');
  await tapKey(page, 'Enter');
  await waitForScreen(page, 'Database contains 3 records.');
  // A tap beside the window's words does nothing; one on "Press Enter" is Enter.
  await tapText(page, 'records.');
  await tapText(page, 'Database contains');
  assert.match((await settled(page)).text.join('\n'), /Database contains 3 records\./);
  await tapText(page, 'Press Enter');
  await waitForScreen(page, MENU);
  await page.waitForFunction(() => [...document.querySelectorAll('#databases a.database')]
                                       .some(a => a.textContent === 'TEST.dbf'));

  // Esc ends LVSIMU; a tap starts it again.
  await tapKey(page, 'Esc');
  await waitForScreen(page, 'Press any key to start LVSIMU again.');
  await tapText(page, 'Press any key');
  await waitForScreen(page, MENU);
  await page.close();
});

test('a click on a menu line moves the bar there, and a second click chooses it', async () => {
  const page = await openOn({viewport: {width: 1300, height: 900},
                             userAgent: await shared.browser.userAgent()});
  const click = async text => {
    const {row, column} = await cellOf(page, text);
    const at = await cellCentre(page, row, column + 1);
    await page.mouse.click(at.x, at.y);
  };
  await click('E) List values');
  assert.equal(attributeOf(await settled(page), 'E) List values'), HIGHLIGHT);
  assert.ok(await page.$eval('#pad', pad => pad.hidden), 'no touch keys with a mouse');
  await click('E) List values');
  await waitForScreen(page, snap => !snap.text.join('\n').includes(MENU));
  await page.close();
});

// The scale: device pixels per screen pixel, whole (1.5 where 2 does not fit but 1.5 does) and
// the largest that fits, at the zooms and display scalings of school screens and projectors.
const SCALES = [
  // [viewport width, height, device pixels per CSS pixel, device pixels per screen pixel]
  [1024, 768, 1, 1.5],
  [1024, 768, 1.25, 1.5],
  [1024, 768, 1.5, 2],
  [1024, 768, 2, 3],
  [1280, 720, 1, 1.5],
  [1280, 720, 1.25, 1.5],
  [1280, 720, 1.5, 2],
  [1280, 720, 2, 3],
  [1920, 1080, 1.25, 3],
];

// Every run of one colour along the rows of a screenshot of the canvas is a whole number of
// `scale` device pixels long: strokes are even.
function unevenRuns(png, scale) {
  const uneven = [];
  for (let y = 0; y < png.height; y += 7) {
    let start = 0;
    for (let x = 1; x <= png.width; ++x) {
      if (x < png.width && png.pixel(x, y) === png.pixel(start, y)) continue;
      if ((x - start) % scale !== 0) uneven.push(`row ${y}: ${x - start} pixels at ${start}`);
      start = x;
    }
  }
  return uneven;
}

// The canvas's box on the page, in CSS pixels.
function screenBox(page) {
  return page.$eval('#screen', canvas => {
    const r = canvas.getBoundingClientRect();
    return {x: r.left + scrollX, y: r.top + scrollY, width: r.width, height: r.height};
  });
}

test('the screen takes whole device pixels, the largest that fit, on every screen', async () => {
  for (const [width, height, ratio, expected] of SCALES) {
    const context = await shared.browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({width, height, deviceScaleFactor: ratio});
    await page.goto(shared.site.url);
    await waitForScreen(page, MENU);
    const box = await screenBox(page);
    const what = `${width} x ${height} at ${ratio}`;
    assert.deepEqual([box.width * ratio, box.height * ratio].map(Math.round),
                     [640 * expected, 400 * expected], what);
    assert.ok(Math.abs(box.x * ratio - Math.round(box.x * ratio)) < 0.01 &&
                  Math.abs(box.y * ratio - Math.round(box.y * ratio)) < 0.01,
              what + ': on whole device pixels');
    if (Number.isInteger(expected)) {
      // The whole page in device pixels, the screen cut out of it where it lies.
      const page_ = decodePng(Buffer.from(await page.screenshot({type: 'png'})));
      const [left, top] = [Math.round(box.x * ratio), Math.round(box.y * ratio)];
      const png = {width: 640 * expected, height: 400 * expected,
                   pixel: (x, y) => page_.pixel(left + x, top + y)};
      assert.deepEqual(unevenRuns(png, expected).slice(0, 5), [], what + ': strokes even');
    }
    await context.close();
  }
});

test('a zoom keeps the screen at its device pixels where they still fit', async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 1920, height: 1080, deviceScaleFactor: 1});
  await page.goto(shared.site.url);
  await waitForScreen(page, MENU);
  const devicePixels = async () => {
    const box = await screenBox(page);
    const ratio = await page.evaluate(() => devicePixelRatio);
    return [box.width * ratio, box.height * ratio].map(Math.round);
  };
  assert.deepEqual(await devicePixels(), [1280, 800]);
  // 125 %: the page has 1536 x 864 CSS pixels of 1.25 device pixels each.
  await page.setViewport({width: 1536, height: 864, deviceScaleFactor: 1.25});
  await page.waitForFunction(() => document.getElementById('screen').style.width === '1024px');
  assert.deepEqual(await devicePixels(), [1280, 800]);
  await context.close();
});

test('in full screen the screen takes the largest scale the whole screen allows', async () => {
  // [viewport, the screen's width beside the panel, in full screen]
  for (const [width, height, beside, full] of [[1400, 850, 960, 1280], [1280, 720, 960, 960],
                                               [1024, 600, 640, 960]]) {
    const context = await shared.browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({width, height});
    await page.goto(shared.site.url);
    await waitForScreen(page, MENU);
    const box = () => page.$eval('#screen', canvas => {
      const r = canvas.getBoundingClientRect();
      return {top: r.top, width: r.width, bottom: r.bottom};
    });
    assert.equal((await box()).width, beside, `${width} x ${height}`);
    // The page's own listener came first, so once this one has run the page has acted on the
    // change (a resize before it may already have given the screen its width).
    await page.evaluate(() => {
      window.fullScreenHandled = new Promise(
          resolve => document.addEventListener('fullscreenchange', resolve, {once: true}));
    });
    await page.click('#full-screen');
    await page.waitForFunction(() => document.fullscreenElement);
    await page.evaluate(() => window.fullScreenHandled);
    await page.waitForFunction(w => document.getElementById('screen').offsetWidth === w, {}, full);
    const shown = await box();
    assert.ok(shown.top >= 0 && shown.bottom <= height, `${width} x ${height}: all of it shows`);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');
    await context.close();
  }
});

test('a browser whose resize observer has no device pixel boxes (Safari) runs the page',
     async () => {
  const context = await shared.browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', error => errors.push(error.message));
  await page.evaluateOnNewDocument(() => {
    const observe = ResizeObserver.prototype.observe;
    ResizeObserver.prototype.observe = function(target, options) {
      if (options && options.box === 'device-pixel-content-box')
        throw new TypeError('not a valid enum value of type ResizeObserverBoxOptions');
      return observe.call(this, target, options);
    };
  });
  await page.setViewport({width: 1024, height: 768});
  await page.goto(shared.site.url);
  await waitForScreen(page, MENU);
  assert.deepEqual(errors, []);
  assert.equal(await page.$eval('#screen', canvas => canvas.getBoundingClientRect().width), 960);
  await context.close();
});

test('a tap on a question\'s choice answers it, once nothing is typed after the question',
     async () => {
  const page = await openOn(KnownDevices['iPad Mini landscape']);
  // The swap-disk question of a module that is not in the page: (C)ancel.
  await tapText(page, '1) Data Entry');
  await settled(page);
  await tapText(page, '1) Data Entry');
  await waitForScreen(page, '(C)ancel request');
  await tapText(page, '(C)ancel');
  await waitForScreen(page, MENU);

  // The coin flips' question: with something typed after it a tap types nothing more; then
  // Backspace, and (Q)uit goes back to the menu.
  await tapText(page, 'C) Flip a Coin');
  await settled(page);
  await tapText(page, 'C) Flip a Coin');
  await waitForScreen(page, 'Press Enter to Continue');
  await tapText(page, 'Press Enter');
  await waitForScreen(page, snap => snap.mode !== 0 && snap.text.join('\n').includes('(Q)uit'));
  await page.tap('#typing');
  await typeOnKeyboard(page, 'x');
  await tapText(page, '(Q)uit');
  assert.match((await settled(page)).text[24], /\(Q\)uit :x\s*$/);
  await tapKey(page, '⌫');
  await tapText(page, '(Q)uit');
  await waitForScreen(page, MENU);
  await page.close();
});
