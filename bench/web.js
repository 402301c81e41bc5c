// SPDX-License-Identifier: MIT
// The web page's budgets, measured in each engine: the size of its files
// gzipped, the time from navigation to its first frame, the frames it draws
// a second beside a plain WebGL page sending the same triangles
// (web_calibration.html) and an empty page, and the main thread's time a
// frame; in Chromium at full speed and with the CPU slowed 4x as Lighthouse
// slows it for a phone (Firefox and WebKit have no such throttle), each on
// a screen of devicePixelRatio 1 and of the page's cap (its drawing buffer
// then that many times larger each way); then
// Lighthouse's scores for the page on a phone and on a desktop. Chromium,
// Firefox and WebKitGTK run headed on the display they are given (DISPLAY).
// A measurement, not a test: it prints what it saw.
//
//   node bench/web.js BUILD_FOLDER [LOADS [SECONDS [ENGINE...]]]   (bench-web.sh runs it)
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {serve, engines, pageScripts} = require('../tests/browser/browser_driver.js');

const folder = path.resolve(process.argv[2] || 'build/web');
const loads = Number(process.argv[3] || 5);
const seconds = Number(process.argv[4] || 10);
const chosen = process.argv.length > 5 ? process.argv.slice(5) : [...Object.keys(engines), 'lighthouse'];

// Chromium's CPU slowdowns measured: 4 is Lighthouse's for a mid-range phone.
const chromiumRates = [1, 4];
// The page draws each frame it is given: every animation frame of a blank page.
const frameBudget = 'budget: the empty page\'s frames a second, at 4x too';

// The benchmark's own scripts ahead of a page's: they observe it only.
const benchScripts = {
  // Time spent in animation-frame callbacks: the page's script a frame.
  busy: () => {
    window.__busy = 0;
    const real = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (callback) => real((time) => {
      const start = performance.now();
      try {
        callback(time);
      } finally {
        window.__busy += performance.now() - start;
      }
    });
  },
  // The WebGL calls of the page's 60th frame (from its 60th clear to the
  // next), as the calibration page replays them: in window.__frame, or why
  // they cannot be replayed.
  record: () => {
    const proto = WebGLRenderingContext.prototype;
    const names = new Map(), matrices = {}, pointers = {};
    let clears = 0, bytes = null, draws = null;
    const getUniformLocation = proto.getUniformLocation;
    proto.getUniformLocation = function(program, name) {
      const location = getUniformLocation.call(this, program, name);
      if (location) names.set(location, name);
      return location;
    };
    const before = (name, f) => {
      const real = proto[name];
      proto[name] = function(...args) {
        f(...args);
        return real.apply(this, args);
      };
    };
    before('clear', () => {
      if (++clears === 60) {
        draws = [];
      } else if (clears === 61) {
        window.__frame = draws;
        draws = null;
      }
    });
    before('uniformMatrix4fv', (location, transpose, value) => {
      matrices[names.get(location)] = Array.from(value);
    });
    before('vertexAttribPointer', (index, size, type, normalized, stride, offset) => {
      pointers[index] = [size, type, stride, offset].join();
    });
    const copy = (data) => new Uint8Array(data.buffer, data.byteOffset, data.byteLength).slice();
    before('bufferSubData', (target, offset, data) => { if (offset === 0) bytes = copy(data); });
    before('bufferData', (target, data) => { if (typeof data === 'object' && data) bytes = copy(data); });
    before('drawElements', () => {
      if (draws) window.__frame = 'indexed drawing';
      draws = null;
    });
    before('drawArrays', (mode, first, count) => {
      if (!draws) return;
      // A colour's 4 bytes, then x y z w.
      const layout = Object.values(pointers).sort().join(' ');
      if (layout !== '4,5121,20,0 4,5126,20,4') {
        window.__frame = 'vertices laid out as ' + layout;
        draws = null;
        return;
      }
      let text = '';
      for (const b of bytes.subarray(first * 20, (first + count) * 20)) text += String.fromCharCode(b);
      draws.push({mode, count, bytes: btoa(text),
                  modelView: matrices.u_modelView, projection: matrices.u_projection});
    });
  },
};

const script = (f) => '(' + f + ')();';

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitFor(engine, expression) {
  for (let tries = 0; tries < 400; ++tries) {
    const value = await engine.evaluate(expression);
    if (value !== null && value !== undefined && value !== false && value !== -1) return value;
    await sleep(25);
  }
  throw new Error(engine.version + ': never ' + expression);
}

