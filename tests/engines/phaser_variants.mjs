// Phaser 3 in headless Chromium loads the json-array atlas of a sheet of
// variants with load.aseprite, and anims.createFromAseprite makes one
// animation of each tree in each state from its frame tags ("tree_001/fall",
// "tree_000/winter", ...), each over that tree's frames of that state in
// order. A sprite playing a tree's fall, the game's clock moved by hand,
// shows fall frame k from k * 100 ms until (k + 1) * 100 ms, each equal to
// its square of the PNG, and stops on the felled log.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { expect, makeSheet, runCheck } from './lib/common.mjs';
import { checkPlayback, inPage, withPhaserPage } from './lib/browser.mjs';

const fps = 10;
const frameMs = 1000 / fps;
const fallFrames = 6;
const stepMs = 20;
const sampleTimes = [0, 80, 120, 260, 540, 600, 1000];

function expectedAt(first, elapsed) {
  const k = Math.floor(elapsed / frameMs);
  return k < fallFrames ? { index: first + k, playing: true } : { index: first + fallFrames - 1, playing: false };
}

await runCheck('phaser_variants', async ({ exe, dir }) => {
  const lines = [];
  await withPhaserPage(dir, dir, async (page, server) => {
    const arrayPath = join(dir, 'variants-aseprite.json');
    const sheet = await makeSheet(exe, dir, 'variants', ['--seed', '63', '--columns', '3', '--rows', '1',
      '--cell-size', '48', '--species', 'random', '--variants', 'winter,hit,fall', '--fps', String(fps),
      '--atlas-format', 'json-array', '--atlas', arrayPath]);
    const list = JSON.parse(await readFile(arrayPath, 'utf8'));
    expect(list.frames.length === sheet.frames.length, 'the array lists as many frames as the hash');
    const { meta } = sheet.atlas;
    await inPage(page, server, 'open', {
      width: 2 * meta.size.w,
      height: 2 * meta.size.h,
      pixelArt: true,
      textures: { trees: { image: '/files/variants.png', atlas: '/files/variants-aseprite.json', aseprite: true } },
    });
    const { animations } = await inPage(page, server, 'createFromAseprite', { key: 'trees' });
    const byKey = new Map(animations.map((anim) => [anim.key, anim]));
    for (let tree = 0; tree < 3; ++tree) {
      for (const [state, count] of [['winter', 1], ['hit', 4], ['fall', fallFrames]]) {
        const key = `tree_00${tree}/${state}`;
        const anim = byKey.get(key);
        expect(anim, `createFromAseprite made no animation ${key}: ${[...byKey.keys()].join(', ')}`);
        expect(anim.frames.length === count, `${key} has ${anim.frames.length} frames, not ${count}`);
        anim.frames.forEach((f, k) => {
          const name = sheet.frames[Number(f.frame)][0];
          const want = count > 1 ? `${key}/${k}` : key;
          expect(name === want, `${key}'s frame ${k} shows ${name}, not ${want}`);
          expect(f.duration === frameMs, `${key}'s frame ${k} lasts ${f.duration} ms, not ${frameMs}`);
        });
      }
    }
    expect(animations.length === 9, `createFromAseprite made ${animations.length} animations, not 9`);

    // Tree 1's fall, played once: its frames follow the tag from its first.
    const first = sheet.frames.findIndex(([name]) => name === 'tree_001/fall/0');
    const [, start] = sheet.frames[first];
    await inPage(page, server, 'playAnimation', {
      anim: 'tree_001/fall',
      x: 4 + start.anchor.x * start.frame.w,
      y: 4 + start.anchor.y * start.frame.h,
    });
    const { steps, seen } = await checkPlayback(page, server, {
      label: 'tree_001/fall',
      image: sheet.image,
      sampleTimes,
      stepMs,
      expected: (elapsed) => expectedAt(first, elapsed),
      region: (index) => sheet.frames[index][1].frame,
    });
    await inPage(page, server, 'close', {});
    lines.push(`${animations.length} animations from the tags, one per tree and state, ${frameMs} ms a frame`);
    lines.push(`tree_001/fall played in ${steps} steps of ${stepMs} ms, every step on its frame; read back at ` +
      `${seen.map((r) => `${r.elapsed} ms: ${r.index}${r.playing ? '' : ' (done)'}`).join(', ')}`);
  });
  console.log(`phaser variants:\n  ${lines.join('\n  ')}`);
});
