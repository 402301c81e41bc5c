// SPDX-License-Identifier: MIT
// The fixed-function GL and GLU calls that emscripten's GL emulation does
// wrong or not at all, done as desktop OpenGL does them: quad strips and
// polygons, the polygon modes (outlines), flat and smooth shading, and
// gluLookAt and gluPerspective multiplying the current matrix. And the
// drawing buffer's scale (Module.setDrawingScale): the viewer's pixels are
// the window's, the buffer may have more of them.
//
// glBegin/glEnd collect the vertices with their colours; glEnd then builds
// the primitive's polygons as OpenGL defines them (with each one's
// provoking vertex for flat shading) and hands the emulation only what it
// draws right: triangles, points, and lines as thin triangles with desktop
// GL's depth.

// What these fixes take from the emulation (library_glemu.js) that it does
// not promise: its private names, and the version of emscripten whose
// emulation they were checked against. On any other version the link stops
// (below) rather than build a page that might draw wrongly: to move to
// another, read that version's library_glemu.js for each name here (what
// it holds, and that the emulation still keeps it current), put right what
// changed, then change the version.
var PelkGLChecked = {
  emscripten: '3.1.6',
  // Its entry points that glEnd draws with, kept as emulated_NAME. Its own
  // other colour and vertex forms call these directly, past a replacement,
  // so every form the viewer could send is replaced below.
  library: ['glBegin', 'glEnd', 'glVertex4f', 'glColor4f'],
  // matrix[0] the model-view and matrix[1] the projection matrix, in the
  // form of matrixLib (gl-matrix: mat4.create, identity, multiply);
  // matrixVersion and matricesModified tell its renderer to send them
  // again; currentMatrix the one glMatrixMode chose. (GLctx, the WebGL
  // context, is used only through WebGL's own calls.)
  GLImmediate: ['currentMatrix', 'matricesModified', 'matrix', 'matrixLib', 'matrixVersion'],
  // What makes it draw from eye coordinates (lines then go its own way);
  // the size its points are drawn at.
  GLEmulation: ['clipPlaneEnabled', 'fogEnabled', 'lightingEnabled', 'pointSize'],
};

(function() {
  // The emulation's own calls, kept under new names for glEnd to use.
  var library = LibraryManager.library;
  PelkGLChecked.library.forEach(function(name) {
    library['$emulated_' + name] = library[name];
    library['$emulated_' + name + '__deps'] = (library[name + '__deps'] || []).slice();
  });
})();

