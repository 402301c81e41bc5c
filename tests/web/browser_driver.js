// SPDX-License-Identifier: MIT
// Drives the page for the web tests and the benchmark: serves a folder on
// 127.0.0.1 on a free port, starts Debian's Chromium headless (its own
// process, so that the whole group can be ended at once), and takes one
// JSON command a line on standard input, answering each with one line on
// standard output: "ok " and the result's bytes in base64, or "error " and
// what went wrong. Ends the browser and the server when its input ends
// or it is told to stop.
//
//   node browser_driver.js FOLDER
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const readline = require('readline');
const zlib = require('zlib');
const {chromium} = require('playwright-core');

const root = path.resolve(process.argv[2] || '.');
const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};

function serve(folder = root) {
  const server = http.createServer((request, response) => {
    const name = path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = path.join(folder, name);
    if (!file.startsWith(folder + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function chromiumPath() {
  if (process.env.PELK_CHROMIUM) return process.env.PELK_CHROMIUM;
  // The binary itself: Debian's /usr/bin/chromium is a wrapper script.
  return fs.existsSync('/usr/lib/chromium/chromium') ? '/usr/lib/chromium/chromium' : 'chromium';
}

// Chromium as the tests want it: headless, WebGL through SwiftShader, no
// connection of its own to anywhere, its DevTools on a free port.
function startChromium(profile) {
  const args = [
    '--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--disable-quic', '--no-default-browser-check', '--disable-extensions',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows', '--password-store=basic',
    '--allow-file-access-from-files', '--window-size=1400,1000',
    '--remote-debugging-port=0', '--user-data-dir=' + profile, 'about:blank',
  ];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  const browser = childProcess.spawn(chromiumPath(), args, {stdio: ['ignore', 'ignore', 'pipe']});
  return new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error('no DevTools address: ' + seen)), 30000);
    browser.stderr.on('data', (chunk) => {
      seen += chunk;
      const found = /DevTools listening on (ws:\/\/\S+)/.exec(seen);
      if (found) {
        clearTimeout(timer);
        browser.stderr.resume();
        resolve({process: browser, endpoint: found[1]});
      }
    });
    browser.on('exit', (code) => reject(new Error('chromium ended with ' + code + ': ' + seen)));
  });
}

// The PNG that a screenshot gives, as 8-bit RGBA rows.
function decodePng(png) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG format');
      channels = {2: 3, 6: 4}[body[9]];
      if (!channels) throw new Error('unexpected PNG colour type ' + body[9]);
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels, out = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) out[(y * width + x) * 4 + k] = line[x * channels + k];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    previous = line;
  }
  return {width, height, rgba: out};
}

// Lets the page's first `frames` animation-frame callbacks run and holds
// every later one, so that the canvas keeps showing that frame.
function holdAfter(frames) {
  const real = window.requestAnimationFrame.bind(window);
  window.__framesRun = 0;
  window.requestAnimationFrame = (callback) => real((time) => {
    if (window.__framesRun < frames) {
      ++window.__framesRun;
      callback(time);
    }
  });
}

