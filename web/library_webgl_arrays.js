// SPDX-License-Identifier: MIT
// The WebGL side of the web build's immediate mode (immediate_mode.cpp
// gathers the vertices in wasm, as triangles in clip coordinates): one
// program and one vertex buffer for the page's life, set once; what a frame
// gathered uploaded in one call and drawn in one draw; the viewport kept
// in the window's pixels and given to WebGL times the drawing scale. The page sets that scale, its buffer's pixels to the window's,
// with Module.setDrawingScale(sx, sy); never set, it is 1.

mergeInto(LibraryManager.library, {
  $PelkWebGL__deps: ['$GL'],
  $PelkWebGL__postset: 'Module["setDrawingScale"] = PelkWebGL.setDrawingScale;',
  $PelkWebGL: {
    scale: [1, 1],
    viewport: null,  // [x, y, width, height] in the window's pixels, as last given
    program: null,
    capacity: 0,     // the vertex buffer's bytes
    vertices: null,  // the view of wasm memory last uploaded

    // The viewport in the buffer's pixels: its edges scaled, so that
    // viewports side by side stay side by side.
    apply: function() {
      var gl = GLctx, v = PelkWebGL.viewport;
      if (!gl || !v) return;
      var sx = PelkWebGL.scale[0], sy = PelkWebGL.scale[1];
      var x = Math.round(v[0] * sx), y = Math.round(v[1] * sy);
      gl.viewport(x, y, Math.round((v[0] + v[2]) * sx) - x, Math.round((v[1] + v[3]) * sy) - y);
    },

    // sx, sy: the buffer's width and height in its pixels over the window's.
    setDrawingScale: function(sx, sy) {
      if (sx == PelkWebGL.scale[0] && sy == PelkWebGL.scale[1]) return;
      PelkWebGL.scale = [sx, sy];
      PelkWebGL.apply();
    },

    setUp: function(gl) {
      var shader = function(type, source) {
        var s = gl.createShader(type);
        gl.shaderSource(s, source);
        gl.compileShader(s);
        return s;
      };
      var program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER,
        'attribute vec4 a_position; attribute vec4 a_colour; varying vec4 v_colour;' +
        'void main() { gl_Position = a_position; v_colour = a_colour; }'));
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER,
        'precision mediump float; varying vec4 v_colour; void main() { gl_FragColor = v_colour; }'));
      gl.bindAttribLocation(program, 0, 'a_position');
      gl.bindAttribLocation(program, 1, 'a_colour');
      gl.linkProgram(program);
      gl.useProgram(program);
      PelkWebGL.program = program;
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
      // A vertex: the colour's 4 bytes, then x y z w (immediate_mode.h).
      gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 20, 4);
      gl.vertexAttribPointer(1, 4, gl.UNSIGNED_BYTE, true, 20, 0);
      gl.enableVertexAttribArray(0);
      gl.enableVertexAttribArray(1);
    },
  },

  pelk_webgl_viewport__deps: ['$PelkWebGL'],
  pelk_webgl_viewport: function(x, y, width, height) {
    PelkWebGL.viewport = [x, y, width, height];
    PelkWebGL.apply();
  },

  // The triangles of `count` vertices at `vertices`.
  pelk_webgl_draw__deps: ['$PelkWebGL'],
  pelk_webgl_draw: function(vertices, count) {
    var gl = GLctx, s = PelkWebGL;
    if (!s.program) s.setUp(gl);
    var bytes = count * 20;
    if (bytes > s.capacity) {
      s.capacity = Math.max(bytes, 2 * s.capacity);
      gl.bufferData(gl.ARRAY_BUFFER, s.capacity, gl.STREAM_DRAW);
    }
    // The same view frame after frame: the vertices stay where they are.
    var view = s.vertices;
    if (!view || view.buffer !== HEAPU8.buffer || view.byteOffset !== vertices || view.length !== bytes)
      view = s.vertices = HEAPU8.subarray(vertices, vertices + bytes);
    gl.bufferSubData(gl.ARRAY_BUFFER, 0, view);
    gl.drawArrays(gl.TRIANGLES, 0, count);
  },
});
