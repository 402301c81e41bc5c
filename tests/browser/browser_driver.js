// SPDX-License-Identifier: MIT
// Drives a browser for the web tests and the benchmark: serves a folder on
// 127.0.0.1 on a free port (recording every request and its status), starts
// one of Debian's browsers headed on the display it is given (Chromium and
// Firefox through puppeteer-core, WebKitGTK's MiniBrowser through
// WebKitWebDriver's plain W3C WebDriver), and takes one JSON command a line
// on standard input, answering each on standard output: a line "ok N" and
// the result's N bytes, or a line "error " and what went wrong (its stack
// on standard error where PELK_WEB_DRIVER_DEBUG is set). Keys and the
// mouse never go through the driver: the tests send them as X events on
// the browser's own X server. A finger has no X event, so touch goes
// through each engine's own input (and a phone's screen through its
// emulation). Ends the browser and the server when its input ends or it is
// told to stop.
//
//   node browser_driver.js chromium|firefox|webkit FOLDER|- [--touch-screen] [BROWSER_ARGUMENT...]
// (- : no folder to serve, for a page opened by its URL; --touch-screen:
// the browser started as on a touch screen, where only its start can make
// it one: Firefox, through its pointer preferences. Chromium emulates one
// for each screen it is told to show, and WebKitGTK has none.)
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');
const readline = require('readline');

const types = {
    '.html' : 'text/html',
    '.js' : 'text/javascript',
    '.wasm' : 'application/wasm'
};

