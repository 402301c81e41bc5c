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
// A measurement: it prints what it saw, and ends with status 1 where the
// page's time a frame (or its frames) against the calibration's misses the
// goal (`goals`); the other budgets it only prints.
//
//   node bench/web.js BUILD_FOLDER [LOADS [SECONDS [ENGINE...]]]   (scripts/bench-web runs it)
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
// What each engine is measured under, one run of the pages each: the CPU's
// slowdown and the screen's devicePixelRatio, 1 and the page's cap
// (Chromium alone has either: its emulation), each crossed with the other;
// and how a run is named in the tables. A further setting is one more
// field, its values crossed with these.
const runsOf = (name, cap) => (name === 'chromium' ? [1, cap] : [1])
    .flatMap((ratio) => (name === 'chromium' ? chromiumRates : [1]).map((cpu) => ({cpu, ratio})));
const runHeads = ['CPU', 'ratio'];
const runColumns = (run) => [run.cpu + 'x', String(run.ratio)];
const runName = (run) => `${run.cpu}x, ratio ${run.ratio}`;
// The page against the calibration, engine by engine: its main thread's
// (Chromium's) and its script's time a frame at most these times the
// calibration's, and its frames a second at least this share of the
// calibration's (WebKitGTK, where the frames are what falls short).
const goals = {
  chromium: {main: 1.3, script: 1.5},
  firefox: {script: 1.5},
  webkit: {frames: 0.97},
};
const goalNames = {main: 'main thread a frame', script: 'script a frame', frames: 'frames a second'};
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
      // The matrices the page's program multiplies by: none where the page
      // sends clip coordinates.
      const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
      draws.push({mode, count, bytes: btoa(text), modelView: matrices.u_modelView || identity,
                  projection: matrices.u_projection || identity});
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

// Frames drawn and animation frames over a window of `span` seconds (from a
// second after the first), with the time spent in the page's script and
// (Chromium) in the main thread's tasks.
async function frames(engine, url, cdp, span = seconds) {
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
  await sleep(span * 1000);
  const to = await read();
  return {drawn: to.drawn - from.drawn, ticks: to.ticks - from.ticks, busy: to.busy - from.busy,
          task: to.task - from.task, span};
}

// Windows of frames together, as one.
const together = (windows) => Object.fromEntries(
    Object.keys(windows[0]).map((key) => [key, windows.reduce((sum, w) => sum + w[key], 0)]));

// A window's frames a second (drawn, or the animation frames of a page that
// draws none) and its main thread's and script's time a frame.
const rates = (f, drawing = true) => ({
  perSecond: (drawing ? f.drawn : f.ticks) / f.span,
  scriptMs: f.busy / f.ticks,
  mainMs: f.task / f.ticks,
});

// The page and the calibration measured in turns, `rounds` windows each
// (page first in one round, the calibration in the next), so that each
// ratio compares windows next to each other in time; the ratios are the
// median of the rounds'. The machine is shared, and what other work takes
// from it changes from second to second: one 10 s window each gave the same
// page 0.86 to 1.88 times the calibration's script a frame.
const rounds = 5;
async function inTurns(engine, pages, cdp) {
  const turns = [];
  for (let round = 0; round < rounds; ++round) {
    const turn = {};
    for (const page of round % 2 ? ['calibration', 'viewer'] : ['viewer', 'calibration'])
      turn[page] = await frames(engine, pages[page], cdp, seconds / rounds);
    turns.push(turn);
  }
  const ratio = (key) => {
    const each = turns.map((t) => rates(t.viewer)[key] / rates(t.calibration)[key]);
    return {median: median(each), least: Math.min(...each), most: Math.max(...each)};
  };
  const viewer = together(turns.map((t) => t.viewer));
  return {
    drawn: viewer.drawn, ticks: viewer.ticks,
    viewer: rates(viewer),
    calibration: rates(together(turns.map((t) => t.calibration))),
    ratio: {main: ratio('mainMs'), script: ratio('scriptMs'), frames: ratio('perSecond')},
  };
}

const fixed = (value, digits) => (Number.isFinite(value) ? value.toFixed(digits) : '-');

