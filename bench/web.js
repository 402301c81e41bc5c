// SPDX-License-Identifier: MIT
// The web page's budgets, measured in each engine: the size of its files
// gzipped, the time from navigation to its first frame, and the share of
// the browser's animation frames that the viewer draws, in Chromium,
// Firefox and WebKitGTK, each headed on the display it is given (DISPLAY).
// A measurement, not a test: it prints what it saw.
//
//   node bench/web.js BUILD_FOLDER [LOADS [SECONDS [ENGINE...]]]   (bench-web.sh runs it)
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {serve, engines, pageScripts} = require('../tests/browser/browser_driver.js');

const folder = path.resolve(process.argv[2] || 'build/web');
const loads = Number(process.argv[3] || 5);
const seconds = Number(process.argv[4] || 10);
const chosen = process.argv.length > 5 ? process.argv.slice(5) : Object.keys(engines);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function measure(name, url, idleUrl) {
  const engine = engines[name]();
  await engine.start([]);
  try {
    const firsts = [];
    let rate = '';
    for (let i = 0; i < loads; ++i) {
      await engine.open(url);
      // Since navigation began (performance's time origin).
      for (let tries = 0; tries < 200; ++tries) {
        const first = await engine.evaluate('window.__clears.length ? window.__clears[0] : -1');
        if (first >= 0) {
          firsts.push(first);
          break;
        }
        await sleep(25);
      }
      if (i === loads - 1) {
        // Frames over the measuring window, from one second after the first.
        await sleep(1000);
        const counts = 'JSON.stringify([window.__clears.length, window.__ticks.length])';
        const from = JSON.parse(await engine.evaluate(counts));
        await sleep(seconds * 1000);
        const to = JSON.parse(await engine.evaluate(counts));
        const drawn = to[0] - from[0], ticks = to[1] - from[1];
        rate = `${drawn} frames drawn of ${ticks} animation frames over ${seconds} s: ` +
               `${(drawn / ticks).toFixed(4)} (budget at least 0.99), ` +
               `${(ticks / seconds).toFixed(1)} animation frames a second`;
      }
    }
    console.log(`${engine.version}: first frame after navigation, ${firsts.length} loads: ` +
                `median ${median(firsts).toFixed(0)} ms, slowest ${Math.max(...firsts).toFixed(0)} ms ` +
                `(budget 1000 ms)`);
    console.log(`${engine.version}: ${rate}`);
    // The engine's own rate: an empty page's animation frames.
    await engine.open(idleUrl);
    await sleep(1000);
    const from = await engine.evaluate('window.__ticks.length');
    await sleep(seconds * 1000);
    const ticks = (await engine.evaluate('window.__ticks.length')) - from;
    console.log(`${engine.version}: an empty page, ${(ticks / seconds).toFixed(1)} animation frames a second`);
  } finally {
    await engine.end();
  }
}

async function main() {
  let total = 0;
  for (const name of ['pelk-viewer.html', 'pelk-viewer.js', 'pelk-viewer.wasm']) {
    const bytes = fs.readFileSync(path.join(folder, name));
    const gzipped = zlib.gzipSync(bytes, {level: 9}).length;
    total += gzipped;
    console.log(`${name}: ${bytes.length} bytes, ${gzipped} gzipped`);
  }
  console.log(`page files together: ${total} bytes gzipped (${(total / 1024).toFixed(1)} KiB; budget 120 KB)`);
  const single = fs.readFileSync(path.join(folder, 'pelk-viewer-standalone.html'));
  console.log(`pelk-viewer-standalone.html: ${single.length} bytes, ` +
              `${zlib.gzipSync(single, {level: 9}).length} gzipped`);

  const server = await serve(folder);
  server.state.before = '(' + pageScripts.frames + ')();';
  const url = `http://127.0.0.1:${server.address().port}/pelk-viewer.html`;
  const empty = fs.mkdtempSync(path.join(os.tmpdir(), 'pelk-bench-'));
  fs.writeFileSync(path.join(empty, 'empty.html'), '<!doctype html><head><title>empty</title></head>');
  const idle = await serve(empty);
  idle.state.before = server.state.before;
  const idleUrl = `http://127.0.0.1:${idle.address().port}/empty.html`;
  try {
    for (const name of chosen) await measure(name, url, idleUrl);
  } finally {
    server.close();
    idle.close();
    fs.rmSync(empty, {recursive: true, force: true});
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(e);
  process.exit(1);
});
