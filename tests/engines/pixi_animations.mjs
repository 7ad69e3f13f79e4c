// PixiJS 8's Spritesheet under Node plays our swaying trees: the JSON hash's
// `animations` become one entry of `sheet.animations` per tree, each the
// tree's textures in frame order, frame f of tree k the square in column f of
// row k of the grid; and an AnimatedSprite made from one, its clock moved by
// hand, shows frame floor(t x fps / 1000) mod N at t ms and loops. The rate
// comes from the atlas's `meta.fps` in either of PixiJS's two ways: as
// `animationSpeed` (frames per 1/60 s tick: fps / 60), or as frame objects
// of round(1000 / fps) ms each, the duration the other formats give.
import { expect, makeSheet, runCheck } from './lib/common.mjs';

// Node.js 18 and 20 have no `navigator`; PixiJS reads its user agent while loading.
globalThis.navigator ??= { userAgent: `Node.js ${process.version}` };
const { AnimatedSprite, Spritesheet, Texture, TextureSource, Ticker } = await import('pixi.js');

const cell = 48;
const cases = [
  {
    label: 'plain, 12 fps',
    args: ['--seed', '71', '--columns', '3', '--rows', '2', '--cell-size', String(cell), '--frames', '6', '--sway', '3', '--fps', '12'],
    trees: 6, frames: 6, margin: 0, spacing: 0,
  },
  {
    label: 'laid out, 8 fps',
    args: ['--seed', '72', '--columns', '2', '--rows', '2', '--cell-size', String(cell), '--frames', '5', '--sway', '4', '--fps', '8',
      '--margin', '2', '--spacing', '4', '--extrude', '1'],
    trees: 4, frames: 5, margin: 2, spacing: 4,
  },
];
// The hand-moved clock: steps of whole ms (a 60 Hz tick rounded down, so
// frame ends fall between steps and now and then on one).
const stepMs = 16;

// Moves the sprite's clock by `ms` as a ticker would: PixiJS measures time
// in ticks of 1/60 s, `deltaTime` = ms x 0.06.
function tick(sprite, ms) {
  sprite.update({ deltaTime: ms * Ticker.targetFPMS, deltaMS: ms, elapsedMS: ms });
}

// Plays the animation and checks the frame shown after every step: the frame
// whose span holds t, where the spans are `frameMs` long; a step ending within
// a thousandth of a ms of a frame's end is not judged (both PixiJS's clocks
// add floats, and the exact end may land on either side).
function checkPlayback(label, sprite, frames, frameMs, loops) {
  let wraps = 0;
  sprite.onLoop = () => ++wraps;
  sprite.play();
  expect(sprite.currentFrame === 0, `${label}: the sprite starts on frame ${sprite.currentFrame}, not 0`);
  const endMs = frames * frameMs * loops;
  let judged = 0;
  let t = 0;
  const seen = new Set();
  for (t = stepMs; t <= endMs; t += stepMs) {
    tick(sprite, stepMs);
    const position = t / frameMs;
    if (Math.abs(position - Math.round(position)) < 1e-3 / frameMs) continue;
    const want = Math.floor(position) % frames;
    expect(sprite.currentFrame === want,
      `${label}: ${t} ms in, the sprite shows frame ${sprite.currentFrame}, not ${want}`);
    expect(sprite.texture === sprite.textures[want],
      `${label}: ${t} ms in, the sprite's texture is not that of frame ${want}`);
    seen.add(want);
    ++judged;
  }
  expect(seen.size === frames, `${label}: only frames ${[...seen].join(', ')} were seen`);
  expect(sprite.playing, `${label}: the animation stopped instead of looping`);
  const ended = t - stepMs;
  const wantWraps = Math.floor(ended / (frames * frameMs));
  expect(wraps === wantWraps,
    `${label}: the animation looped ${wraps} times in ${ended} ms, not ${wantWraps} (${frames * frameMs} ms a loop)`);
  return { judged, wraps };
}

