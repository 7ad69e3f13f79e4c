// Phaser's lights in headless Chromium, each major with its own API (Phaser
// 3's light pipeline; Phaser 4's Lighting component, when the check's second
// argument is 4), the sheet loaded by its atlas loader together with the
// normal map the atlas names. Each tree is lit by one white point light far
// to its left, right, above and below it in turn. The half facing the light
// must be brighter lit from that side than lit from the opposite side; and
// lit from the left, right or above, brighter than the other half of the
// same drawing. (Lit from below, a trunk facing sideways can outweigh the
// crown's underside in the bottom half, so only the first test holds.) The
// light is far enough away that its fall-off alone barely tells the halves
// apart, so a normal map with a flipped or swapped axis fails.
import { join } from 'node:path';
import { expect, makeSheet, runCheck } from './lib/common.mjs';
import { inPage, phaserMajor, withPhaserPage } from './lib/browser.mjs';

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
// Each light, the half it faces, the light opposite it, and whether that
// half must outshine the other half of the same drawing.
const lights = [
  { from: 'left', x: middle - away, y: middle, brighter: 'left', against: 'right', halvesApart: true },
  { from: 'right', x: middle + away, y: middle, brighter: 'right', against: 'left', halvesApart: true },
  { from: 'above', x: middle, y: middle - away, brighter: 'top', against: 'below', halvesApart: true },
  { from: 'below', x: middle, y: middle + away, brighter: 'bottom', against: 'above', halvesApart: false },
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
const fromWhere = (from) => (from === 'left' || from === 'right' ? `the ${from}` : from);

const major = phaserMajor();

await runCheck(`phaser${major}_lights`, async ({ exe, dir }) => {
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
      let worstHalves = Infinity;
      let worstSides = Infinity;
      for (const [frameName, f] of sheet.frames) {
        const scale = Math.floor(160 / Math.max(f.frame.w, f.frame.h));
        const placements = [{ texture: 'sheet', frame: frameName, x: middle, y: middle, origin: [0.5, 0.5], scale }];
        const lit = {};
        for (const light of lights) {
          const { pixels } = await inPage(page, server, 'draw', {
            placements,
            light: { x: light.x, y: light.y, radius: 8 * canvas },
          });
          lit[light.from] = halves(pixels);
          expect(lit[light.from].drawn > 0, `${c.label}: ${frameName} drew nothing`);
        }
        for (const light of lights) {
          const side = light.brighter;
          const facing = lit[light.from][side];
          const away = lit[light.against][side];
          expect(facing > away * 1.05,
            `${c.label}: ${frameName}'s ${side} half has mean brightness ${facing.toFixed(1)} lit from ` +
            `${fromWhere(light.from)}, ${away.toFixed(1)} lit from ${fromWhere(light.against)}`);
          worstSides = Math.min(worstSides, facing / Math.max(away, 1e-9));
          if (!light.halvesApart) continue;
          const other = lit[light.from][opposite[side]];
          expect(facing > other * 1.05,
            `${c.label}: ${frameName} lit from ${fromWhere(light.from)}: its ${side} half has mean brightness ` +
            `${facing.toFixed(1)}, its ${opposite[side]} half ${other.toFixed(1)}`);
          worstHalves = Math.min(worstHalves, facing / Math.max(other, 1e-9));
        }
      }
      await inPage(page, server, 'close', {});
      lines.push(`${c.label}: ${sheet.frames.length} frames, each lit from the left, right, above and below; ` +
        `each half at least ${worstSides.toFixed(2)}x as bright lit from its side as from the opposite one, ` +
        `the lit half at least ${worstHalves.toFixed(2)}x as bright as the other`);
    }
  }, major);
  console.log(`phaser ${major} lights:\n  ${lines.join('\n  ')}`);
});
