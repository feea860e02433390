// What every browser test file sets up the same way: the site served and one browser started
// before its tests, both ended after them.
import {after, before} from 'node:test';

import {launchBrowser, serveSite} from './site.mjs';

// Registers the file's hooks; the object's `site` and `browser` are set once `before` has run,
// so tests read them as `shared.site` and `shared.browser`.
export function serveSiteToABrowser() {
  const shared = {site: null, browser: null};
  before(async () => {
    shared.site = await serveSite();
    shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    shared.site?.stop();
  });
  return shared;
}
