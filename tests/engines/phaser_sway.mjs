// Phaser 3 or 4 (the check's second argument) in headless Chromium plays our
// swaying trees: the json-array atlas loaded with load.aseprite gives
// createFromAseprite one animation per tree, named after it, of its frames in
// order, each lasting round(1000 / fps) ms; every animation frame drawn at 1x
// with pixelArt is its square of the PNG (frame f of tree k: column f, row
// k), and a sprite playing a tree, looping, with the game's clock moved by
// hand, shows at each step the square of frame floor(t / duration) mod N,
// pixel for pixel.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { compareRegion, expect, makeSheet, pixelAt, runCheck } from './lib/common.mjs';
import { checkPlayback, inPage, phaserMajor, withPhaserPage } from './lib/browser.mjs';

const cell = 48;
const trees = 6;
const frames = 6;
const fps = 12;
const frameMs = Math.round(1000 / fps);
const args = ['--seed', '64', '--columns', '3', '--rows', '2', '--cell-size', String(cell), '--frames', String(frames),
  '--sway', '4', '--fps', String(fps)];
const gap = 4;
// One step of the game's loop in whole ms; a frame's end falls on a step now
// and then (16 x 83 = 1328 ms into the loop).
const stepMs = 16;
// Trees played, and when the sprite is read back, in ms since it started:
// every frame once, the loop's wrap, and a frame that begins on a step.
const played = [1, 4];
const sampleTimes = [0, 96, 176, 256, 336, 416, 496, 512, 592, 1328, 1344];

// The sheet's square of frame f of tree k, by the layout alone.
const square = (k, f) => ({ x: f * cell, y: k * cell, w: cell, h: cell });

function differingPixels(image, a, b) {
  let count = 0;
  for (let y = 0; y < a.h; ++y) {
    for (let x = 0; x < a.w; ++x) {
      if (pixelAt(image, a.x + x, a.y + y).some((v, c) => v !== pixelAt(image, b.x + x, b.y + y)[c])) ++count;
    }
  }
  return count;
}

const major = phaserMajor();

await runCheck(`phaser${major}_sway`, async ({ exe, dir }) => {
  const arrayPath = join(dir, 'sway-aseprite.json');
  const sheet = await makeSheet(exe, dir, 'sway', [...args, '--atlas-format', 'json-array', '--atlas', arrayPath]);
  const list = JSON.parse(await readFile(arrayPath, 'utf8'));
  expect(sheet.image.width === frames * cell && sheet.image.height === trees * cell,
    `the sheet is ${sheet.image.width}x${sheet.image.height}, not ${frames} frames by ${trees} trees of ${cell}`);
  // The check can only see a wrong frame where frames differ: each of the
  // played trees' frames must differ from the one after it.
  const apart = played.map((k) => Array.from({ length: frames },
    (_, f) => differingPixels(sheet.image, square(k, f), square(k, (f + 1) % frames))));
  apart.forEach((counts, i) => expect(counts.every((n) => n > 0),
    `tree ${played[i]}: neighbouring frames are the same picture (${counts.join(', ')} pixels differ)`));

  const lines = [];
  await withPhaserPage(dir, dir, async (page, server) => {
    const slot = cell + gap;
    await inPage(page, server, 'open', {
      width: frames * slot,
      height: trees * slot,
      pixelArt: true,
      textures: { sway: { image: '/files/sway.png', atlas: '/files/sway-aseprite.json', aseprite: true } },
    });
    const { animations } = await inPage(page, server, 'createFromAseprite', { key: 'sway' });
    const treeNames = Array.from({ length: trees }, (_, k) => `tree_${String(k).padStart(3, '0')}`);
    expect(JSON.stringify(animations.map((a) => a.key)) === JSON.stringify(treeNames),
      `createFromAseprite made ${JSON.stringify(animations.map((a) => a.key))}, not ${JSON.stringify(treeNames)}`);
    for (const [k, anim] of animations.entries()) {
      expect(anim.frames.length === frames, `${anim.key} has ${anim.frames.length} frames, not ${frames}`);
      anim.frames.forEach((f, i) => {
        expect(f.texture === 'sway' && f.frame === String(k * frames + i),
          `${anim.key}'s frame ${i} shows ${f.texture} frame ${f.frame}, not sway frame ${k * frames + i}`);
        expect(f.duration === frameMs, `${anim.key}'s frame ${i} lasts ${f.duration} ms, not ${frameMs}`);
      });
      expect(anim.duration === frames * frameMs && !anim.yoyo,
        `${anim.key} lasts ${anim.duration} ms${anim.yoyo ? ', back and forth' : ''}, not ${frames * frameMs} ms`);
    }
    expect(list.frames.length === trees * frames, `the atlas lists ${list.frames.length} frames`);

    // Every tree's every frame, paused on it, at 1x from its corner.
    const placements = [];
    for (let k = 0; k < trees; ++k) {
      for (let f = 0; f < frames; ++f) {
        placements.push({ anim: treeNames[k], animFrame: f, x: f * slot + gap / 2, y: k * slot + gap / 2, origin: [0, 0] });
      }
    }
    const drawn = await inPage(page, server, 'draw', { placements });
    placements.forEach((at, i) => {
      const k = Math.floor(i / frames);
      const f = i % frames;
      const { x, y, w, h } = square(k, f);
      const { differing, first } = compareRegion(drawn.pixels, at.x, at.y, sheet.image, x, y, w, h);
      expect(differing === 0,
        `${treeNames[k]}'s frame ${f} drawn at 1x differs from its square in ${differing} pixels; first at ` +
        `(${first?.x}, ${first?.y}): drawn ${JSON.stringify(first?.got)}, the PNG's ${JSON.stringify(first?.want)}`);
    });
    lines.push(`${sheet.image.width}x${sheet.image.height}, ${trees} trees of ${frames} frames: createFromAseprite made ` +
      `${animations.length} animations of ${frames} frames, ${frameMs} ms each (${frames * frameMs} ms a loop); ` +
      `all ${placements.length} frames drawn equal to their squares; frames of the played trees differ from the next ` +
      `in ${apart.map((counts, i) => `tree ${played[i]}: ${counts.join('/')}`).join(', ')} pixels`);

    for (const k of played) {
      // Frame 0's pivot is where the sprite stands; its corner at (gap / 2, gap / 2).
      const [, first] = sheet.frames[k * frames];
      const started = performance.now();
      const state = await inPage(page, server, 'playAnimation', {
        anim: { key: treeNames[k], repeat: -1 },
        x: gap / 2 + first.anchor.x * cell,
        y: gap / 2 + first.anchor.y * cell,
      });
      expect(state.frame === String(k * frames) && state.playing,
        `${treeNames[k]}: the sprite starts on sheet frame ${state.frame}, not ${k * frames}`);
      const { steps, seen } = await checkPlayback(page, server, {
        label: treeNames[k],
        image: sheet.image,
        sampleTimes,
        stepMs,
        expected: (elapsed) => ({ index: k * frames + (Math.floor(elapsed / frameMs) % frames), playing: true }),
        region: (index) => square(k, index - k * frames),
      });
      lines.push(`${treeNames[k]} looping, ${steps} steps of ${stepMs} ms in ${((performance.now() - started) / 1000).toFixed(1)} s, ` +
        `every step on the right frame; read back (ms:frame) ${seen.map((r) => `${r.elapsed}:${r.index - k * frames}`).join(' ')}`);
    }
    await inPage(page, server, 'close', {});
  }, major);
  console.log(`phaser ${major} sway:\n  ${lines.join('\n  ')}`);
});