var LibraryPelkGL = {
  // The emulation's calls bring the emulation in, GLImmediate and
  // GLEmulation with it, in the order its own set-up needs (naming
  // GLImmediate first here would set up its matrices before it exists).
  $PelkGL__deps: ['$emulated_glBegin', '$emulated_glEnd', '$emulated_glVertex4f', '$emulated_glColor4f'],
  $PelkGL: {
    mode: -1,        // the primitive between glBegin and glEnd, -1 outside
    // x, y, z, w, r, g, b, a for each vertex sent, `count` of them; like the
    // lists below kept from one primitive to the next (a frame sends
    // thousands of vertices). Typed arrays are made when first needed: the
    // library's objects are written out as source.
    vertices: null,
    count: 0,
    colour: [1, 1, 1, 1],
    flat: false,     // OpenGL starts with smooth shading
    polygonMode: 0x1B02, // GL_FILL
    // The polygons of a primitive: polygon k has the corners corners[first[k]]
    // up to corners[first[k + 1]], and the vertex whose colour flat shading
    // gives it (OpenGL's provoking vertex) leads[k].
    corners: [],
    first: [],
    leads: [],
    // What draw sends: each vertex's index and the index of the one whose
    // colour it takes.
    sentAt: [],
    sentColour: [],
    ends: null,      // window positions of line ends
    // The buffer's device pixels to a window pixel, across and down; and
    // what the viewer set in window pixels, which WebGL gets scaled.
    scale: [1, 1],
    viewport: null,  // glViewport's x, y, width, height
    scissor: null,   // glScissor's
    lineWidth: 1,
    pointSize: 1,

    // Sets the scale and gives WebGL what the viewer set, scaled. At a
    // scale of 1 WebGL gets exactly the viewer's numbers.
    setDrawingScale: function(sx, sy) {
      PelkGL.scale = [sx, sy];
      if (!GLctx) return;
      if (PelkGL.viewport) GLctx.viewport.apply(GLctx, PelkGL.scaled(PelkGL.viewport));
      if (PelkGL.scissor) GLctx.scissor.apply(GLctx, PelkGL.scaled(PelkGL.scissor));
      GLctx.lineWidth(PelkGL.lineWidth * sy);
      GLEmulation.pointSize = PelkGL.pointSize * sy;
    },

    // A rectangle in window pixels as the buffer's: each edge scaled and
    // rounded, so that rectangles that meet still meet.
    scaled: function(r) {
      var sx = PelkGL.scale[0], sy = PelkGL.scale[1];
      var x = Math.round(r[0] * sx), y = Math.round(r[1] * sy);
      return [x, y, Math.round((r[0] + r[2]) * sx) - x, Math.round((r[1] + r[3]) * sy) - y];
    },

    // Fills corners, first and leads; the number of polygons.
    polygons: function(mode, n) {
      var corners = PelkGL.corners, first = PelkGL.first, leads = PelkGL.leads;
      var polygons = 0, length = 0, i;
      var add = function(a, b, c, d, lead) {
        first[polygons] = length;
        leads[polygons++] = lead;
        corners[length++] = a;
        corners[length++] = b;
        corners[length++] = c;
        if (d >= 0) corners[length++] = d;
      };
      switch (mode) {
        case 4: // GL_TRIANGLES
          for (i = 0; i + 2 < n; i += 3) add(i, i + 1, i + 2, -1, i + 2);
          break;
        case 5: // GL_TRIANGLE_STRIP: every second one reversed, so all face alike
          for (i = 0; i + 2 < n; ++i) {
            if (i % 2) add(i + 1, i, i + 2, -1, i + 2);
            else add(i, i + 1, i + 2, -1, i + 2);
          }
          break;
        case 6: // GL_TRIANGLE_FAN
          for (i = 1; i + 1 < n; ++i) add(0, i, i + 1, -1, i + 1);
          break;
        case 7: // GL_QUADS
          for (i = 0; i + 3 < n; i += 4) add(i, i + 1, i + 2, i + 3, i + 3);
          break;
        case 8: // GL_QUAD_STRIP: quad i is 2i, 2i+1, 2i+3, 2i+2
          for (i = 0; i + 3 < n; i += 2) add(i, i + 1, i + 3, i + 2, i + 3);
          break;
        case 9: // GL_POLYGON
          if (n >= 3) {
            first[polygons] = length;
            leads[polygons++] = 0;
            for (i = 0; i < n; ++i) corners[length++] = i;
          }
          break;
      }
      first[polygons] = length;
      return polygons;
    },

    // Line segments of the line primitives, each led by its second vertex:
    // their ends into corners, two a segment; the number of segments.
    segments: function(mode, n) {
      var corners = PelkGL.corners, length = 0, i;
      var add = function(a, b) {
        corners[length++] = a;
        corners[length++] = b;
      };
      switch (mode) {
        case 1: // GL_LINES
          for (i = 0; i + 1 < n; i += 2) add(i, i + 1);
          break;
        case 3: // GL_LINE_STRIP
          for (i = 0; i + 1 < n; ++i) add(i, i + 1);
          break;
        case 2: // GL_LINE_LOOP: the closing segment is led by the first vertex
          for (i = 0; i + 1 < n; ++i) add(i, i + 1);
          if (n > 2) add(n - 1, 0);
          break;
      }
      return length / 2;
    },

    // Sends the `count` vertices that draw put as one emulated primitive.
    send: function(mode, count) {
      if (!count) return;
      if (mode == 1 && PelkGL.sendLinesAsBands(count)) return;
      var v = PelkGL.vertices, at = PelkGL.sentAt, colour = PelkGL.sentColour;
      emulated_glBegin(mode);
      for (var i = 0; i < count; ++i) {
        var p = 8 * at[i], c = 8 * colour[i];
        emulated_glColor4f(v[c + 4], v[c + 5], v[c + 6], v[c + 7]);
        emulated_glVertex4f(v[p], v[p + 1], v[p + 2], v[p + 3]);
      }
      emulated_glEnd();
    },

    draw: function(mode, n) {
      var count = 0, flat = PelkGL.flat, at = PelkGL.sentAt, colour = PelkGL.sentColour;
      var put = function(i, lead) {
        at[count] = i;
        colour[count++] = flat ? lead : i;
      };
      var corners = PelkGL.corners, k, g;
      if (mode == 0) { // GL_POINTS
        for (var p = 0; p < n; ++p) put(p, p);
        PelkGL.send(0, count);
        return;
      }
      var segments = PelkGL.segments(mode, n);
      if (segments) {
        for (k = 0; k < 2 * segments; k += 2) {
          put(corners[k], corners[k + 1]);
          put(corners[k + 1], corners[k + 1]);
        }
        PelkGL.send(1, count);
        return;
      }
      var polygons = PelkGL.polygons(mode, n), first = PelkGL.first, leads = PelkGL.leads;
      for (g = 0; g < polygons; ++g) {
        var from = first[g], to = first[g + 1], lead = leads[g];
        switch (PelkGL.polygonMode) {
          case 0x1B00: // GL_POINT: the corners
            for (k = from; k < to; ++k) put(corners[k], lead);
            break;
          case 0x1B01: // GL_LINE: the edges all round
            for (k = from; k < to; ++k) {
              put(corners[k], lead);
              put(corners[k + 1 < to ? k + 1 : from], lead);
            }
            break;
          default: // GL_FILL: convex polygons as fans, their winding kept
            for (k = from + 1; k + 1 < to; ++k) {
              put(corners[from], lead);
              put(corners[k], lead);
              put(corners[k + 1], lead);
            }
        }
      }
      PelkGL.send(PelkGL.polygonMode == 0x1B00 ? 0 : PelkGL.polygonMode == 0x1B01 ? 1 : 4, count);
    },

    // Lines with the depth desktop GL (Mesa) gives them, sent as thin
    // triangles: each segment a band one pixel high across an x-major line
    // (wide, across a y-major one) centred on it, which covers the pixel
    // nearest the line in each column (row) it crosses, at the depth the
    // line has in that column (row), as Mesa's lines have it. WebGL's own
    // lines give a pixel the depth of the line's point nearest to its
    // centre instead; that differs by up to the depth the line gains over
    // half a pixel, more than the outline and its own filled polygon
    // differ by near their shared edge, so under GL_LEQUAL the outline lost
    // there on hundreds of pixels where desktop GL's wins (and won where
    // it loses). The ends are cut square, not by the diamond-exit rule.
    // False (nothing drawn) where the emulation needs eye coordinates
    // (lighting, fog, clip planes) or an end lies behind the eye: the
    // emulation's own lines then. At a drawing scale the band is one window
    // pixel across, the scale's device pixels: as thick on the screen.
    sendLinesAsBands: function(count) {
      if (GLEmulation.lightingEnabled || GLEmulation.fogEnabled ||
          GLEmulation.clipPlaneEnabled.indexOf(true) >= 0)
        return false;
      var m = GLImmediate.matrixLib.mat4, view = GLctx.getParameter(GLctx.VIEWPORT);
      var toClip = m.multiply(GLImmediate.matrix[1], GLImmediate.matrix[0], new Float64Array(16));
      var v = PelkGL.vertices, at = PelkGL.sentAt, colour = PelkGL.sentColour;
      // Each end's window x and y, depth (z / w) and w, four numbers apart.
      if (!PelkGL.ends || PelkGL.ends.length < 4 * count) PelkGL.ends = new Float64Array(8 * count);
      var ends = PelkGL.ends;
      for (var i = 0; i < count; ++i) {
        var p = 8 * at[i], e = 4 * i;
        var x = toClip[0] * v[p] + toClip[4] * v[p + 1] + toClip[8] * v[p + 2] + toClip[12] * v[p + 3];
        var y = toClip[1] * v[p] + toClip[5] * v[p + 1] + toClip[9] * v[p + 2] + toClip[13] * v[p + 3];
        var z = toClip[2] * v[p] + toClip[6] * v[p + 1] + toClip[10] * v[p + 2] + toClip[14] * v[p + 3];
        var w = toClip[3] * v[p] + toClip[7] * v[p + 1] + toClip[11] * v[p + 2] + toClip[15] * v[p + 3];
        if (!(w > 0)) return false;
        ends[e] = (x / w + 1) * view[2] / 2 + view[0];
        ends[e + 1] = (y / w + 1) * view[3] / 2 + view[1];
        ends[e + 2] = z / w;
        ends[e + 3] = w;
      }
      var corner = function(end, dx, dy) {
        var e = 4 * end, c = 8 * colour[end], w = ends[e + 3];
        emulated_glColor4f(v[c + 4], v[c + 5], v[c + 6], v[c + 7]);
        emulated_glVertex4f(((ends[e] + dx - view[0]) * 2 / view[2] - 1) * w,
                            ((ends[e + 1] + dy - view[1]) * 2 / view[3] - 1) * w, ends[e + 2] * w, w);
      };
      emulated_glBegin(4);
      for (var a = 0, b = 1; b < count; a += 2, b += 2) {
        // Half a pixel either side across the line's minor axis.
        var xMajor = Math.abs(ends[4 * b] - ends[4 * a]) >= Math.abs(ends[4 * b + 1] - ends[4 * a + 1]);
        var ox = xMajor ? 0 : 0.5 * PelkGL.scale[0], oy = xMajor ? 0.5 * PelkGL.scale[1] : 0;
        corner(a, -ox, -oy); corner(b, -ox, -oy); corner(b, ox, oy);
        corner(a, -ox, -oy); corner(b, ox, oy); corner(a, ox, oy);
      }
      var culling = GLctx.isEnabled(GLctx.CULL_FACE);
      if (culling) GLctx.disable(GLctx.CULL_FACE);
      PelkGL.withoutMatrices(emulated_glEnd);
      if (culling) GLctx.enable(GLctx.CULL_FACE);
      return true;
    },

    // Runs draw with the model-view and projection matrices as identities,
    // for vertices given in clip coordinates, and puts them back.
    withoutMatrices: function(draw) {
      var matrix = GLImmediate.matrix, kept = [matrix[0], matrix[1]];
      var touch = function() {
        GLImmediate.matricesModified = true;
        for (var k = 0; k < 2; ++k) GLImmediate.matrixVersion[k] = (GLImmediate.matrixVersion[k] + 1) | 0;
      };
      matrix[0] = GLImmediate.matrixLib.mat4.identity(GLImmediate.matrixLib.mat4.create());
      matrix[1] = matrix[0];
      touch();
      try {
        draw();
      } finally {
        matrix[0] = kept[0];
        matrix[1] = kept[1];
        touch();
      }
    },

    // A vertex with the current colour; outside glBegin/glEnd it is ignored.
    addVertex: function(x, y, z, w) {
      if (PelkGL.mode < 0) return;
      var c = PelkGL.colour, at = 8 * PelkGL.count++, v = PelkGL.vertices;
      if (!v || at + 8 > v.length) {
        PelkGL.vertices = new Float64Array(Math.max(2048, 2 * (v ? v.length : 0)));
        if (v) PelkGL.vertices.set(v);
        v = PelkGL.vertices;
      }
      v[at] = x;
      v[at + 1] = y;
      v[at + 2] = z;
      v[at + 3] = w;
      v[at + 4] = c[0];
      v[at + 5] = c[1];
      v[at + 6] = c[2];
      v[at + 7] = c[3];
    },

    clamp: function(v) { return Math.max(0, Math.min(1, v)); },

    // Kept in place: each vertex takes a copy.
    setColour: function(r, g, b, a) {
      var c = PelkGL.colour, clamp = PelkGL.clamp;
      c[0] = clamp(r);
      c[1] = clamp(g);
      c[2] = clamp(b);
      c[3] = clamp(a);
      // Outside glBegin/glEnd the emulation keeps it for its own drawing calls.
      if (PelkGL.mode < 0) emulated_glColor4f(r, g, b, a);
    },

    // The current matrix times m (16 numbers, column by column), as
    // glMultMatrix does.
    multiply: function(m) {
      GLImmediate.matricesModified = true;
      GLImmediate.matrixVersion[GLImmediate.currentMatrix] =
          (GLImmediate.matrixVersion[GLImmediate.currentMatrix] + 1) | 0;
      GLImmediate.matrixLib.mat4.multiply(GLImmediate.matrix[GLImmediate.currentMatrix], m);
    },
  },

  glBegin: function(mode) {
    PelkGL.mode = mode;
    PelkGL.count = 0;
  },

  glEnd: function() {
    var mode = PelkGL.mode, count = PelkGL.count;
    PelkGL.mode = -1;
    PelkGL.count = 0;
    PelkGL.draw(mode, count);
    var c = PelkGL.colour;
    emulated_glColor4f(c[0], c[1], c[2], c[3]);
  },

  // Every colour and vertex form the viewer could send.
  glColor4f: function(r, g, b, a) { PelkGL.setColour(r, g, b, a); },
  glColor3f: function(r, g, b) { PelkGL.setColour(r, g, b, 1); },
  glColor3d: function(r, g, b) { PelkGL.setColour(r, g, b, 1); },
  glColor4d: function(r, g, b, a) { PelkGL.setColour(r, g, b, a); },
  glColor3fv: function(p) {
    PelkGL.setColour({{{ makeGetValue('p', '0', 'float') }}}, {{{ makeGetValue('p', '4', 'float') }}},
                     {{{ makeGetValue('p', '8', 'float') }}}, 1);
  },
  glColor4fv: function(p) {
    PelkGL.setColour({{{ makeGetValue('p', '0', 'float') }}}, {{{ makeGetValue('p', '4', 'float') }}},
                     {{{ makeGetValue('p', '8', 'float') }}}, {{{ makeGetValue('p', '12', 'float') }}});
  },
  glColor3ub: function(r, g, b) {
    PelkGL.setColour((r & 255) / 255, (g & 255) / 255, (b & 255) / 255, 1);
  },
  glColor4ub: function(r, g, b, a) {
    PelkGL.setColour((r & 255) / 255, (g & 255) / 255, (b & 255) / 255, (a & 255) / 255);
  },
  glVertex4f: function(x, y, z, w) { PelkGL.addVertex(x, y, z, w); },
  glVertex3f: function(x, y, z) { PelkGL.addVertex(x, y, z, 1); },
  glVertex2f: function(x, y) { PelkGL.addVertex(x, y, 0, 1); },
  glVertex2i: function(x, y) { PelkGL.addVertex(x, y, 0, 1); },
  glVertex3i: function(x, y, z) { PelkGL.addVertex(x, y, z, 1); },
  glVertex3fv: function(p) {
    PelkGL.addVertex({{{ makeGetValue('p', '0', 'float') }}}, {{{ makeGetValue('p', '4', 'float') }}},
                     {{{ makeGetValue('p', '8', 'float') }}}, 1);
  },
  glVertex2fv: function(p) {
    PelkGL.addVertex({{{ makeGetValue('p', '0', 'float') }}}, {{{ makeGetValue('p', '4', 'float') }}}, 0, 1);
  },

  // In window pixels, as the viewer gives them: WebGL gets them scaled.
  glViewport: function(x, y, width, height) {
    PelkGL.viewport = [x, y, width, height];
    GLctx.viewport.apply(GLctx, PelkGL.scaled(PelkGL.viewport));
  },
  glScissor: function(x, y, width, height) {
    PelkGL.scissor = [x, y, width, height];
    GLctx.scissor.apply(GLctx, PelkGL.scaled(PelkGL.scissor));
  },
  glLineWidth: function(width) {
    PelkGL.lineWidth = width;
    GLctx.lineWidth(width * PelkGL.scale[1]);
  },
  glPointSize: function(size) {
    PelkGL.pointSize = size;
    GLEmulation.pointSize = size * PelkGL.scale[1];
  },

  glShadeModel: function(mode) {
    if (mode == 0x1D00 /* GL_FLAT */) PelkGL.flat = true;
    else if (mode == 0x1D01 /* GL_SMOOTH */) PelkGL.flat = false;
  },

  // One mode for both faces: front and back faces cannot be told apart
  // here before the emulation draws, so a mode given for one face alone
  // applies to both.
  glPolygonMode: function(face, mode) {
    if (mode >= 0x1B00 && mode <= 0x1B02) PelkGL.polygonMode = mode;
  },

  // As GLU defines them: the current matrix multiplied, not replaced.
  gluPerspective: function(fovy, aspect, near, far) {
    var f = 1 / Math.tan(fovy * Math.PI / 360), depth = near - far;
    PelkGL.multiply([f / aspect, 0, 0, 0,
                     0, f, 0, 0,
                     0, 0, (far + near) / depth, -1,
                     0, 0, 2 * far * near / depth, 0]);
  },

  gluLookAt: function(ex, ey, ez, cx, cy, cz, ux, uy, uz) {
    var normal = function(v) {
      var l = Math.hypot(v[0], v[1], v[2]);
      return l ? [v[0] / l, v[1] / l, v[2] / l] : v;
    };
    var cross = function(a, b) {
      return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
    };
    var forward = normal([cx - ex, cy - ey, cz - ez]);
    var side = normal(cross(forward, [ux, uy, uz]));
    var up = cross(side, forward);
    var e = [ex, ey, ez];
    var dot = function(a) { return a[0] * e[0] + a[1] * e[1] + a[2] * e[2]; };
    // The rotation, then the eye moved to the origin.
    PelkGL.multiply([side[0], up[0], -forward[0], 0,
                     side[1], up[1], -forward[1], 0,
                     side[2], up[2], -forward[2], 0,
                     -dot(side), -dot(up), dot(forward), 1]);
  },
};