async function measure(name, pages, rows, results) {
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
    // toolkit's own constant), which the calibration's buffer follows too.
    const cap = await engine.evaluate('GLUTX.maxPixelRatio');
    const calibration = `${pages.calibration}?cap=${cap}`;
    for (const run of runsOf(name, cap)) {
      if (cdp) {
        await cdp.send('Emulation.setDeviceMetricsOverride',
                       {width: 0, height: 0, deviceScaleFactor: run.ratio, mobile: false});
        await cdp.send('Emulation.setCPUThrottlingRate', {rate: run.cpu});
      }
      const {drawn, ticks, viewer, calibration: plain, ratio} =
          await inTurns(engine, {viewer: pages.viewer, calibration}, cdp);
      const cleared = rates(await frames(engine, calibration + '&clear', cdp));
      const empty = rates(await frames(engine, pages.empty, cdp), false);
      console.log(`${engine.version} at ${runName(run)}: ${drawn} frames drawn of ${ticks} ` +
                  `animation frames over ${seconds} s: ${(drawn / ticks).toFixed(4)} ` +
                  `(budget at least 0.99)`);
      rows.push([engine.version, ...runColumns(run),
                 ...[viewer, plain, cleared, empty].map((f) => fixed(f.perSecond, 1)),
                 ...[viewer, plain, cleared, empty].map((f) => fixed(f.mainMs, 2)),
                 ...[viewer, plain].map((f) => fixed(f.scriptMs, 2)),
                 frame.reduce((n, d) => n + d.count, 0) + ' in ' + frame.length]);
      results.push({engine: name, version: engine.version, run, ratio});
    }
  } finally {
    await engine.end();
  }
}

// The ratios' table (each the median of its rounds, and their least and
// most), each against its goal; the goals missed.
function judge(results) {
  const missed = [];
  const shown = (r) => (Number.isFinite(r.median) ?
                        `${fixed(r.median, 2)} (${fixed(r.least, 2)}-${fixed(r.most, 2)})` : '-');
  const rows = [['engine', ...runHeads, ...Object.values(goalNames).map((g) => g + ': page / calibration'),
                 'goal']];
  for (const {engine, version, run, ratio} of results) {
    const goal = goals[engine] || {};
    const verdicts = Object.keys(goal).map((key) => {
      const value = ratio[key].median;
      const met = key === 'frames' ? value >= goal[key] : value <= goal[key];
      if (!met) missed.push(`${version} at ${runName(run)}: ${goalNames[key]} ${fixed(value, 2)}`);
      return `${goalNames[key]} ${key === 'frames' ? 'at least' : 'at most'} ${goal[key]}: ` +
             (met ? 'met' : 'missed');
    });
    rows.push([version, ...runColumns(run), ...Object.keys(goalNames).map((key) => shown(ratio[key])),
               verdicts.join('; ')]);
  }
  table(rows);
  return missed;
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
  const rows = [['engine', ...runHeads, 'frames/s: page', 'calibration', 'cleared', 'empty',
                 'main thread ms/frame: page', 'calibration', 'cleared', 'empty',
                 'script ms/frame: page', 'calibration', 'vertices in draw calls']];
  const results = [];
  let missed = [];
  try {
    for (const name of chosen.filter((n) => n in engines)) await measure(name, pages, rows, results);
    if (rows.length > 1) {
      console.log(`Frames a second (${frameBudget}), and the time a frame of the main thread ` +
                  '(Chromium\'s TaskDuration) and of the animation-frame callbacks:');
      table(rows);
      console.log('The page against the calibration (budget: the goals):');
      missed = judge(results);
    }
    viewer.state.before = '';
    if (chosen.includes('lighthouse')) await lighthouse(pages.viewer);
  } finally {
    for (const server of [viewer, recording, other]) server.close();
    fs.rmSync(others, {recursive: true, force: true});
  }
  if (!missed.length) return 0;
  console.log('Budget missed, the page against the calibration: ' + missed.join('; '));
  return 1;
}

main().then((status) => process.exit(status), (e) => {
  console.error(e);
  process.exit(1);
});
