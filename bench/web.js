// SPDX-License-Identifier: MIT
// The web page's budgets, measured: the size of its files gzipped, the time
// from navigation to its first frame, and the share of the browser's
// animation frames that the viewer draws, in headless Chromium. A
// measurement, not a test: it prints what it saw.
//
//   node bench/web.js BUILD_FOLDER [LOADS [SECONDS]]   (bench-web.sh runs it)
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {serve, startChromium, chromium} = require('../tests/web/browser_driver.js');

const folder = path.resolve(process.argv[2] || 'build/web');
const loads = Number(process.argv[3] || 5);
const seconds = Number(process.argv[4] || 10);

// Counts, from before the page's own script runs, the frames the viewer
// draws (each one starts with one clear) and the browser's animation frames.
function countFrames() {
  window.__clears = [];
  const clear = WebGLRenderingContext.prototype.clear;
  WebGLRenderingContext.prototype.clear = function(mask) {
    window.__clears.push(performance.now());
    return clear.call(this, mask);
  };
  window.__ticks = [];
  const tick = (time) => {
    window.__ticks.push(time);
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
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
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pelk-bench-'));
  const chrome = await startChromium(profile);
  try {
    const browser = await chromium.connectOverCDP(chrome.endpoint);
    const context = browser.contexts()[0];
    const url = `http://127.0.0.1:${server.address().port}/pelk-viewer.html`;
    const firsts = [];
    for (let i = 0; i < loads; ++i) {
      const page = await context.newPage();
      await page.bringToFront();
      await page.addInitScript(countFrames);
      await page.goto(url);
      await page.waitForFunction(() => window.__clears.length > 0);
      firsts.push(await page.evaluate(() => window.__clears[0]));
      if (i === loads - 1) {
        // Frames over the measuring window, from one second after the first.
        await page.waitForTimeout(1000);
        const from = await page.evaluate(() => [window.__clears.length, window.__ticks.length]);
        await page.waitForTimeout(seconds * 1000);
        const to = await page.evaluate(() => [window.__clears.length, window.__ticks.length]);
        const drawn = to[0] - from[0], ticks = to[1] - from[1];
        console.log(`over ${seconds} s: ${drawn} frames drawn of ${ticks} animation frames: ` +
                    `${(drawn / ticks).toFixed(4)} (budget at least 0.99)`);
      }
      await page.close();
    }
    console.log(`first frame after navigation, ${loads} loads: median ${median(firsts).toFixed(0)} ms, ` +
                `slowest ${Math.max(...firsts).toFixed(0)} ms (budget 1000 ms)`);
  } finally {
    chrome.process.kill('SIGKILL');
    server.close();
    await new Promise((resolve) => setTimeout(resolve, 300));
    fs.rmSync(profile, {recursive: true, force: true, maxRetries: 5});
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(e);
  process.exit(1);
});
