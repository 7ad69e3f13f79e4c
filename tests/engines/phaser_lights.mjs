// Phaser 3's light pipeline in headless Chromium, with the sheet loaded by
// its atlas loader together with the normal map the atlas names: each tree,
// lit by one white point light far to its left, is brighter on its left half
// than on its right; lit from the right, the reverse; lit from above,
// brighter on its top half than on its bottom. The light is far enough away
// that its fall-off alone barely tells the halves apart, so a normal map
// with a flipped or swapped axis fails.
import { join } from 'node:path';
import { expect, makeSheet, runCheck } from './lib/common.mjs';
import { inPage, withPhaserPage } from './lib/browser.mjs';

const cases = [
  { label: 'default look', args: ['--seed', '31', '--columns', '6', '--rows', '2', '--cell-size', '48'] },
  {
    label: 'pixel look, swaying',
    args: ['--seed', '8', '--columns', '3', '--rows', '1', '--cell-size', '32', '--look', 'pixel', '--frames', '3'],
  },
];
const canvas = 256;
const middle = canvas / 2;
const away = 400; // the light's distance from the tree's middle, in canvas pixels
const lights = [
  { from: 'left', x: middle - away, y: middle, brighter: 'left' },
  { from: 'right', x: middle + away, y: middle, brighter: 'right' },
  { from: 'above', x: middle, y: middle - away, brighter: 'top' },
];

// The mean brightness (r + g + b) of the drawn pixels in each half of the
// box they cover: left and right of its middle column, above and below its
// middle row.
function halves(pixels) {
  const { width, height, data } = pixels;
  let x0 = width, x1 = 0, y0 = height, y1 = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      if (data[(y * width + x) * 4 + 3] === 0) continue;
      x0 = Math.min(x0, x); x1 = Math.max(x1, x + 1); y0 = Math.min(y0, y); y1 = Math.max(y1, y + 1);
    }
  }
  const sums = { left: 0, right: 0, top: 0, bottom: 0 };
  const counts = { left: 0, right: 0, top: 0, bottom: 0 };
  for (let y = y0; y < y1; ++y) {
    for (let x = x0; x < x1; ++x) {
      const i = (y * width + x) * 4;
      if (data[i + 3] === 0) continue;
      const brightness = data[i] + data[i + 1] + data[i + 2];
      for (const side of [2 * x + 1 < x0 + x1 ? 'left' : 'right', 2 * y + 1 < y0 + y1 ? 'top' : 'bottom']) {
        sums[side] += brightness;
        counts[side] += 1;
      }
    }
  }
  const mean = (side) => (counts[side] > 0 ? sums[side] / counts[side] : 0);
  return { left: mean('left'), right: mean('right'), top: mean('top'), bottom: mean('bottom'), drawn: counts.left + counts.right };
}

const opposite = { left: 'right', right: 'left', top: 'bottom', bottom: 'top' };

await runCheck('phaser_lights', async ({ exe, dir }) => {
  const lines = [];
  await withPhaserPage(dir, dir, async (page, server) => {
    for (const [index, c] of cases.entries()) {
      const name = `lit${index}`;
      const sheet = await makeSheet(exe, dir, name, [...c.args, '--normal-map', join(dir, `${name}_n.png`)]);
      const { meta } = sheet.atlas;
      expect(meta.normal_map === `${name}_n.png`, `${c.label}: the atlas names the normal map ${meta.normal_map}`);
      await inPage(page, server, 'open', {
        width: canvas,
        height: canvas,
        pixelArt: true,
        textures: {
          sheet: { image: `/files/${name}.png`, atlas: `/files/${name}.json`, normalMap: `/files/${meta.normal_map}` },
        },
      });
      let worst = Infinity;
      for (const [frameName, f] of sheet.frames) {
        const scale = Math.floor(160 / Math.max(f.frame.w, f.frame.h));
        const placements = [{ texture: 'sheet', frame: frameName, x: middle, y: middle, origin: [0.5, 0.5], scale }];
        for (const light of lights) {
          const { pixels } = await inPage(page, server, 'draw', {
            placements,
            light: { x: light.x, y: light.y, radius: 8 * canvas },
          });
          const h = halves(pixels);
          expect(h.drawn > 0, `${c.label}: ${frameName} drew nothing`);
          const lit = h[light.brighter];
          const dark = h[opposite[light.brighter]];
          expect(lit > dark * 1.05,
            `${c.label}: ${frameName} lit from the ${light.from}: its ${light.brighter} half has mean brightness ` +
            `${lit.toFixed(1)}, its ${opposite[light.brighter]} half ${dark.toFixed(1)}`);
          worst = Math.min(worst, lit / Math.max(dark, 1e-9));
        }
      }
      await inPage(page, server, 'close', {});
      lines.push(`${c.label}: ${sheet.frames.length} frames, each lit from the left, right and above; ` +
        `the lit half at least ${worst.toFixed(2)}x as bright as the other`);
    }
  });
  console.log(`phaser light pipeline:\n  ${lines.join('\n  ')}`);
});
