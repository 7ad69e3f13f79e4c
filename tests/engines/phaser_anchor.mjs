// Phaser 3 or 4 (the check's second argument) in headless Chromium: a sprite
// made from an atlas frame, placed at (X, Y) with no origin of its own,
// stands there on its trunk. Phaser takes the frame's pivot as the sprite's
// origin; where the frame's pixels were actually drawn is found by matching
// them against the PNG, and the trunk's base must then be at (X, Y). The
// trunk painter hangs the trunk from the cell's centre line down to 4 pixels
// above the cell's bottom edge, so its base is (cell / 2, cell - 4) from the
// cell's corner; the root flare is drawn below it in the trunk's colour.
// Checked on a sheet cut short on both axes (pivots beyond the visible part)
// and on the same sheet laid out with a margin and spacing (cut cells
// padded).
import { compareRegion, expect, makeSheet, pixelAt, runCheck } from './lib/common.mjs';
import { inPage, phaserMajor, withPhaserPage } from './lib/browser.mjs';

const seed = '5';
const cases = [
  { label: 'cut 1000x500', args: ['--width', '1000', '--height', '500'] },
  { label: 'cut 1000x500 laid out', args: ['--width', '1000', '--height', '500', '--margin', '2', '--spacing', '4'] },
];
const slot = 80;
// Where in its slot each sprite is told to stand.
const standX = 40;
const standY = 68;

// The offset within the slot at which the frame's pixels were drawn, found
// by trying every offset; null when none matches.
function whereDrawn(pixels, sx, sy, image, frame) {
  const found = [];
  for (let oy = 0; oy + frame.h <= slot; ++oy) {
    for (let ox = 0; ox + frame.w <= slot; ++ox) {
      if (compareRegion(pixels, sx + ox, sy + oy, image, frame.x, frame.y, frame.w, frame.h, true).differing === 0) {
        found.push([ox, oy]);
      }
    }
  }
  return found;
}

// The colour of the root flare: the lowest opaque pixel of the cell's
// middle columns, where the lowest root strokes reach.
function rootColour(image, frame, cell) {
  for (let y = Math.min(frame.h, cell) - 1; y >= 0; --y) {
    for (let x = cell / 2 - 8; x < Math.min(frame.w, cell / 2 + 8); ++x) {
      const p = pixelAt(image, frame.x + x, frame.y + y);
      if (p[3] === 255) return p;
    }
  }
  return null;
}

const major = phaserMajor();

await runCheck(`phaser${major}_anchor`, async ({ exe, dir }) => {
  const lines = [];
  await withPhaserPage(dir, dir, async (page, server) => {
    for (const [index, c] of cases.entries()) {
      const sheet = await makeSheet(exe, dir, `sheet${index}`, ['--seed', seed, ...c.args]);
      const { meta } = sheet.atlas;
      const cell = meta.cellSize;
      await inPage(page, server, 'open', {
        width: meta.columns * slot,
        height: meta.rows * slot,
        pixelArt: true,
        textures: { sheet: { image: `/files/${sheet.name}.png`, atlas: `/files/${sheet.name}.json` } },
      });
      const placements = sheet.frames.map(([name, f]) => ({
        texture: 'sheet',
        frame: name,
        x: f.column * slot + standX,
        y: f.row * slot + standY,
      }));
      const { pixels, sprites } = await inPage(page, server, 'draw', { placements });
      await inPage(page, server, 'close', {});

      let trunkSeen = 0;
      let baseVisible = 0;
      const pivots = new Set();
      for (const [i, [name, f]] of sheet.frames.entries()) {
        const sprite = sprites[i];
        pivots.add(`(${f.pivot.x}, ${f.pivot.y})`);
        expect(sprite.customPivot && sprite.originX === f.pivot.x && sprite.originY === f.pivot.y,
          `${c.label}: Phaser gave ${name} the origin (${sprite.originX}, ${sprite.originY}), not the atlas's ` +
          `pivot (${f.pivot.x}, ${f.pivot.y})`);
        const sx = f.column * slot;
        const sy = f.row * slot;
        const found = whereDrawn(pixels, sx, sy, sheet.image, f.frame);
        expect(found.length === 1,
          `${c.label}: ${name}'s pixels were found drawn at ${found.length} places in its slot, not 1`);
        const [ox, oy] = found[0];
        const baseX = sx + ox + cell / 2;
        const baseY = sy + oy + cell - 4;
        expect(baseX === sx + standX && baseY === sy + standY,
          `${c.label}: ${name} was placed at (${sx + standX}, ${sy + standY}) but its trunk's base landed at ` +
          `(${baseX}, ${baseY})`);
        // Just above the base, either side of the centre line, the trunk
        // shows unless the crown hangs over it or the cell was cut short.
        const above = [[cell / 2 - 1, cell - 5], [cell / 2, cell - 5]];
        const painted = above.every(([x, y]) =>
          x < f.frame.w && y < f.frame.h && pixelAt(sheet.image, f.frame.x + x, f.frame.y + y)[3] === 255);
        if (painted) {
          ++baseVisible;
          const root = rootColour(sheet.image, f.frame, cell)?.join();
          const left = pixelAt(pixels, baseX - 1, baseY - 1).join();
          const right = pixelAt(pixels, baseX, baseY - 1).join();
          if (root && left === root && right === root) ++trunkSeen;
        }
      }
      // The crown hides the trunk's base in some cells (about one in twenty
      // seen); a pivot off the trunk would put crown or background there in
      // most of them.
      expect(trunkSeen * 2 > baseVisible,
        `${c.label}: the trunk's colour is just above the drawn anchor in only ${trunkSeen} of ${baseVisible} frames`);
      lines.push(`${c.label} (${meta.size.w}x${meta.size.h}, pivots ${[...pivots].join(' ')}): ` +
        `${sheet.frames.length} trees stand with their trunk's base exactly on the point they were placed at; ` +
        `trunk colour just above it in ${trunkSeen} of ${baseVisible} (the rest under their crowns)`);
    }
  }, major);
  console.log(`phaser ${major} anchors:\n  ${lines.join('\n  ')}`);
});
