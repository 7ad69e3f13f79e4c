// Phaser 3 in headless Chromium loads our json-array atlas with
// load.aseprite, and anims.createFromAseprite makes its one tag into the
// animation `trees`: every frame of the sheet in order, 125 ms each. Each
// animation frame drawn at 1x with pixelArt is its cell of the PNG, pixel for
// pixel; and a sprite playing the animation, with the game's clock moved by
// hand, shows frame k from k * 125 ms until (k + 1) * 125 ms, then stops on
// the last one (the tag does not ask for repeats). Checked on a plain sheet
// and, drawing only, on one laid out with extruded edges.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { compareRegion, expect, makeSheet, runCheck } from './lib/common.mjs';
import { checkPlayback, inPage, withPhaserPage } from './lib/browser.mjs';

const seed = '63';
const frameMs = 125;
const cases = [
  { label: 'plain 8x4', args: ['--columns', '8', '--rows', '4'], play: true },
  { label: 'laid out 8x4', args: ['--columns', '8', '--rows', '4', '--margin', '1', '--spacing', '2', '--extrude', '1'] },
];
const gap = 4;
// One step of the game's loop: whole milliseconds, so the clock adds up
// exactly and a frame's end falls on a step now and then.
const stepMs = 16;
// When the playing sprite is read back, in ms since it started.
const sampleTimes = [0, 112, 144, 1008, 2000, 2880, 4000, 4512];

// The frame an Aseprite player shows `elapsed` ms after starting, and
// whether it is still playing: frame k from the sum of the durations before
// it until that sum plus its own; the last frame stays when the tag is done.
function expectedAt(durations, elapsed) {
  let end = 0;
  for (const [k, d] of durations.entries()) {
    end += d;
    if (elapsed < end) return { index: k, playing: true };
  }
  return { index: durations.length - 1, playing: false };
}

await runCheck('phaser_aseprite', async ({ exe, dir }) => {
  const lines = [];
  await withPhaserPage(dir, dir, async (page, server) => {
    for (const [index, c] of cases.entries()) {
      const name = `sheet${index}`;
      const arrayPath = join(dir, `${name}-aseprite.json`);
      const sheet = await makeSheet(exe, dir, name,
        ['--seed', seed, ...c.args, '--atlas-format', 'json-array', '--atlas', arrayPath]);
      const list = JSON.parse(await readFile(arrayPath, 'utf8'));
      const { meta } = sheet.atlas;
      const count = sheet.frames.length;
      expect(Array.isArray(list.frames) && list.frames.length === count,
        `${c.label}: the json-array atlas lists ${list.frames?.length} frames, the hash ${count}`);

      const slot = Math.max(...sheet.frames.map(([, f]) => Math.max(f.frame.w, f.frame.h))) + gap;
      await inPage(page, server, 'open', {
        width: meta.columns * slot,
        height: meta.rows * slot,
        pixelArt: true,
        textures: { trees: { image: `/files/${name}.png`, atlas: `/files/${name}-aseprite.json`, aseprite: true } },
      });
      const { animations } = await inPage(page, server, 'createFromAseprite', { key: 'trees' });
      expect(animations.length === 1 && animations[0].key === 'trees',
        `${c.label}: createFromAseprite made ${JSON.stringify(animations.map((a) => a.key))}, not ["trees"]`);
      const [anim] = animations;
      expect(anim.frames.length === count, `${c.label}: the animation has ${anim.frames.length} frames, not ${count}`);
      anim.frames.forEach((f, k) => {
        expect(f.texture === 'trees' && f.frame === String(k),
          `${c.label}: animation frame ${k} shows ${f.texture} frame ${f.frame}, not trees frame ${k}`);
        expect(f.duration === frameMs, `${c.label}: animation frame ${k} lasts ${f.duration} ms, not ${frameMs}`);
      });
      expect(anim.duration === count * frameMs && anim.frameRate === 1000 / frameMs && !anim.yoyo,
        `${c.label}: the animation lasts ${anim.duration} ms at ${anim.frameRate} frames a second` +
        `${anim.yoyo ? ', back and forth' : ''}, not ${count * frameMs} ms at ${1000 / frameMs}`);

      // Every frame of the animation, paused on it, at 1x from its corner.
      const placements = sheet.frames.map(([, f], k) => ({
        anim: 'trees',
        animFrame: k,
        x: f.column * slot + gap / 2,
        y: f.row * slot + gap / 2,
        origin: [0, 0],
      }));
      const drawn = await inPage(page, server, 'draw', { placements });
      const { pixels } = drawn;
      const covered = new Uint8Array(pixels.width * pixels.height);
      for (const [k, [frameName, f]] of sheet.frames.entries()) {
        const at = placements[k];
        expect(drawn.sprites[k].frame === String(k), `${c.label}: the sprite paused on frame ${k} shows ${drawn.sprites[k].frame}`);
        const { x, y, w, h } = f.frame;
        const { differing, first } = compareRegion(pixels, at.x, at.y, sheet.image, x, y, w, h);
        expect(differing === 0,
          `${c.label}: animation frame ${k} (${frameName}) drawn at 1x differs from its cell in ${differing} pixels; ` +
          `first at (${first?.x}, ${first?.y}): drawn ${JSON.stringify(first?.got)}, the PNG's ${JSON.stringify(first?.want)}`);
        for (let row = at.y; row < at.y + h; ++row) covered.fill(1, row * pixels.width + at.x, row * pixels.width + at.x + w);
      }
      let stray = 0;
      for (let p = 0; p < covered.length; ++p) {
        if (!covered[p] && pixels.data.readUInt32LE(p * 4) !== 0) ++stray;
      }
      expect(stray === 0, `${c.label}: ${stray} pixels were drawn outside the frames' own rectangles`);
      let line = `${c.label} (${meta.size.w}x${meta.size.h}): animation "${anim.key}" of ${anim.frames.length} frames, ` +
        `${frameMs} ms each, ${anim.duration} ms, repeat ${anim.repeat}; every frame drawn equal to its cell`;

      if (c.play) {
        // The sprite stands on the frame's pivot, which Phaser takes as its
        // origin on every frame change: put its corner at (gap / 2, gap / 2).
        const [, first] = sheet.frames[0];
        const started = performance.now();
        const state = await inPage(page, server, 'playAnimation', {
          anim: 'trees',
          x: gap / 2 + first.anchor.x * first.frame.w,
          y: gap / 2 + first.anchor.y * first.frame.h,
        });
        expect(state.frame === '0' && state.playing, `${c.label}: the sprite starts on frame ${state.frame}, not 0`);
        const durations = new Array(count).fill(frameMs);
        const { steps, seen } = await checkPlayback(page, server, {
          label: c.label,
          image: sheet.image,
          sampleTimes,
          stepMs,
          expected: (elapsed) => expectedAt(durations, elapsed),
          region: (index) => sheet.frames[index][1].frame,
        });
        line += `\n    playing, ${steps} steps of ${stepMs} ms in ${((performance.now() - started) / 1000).toFixed(1)} s, ` +
          `every step on the right frame; read back at ${seen.map((r) => `${r.elapsed} ms: ${r.index}${r.playing ? '' : ' (done)'}`).join(', ')}`;
      }
      await inPage(page, server, 'close', {});
      lines.push(line);
    }
  });
  console.log(`phaser aseprite:\n  ${lines.join('\n  ')}`);
});