// Frames drawn and animation frames over the measuring window (from a
// second after the first), with the page's script and (Chromium) the main
// thread's time a frame.
async function frames(engine, url, cdp, drawing = true) {
  await engine.open(url);
  await waitFor(engine, 'window.__ticks.length > 2');
  await sleep(1000);
  const read = async () => ({
    ...JSON.parse(await engine.evaluate(
        'JSON.stringify({drawn: window.__clears.length, ticks: window.__ticks.length, busy: window.__busy})')),
    task: cdp ? (await cdp.send('Performance.getMetrics')).metrics
        .find((m) => m.name === 'TaskDuration').value * 1000 : NaN,
  });
  const from = await read();
  await sleep(seconds * 1000);
  const to = await read();
  const ticks = to.ticks - from.ticks;
  return {
    drawn: to.drawn - from.drawn, ticks,
    perSecond: (drawing ? to.drawn - from.drawn : ticks) / seconds,
    scriptMs: (to.busy - from.busy) / ticks,
    mainMs: (to.task - from.task) / ticks,
  };
}

const fixed = (value, digits) => (Number.isFinite(value) ? value.toFixed(digits) : '-');

async function measure(name, pages, rows) {
  const engine = engines[name]();
  await engine.start([]);
  try {
    const firsts = [];
    for (let i = 0; i < loads; ++i) {
      await engine.open(pages.viewer);
      // Since navigation began (performance's time origin).
      firsts.push(await waitFor(engine, 'window.__clears.length ? window.__clears[0] : -1'));
    }
    console.log(`${engine.version}: first frame after navigation, ${firsts.length} loads: ` +
                `median ${median(firsts).toFixed(0)} ms, slowest ${Math.max(...firsts).toFixed(0)} ms ` +
                `(budget 1000 ms)`);
    // The frame the calibration page sends, as this engine's page sent it.
    await engine.open(pages.recording);
    const frame = JSON.parse(await waitFor(engine, 'window.__frame && JSON.stringify(window.__frame)'));
    if (!Array.isArray(frame)) throw new Error(engine.version + ': the calibration cannot replay ' + frame);
    fs.writeFileSync(pages.frameFile, JSON.stringify(frame));

    const cdp = engine.page && name === 'chromium' ? await engine.page.createCDPSession() : null;
    if (cdp) await cdp.send('Performance.enable');
    // The screen's ratio: 1, and the most the page's buffer follows (its
    // toolkit's own constant).
    const ratios = cdp ? [1, await engine.evaluate('GLUTX.maxPixelRatio')] : [1];
    const rates = cdp ? chromiumRates : [1];
    for (const [ratio, rate] of ratios.flatMap((r) => rates.map((c) => [r, c]))) {
      if (cdp) {
        await cdp.send('Emulation.setDeviceMetricsOverride',
                       {width: 0, height: 0, deviceScaleFactor: ratio, mobile: false});
        await cdp.send('Emulation.setCPUThrottlingRate', {rate});
      }
      const viewer = await frames(engine, pages.viewer, cdp);
      const calibration = await frames(engine, pages.calibration, cdp);
      const cleared = await frames(engine, pages.calibration + '?clear', cdp);
      const empty = await frames(engine, pages.empty, cdp, false);
      console.log(`${engine.version} at ${rate}x, ratio ${ratio}: ${viewer.drawn} frames drawn of ` +
                  `${viewer.ticks} animation frames over ${seconds} s: ` +
                  `${(viewer.drawn / viewer.ticks).toFixed(4)} (budget at least 0.99)`);
      rows.push([engine.version, rate + 'x', ratio,
                 ...[viewer, calibration, cleared, empty].map((f) => fixed(f.perSecond, 1)),
                 ...[viewer, calibration, cleared, empty].map((f) => fixed(f.mainMs, 2)),
                 ...[viewer, calibration].map((f) => fixed(f.scriptMs, 2)),
                 frame.reduce((n, d) => n + d.count, 0) + ' in ' + frame.length]);
    }
  } finally {
    await engine.end();
  }
}

function table(rows) {
  const widths = rows[0].map((_, i) => Math.max(...rows.map((r) => String(r[i]).length)));
  for (const r of rows) console.log(r.map((c, i) => String(c).padEnd(widths[i])).join('  ').trimEnd());
}