async function main() {
  const server = await serve();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pelk-chromium-'));
  let chrome = null, browser = null;
  let finishing = false;
  const finish = (code) => {
    if (finishing) return;
    finishing = true;
    server.close();
    const done = () => {
      // The browser's helper processes outlive it by a moment and may still
      // write into the profile: try again for a few seconds.
      for (let tries = 0; ; ++tries) {
        try {
          fs.rmSync(profile, {recursive: true, force: true});
          break;
        } catch (e) {
          if (tries >= 50) {
            process.stderr.write('could not remove ' + profile + ': ' + e + '\n');
            break;
          }
          Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 100);
        }
      }
      process.exit(code);
    };
    // The browser's files are gone only once it has ended.
    if (chrome && chrome.process.exitCode === null && chrome.process.signalCode === null) {
      chrome.process.on('exit', done);
      chrome.process.kill('SIGKILL');
    } else {
      done();
    }
  };
  process.on('SIGTERM', () => finish(1));
  process.on('SIGINT', () => finish(1));

  try {
    chrome = await startChromium(profile);
    browser = await chromium.connectOverCDP(chrome.endpoint);
  } catch (e) {
    process.stdout.write('error ' + String(e).replace(/\s+/g, ' ') + '\n');
    finish(1);
    return;
  }
  const context = browser.contexts()[0];
  let page = context.pages()[0] || await context.newPage();
  let cdp = await context.newCDPSession(page);
  let canvas = {x: 0, y: 0};
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  const pageErrors = [];

  const commands = {
    // {page: name in the folder} or {file: absolute path}; {hold: N} keeps
    // the canvas at the N-th frame.
    async open(c) {
      // The new tab first: a browser whose last tab closes ends.
      const old = page;
      page = await context.newPage();
      if (old) await old.close();
      // A tab in the background gets no animation frames.
      await page.bringToFront();
      await page.setViewportSize({width: c.width || 1400, height: c.height || 1000});
      page.on('pageerror', (e) => pageErrors.push(String(e)));
      if (c.hold) await page.addInitScript(holdAfter, c.hold);
      cdp = await context.newCDPSession(page);
      const url = c.file ? 'file://' + c.file : base + c.page;
      const started = Date.now();
      await page.goto(url);
      await page.waitForFunction(() => document.getElementById('canvas').width > 0);
      const box = await page.locator('#canvas').boundingBox();
      canvas = {x: box.x, y: box.y};
      return url + ' ' + (Date.now() - started) + ' ms';
    },
    async down(c) { await page.keyboard.down(c.key); },
    async up(c) { await page.keyboard.up(c.key); },
    // Raw DevTools key events, as the browser's own auto-repeat sends them.
    async raw(c) { await cdp.send('Input.dispatchKeyEvent', c.event); },
    async move(c) { await page.mouse.move(canvas.x + c.x, canvas.y + c.y); },
    // One key tapped `count` times in one command.
    async taps(c) {
      for (let i = 0; i < c.count; ++i) await page.keyboard.press(c.key);
    },
    async button(c) {
      if (c.down) await page.mouse.down({button: c.button});
      else await page.mouse.up({button: c.button});
    },
    async wheel(c) { await page.mouse.wheel(c.dx || 0, c.dy || 0); },
    // The complete lines of a panel numbered above `from`: the last one's
    // number, a line break, then the lines, each ended by a line break.
    async lines(c) {
      return await page.evaluate(([id, from]) => {
        let last = from, text = '';
        for (const line of document.getElementById(id).children) {
          if (Number(line.dataset.n) > from && 'done' in line.dataset) {
            last = Number(line.dataset.n);
            text += line.textContent + '\n';
          }
        }
        return last + '\n' + text;
      }, [c.panel || 'console', c.from || 0]);
    },
    async evaluate(c) { return String(await page.evaluate(c.expression)); },
    // Pixels of the page as shown, relative to the canvas: RGBA, base64.
    async pixels(c) {
      const png = await page.screenshot({
        clip: {x: canvas.x + c.x, y: canvas.y + c.y, width: c.w, height: c.h},
        animations: 'allow', caret: 'initial',
      });
      return decodePng(png).rgba.toString('latin1');
    },
    // The whole page as shown, to a PNG file (README's picture).
    async screenshot(c) { await page.screenshot({path: c.path}); },
    async errors() { return pageErrors.splice(0).join('\n'); },
    async stop() { setImmediate(() => finish(0)); },
  };

  const input = readline.createInterface({input: process.stdin});
  let queue = Promise.resolve();
  input.on('line', (line) => {
    queue = queue.then(async () => {
      let reply;
      try {
        const command = JSON.parse(line);
        const handler = commands[command.op];
        if (!handler) throw new Error('unknown command ' + command.op);
        reply = 'ok ' + Buffer.from(String((await handler(command)) ?? ''), 'latin1').toString('base64');
      } catch (e) {
        reply = 'error ' + String(e && e.stack || e).replace(/\s+/g, ' ');
      }
      process.stdout.write(reply + '\n');
    });
  });
  input.on('close', () => queue.then(() => finish(0)));
  process.stdout.write('ok ' + Buffer.from(base).toString('base64') + '\n');
}

// The benchmark (bench/web.js) uses the same server and browser.
module.exports = {serve, startChromium, chromium};

if (require.main === module) {
  main().catch((e) => {
    process.stderr.write(String(e && e.stack || e) + '\n');
    process.exit(1);
  });
}
