// Runs in headless Chromium beside Phaser 3: opens a WebGL game over a few
// atlases, draws the frames it is told to, and reads the drawing buffer back
// exactly as WebGL holds it (premultiplied, rows top-down).
'use strict';

(function () {
  let game = null;
  let scene = null;
  let shown = [];

  function glName(gl, value) {
    for (const name of ['REPEAT', 'CLAMP_TO_EDGE', 'MIRRORED_REPEAT', 'LINEAR', 'NEAREST',
      'LINEAR_MIPMAP_LINEAR', 'LINEAR_MIPMAP_NEAREST', 'NEAREST_MIPMAP_LINEAR', 'NEAREST_MIPMAP_NEAREST']) {
      if (gl[name] === value) return name;
    }
    return String(value);
  }

  function rendererInfo() {
    const renderer = game.renderer;
    if (!renderer || renderer.type !== Phaser.WEBGL) return { type: 'CANVAS' };
    const gl = renderer.gl;
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    return {
      type: 'WEBGL',
      name: gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER),
      version: gl.getParameter(gl.VERSION),
    };
  }

  function describeTexture(key) {
    const texture = scene.textures.get(key);
    const source = texture.source[0];
    const wrapper = source.glTexture;
    const gl = game.renderer.gl;
    return {
      width: source.width,
      height: source.height,
      frames: texture.getFrameNames().length,
      wrapS: glName(gl, wrapper.wrapS),
      wrapT: glName(gl, wrapper.wrapT),
      minFilter: glName(gl, wrapper.minFilter),
      magFilter: glName(gl, wrapper.magFilter),
    };
  }

  // textures: { key: { image, atlas } }, each loaded with load.atlas.
  async function open({ width, height, pixelArt, textures }) {
    close();
    await new Promise((resolve, reject) => {
      const config = {
        type: Phaser.WEBGL,
        parent: document.body,
        width,
        height,
        transparent: true,
        banner: false,
        pixelArt,
        antialias: !pixelArt,
        roundPixels: pixelArt,
        render: { preserveDrawingBuffer: true, mipmapFilter: '' },
        audio: { noAudio: true },
        scene: {
          preload() {
            this.load.on('loaderror', (file) => reject(new Error(`could not load ${file.key} from ${file.src}`)));
            for (const [key, files] of Object.entries(textures)) this.load.atlas(key, files.image, files.atlas);
          },
          create() {
            scene = this;
            // Drawn only when asked: a game loop redrawing a large canvas
            // 60 times a second on a software renderer takes a whole core.
            game.loop.sleep();
            resolve();
          },
        },
      };
      try {
        game = new Phaser.Game(config);
      } catch (error) {
        reject(error);
      }
    });
    const described = {};
    if (game.renderer.type === Phaser.WEBGL) {
      for (const key of Object.keys(textures)) described[key] = describeTexture(key);
    }
    return {
      renderer: rendererInfo(),
      canvas: { width: game.canvas.width, height: game.canvas.height },
      textures: described,
    };
  }

  let readBacks = 0;

  // Compares two equal regions of the read-back pixels: the positions,
  // relative to the regions, where they differ (x, y pairs), and how many
  // pixels of the first are not transparent.
  function comparePair(pixels, width, { ax, ay, bx, by, w, h }) {
    const differing = [];
    let drawn = 0;
    for (let y = 0; y < h; ++y) {
      for (let x = 0; x < w; ++x) {
        const a = ((ay + y) * width + ax + x) * 4;
        const b = ((by + y) * width + bx + x) * 4;
        if (pixels[a + 3] !== 0) ++drawn;
        if (pixels[a] !== pixels[b] || pixels[a + 1] !== pixels[b + 1] || pixels[a + 2] !== pixels[b + 2] ||
            pixels[a + 3] !== pixels[b + 3]) {
          differing.push(x, y);
        }
      }
    }
    return { differing, drawn };
  }

  // placements: [{ texture, frame, x, y, scale?, origin? }]; an origin left
  // out is what Phaser chose from the frame. Steps the game twice by hand and
  // reads the drawing buffer back; with `pairs`, compares regions of it here
  // and sends only where they differ, otherwise posts all of it to the server.
  async function draw({ placements, pairs }) {
    for (const image of shown) image.destroy();
    shown = [];
    const sprites = placements.map((p) => {
      const image = scene.add.image(p.x, p.y, p.texture, p.frame);
      if (p.origin) image.setOrigin(p.origin[0], p.origin[1]);
      if (p.scale) image.setScale(p.scale);
      shown.push(image);
      return {
        originX: image.originX,
        originY: image.originY,
        displayOriginX: image.displayOriginX,
        displayOriginY: image.displayOriginY,
        customPivot: !!image.frame.customPivot,
        width: image.width,
        height: image.height,
      };
    });
    for (let i = 0; i < 2; ++i) game.step(performance.now(), 1000 / 60);
    const gl = game.renderer.gl;
    if (gl.getParameter(gl.FRAMEBUFFER_BINDING) !== null) throw new Error('a framebuffer is still bound after rendering');
    const width = gl.drawingBufferWidth;
    const height = gl.drawingBufferHeight;
    const bottomUp = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
    const topDown = new Uint8Array(bottomUp.length);
    const row = width * 4;
    for (let y = 0; y < height; ++y) topDown.set(bottomUp.subarray((height - 1 - y) * row, (height - y) * row), y * row);
    if (pairs) {
      return { renderer: rendererInfo(), sprites, compared: pairs.map((pair) => comparePair(topDown, width, pair)) };
    }
    const upload = `shot${++readBacks}`;
    const posted = await fetch(`/readback/${upload}`, { method: 'POST', body: new Blob([topDown]) });
    if (!posted.ok) throw new Error(`posting the read-back failed: ${posted.status}`);
    return { renderer: rendererInfo(), sprites, pixels: { width, height, upload } };
  }

  function close() {
    for (const image of shown) image.destroy();
    shown = [];
    if (game) game.destroy(true);
    game = null;
    scene = null;
    return {};
  }

  window.harness = { open, draw, close };
})();
