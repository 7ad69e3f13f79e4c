// Phaser 3 or 4 (the check's second argument) in headless Chromium, WebGL
// with pixelArt (nearest filtering): every frame drawn at 1x is its cell of
// the PNG, pixel for pixel, as an independent PNG decoder reads it, and
// nothing is drawn around it. Checked on a plain sheet, a laid-out sheet with
// extruded edges and bled alpha, a sheet cut short on both axes, and a sheet
// of every species in the pixel look.
import { compareRegion, expect, makeSheet, runCheck } from './lib/common.mjs';
import { inPage, phaserMajor, withPhaserPage } from './lib/browser.mjs';

const seed = '77';
const cases = [
  { label: 'plain 8x4', args: ['--columns', '8', '--rows', '4'] },
  {
    label: 'laid out 8x4 with extrude and alpha bleed',
    args: ['--columns', '8', '--rows', '4', '--margin', '1', '--spacing', '2', '--extrude', '1', '--alpha-bleed'],
  },
  { label: 'cut 1000x500', args: ['--width', '1000', '--height', '500'] },
  { label: 'every species 8x4 at 32 px', args: ['--columns', '8', '--rows', '4', '--cell-size', '32', '--species', 'random', '--look', 'pixel'] },
];
const gap = 4;

const major = phaserMajor();

await runCheck(`phaser${major}_pixels`, async ({ exe, dir }) => {
  const lines = [];
  await withPhaserPage(dir, dir, async (page, server) => {
    for (const [index, c] of cases.entries()) {
      const sheet = await makeSheet(exe, dir, `sheet${index}`, ['--seed', seed, ...c.args]);
      const { meta } = sheet.atlas;
      const edge = Math.max(...sheet.frames.map(([, f]) => Math.max(f.frame.w, f.frame.h)));
      const slot = edge + gap;
      await inPage(page, server, 'open', {
        width: meta.columns * slot,
        height: meta.rows * slot,
        pixelArt: true,
        textures: { sheet: { image: `/files/${sheet.name}.png`, atlas: `/files/${sheet.name}.json` } },
      });
      const placements = sheet.frames.map(([name, f]) => ({
        texture: 'sheet',
        frame: name,
        x: f.column * slot + gap / 2,
        y: f.row * slot + gap / 2,
        origin: [0, 0],
      }));
      const { pixels } = await inPage(page, server, 'draw', { placements });
      await inPage(page, server, 'close', {});

      const covered = new Uint8Array(pixels.width * pixels.height);
      for (const [i, [name, f]] of sheet.frames.entries()) {
        const { x, y, w, h } = f.frame;
        const at = placements[i];
        const { differing, first } = compareRegion(pixels, at.x, at.y, sheet.image, x, y, w, h);
        expect(differing === 0,
          `${c.label}: ${name} drawn at 1x differs from its cell in ${differing} pixels; first at (${first?.x}, ` +
          `${first?.y}) of the frame: drawn ${JSON.stringify(first?.got)}, the PNG's premultiplied ${JSON.stringify(first?.want)}`);
        for (let row = at.y; row < at.y + h; ++row) covered.fill(1, row * pixels.width + at.x, row * pixels.width + at.x + w);
      }
      let stray = 0;
      for (let p = 0; p < covered.length; ++p) {
        if (!covered[p] && pixels.data.readUInt32LE(p * 4) !== 0) ++stray;
      }
      expect(stray === 0, `${c.label}: ${stray} pixels were drawn outside the frames' own rectangles`);
      lines.push(`${c.label} (${meta.size.w}x${meta.size.h}): ${sheet.frames.length} frames identical to their cells, ` +
        `0 px drawn outside them`);
    }
  }, major);
  console.log(`phaser ${major} pixelArt at 1x:\n  ${lines.join('\n  ')}`);
});