// The link stops on another emscripten, and where the fixes use a private
// name of the emulation that PelkGLChecked does not list.
(function() {
  var checked = PelkGLChecked;
  if (EMSCRIPTEN_VERSION !== checked.emscripten) {
    error('web/library_gl_fixes.js: its fixes of the GL emulation were checked against ' +
          'emscripten ' + checked.emscripten + ' alone, and this is emscripten ' + EMSCRIPTEN_VERSION +
          '. They use the emulation\'s private names (GLImmediate: ' + checked.GLImmediate.join(', ') +
          '; GLEmulation: ' + checked.GLEmulation.join(', ') + '; its ' + checked.library.join(', ') +
          '), which may hold something else there. Check them against its library_glemu.js, ' +
          'then change the version in PelkGLChecked.');
  }
  var sources = [];
  var collect = function(object) {
    for (var name in object) {
      if (typeof object[name] == 'function') sources.push(object[name].toString());
      else if (object[name] && typeof object[name] == 'object') collect(object[name]);
    }
  };
  collect(LibraryPelkGL);
  var unlisted = {};
  sources.join('\n').replace(/\b(GLImmediate|GLEmulation)\.(\w+)|\bemulated_(\w+)/g,
    function(all, object, member, entry) {
      var list = object ? checked[object] : checked.library, name = object ? member : entry;
      if (list.indexOf(name) < 0) unlisted[object ? all : name] = true;
      return all;
    });
  if (Object.keys(unlisted).length) {
    error('web/library_gl_fixes.js uses the emulation\'s ' + Object.keys(unlisted).join(', ') +
          ', which PelkGLChecked does not list: check it against library_glemu.js and list it there.');
  }
})();

// The page tells the drawing buffer's scale through the module.
LibraryPelkGL.$PelkGL__postset = 'Module["setDrawingScale"] = function(sx, sy) { PelkGL.setDrawingScale(sx, sy); };';

autoAddDeps(LibraryPelkGL, '$PelkGL');
mergeInto(LibraryManager.library, LibraryPelkGL);