await runCheck('pixi_animations', async ({ exe, dir }) => {
  const lines = [];
  for (const [index, c] of cases.entries()) {
    const sheet = await makeSheet(exe, dir, `sway${index}`, c.args);
    const { atlas } = sheet;
    const { w: width, h: height } = atlas.meta.size;
    const fps = atlas.meta.fps;
    expect(Number.isInteger(fps) && fps === Number(c.args[c.args.indexOf('--fps') + 1]),
      `${c.label}: the atlas says ${fps} frames a second`);
    const source = new TextureSource({ width, height });
    const spritesheet = new Spritesheet(new Texture({ source }), atlas);
    const textures = await spritesheet.parse();
    const animations = spritesheet.animations;
    const names = Object.keys(animations);
    const treeNames = Array.from({ length: c.trees }, (_, k) => `tree_${String(k).padStart(3, '0')}`);
    expect(JSON.stringify(names) === JSON.stringify(treeNames),
      `${c.label}: PixiJS made the animations ${JSON.stringify(names)}, not ${JSON.stringify(treeNames)}`);

    // Frame f of tree k: column f, row k of a grid of cell-sized squares
    // from the margin, `spacing` apart.
    for (const [k, name] of names.entries()) {
      const list = animations[name];
      expect(list.length === c.frames, `${c.label}: ${name} has ${list.length} textures, not ${c.frames}`);
      list.forEach((texture, f) => {
        const frameName = `${name}_${String(f).padStart(2, '0')}`;
        expect(texture instanceof Texture && texture === textures[frameName],
          `${c.label}: ${name}'s texture ${f} is not PixiJS's texture of ${frameName}`);
        expect(texture.source === source, `${c.label}: ${frameName} does not sample the sheet`);
        const want = { x: c.margin + f * (cell + c.spacing), y: c.margin + k * (cell + c.spacing), w: cell, h: cell };
        const { x, y, width: w, height: h } = texture.frame;
        expect(x === want.x && y === want.y && w === want.w && h === want.h,
          `${c.label}: ${name}'s frame ${f} in PixiJS is ${JSON.stringify({ x, y, w, h })}, not ${JSON.stringify(want)}`);
      });
    }
    expect(Object.keys(textures).length === c.trees * c.frames,
      `${c.label}: ${Object.keys(textures).length} textures for ${c.trees} trees of ${c.frames} frames`);

    // One tree in each of PixiJS's two timings, played for three loops.
    const first = names[1];
    const bySpeed = new AnimatedSprite({ textures: animations[first], autoUpdate: false, animationSpeed: fps / 60 });
    expect(bySpeed.totalFrames === c.frames, `${c.label}: the AnimatedSprite of ${first} has ${bySpeed.totalFrames} frames`);
    const speed = checkPlayback(`${c.label}, ${first} at animationSpeed ${fps}/60`, bySpeed, c.frames, 1000 / fps, 3);

    const frameMs = Math.round(1000 / fps);
    const last = names[names.length - 1];
    const byDuration = new AnimatedSprite({
      textures: animations[last].map((texture) => ({ texture, time: frameMs })),
      autoUpdate: false,
    });
    expect(byDuration.totalFrames === c.frames,
      `${c.label}: the AnimatedSprite of ${last} has ${byDuration.totalFrames} frames`);
    const timed = checkPlayback(`${c.label}, ${last} at ${frameMs} ms a frame`, byDuration, c.frames, frameMs, 3);

    lines.push(`${c.label} (${width}x${height}): ${names.length} animations of ${c.frames} textures, each frame at its grid square; ` +
      `${first} at animationSpeed ${fps}/60 = ${(fps / 60).toFixed(4)}: ${speed.judged} steps of ${stepMs} ms on the right frame, ` +
      `looped ${speed.wraps} times; ${last} as frames of ${frameMs} ms: ${timed.judged} steps right, looped ${timed.wraps} times`);
  }
  console.log(`pixi animations:\n  ${lines.join('\n  ')}`);
});
