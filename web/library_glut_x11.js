// SPDX-License-Identifier: MIT
// The toolkit's calls and events on the page as the X11 toolkit gives them
// (emscripten's GLUT maps keys from DOM key codes, reports the previous
// pointer position, runs the idle callback on a timer and lets the program
// run on after exit()):
// - characters as X11 types them: Shift's character, Ctrl's control bytes,
//   Alt leaving the character as it is, Backspace 8 and Delete 127 (the
//   keypad's Delete, with Num Lock off, a special key); Caps Lock counted
//   as Shift; nothing where the browser names no character (a dead key,
//   Chromium's NUL for a key the layout lacks);
// - the key-repeat calls, told by the DOM's repeat flag on the key pressed
//   last and still held (the only one that repeats);
// - motion at the new position, key positions wherever the pointer is,
//   drags followed outside the canvas while the button is held, all in the
//   window's pixels however large the page shows the canvas;
// - mouse, pen and touch alike through Pointer Events, a finger being the
//   mouse: dragged, the left button; held still, the right one;
// - one main-loop pass per animation frame: pending window requests, the
//   reshape callback on a size change, the display callback when a redisplay
//   is pending, then idle; events reach their callbacks between passes;
// - exit() ending the program: no callback runs after it;
// - no WebGL: the page is told, and the program ends with status 1 where
//   the window would have been made, as freeglut ends without a display;
// - full screen for glutFullScreen (the page is told where the browser has
//   none or refuses it), the window's size for glutReshapeWindow: the page's
//   style decides the size it is shown at (by default the same, in CSS
//   pixels, through the canvas's --window-width and --window-height);
// - the drawing buffer at the screen's own pixels: the size the canvas is
//   shown at times devicePixelRatio (at most maxPixelRatio, and never fewer
//   pixels than the window has), followed as either changes, while the
//   viewer sees its window in window pixels; the GL layer is told the
//   buffer's scale (Module.setDrawingScale) and maps the viewport to it.

