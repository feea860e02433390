// What a browser downloads to start the program (its wasm and JavaScript, as a server sends them
// gzipped) stays under 300 KB: a school's slow line or a phone's data plan loads it in seconds.
// The build measured is the one the other browser tests run.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';
import zlib from 'node:zlib';

import {siteDir} from './site.mjs';

const LIMIT = 300 * 1024;

// The program's own files: its module and its wasm, whatever the build names them after.
function programFiles() {
  return fs.readdirSync(siteDir).filter(name => /^lumavero\b.*\.(wasm|js)$/.test(name));
}

test('the program a browser downloads is under 300 KB gzipped', () => {
  const files = programFiles();
  assert.ok(files.some(name => name.endsWith('.wasm')), `no wasm in ${siteDir}: ${files}`);
  assert.ok(files.some(name => name.endsWith('.js')), `no JavaScript in ${siteDir}: ${files}`);
  const sizes = files.map(name => {
    const bytes = fs.readFileSync(path.join(siteDir, name));
    return {name, gzip: zlib.gzipSync(bytes, {level: 9}).length};
  });
  const total = sizes.reduce((sum, file) => sum + file.gzip, 0);
  assert.ok(total < LIMIT, `${total} bytes gzipped (${sizes.map(f => `${f.name} ${f.gzip}`)})`);
});
