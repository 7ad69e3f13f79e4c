// Runs in headless Chromium beside Phaser 3 or 4: opens a WebGL game over a
// few atlases, draws the frames it is told to, and reads the drawing buffer
// back exactly as WebGL holds it (premultiplied, rows top-down).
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
      sources: texture.source.map((page) => ({ width: page.width, height: page.height })),
      frames: texture.getFrameNames().length,
      wrapS: glName(gl, wrapper.wrapS),
      wrapT: glName(gl, wrapper.wrapT),
      minFilter: glName(gl, wrapper.minFilter),
      magFilter: glName(gl, wrapper.magFilter),
    };
  }

  // textures: { key: { image, atlas, aseprite?, normalMap? } }, each loaded
  // with load.atlas (with its normal map, when given, for the light
  // pipeline), or with load.aseprite when `aseprite` is set (which also
  // keeps the atlas's JSON for anims.createFromAseprite); or
  // { multiatlas, path }: a multi-atlas whose pages' images lie under path.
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
            for (const [key, files] of Object.entries(textures)) {
              if (files.multiatlas) this.load.multiatlas(key, files.multiatlas, files.path);
              else if (files.aseprite) this.load.aseprite(key, files.image, files.atlas);
              else if (files.normalMap) {
                this.load.atlas({ key, textureURL: files.image, normalMap: files.normalMap, atlasURL: files.atlas });
              } else this.load.atlas(key, files.image, files.atlas);
            }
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

  // Makes the animations of an atlas loaded with `aseprite` and describes
  // each as Phaser holds it.
  function createFromAseprite({ key }) {
    const made = scene.anims.createFromAseprite(key);
    return {
      animations: made.map((anim) => ({
        key: anim.key,
        duration: anim.duration,
        frameRate: anim.frameRate,
        msPerFrame: anim.msPerFrame,
        repeat: anim.repeat,
        yoyo: anim.yoyo,
        frames: anim.frames.map((f) => ({ texture: f.textureKey, frame: String(f.textureFrame), duration: f.duration })),
      })),
    };
  }

  let readBacks = 0;

  // The whole drawing buffer as WebGL holds it, rows top-down.
  function readTopDown() {
    const gl = game.renderer.gl;
    if (gl.getParameter(gl.FRAMEBUFFER_BINDING) !== null) throw new Error('a framebuffer is still bound after rendering');
    const width = gl.drawingBufferWidth;
    const height = gl.drawingBufferHeight;
    const bottomUp = new Uint8Array(width * height * 4);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
    const topDown = new Uint8Array(bottomUp.length);
    const row = width * 4;
    for (let y = 0; y < height; ++y) topDown.set(bottomUp.subarray((height - 1 - y) * row, (height - y) * row), y * row);
    return { width, height, topDown };
  }

  // Posts the drawing buffer to the server; returns what inPage needs to
  // collect it.
  async function postReadBack() {
    const { width, height, topDown } = readTopDown();
    const upload = `shot${++readBacks}`;
    const posted = await fetch(`/readback/${upload}`, { method: 'POST', body: new Blob([topDown]) });
    if (!posted.ok) throw new Error(`posting the read-back failed: ${posted.status}`);
    return { width, height, upload };
  }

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

  let light = null;

  // Each major's own way of drawing an image lit: Phaser 3 through its light
  // pipeline, Phaser 4 with the Lighting component (it has no pipelines).
  function light2d(image) {
    if (Phaser.VERSION.startsWith('3.')) image.setPipeline('Light2D');
    else image.setLighting(true);
  }

  // placements: [{ texture, frame, x, y, scale?, origin? }] or, for a frame
  // of an animation, [{ anim, animFrame, x, y, ... }]: a sprite playing the
  // animation from that frame, paused there. An origin left out is what
  // Phaser chose from the frame. Steps the game twice by hand and reads the
  // drawing buffer back; with `pairs`, compares regions of it here and sends
  // only where they differ, otherwise posts all of it to the server. With
  // `light` ({ x, y, radius }), every image is drawn by the light pipeline,
  // lit by that one white point light and no ambient light (Phaser 3's light
  // pipeline, Phaser 4's Lighting component).
  async function draw({ placements, pairs, light: lit }) {
    for (const image of shown) image.destroy();
    shown = [];
    if (light) scene.lights.removeLight(light);
    light = null;
    if (lit) {
      scene.lights.enable().setAmbientColor(0x000000);
      light = scene.lights.addLight(lit.x, lit.y, lit.radius, 0xffffff, 1);
    }
    const sprites = placements.map((p) => {
      let image;
      if (p.anim) {
        image = scene.add.sprite(p.x, p.y);
        image.play({ key: p.anim, startFrame: p.animFrame });
        image.anims.pause();
      } else {
        image = scene.add.image(p.x, p.y, p.texture, p.frame);
      }
      if (p.origin) image.setOrigin(p.origin[0], p.origin[1]);
      if (p.scale) image.setScale(p.scale);
      if (lit) light2d(image);
      shown.push(image);
      return {
        originX: image.originX,
        originY: image.originY,
        displayOriginX: image.displayOriginX,
        displayOriginY: image.displayOriginY,
        customPivot: !!image.frame.customPivot,
        frame: String(image.frame.name),
        width: image.width,
        height: image.height,
      };
    });
    for (let i = 0; i < 2; ++i) game.step(performance.now(), 1000 / 60);
    if (pairs) {
      const { width, topDown } = readTopDown();
      return { renderer: rendererInfo(), sprites, compared: pairs.map((pair) => comparePair(topDown, width, pair)) };
    }
    return { renderer: rendererInfo(), sprites, pixels: await postReadBack() };
  }

  let player = null;
  let clockStart = 0;
  let clock = 0;

  function describePlayer() {
    return {
      frame: String(player.frame.name),
      playing: player.anims.isPlaying,
      left: player.x - player.displayOriginX,
      top: player.y - player.displayOriginY,
      width: player.width,
      height: player.height,
    };
  }

  // Starts a sprite at (x, y), alone on the canvas, playing an animation,
  // and draws it once without moving the game's clock.
  function playAnimation({ anim, x, y }) {
    for (const image of shown) image.destroy();
    shown = [];
    player = scene.add.sprite(x, y);
    shown.push(player);
    player.play(anim);
    clockStart = performance.now();
    clock = 0;
    game.step(clockStart, 0);
    return { renderer: rendererInfo(), ...describePlayer() };
  }

  // Moves the game's clock by hand, `steps` steps of `delta` ms each, as its
  // loop would; returns the frame the sprite showed after each step and reads
  // the drawing buffer back after the last.
  async function advance({ steps, delta }) {
    const shownAfter = [];
    for (let i = 0; i < steps; ++i) {
      clock += delta;
      game.step(clockStart + clock, delta);
      shownAfter.push(String(player.frame.name));
    }
    return { renderer: rendererInfo(), elapsed: clock, ...describePlayer(), shownAfter, pixels: await postReadBack() };
  }

  function close() {
    for (const image of shown) image.destroy();
    shown = [];
    player = null;
    light = null;
    if (game) game.destroy(true);
    game = null;
    scene = null;
    return {};
  }

  window.harness = { open, createFromAseprite, draw, playAnimation, advance, close };
})();
