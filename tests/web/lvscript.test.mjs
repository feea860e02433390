// The scripted runner built for node gives what the native one gives for the same key
// scripts: the same snapshots, event log, sound and files, byte for byte.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {test} from 'node:test';

import {nativeRunner, nodeRunner, runScripted, sampleFolder} from './site.mjs';

// The screen-picture key's files are the front end's own: a PNG where the build has libpng
// (the native runner), the snapshot's files where it has none (the runner built for node).
const isPicture = (name) => /^(SCREEN\d+\.PNG|screen-\d+\.(json|pbm))$/.test(name);

// Every file below a folder, as relative path -> bytes.
function filesOf(dir, prefix = '') {
  const files = new Map();
  for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
    const relative = path.join(prefix, entry.name);
    if (entry.isDirectory()) {
      for (const [name, bytes] of filesOf(path.join(dir, entry.name), relative))
        files.set(name, bytes);
    } else {
      files.set(relative, fs.readFileSync(path.join(dir, entry.name)));
    }
  }
  return files;
}

const cases = [
  {name: 'generation, then the listing of the new database',
   args: ['--ticks', '1234', 'lvsimu'],
   keys: 'a2{Enter}{Enter}10,2.2{Enter}e3{Enter}test{Enter}{snap done}{Enter}' +
         'e{snap select}{Enter}{snap list}{Enter}{snap menu}{Esc}'},
  {name: 'the coin flips drawn, with their sound',
   args: ['--ticks', '99', '--wav', 'sound.wav', 'lvsimu'],
   keys: 'c{Enter}{snap plot}q{Enter}{snap menu}'},
  {name: 'the confidence intervals drawn',
   args: ['--ticks', '7', 'lvsimu'], keys: 'b{Enter}{snap plot}q{Enter}{snap menu}'},
  {name: 'the central limit histograms drawn',
   args: ['--ticks', '65535', 'lvsimu'], keys: 'd{Enter}{Enter}{snap plot}q{Enter}'},
  {name: 'help, a module that is missing, then one that is there',
   args: ['lvsimu'], program: 'lvdemo',
   keys: '{F1}{snap help}1{snap prompt}c{Enter}{snap back}4'},
  {name: 'the banner with a title', args: ['lvdemo', '--', '/0', 'A', 'TITLE'],
   keys: '{snap banner}{Enter}'},
  {name: 'a picture of the screen and keys typed ahead',
   args: ['lvsimu'], keys: '{Down}{F12}{now}{Down}{Down}{snap moved}'},
];

for (const c of cases) {
  test(c.name, async () => {
    const runs = [];
    for (const runner of [nativeRunner, nodeRunner]) {
      const dir = sampleFolder();
      if (c.program) {
        // A module program in the current folder, found as the native runner finds it.
        fs.writeFileSync(path.join(dir, c.program), '#!/bin/sh\nexit 0\n', {mode: 0o755});
      }
      const run = await runScripted(runner, ['--out', 'out', ...c.args], dir, c.keys);
      const files = filesOf(dir);
      const pictures = [...files.keys()].filter(isPicture);
      for (const name of pictures) files.delete(name);
      runs.push({...run, files, pictures: pictures.length});
      fs.rmSync(dir, {recursive: true, force: true});
    }
    const [native, node] = runs;
    assert.equal(node.errors, native.errors);
    assert.equal(node.status, native.status);
    assert.equal(node.pictures > 0, native.pictures > 0);
    assert.deepEqual([...node.files.keys()].sort(), [...native.files.keys()].sort());
    for (const [name, bytes] of native.files)
      assert.ok(bytes.equals(node.files.get(name)), name + ' differs');
    assert.ok(native.files.has('out/events.log'));
  });
}

// An output folder that cannot be made is the same usage error for both runners.
for (const out of ['/dev/null']) {
  test(`--out ${out} ends both runners alike`, async () => {
    const statuses = [];
    for (const runner of [nativeRunner, nodeRunner]) {
      const dir = sampleFolder();
      const run = await runScripted(runner, ['--out', out, 'lvsimu'], dir, '{Esc}');
      statuses.push(run.status);
      fs.rmSync(dir, {recursive: true, force: true});
    }
    assert.equal(statuses[1], statuses[0]);
    assert.equal(statuses[0], 2);
  });
}