// The folder's files; `before` (scripts' source) goes into every HTML page
// served, ahead of the page's own scripts. Every request is recorded.
function serve(folder)
{
    const root = path.resolve(folder);
    const state = {before : '', requests : []};
    const server = http.createServer((request, response) => {
        const name = path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
        const file = path.join(root, name);
        const found =
            file.startsWith(root + path.sep) && fs.existsSync(file) && fs.statSync(file).isFile();
        state.requests.push((found ? 200 : 404) + ' ' + request.url);
        if (!found) {
            response.writeHead(404).end();
            return;
        }
        const headers = {
            'Content-Type' : types[path.extname(file)] || 'application/octet-stream',
            'Cache-Control' : 'no-store',
        };
        if (path.extname(file) === '.html' && state.before) {
            const html = fs.readFileSync(file, 'latin1');
            const at = html.indexOf('<head>') + '<head>'.length;
            response.writeHead(200, headers);
            response.end(html.slice(0, at) + '<script>' + state.before + '</script>' +
                             html.slice(at),
                         'latin1');
            return;
        }
        response.writeHead(200, headers);
        fs.createReadStream(file).pipe(response);
    });
    server.state = state;
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The window every engine opens: at the screen's top-left corner, large
// enough for the canvas and the positions the echo cases use around it.
const windowSize = {
    width : 1400,
    height : 1000
};

// What runs in the page before its own scripts, by name: the tests and the
// benchmark observe the page with these and change nothing it does.
const pageScripts = {
    // The canvas keeps its drawing after the browser has shown it
    // (preserveDrawingBuffer, which changes nothing that is drawn), so that
    // it can be read back and shown again at any time.
    preserve : () => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function(type, attributes) {
            return getContext.call(this, type, {...attributes, preserveDrawingBuffer : true});
        };
    },
    // Lets the page's first N animation-frame callbacks run and holds every
    // later one, so that the canvas keeps showing that frame. A headed
    // browser shows what a frame drew only once it composes a later frame,
    // and may then show the canvas cleared: the canvas keeps its drawing
    // (open adds `preserve`) and the browser's frames go on.
    hold : (frames) => {
        const real = window.requestAnimationFrame.bind(window);
        window.__framesRun = 0;
        window.requestAnimationFrame = (callback) => real(function tick(time) {
            if (window.__framesRun < frames) {
                ++window.__framesRun;
                callback(time);
            } else {
                real(tick);
            }
        });
    },
    // Counts the calls into the program's code through its function table:
    // every toolkit callback (display, idle, keys, mouse) is one.
    calls : () => {
        window.__calls = 0;
        const get = WebAssembly.Table.prototype.get;
        WebAssembly.Table.prototype.get = function(index) {
            const f = get.call(this, index);
            if (typeof f !== 'function')
                return f;
            return function(...args) {
                ++window.__calls;
                return f.apply(this, args);
            };
        };
    },
    // Counts the frames the viewer draws (each one starts with one clear) and
    // the browser's animation frames.
    frames : () => {
        window.__clears = [];
        for (const context of [WebGLRenderingContext, window.WebGL2RenderingContext]) {
            if (!context)
                continue;
            const clear = context.prototype.clear;
            context.prototype.clear = function(mask) {
                window.__clears.push(performance.now());
                return clear.call(this, mask);
            };
        }
        window.__ticks = [];
        const tick = (time) => {
            window.__ticks.push(time);
            requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
    },
    // The page's animation frames held from window.__pause(true) on: the
    // viewer draws nothing of its own, while the page still lays itself out
    // (and the toolkit draws a resized buffer again at once).
    // window.__pause('once') gives the held ones one frame and holds again,
    // window.__pause(false) lets them run on; either is a promise that is
    // kept once that frame has run.
    pausable : () => {
        const real = window.requestAnimationFrame.bind(window);
        const held = [];
        let paused = false;
        window.__pause = (how) => {
            paused = how !== false;
            if (how === true)
                return Promise.resolve('paused');
            held.splice(0).forEach((callback) => real(callback));
            return new Promise((done) => real(() => done('run')));
        };
        window.requestAnimationFrame =
            (callback) => real((time) => (paused ? held.push(callback) : callback(time)));
    },
    // A browser with no full screen for a page, as Safari on an iPhone:
    // no Fullscreen API on elements, and the document says it has none.
    noFullscreen : () => {
        delete Element.prototype.requestFullscreen;
        Object.defineProperty(Document.prototype, 'fullscreenEnabled', {get : () => false});
    },
    // The page's own messages at the console's error level, in the engine
    // whose driver does not report the console (WebKit's).
    consoleErrors : () => {
        window.__consoleErrors = [];
        const error = console.error;
        console.error = (...args) => {
            window.__consoleErrors.push(args.join(' '));
            error.apply(console, args);
        };
    },
};

// The pointer's last position in the page and the moves it has seen, for
// the tests to find where the page lies on the screen (a real pointer move,
// then its client position), and the button events the page has seen: the tests wait for
// the page to see each move and button, which some engines deliver later
// than the keys sent after them.
// The pointer and mouse events since the driver last looked, "TYPE
// POINTER_TYPE CLIENT_X CLIENT_Y" each, for a touch to be waited for.
const watchPointer = `window.__pointer = [];
  window.__moves = 0;
  window.__buttons = 0;
  addEventListener('mousemove', (e) => {
    window.__pointer = [e.clientX, e.clientY];
    ++window.__moves;
  }, true);
  for (const type of ['mousedown', 'mouseup', 'wheel'])
    addEventListener(type, () => { ++window.__buttons; }, true);
  window.__pointerSeen = [];
  for (const type of ['pointerdown', 'pointermove', 'pointerup', 'mousedown', 'mousemove', 'mouseup'])
    addEventListener(type, (e) => {
      window.__pointerSeen.push([type, e.pointerType || 'mouse', e.clientX, e.clientY].join(' '));
    }, true);`;

function exists(file)
{
    try {
        fs.accessSync(file, fs.constants.X_OK);
        return true;
    } catch (e) {
        return false;
    }
}

function firstOf(names) { return names.find(exists) || names[names.length - 1]; }

// Chromium and Firefox through puppeteer-core: the same calls, different
// launches. The browser leads a process group of its own (puppeteer starts
// it detached); its pid goes to the caller, which ends that group too.
class PuppeteerEngine {
    constructor(launch) { this.launch = launch; }

    async start(extraArgs, touchScreen = false)
    {
        const puppeteer = require('puppeteer-core');
        this.browser = await puppeteer.launch({
            ...this.launch(extraArgs, touchScreen),
            defaultViewport : null,
            env : process.env,
            handleSIGINT : false,
            handleSIGTERM : false,
            handleSIGHUP : false,
            protocolTimeout : 60000,
        });
        this.version = await this.browser.version();
        this.pid = this.browser.process().pid;
        this.page = (await this.browser.pages())[0] || await this.browser.newPage();
        this.consoleErrors = [];
        this.pageErrors = [];
        this.page.on('console', (m) => {
            if (m.type() === 'error')
                this.consoleErrors.push(m.text());
        });
        this.page.on('pageerror', (e) => this.pageErrors.push(String(e)));
        // A page opened again (the benchmark's loads) asks first while the
        // viewer runs: the answer is yes, as a person reloading it gives.
        this.page.on('dialog', (d) => d.accept().catch(() => {}));
    }

    async open(url) { await this.page.goto(url, {waitUntil : 'load'}); }

    async evaluate(expression) { return await this.page.evaluate(expression); }

    async errors()
    {
        return {console : this.consoleErrors.splice(0), page : this.pageErrors.splice(0)};
    }

    async end()
    {
        if (this.browser)
            await this.browser.close().catch(() => {});
    }

    kill()
    {
        const browser = this.browser && this.browser.process();
        if (browser && browser.exitCode === null) {
            try {
                process.kill(-browser.pid, 'SIGKILL');  // its process group
            } catch (e) {
                browser.kill('SIGKILL');
            }
        }
    }
}

// Chromium's device emulation, as its developer tools give it: the
// screen in CSS pixels and its pixel ratio; for a phone or a tablet a
// mobile viewport and a touch screen, else (a laptop) neither; and real
// touch input (Input.dispatchTouchEvent), each event with every finger
// still down, at fractions of a CSS pixel. Told again without a page
// opened, it turns the screen (or moves the window to another screen):
// the page sees its viewport, orientation and ratio change.
class ChromiumEngine extends PuppeteerEngine {
    async devtools()
    {
        this.cdp = this.cdp || await this.page.createCDPSession();
        return this.cdp;
    }

    async emulate(device)
    {
        const cdp = await this.devtools();
        const landscape = device.width > device.height;
        await cdp.send('Emulation.setDeviceMetricsOverride', {
            width : device.width,
            height : device.height,
            deviceScaleFactor : device.scale,
            mobile : device.touch,
            screenOrientation : landscape ? {type : 'landscapePrimary', angle : 90}
                                          : {type : 'portraitPrimary', angle : 0},
        });
        await cdp.send('Emulation.setTouchEmulationEnabled',
                       device.touch ? {enabled : true, maxTouchPoints : 5} : {enabled : false});
    }

    // Text typed as a phone's keyboard types it: no key events, only the
    // text going into the element that has the keyboard.
    async insertText(text) { await (await this.devtools()).send('Input.insertText', {text}); }

    // The page's text as a screen reader has it: each text of the
    // accessibility tree that it does not leave out.
    async heard()
    {
        const {nodes} = await (await this.devtools()).send('Accessibility.getFullAXTree');
        return nodes.filter((n) => !n.ignored && n.role && n.role.value === 'StaticText')
            .map((n) => n.name.value);
    }

    // Each event names every finger down, but a touchEnd names the one
    // lifted (measured: it lifts those it names).
    async touch(finger, action, x, y)
    {
        this.fingers = this.fingers || new Map();
        const point = {x, y, id : finger};
        let touchPoints;
        if (action === 'up') {
            touchPoints = [ this.fingers.get(finger) ];
            this.fingers.delete(finger);
        } else {
            this.fingers.set(finger, point);
            touchPoints = [...this.fingers.values() ];
        }
        const type = {down : 'touchStart', move : 'touchMove', up : 'touchEnd'}[action];
        await (await this.devtools()).send('Input.dispatchTouchEvent', {type, touchPoints});
    }
}

// Firefox has no device emulation over WebDriver BiDi beyond the
// viewport's size and pixel ratio (no touch screen's media features: a
// browser started with --touch-screen has them from its preferences);
// touch comes through BiDi's input actions (pointerType "touch"), which
// take whole CSS pixels.
class FirefoxEngine extends PuppeteerEngine {
    async emulate(device)
    {
        await this.page.setViewport(
            {width : device.width, height : device.height, deviceScaleFactor : device.scale});
    }

    async touch(finger, action, x, y)
    {
        this.fingers = this.fingers || new Map();
        if (action === 'down') {
            this.fingers.set(finger, await this.page.touchscreen.touchStart(x, y));
        } else if (action === 'move') {
            await this.fingers.get(finger).move(x, y);
        } else {
            await this.fingers.get(finger).end();
            this.fingers.delete(finger);
        }
    }
}

// WebGL through ANGLE on the X server's GL (Mesa's llvmpipe, as Firefox and
// WebKitGTK draw): the GPU block list would send a software GL to
// SwiftShader instead, which draws the page at a quarter of the frame rate.
const chromiumArgs = [
    '--use-angle=gl',
    '--ignore-gpu-blocklist',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
    '--disable-quic',
    '--no-default-browser-check',
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    '--password-store=basic',
    '--allow-file-access-from-files',
    '--window-position=0,0',
    `--window-size=${windowSize.width},${windowSize.height}`,
];

const engines = {
    chromium : () => new ChromiumEngine(
        (extra) => ({
            // The binary itself: Debian's /usr/bin/chromium is a wrapper script.
            executablePath :
                process.env.PELK_CHROMIUM || firstOf([ '/usr/lib/chromium/chromium', 'chromium' ]),
            headless : !process.env.DISPLAY,
            // Root has no sandbox for the renderers (CI runs as root); --test-type
            // keeps away the bar that says so, which would take the top of the
            // screen from a page in full screen.
            args : [
                ...chromiumArgs,
                ...(process.getuid() === 0 ? [ '--no-sandbox', '--test-type' ] : []), ...extra
            ],
            // The bar about automation would only push the page down.
            ignoreDefaultArgs : [ '--enable-automation' ],
        })),
    firefox : () => new FirefoxEngine(
        (extra, touchScreen) => ({
            browser : 'firefox',
            executablePath :
                process.env.PELK_FIREFOX || firstOf([ '/usr/bin/firefox-esr', 'firefox' ]),
            headless : !process.env.DISPLAY,
            args : [ `--width=${windowSize.width}`, `--height=${windowSize.height}`, ...extra ],
            extraPrefsFirefox : {
                // A touch screen's: its pointers coarse, without hover, and touch
                // points, as the page's media queries and navigator see them.
                ...(touchScreen ? {
                    'ui.primaryPointerCapabilities' : 1,
                    'ui.allPointerCapabilities' : 1,
                    'dom.maxtouchpoints.testing.value' : 5,
                } : {}),
                // Full screen at once, as Chromium goes there: no transition, no
                // notice that would cover part of the page.
                'full-screen-api.transition-duration.enter' : '0 0',
                'full-screen-api.transition-duration.leave' : '0 0',
                'full-screen-api.warning.timeout' : 0,
                'full-screen-api.warning.delay' : -1,
                'browser.shell.checkDefaultBrowser' : false,
            },
        })),
    webkit : () => new WebKitEngine(),
};

// WebKitGTK's MiniBrowser through WebKitWebDriver, with plain W3C WebDriver
// calls: it has no headless mode, and its driver has no script to run
// ahead of the page's (the server puts those into the page for every
// engine) and no console to read (an early script records the page's own
// errors instead).
class WebKitEngine {
    async start(extraArgs)
    {
        const port = await freePort();
        this.driver =
            childProcess.spawn(process.env.PELK_WEBKIT_DRIVER || 'WebKitWebDriver',
                               [ '--port=' + port ], {stdio : [ 'ignore', 'ignore', 'pipe' ]});
        let said = '';
        this.driver.stderr.on('data', (chunk) => { said += chunk; });
        this.base = 'http://127.0.0.1:' + port;
        const binary = process.env.PELK_MINIBROWSER || firstOf([
                           '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
                           '/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser', 'MiniBrowser'
                       ]);
        let session = null;
        for (let tries = 0; !session; ++tries) {
            try {
                session = await this.call('POST', '/session', {
                    capabilities : {
                        alwaysMatch : {
                            'webkitgtk:browserOptions' :
                                {binary, args : [ '--automation', ...extraArgs ]},
                        }
                    }
                });
            } catch (e) {
                if (tries > 100 || this.driver.exitCode !== null)
                    throw new Error('WebKitWebDriver: ' + e + ' ' + said);
                await new Promise((resolve) => setTimeout(resolve, 100));
            }
        }
        this.session = '/session/' + session.sessionId;
        this.version = 'WebKitGTK ' + session.capabilities.browserVersion;
        // Its touch actions reach the page as mouse events (measured).
        this.touchAs = 'mouse';
        this.pid = this.driver.pid;
        await this.call('POST', this.session + '/window/rect', {x : 0, y : 0, ...windowSize});
    }

    async call(method, where, body)
    {
        const response = await fetch(this.base + where, {
            method,
            headers : {'Content-Type' : 'application/json'},
            body : body === undefined ? undefined : JSON.stringify(body),
        });
        const reply = await response.json();
        if (!response.ok)
            throw new Error(JSON.stringify(reply.value));
        return reply.value;
    }

    async open(url) { await this.call('POST', this.session + '/url', {url}); }

    // No emulation: the window at the device's size, as far as MiniBrowser
    // lets it be (it is at least 447 pixels wide).
    async emulate(device)
    {
        await this.call('POST', this.session + '/window/rect',
                        {x : 0, y : 0, width : device.width, height : device.height});
    }

    // W3C WebDriver's touch actions, each finger a source of its own, in
    // whole CSS pixels. WebKitGTK hands them to the page as the mouse.
    async touch(finger, action, x, y)
    {
        const move = {type : 'pointerMove', x : Math.round(x), y : Math.round(y)};
        const actions = {
            down : [ move, {type : 'pointerDown', button : 0} ],
            move : [ move ],
            up : [ {type : 'pointerUp', button : 0} ],
        }[action];
        await this.call('POST', this.session + '/actions', {
            actions : [ {
                type : 'pointer',
                id : 'finger' + finger,
                parameters : {pointerType : 'touch'},
                actions
            } ]
        });
    }

    async evaluate(expression)
    {
        // The classic protocol runs a function body: the value comes back
        // through a promise, so that a promise's value is waited for too.
        return await this.call('POST', this.session + '/execute/async', {
            script : 'const done = arguments[0]; Promise.resolve(eval(' +
                         JSON.stringify(expression) + ')).then(done, (e) => done("error: " + e));',
            args : [],
        });
    }

    async errors()
    {
        const consoleErrors = await this.evaluate('(window.__consoleErrors || []).splice(0)');
        return {console : consoleErrors, page : []};
    }

    async end()
    {
        if (this.session)
            await this.call('DELETE', this.session).catch(() => {});
        this.kill();
    }

    kill()
    {
        if (this.driver && this.driver.exitCode === null)
            this.driver.kill('SIGKILL');
    }
}

function freePort()
{
    return new Promise((resolve, reject) => {
        const probe = net.createServer();
        probe.on('error', reject);
        probe.listen(0, '127.0.0.1', () => {
            const port = probe.address().port;
            probe.close(() => resolve(port));
        });
    });
}

// The scripts that `open` puts ahead of the page's own: names of
// pageScripts, or [name, argument]; holding a frame needs the canvas kept.
function scriptsBefore(names, engineName)
{
    const scripts = [...names ];
    if (scripts.some((s) => Array.isArray(s) && s[0] === 'hold'))
        scripts.unshift('preserve');
    const before = scripts.map((s) => {
        const [script, argument] = Array.isArray(s) ? s : [ s ];
        if (!pageScripts[script])
            throw new Error('no page script ' + script);
        return '(' + pageScripts[script] + ')(' + JSON.stringify(argument ?? null) + ');';
    });
    if (engineName === 'webkit')
        before.push('(' + pageScripts.consoleErrors + ')();');
    return before;
}

// What each request does, by its op; `base` is the served folder's URL.
function commandsOf(engineName, engine, server, base, finish)
{
    return {
        // {url}, {page: a name in the folder} or {file: an absolute path};
        // {before: the names scriptsBefore takes}. Returns the time from
        // navigation to the page's load, in ms; a page that does not load
        // fails with "could not load URL: " and why.
        async open(c) {
            const before = scriptsBefore(c.before || [], engineName);
            // The same way for every engine: WebKit's driver has no other.
            if ((c.before || []).length && (c.url || c.file))
                throw new Error('page scripts need a page served here');
            if (server) {
                server.state.before = before.join('\n');
                server.state.requests = [];
            }
            const url = c.url || (c.file ? 'file://' + c.file : base + c.page);
            const why = c.url ? await whyNotLoaded(url) : '';
            if (why)
                throw new Error('could not load URL: ' + why);
            const started = Date.now();
            await engine.open(url).catch(
                (e) => { throw new Error('could not load URL: ' + oneLine(e)); });
            const loaded = Date.now() - started;
            await engine.evaluate(watchPointer);
            return String(loaded);
        },
        async evaluate(c) { return String(await engine.evaluate(c.expression)); },
        // {device: {width, height, scale, touch}}: a phone's or a tablet's
        // screen (a laptop's where touch is false), as far as the engine can
        // give it, for the page as it is and those opened from now on.
        async emulate(c) {
            await engine.emulate(c.device);
            return '';
        },
        // {finger: 0, 1..., action: down|move|up, x, y (CSS pixels of the
        // viewport)}, waited for until the page has seen it: what it saw,
        // "TYPE POINTER_TYPE CLIENT_X CLIENT_Y".
        async touch(c) {
            await engine.evaluate('window.__pointerSeen.length = 0');
            await engine.touch(c.finger, c.action, c.x, c.y);
            const type = (engine.touchAs === 'mouse' ? 'mouse' : 'pointer') + c.action + ' ';
            for (const end = Date.now() + 10000; Date.now() < end;) {
                const seen = await engine.evaluate(`window.__pointerSeen.find((e) => e.startsWith(${
                    JSON.stringify(type)})) || ''`);
                if (seen)
                    return seen;
                await new Promise((resolve) => setTimeout(resolve, 10));
            }
            throw new Error('the page saw no ' + type.trim() + ' within 10 s');
        },
        // {text}: typed as a phone's keyboard types it, where the engine can.
        async insertText(c) {
            if (!engine.insertText)
                throw new Error('no text input from outside in ' + engineName);
            await engine.insertText(c.text);
            return '';
        },
        // The page's text as a screen reader has it, a line each, where the
        // engine gives its accessibility tree from outside (Chromium).
        async heard() {
            if (!engine.heard)
                throw new Error('no accessibility tree from outside in ' + engineName);
            return (await engine.heard()).join('\n');
        },
        // axe-core's findings on the page as it is now: a violation a line,
        // its rule, impact and elements; empty where there is none.
        async axe() {
            const source = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
            await engine.evaluate(source + '\n;0');
            return String(await engine.evaluate(`axe.run(document, {resultTypes: ['violations']})
          .then((r) => r.violations.map((v) => v.id + ' (' + v.impact + '): ' + v.help + ': ' +
                                        v.nodes.map((n) => n.target.join(' ')).join(', '))
          .join('\\n'))`));
        },
        // The complete lines of a panel numbered above `from`: the last one's
        // number, a line break, then the lines, each ended by a line break.
        async lines(c) {
            return await engine.evaluate(`((id, from) => {
        let last = from, text = '';
        for (const line of document.getElementById(id).children) {
          if (Number(line.dataset.n) > from && 'done' in line.dataset) {
            last = Number(line.dataset.n);
            text += line.textContent + '\\n';
          }
        }
        return last + '\\n' + text;
      })(${JSON.stringify(c.panel || 'console')}, ${Number(c.from || 0)})`);
        },
        // The requests served since the page was opened, "STATUS PATH" a line.
        async requests() { return server ? server.state.requests.join('\n') : ''; },
        // Messages at the console's error level and uncaught errors, a line each.
        async errors() {
            const found = await engine.errors();
            return [
                ...found.console.map((m) => 'console: ' + m), ...found.page.map((m) => 'page: ' + m)
            ].join('\n');
        },
        async stop() { setImmediate(() => finish(0)); },
    };
}

// The answers of the protocol: "ok N", a line break and the result's N
// bytes (its characters as Latin-1); or "error " and what went wrong, on
// one line.
function ok(result)
{
    const bytes = Buffer.from(String(result ?? ''), 'latin1');
    return Buffer.concat([ Buffer.from('ok ' + bytes.length + '\n'), bytes ]);
}

function error(what) { return 'error ' + oneLine(what) + '\n'; }

// What went wrong, for a person: an error's message, its first line alone
// (Firefox's remote errors carry their stack in the message). The stack
// goes to standard error where PELK_WEB_DRIVER_DEBUG is set.
function oneLine(what)
{
    if (process.env.PELK_WEB_DRIVER_DEBUG && what && what.stack)
        process.stderr.write(what.stack + '\n');
    const text = what instanceof Error ? what.message : String(what);
    return text.split('\n')[0].replace(/\s+/g, ' ').trim();
}

// A page's address that cannot be loaded, and why, in a person's words,
// asked of the server before any browser goes there: each engine says it
// in its own way, and WebKitGTK not at all (it shows an error page).
// Empty where it answers. The browser judges the certificate, not this.
const loadFailures = {
    ECONNREFUSED : 'connection refused',
    ECONNRESET : 'connection reset',
    ENOTFOUND : 'no such host',
    EAI_AGAIN : 'no such host',
    EHOSTUNREACH : 'no route to host',
    ENETUNREACH : 'no route to host',
    ENOENT : 'no such file',
    EACCES : 'not readable',
};

function whyNotLoaded(url)
{
    const address = new URL(url);
    if (address.protocol === 'file:') {
        try {
            fs.accessSync(decodeURIComponent(address.pathname), fs.constants.R_OK);
            return Promise.resolve('');
        } catch (e) {
            return Promise.resolve(loadFailures[e.code] || oneLine(e));
        }
    }
    const client = address.protocol === 'https:' ? require('https') : http;
    const options = {rejectUnauthorized : false, timeout : 20000};
    return new Promise((resolve) => {
        const request = client.get(address, options, (response) => {
            response.destroy();
            const status = response.statusCode;
            resolve(status >= 400 ? 'HTTP ' + status + ' ' + response.statusMessage : '');
        });
        request.on('timeout', () => request.destroy(new Error('no answer within 20 s')));
        request.on('error', (e) => resolve(loadFailures[e.code] || oneLine(e)));
    });
}

// Answers each request of standard input in turn, and finishes when the
// input ends.
function answerRequests(commands, finish)
{
    const input = readline.createInterface({input : process.stdin});
    let queue = Promise.resolve();
    input.on('line', (line) => {
        queue = queue.then(async () => {
            let reply;
            try {
                const command = JSON.parse(line);
                const handler = commands[command.op];
                if (!handler)
                    throw new Error('unknown command ' + command.op);
                reply = ok(await handler(command));
            } catch (e) {
                reply = error(e);
            }
            process.stdout.write(reply);
        });
    });
    input.on('close', () => queue.then(() => finish(0)));
}

// Ends the server and the browser, once, then this process.
function finisherOf(server, engine)
{
    let finishing = false;
    return async (code) => {
        if (finishing)
            return;
        finishing = true;
        if (server)
            server.close();
        await Promise.race([ engine.end(), new Promise((resolve) => setTimeout(resolve, 5000)) ]);
        // Whatever did not end in time goes now: nothing of the browser may
        // outlive its helper (a helper told to stop by a signal can have no
        // caller left to end the rest).
        engine.kill();
        process.exit(code);
    };
}

async function main()
{
    const [name, folder = null, ...rest] = process.argv.slice(2);
    const touchScreen = rest[0] === '--touch-screen';
    const browserArgs = touchScreen ? rest.slice(1) : rest;
    // The callers name the engine by the option of their platforms' table.
    if (!Object.prototype.hasOwnProperty.call(engines, name))
        throw new Error('no engine ' + name + ': ' + Object.keys(engines).join(', '));
    const server = folder && folder !== '-' ? await serve(folder) : null;
    const engine = engines[name]();
    const finish = finisherOf(server, engine);
    process.on('SIGTERM', () => finish(1));
    process.on('SIGINT', () => finish(1));

    try {
        await engine.start(browserArgs, touchScreen);
    } catch (e) {
        process.stdout.write(error(e));
        await finish(1);
        return;
    }
    const base = server ? 'http://127.0.0.1:' + server.address().port + '/' : '';
    answerRequests(commandsOf(name, engine, server, base, finish), finish);
    process.stdout.write(ok(JSON.stringify({base, pid : engine.pid, version : engine.version})));
}

// The benchmark (bench/web.js) uses the same server, engines and scripts.
module.exports = {
    serve,
    engines,
    pageScripts
};

if (require.main === module) {
    main().catch((e) => {
        process.stderr.write('browser_driver.js: ' + oneLine(e) + '\n');
        process.exit(1);
    });
}