mergeInto(LibraryManager.library, {
  $GLUTX__deps: ['$GLUT'],
  $GLUTX: {
    running: false,
    redisplay: true,      // a new window is drawn once before anything else
    reshaped: null,       // the size the reshape callback last got
    inPass: false,        // a main-loop pass is running
    window: [0, 0],       // the window's size, in window pixels (the canvas's buffer may be larger)
    ratio: 1,             // the screen's devicePixelRatio the buffer was fitted to
    observer: null,       // the ResizeObserver that follows the size the canvas is shown at
    request: null,        // 'fullscreen' or [width, height], for the next pass
    windowed: [0, 0],     // the window size to go back to after full screen
    ignoreRepeat: false,  // glutIgnoreKeyRepeat, for this window
    repeatOff: false,     // glutSetKeyRepeat(GLUT_KEY_REPEAT_OFF), for all
    pointer: [0, 0],      // the last pointer position, in window pixels
    grabbed: 0,           // buttons pressed over the canvas and still held
    heldKey: null,        // the key pressed last and not released since
    taken: 0,             // mouse buttons whose press the page kept from the browser
    finger: null,         // the one finger that is the mouse (fingerDown has its fields)
    fullScreenAsked: 0,   // when full screen was asked for with no gesture to allow it
    listeners: [],

    // A callback, run as the toolkit runs it: exit() inside it ends the
    // program here instead of escaping into the browser as an error.
    invoke: function(callback) {
      if (ABORT) return;
      try {
        callback();
      } catch (e) {
        if (!(e instanceof ExitStatus) && e !== 'unwind') throw e;
      }
      if (ABORT) GLUTX.stop();
    },

    stop: function() {
      GLUTX.running = false;
      if (GLUTX.observer) GLUTX.observer.disconnect();
      GLUTX.listeners.forEach(function(l) { l[0].removeEventListener(l[1], l[2], true); });
      GLUTX.listeners = [];
    },

    listen: function(target, type, handler) {
      target.addEventListener(type, handler, true);
      GLUTX.listeners.push([target, type, handler]);
    },

    // X11's Lock counts as Shift, as freeglut reads the modifiers there.
    setModifiers: function(event) {
      var lock = event.getModifierState && event.getModifierState('CapsLock');
      GLUT.modifiers = (event.shiftKey || lock ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
                       (event.altKey ? 4 : 0);
    },

    // The window's pixels from the canvas's top-left corner, however large
    // it is shown; negative or beyond its size outside it.
    position: function(event) {
      var rect = Module['canvas'].getBoundingClientRect();
      var sx = rect.width ? GLUTX.window[0] / rect.width : 1;
      var sy = rect.height ? GLUTX.window[1] / rect.height : 1;
      return [Math.floor((event.clientX - rect.left) * sx),
              Math.floor((event.clientY - rect.top) * sy)];
    },

    inside: function(p) {
      return p[0] >= 0 && p[1] >= 0 && p[0] < GLUTX.window[0] && p[1] < GLUTX.window[1];
    },

    specialKeys: {
      'F1': 1, 'F2': 2, 'F3': 3, 'F4': 4, 'F5': 5, 'F6': 6, 'F7': 7, 'F8': 8, 'F9': 9,
      'F10': 10, 'F11': 11, 'F12': 12, 'ArrowLeft': 100, 'ArrowUp': 101, 'ArrowRight': 102,
      'ArrowDown': 103, 'PageUp': 104, 'PageDown': 105, 'Home': 106, 'End': 107, 'Insert': 108,
    },
    // Lone modifiers reach the special-key callback, by the key's side.
    modifierKeys: {
      'ShiftLeft': 112, 'ShiftRight': 113, 'ControlLeft': 114, 'ControlRight': 115,
      'AltLeft': 116, 'AltRight': 117,
    },
    namedKeys: {'Backspace': 8, 'Tab': 9, 'Enter': 13, 'Escape': 27, 'Delete': 127},
    // KP_Delete, the keypad's decimal key with Num Lock off: X11 types no
    // character with it, and freeglut hands it to the special-key callback
    // as its GLUT_KEY_DELETE.
    keypadDelete: 111,

    // {special: code} or {character: byte} for a key event; null for keys
    // that reach no callback on X11 (beyond Latin-1, Shift+Tab) or whose
    // character the browser does not say: a dead key's accent (X11 types
    // it at once; a browser names only "Dead"), and the key that Chromium
    // reports as a NUL when the layout lacks it (a character typed on a
    // key given it for a moment, as xdotool and remote desktops type).
    keyOf: function(event) {
      var key = event.key;
      if (key in GLUTX.specialKeys) return {special: GLUTX.specialKeys[key]};
      if (event.code in GLUTX.modifierKeys) return {special: GLUTX.modifierKeys[event.code]};
      if (key == 'Delete' && event.location == 3 /* DOM_KEY_LOCATION_NUMPAD */)
        return {special: GLUTX.keypadDelete};
      if (key == '\0') return null;
      var c;
      if (key in GLUTX.namedKeys) {
        if (key == 'Tab' && event.shiftKey) return null; // ISO_Left_Tab types nothing
        c = GLUTX.namedKeys[key];
      } else {
        if (typeof key != 'string' || key.length == 0 || key.codePointAt(0) > 255) return null;
        if (key.length > 1) return null; // a named key with no character
        c = key.charCodeAt(0);
      }
      if (event.ctrlKey) {
        // Xlib's control characters.
        if ((c >= 64 && c < 127) || c == 32) c &= 0x1f;
        else if (c == 50) c = 0;                   // 2
        else if (c >= 51 && c <= 55) c -= 51 - 27; // 3 to 7: Escape to 31
        else if (c == 56) c = 127;                 // 8
        else if (c == 47) c = 31;                  // /
      }
      return {character: c};
    },

    onKey: function(event, down) {
      var key = GLUTX.keyOf(event), id = event.code || event.key;
      // Chromium on X11 flags a key pressed in the same millisecond as
      // another key's repeat as a repeat too (measured): only the key held
      // last repeats.
      var repeat = down && event.repeat && GLUTX.heldKey === id;
      if (down) GLUTX.heldKey = id;
      else if (GLUTX.heldKey === id) GLUTX.heldKey = null;
      // The page keeps no key for itself while the canvas has the keyboard.
      event.preventDefault();
      if (!key) return;
      if (repeat && (GLUTX.ignoreRepeat || GLUTX.repeatOff)) return;
      var x = GLUTX.pointer[0], y = GLUTX.pointer[1];
      var callback = 'character' in key ? (down ? GLUT.keyboardFunc : GLUT.keyboardUpFunc)
                                        : (down ? GLUT.specialFunc : GLUT.specialUpFunc);
      if (!callback) return;
      GLUTX.setModifiers(event);
      var value = 'character' in key ? key.character : key.special;
      GLUTX.invoke(function() { {{{ makeDynCall('viii', 'callback') }}}(value, x, y); });
    },

    onMove: function(event) {
      var p = GLUTX.position(event);
      if (p[0] == GLUTX.pointer[0] && p[1] == GLUTX.pointer[1]) return;
      GLUTX.pointer = p;
      // Drags are followed anywhere; free moves only over the canvas.
      var callback = GLUTX.grabbed ? GLUT.motionFunc
                                   : (GLUTX.inside(p) ? GLUT.passiveMotionFunc : 0);
      if (!callback) return;
      GLUTX.setModifiers(event);
      GLUTX.invoke(function() { {{{ makeDynCall('vii', 'callback') }}}(p[0], p[1]); });
    },

    // A button's press or release at p; `event` gives the modifiers (null:
    // none held).
    button: function(p, button, state, event) {
      GLUTX.pointer = p;
      if (!GLUT.mouseFunc) return;
      if (event) GLUTX.setModifiers(event);
      else GLUT.modifiers = 0;
      GLUTX.invoke(function() {
        {{{ makeDynCall('viiii', 'GLUT.mouseFunc') }}}(button, state, p[0], p[1]);
      });
    },

    // DOM buttons 0 to 2 are GLUT's; back and forward come after the wheel's.
    glutButton: function(domButton) { return domButton <= 2 ? domButton : domButton + 4; },

    // A mouse or pen button pressed or released: presses count over the
    // canvas only, releases of the buttons those pressed.
    onButton: function(event, domButton, down) {
      var p = GLUTX.position(event), bit = 1 << domButton;
      if (down) {
        if (!GLUTX.inside(p)) return;
        Module['canvas'].focus({preventScroll: true});
        GLUTX.grabbed |= bit;
      } else {
        if (!(GLUTX.grabbed & bit)) return;
        GLUTX.grabbed &= ~bit;
      }
      GLUTX.button(p, GLUTX.glutButton(domButton), down ? 0 /* GLUT_DOWN */ : 1 /* GLUT_UP */, event);
    },

    // The DOM's buttons mask has the middle and right buttons the other way
    // round from their numbers.
    buttonsBit: [1, 4, 2, 8, 16],

    onPointerDown: function(event) {
      if (event.pointerType == 'touch') GLUTX.fingerDown(event);
      else GLUTX.onButton(event, event.button, true);
    },

    onPointerMove: function(event) {
      if (event.pointerType == 'touch') {
        GLUTX.fingerMove(event);
      } else if (event.button >= 0) {
        // Another button pressed or released while one is held.
        GLUTX.onButton(event, event.button,
                       (event.buttons & GLUTX.buttonsBit[event.button]) != 0);
      } else {
        GLUTX.onMove(event);
      }
    },

    onPointerUp: function(event) {
      GLUTX.liftAllows();
      if (event.pointerType == 'touch') GLUTX.fingerUp(event, false);
      else GLUTX.onButton(event, event.button, false);
    },

    onPointerCancel: function(event) {
      if (event.pointerType == 'touch') GLUTX.fingerUp(event, true);
    },

    // The browser's own handling of mouse presses over the canvas
    // (selecting, focusing, the middle button's scrolling) is the window's
    // to prevent, and the release that ends such a press.
    onMouseDown: function(event) {
      if (!GLUTX.inside(GLUTX.position(event))) return;
      event.preventDefault();
      GLUTX.taken |= 1 << event.button;
    },

    onMouseUp: function(event) {
      if (!(GLUTX.taken & (1 << event.button))) return;
      event.preventDefault();
      GLUTX.taken &= ~(1 << event.button);
    },

    // One finger on the canvas is the mouse; others change nothing. It is
    // the left button once it moves beyond a few pixels (a drag) or lifts
    // (a click); held still for a while first, the right button until it
    // lifts. The pointer goes where it touches, with no move of its own:
    // a finger does not hover.
    longPressMs: 500,
    stillCssPixels: 8,

    fingerDown: function(event) {
      if (GLUTX.finger) return;
      var p = GLUTX.position(event);
      if (!GLUTX.inside(p)) return;
      // Never scrolled: the picture must not move under the finger.
      Module['canvas'].focus({preventScroll: true});
      GLUTX.pointer = p;
      var finger = GLUTX.finger = {
        id: event.pointerId, x: event.clientX, y: event.clientY, at: p,
        button: -1,  // undecided; then 0 (left) or 2 (right)
        timer: setTimeout(function() {
          if (GLUTX.finger !== finger || finger.button >= 0) return;
          GLUTX.fingerPress(2, finger.at, null);
        }, GLUTX.longPressMs),
      };
    },

    fingerPress: function(button, p, event) {
      var finger = GLUTX.finger;
      clearTimeout(finger.timer);
      finger.button = button;
      GLUTX.grabbed |= 1 << button;
      GLUTX.button(p, button, 0, event);
    },

    fingerMove: function(event) {
      var finger = GLUTX.finger;
      if (!finger || event.pointerId != finger.id) return;
      if (finger.button < 0) {
        if (Math.abs(event.clientX - finger.x) <= GLUTX.stillCssPixels &&
            Math.abs(event.clientY - finger.y) <= GLUTX.stillCssPixels) return;
        GLUTX.fingerPress(0, finger.at, event);
      }
      GLUTX.onMove(event);
    },

    // Lifted, or taken by the browser (cancelled: released where it was
    // last, and no click).
    fingerUp: function(event, cancelled) {
      var finger = GLUTX.finger;
      if (!finger || event.pointerId != finger.id) return;
      clearTimeout(finger.timer);
      GLUTX.finger = null;
      var p = cancelled ? GLUTX.pointer : GLUTX.position(event);
      if (finger.button < 0) {
        if (cancelled) return;
        finger.button = 0;
        GLUTX.grabbed |= 1;
        GLUTX.button(p, 0, 0, event);
      }
      GLUTX.grabbed &= ~(1 << finger.button);
      GLUTX.button(p, finger.button, 1, event);
    },

    // Each step of the wheel is a press and a release, as on X11.
    onWheel: function(event) {
      event.preventDefault();
      var button = event.deltaY < 0 ? 3 : event.deltaY > 0 ? 4
                 : event.deltaX < 0 ? 5 : event.deltaX > 0 ? 6 : -1;
      if (button < 0) return;
      var p = GLUTX.position(event);
      GLUTX.button(p, button, 0, event);
      GLUTX.button(p, button, 1, event);
    },

    // The window's size, in window pixels: what the viewer sees (reshape,
    // positions), and the size the page shows the canvas at unless its
    // style says otherwise.
    setWindowSize: function(width, height) {
      GLUTX.window = [width, height];
      var style = Module['canvas'].style;
      style.setProperty('--window-width', width + 'px');
      style.setProperty('--window-height', height + 'px');
      style.setProperty('--window-aspect', width + ' / ' + height);
      GLUTX.fitBuffer();
    },

    // The most device pixels a buffer gives a CSS pixel: beyond it the
    // buffer stays at this ratio and the browser scales it up (why 3:
    // docs/phones.md).
    maxPixelRatio: 3,

    // The buffer at the size the canvas is shown at times the screen's
    // ratio (capped), never below the window's own size (where the screen
    // shows fewer pixels than that, the browser scales the window down, as
    // at a ratio of 1). Drawn again at once where it changed outside a
    // pass: a buffer resized is cleared, and would be shown so until the
    // next frame.
    fitBuffer: function() {
      var canvas = Module['canvas'], shown = canvas.getBoundingClientRect();
      GLUTX.ratio = window.devicePixelRatio || 1;
      var ratio = Math.min(GLUTX.ratio, GLUTX.maxPixelRatio);
      var w = GLUTX.window[0], h = GLUTX.window[1];
      var width = Math.max(w, Math.round(shown.width * ratio));
      var height = Math.max(h, Math.round(shown.height * ratio));
      var resized = width != canvas.width || height != canvas.height;
      if (resized) {
        canvas.width = width;
        canvas.height = height;
      }
      GLUTX.tellScale();
      if (resized && GLUTX.running && !GLUTX.inPass && GLUT.displayFunc && GLUTX.reshaped &&
          GLUTX.reshaped[0] == w && GLUTX.reshaped[1] == h)
        GLUTX.invoke(function() { {{{ makeDynCall('v', 'GLUT.displayFunc') }}}(); });
    },

    // The GL layer told the buffer's scale, once it has a context to draw
    // with, and whenever it changes: of the buffer the browser gave, which
    // is smaller than the canvas's size where that is beyond its limit.
    tellScale: function() {
      var gl = Module.ctx, w = GLUTX.window[0], h = GLUTX.window[1];
      if (!gl || !w || !h) return;
      if (Module['setDrawingScale'])
        Module['setDrawingScale'](gl.drawingBufferWidth / w, gl.drawingBufferHeight / h);
    },

    // The buffer follows the size the canvas is shown at (a layout, a turn
    // of the phone, full screen), and the screen's ratio (a zoom, another
    // screen), which each pass looks at: browsers tell a change of it by
    // media query only on a real screen, not in their device emulation
    // (measured in Chromium).
    followTheScreen: function() {
      if (typeof ResizeObserver != 'undefined') {
        GLUTX.observer = new ResizeObserver(GLUTX.fitBuffer);
        GLUTX.observer.observe(Module['canvas']);
      } else {
        GLUTX.listen(window, 'resize', GLUTX.fitBuffer);
      }
    },

    onFullscreenChange: function() {
      if (document.fullscreenElement == Module['canvas']) {
        GLUTX.setWindowSize(screen.width, screen.height);
      } else if (GLUTX.windowed[0]) {
        // Left by the browser (its Escape) or by glutReshapeWindow: the
        // size from before, until a request says otherwise.
        GLUTX.setWindowSize(GLUTX.windowed[0], GLUTX.windowed[1]);
        GLUTX.windowed = [0, 0];
      }
    },

    // Allowed while a gesture that asked for it is recent. A finger's press
    // is none until it lifts: asked for on a touch screen's press, full
    // screen comes at the lift, if that comes within as long as browsers let
    // a gesture count.
    gestureMs: 5000,
    fullScreen: function() {
      var canvas = Module['canvas'];
      if (!canvas.requestFullscreen || document.fullscreenEnabled === false) {
        GLUTX.refused(null);
        return;
      }
      if (navigator.userActivation && !navigator.userActivation.isActive) {
        GLUTX.fullScreenAsked = performance.now();
        return;
      }
      var asked = canvas.requestFullscreen();
      if (asked && asked.catch) asked.catch(GLUTX.refused);
    },

    liftAllows: function() {
      var asked = GLUTX.fullScreenAsked;
      GLUTX.fullScreenAsked = 0;
      if (asked && performance.now() - asked < GLUTX.gestureMs) GLUTX.fullScreen();
    },

    // Said on the browser's console, and to the page (null: the browser has
    // no full screen for a page).
    refused: function(error) {
      err('full screen refused: ' + (error || 'no Fullscreen API'));
      if (Module['fullScreenRefused']) Module['fullScreenRefused'](error);
    },

    // The window requests recorded since the last pass.
    carryOutRequests: function() {
      var request = GLUTX.request, canvas = Module['canvas'];
      GLUTX.request = null;
      if (request) GLUTX.fullScreenAsked = 0;
      if (request == 'fullscreen') {
        if (document.fullscreenElement == canvas) return;
        GLUTX.windowed = GLUTX.window.slice();
        GLUTX.fullScreen();
      } else if (request == 'windowed') {
        if (document.fullscreenElement) document.exitFullscreen();
      } else if (request) {
        GLUTX.windowed = [0, 0];
        if (document.fullscreenElement) document.exitFullscreen();
        GLUTX.setWindowSize(request[0], request[1]);
      }
    },

    pass: function() {
      if (!GLUTX.running) return;
      GLUTX.inPass = true;
      if ((window.devicePixelRatio || 1) != GLUTX.ratio) GLUTX.fitBuffer();
      GLUTX.carryOutRequests();
      var w = GLUTX.window[0], h = GLUTX.window[1];
      if (GLUT.reshapeFunc && (!GLUTX.reshaped || GLUTX.reshaped[0] != w || GLUTX.reshaped[1] != h)) {
        GLUTX.reshaped = [w, h];
        GLUTX.invoke(function() { {{{ makeDynCall('vii', 'GLUT.reshapeFunc') }}}(w, h); });
      }
      if (GLUTX.redisplay && GLUT.displayFunc) {
        GLUTX.redisplay = false;
        GLUTX.invoke(function() { {{{ makeDynCall('v', 'GLUT.displayFunc') }}}(); });
      }
      if (GLUT.idleFunc) GLUTX.invoke(function() { {{{ makeDynCall('v', 'GLUT.idleFunc') }}}(); });
      GLUTX.inPass = false;
      if (GLUTX.running) requestAnimationFrame(GLUTX.pass);
    },
  },

  glutInit__deps: ['$GLUT', '$GLUTX'],
  glutInit: function(argcp, argv) {
    GLUT.initTime = Date.now();
    var canvas = Module['canvas'];
    GLUTX.listen(canvas, 'keydown', function(e) { GLUTX.onKey(e, true); });
    GLUTX.listen(canvas, 'keyup', function(e) { GLUTX.onKey(e, false); });
    GLUTX.listen(window, 'pointermove', GLUTX.onPointerMove);
    GLUTX.listen(window, 'pointerdown', GLUTX.onPointerDown);
    GLUTX.listen(window, 'pointerup', GLUTX.onPointerUp);
    GLUTX.listen(window, 'pointercancel', GLUTX.onPointerCancel);
    GLUTX.listen(window, 'mousedown', GLUTX.onMouseDown);
    GLUTX.listen(window, 'mouseup', GLUTX.onMouseUp);
    GLUTX.listen(canvas, 'wheel', GLUTX.onWheel);
    GLUTX.listen(canvas, 'contextmenu', function(e) { e.preventDefault(); });
    GLUTX.listen(document, 'fullscreenchange', GLUTX.onFullscreenChange);
  },

  glutInitWindowSize__deps: ['$GLUT', '$GLUTX'],
  glutInitWindowSize: function(width, height) {
    GLUTX.setWindowSize(GLUT.initWindowWidth = width, GLUT.initWindowHeight = height);
  },

  // The window's title is the page's.
  glutCreateWindow__deps: ['$GLUT', '$Browser', '$GLUTX'],
  glutCreateWindow: function(name) {
    document.title = UTF8ToString(name);
    Module.ctx = Browser.createContext(Module['canvas'], true, true, {
      antialias: false,
      depth: (GLUT.initDisplayMode & 0x0010 /* GLUT_DEPTH */) != 0,
      stencil: (GLUT.initDisplayMode & 0x0020 /* GLUT_STENCIL */) != 0,
      alpha: (GLUT.initDisplayMode & 0x0008 /* GLUT_ALPHA */) != 0,
      // Not every extension the browser has, each asked for in turn (the
      // most of a phone's start-up, measured): fixed-function GL on WebGL 1
      // draws with none of them.
      enableExtensionsByDefault: false,
    });
    if (!Module.ctx) {
      if (Module['noWebGL']) Module['noWebGL']();
      GLUTX.stop();
      exit(1);
    }
    GLUTX.tellScale();
    return 1;
  },

  glutIdleFunc__deps: ['$GLUT'],
  glutIdleFunc: function(func) { GLUT.idleFunc = func; },

  glutPostRedisplay__deps: ['$GLUTX'],
  glutPostRedisplay: function() { GLUTX.redisplay = true; },

  glutSwapBuffers: function() {},

  glutIgnoreKeyRepeat__deps: ['$GLUTX'],
  glutIgnoreKeyRepeat: function(ignore) { GLUTX.ignoreRepeat = ignore != 0; },

  // GLUT_KEY_REPEAT_OFF (0) drops repeats for every window; ON (1) and
  // DEFAULT (2) let them through.
  glutSetKeyRepeat__deps: ['$GLUTX'],
  glutSetKeyRepeat: function(mode) { GLUTX.repeatOff = mode == 0; },

  glutFullScreen__deps: ['$GLUTX'],
  glutFullScreen: function() { GLUTX.request = 'fullscreen'; },

  glutReshapeWindow__deps: ['$GLUTX'],
  glutReshapeWindow: function(width, height) { GLUTX.request = [width, height]; },

  // A page cannot place itself on the screen: leaving full screen is all
  // that a position request can do here.
  glutPositionWindow__deps: ['$GLUTX'],
  glutPositionWindow: function(x, y) {
    if (!Array.isArray(GLUTX.request)) GLUTX.request = 'windowed';
  },

  glutMainLoop__deps: ['$GLUTX'],
  glutMainLoop: function() {
    GLUTX.running = true;
    GLUTX.followTheScreen();
    requestAnimationFrame(GLUTX.pass);
    throw 'unwind';
  },
});