// Lighthouse's categories for the page, on a phone (its default: a
// mid-range phone, the CPU slowed 4x, a slow network simulated) and on a
// desktop, in Debian's Chromium; with what costs each score below 90.
// The server runs in this process: Lighthouse runs beside it.
function run(command, args, env) {
  return new Promise((resolve, reject) => {
    const child = childProcess.spawn(command, args, {env, stdio: ['ignore', 'pipe', 'pipe']});
    let out = '', said = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.stderr.on('data', (chunk) => { said += chunk; });
    child.on('error', reject);
    child.on('close', (status) => (status === 0 ? resolve(out) : reject(new Error(said))));
  });
}

async function lighthouse(url) {
  const cli = require.resolve('lighthouse/cli/index.js');
  const chromium = process.env.PELK_CHROMIUM || '/usr/lib/chromium/chromium';
  const flags = ['--headless=new', ...(process.getuid() === 0 ? ['--no-sandbox'] : [])];
  const rows = [['Lighthouse', 'performance', 'accessibility', 'best practices', 'SEO']];
  const causes = [];
  for (const formFactor of ['mobile', 'desktop']) {
    const report = JSON.parse(await run(process.execPath, [
      cli, url, '--output=json', '--output-path=stdout', '--quiet',
      '--chrome-flags=' + flags.join(' '), ...(formFactor === 'desktop' ? ['--preset=desktop'] : []),
    ], {...process.env, CHROME_PATH: chromium}));
    const categories = ['performance', 'accessibility', 'best-practices', 'seo'].map((c) => report.categories[c]);
    rows.push([`${report.lighthouseVersion} ${formFactor}`,
               ...categories.map((c) => String(Math.round(c.score * 100)))]);
    for (const c of categories.filter((c) => c.score < 0.9)) {
      const low = c.auditRefs.filter((a) => a.weight > 0 && report.audits[a.id].score !== null &&
                                            report.audits[a.id].score < 0.9)
          .map((a) => report.audits[a.id])
          .map((a) => `${a.title}: ${a.displayValue || Math.round(a.score * 100)}`);
      causes.push(`${formFactor}, ${c.title} ${Math.round(c.score * 100)}: ${low.join('; ')}`);
      if (c.id === 'performance') {
        const tasks = (report.audits['long-tasks'].details || {items: []}).items.slice(0, 4)
            .map((t) => `${Math.round(t.duration)} ms at ${Math.round(t.startTime)} ms (${t.url})`);
        causes.push(`  the longest tasks: ${tasks.join(', ')}`);
      }
    }
  }
  table(rows);
  for (const c of causes) console.log(c);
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

  // The page twice (measured, and with its frame recorded), and beside it
  // the calibration page and an empty page, all with the counters.
  const counters = script(pageScripts.frames) + script(benchScripts.busy);
  const viewer = await serve(folder);
  viewer.state.before = counters;
  const recording = await serve(folder);
  recording.state.before = script(benchScripts.record) + counters;
  const others = fs.mkdtempSync(path.join(os.tmpdir(), 'pelk-bench-'));
  fs.writeFileSync(path.join(others, 'empty.html'), '<!doctype html><head><title>empty</title></head>');
  fs.copyFileSync(path.join(__dirname, 'web_calibration.html'), path.join(others, 'calibration.html'));
  const other = await serve(others);
  other.state.before = counters;
  const at = (server, page) => `http://127.0.0.1:${server.address().port}/${page}`;
  const pages = {
    viewer: at(viewer, 'pelk-viewer.html'), recording: at(recording, 'pelk-viewer.html'),
    calibration: at(other, 'calibration.html'), empty: at(other, 'empty.html'),
    frameFile: path.join(others, 'frame.json'),
  };
  const rows = [['engine', 'CPU', 'ratio', 'frames/s: page', 'calibration', 'cleared', 'empty',
                 'main thread ms/frame: page', 'calibration', 'cleared', 'empty',
                 'script ms/frame: page', 'calibration', 'vertices in draw calls']];
  try {
    for (const name of chosen.filter((n) => n in engines)) await measure(name, pages, rows);
    if (rows.length > 1) {
      console.log(`Frames a second (${frameBudget}), and the time a frame of the main thread ` +
                  '(Chromium\'s TaskDuration) and of the animation-frame callbacks:');
      table(rows);
    }
    viewer.state.before = '';
    if (chosen.includes('lighthouse')) await lighthouse(pages.viewer);
  } finally {
    for (const server of [viewer, recording, other]) server.close();
    fs.rmSync(others, {recursive: true, force: true});
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(e);
  process.exit(1);
});
