// Phaser 3 in headless Chromium, WebGL with linear filtering: every frame of
// a sheet drawn 4x from the whole sheet must look exactly as the same frame
// drawn from a texture that holds nothing but that frame. Laid out with a
// margin and spacing, no frame may pick up a neighbour's pixels; the plain
// sheet must, or this check could not see bleeding at all. Power-of-two
// sheets get REPEAT wrapping in Phaser, so the plain 1024x512 sheet also
// bleeds across the wrap, and the laid-out 1024x512 one must not.
import { join } from 'node:path';
import { expect, isPowerOfTwo, makeSheet, runCheck, writePng } from './lib/common.mjs';
import { inPage, withPhaserPage } from './lib/browser.mjs';

const seed = '2026';
const scale = 4;
// Output pixels this close to a frame's edge sample one texel beyond it.
const band = scale / 2;

const cases = [
  { label: 'plain 8x4', args: ['--columns', '8', '--rows', '4'], clean: false },
  { label: 'laid out 8x4', args: ['--columns', '8', '--rows', '4', '--margin', '1', '--spacing', '2'], clean: true },
  { label: 'plain default', args: [], clean: false },
  {
    label: 'laid out 1024x512',
    args: ['--cell-size', '62', '--columns', '16', '--rows', '8', '--margin', '1', '--spacing', '2'],
    clean: true,
  },
];

// Frames fall in four classes by the parity of their column and row. A copy
// of the sheet that keeps only one class has every kept frame surrounded by
// cleared pixels (neighbours, diagonals and, for the even grids here, the
// frames across the wrap are of other classes): within the one texel that
// linear filtering reaches beyond a frame, it is that frame alone.
function parityClass([, f]) {
  return (f.column % 2) + 2 * (f.row % 2);
}

async function writeIsolatedCopies(dir, sheet) {
  const files = [];
  for (let cls = 0; cls < 4; ++cls) {
    const { width, height } = sheet.image;
    const data = Buffer.alloc(width * height * 4);
    for (const entry of sheet.frames) {
      if (parityClass(entry) !== cls) continue;
      const { x, y, w, h } = entry[1].frame;
      for (let row = y; row < y + h; ++row) {
        const start = (row * width + x) * 4;
        sheet.image.data.copy(data, start, start, start + w * 4);
      }
    }
    const name = `${sheet.name}-only${cls}.png`;
    await writePng(join(dir, name), { width, height, data });
    files.push(name);
  }
  return files;
}

// Sorts where the two drawings of one frame differ: within `band` of a
// side the frame shares with a neighbour, of a side that lies on the
// texture's edge (reached only across the wrap), or further in.
function classify({ differing, drawn }, w, h, f, meta) {
  const counts = { differ: differing.length / 2, edge: 0, wrap: 0, interior: 0, drawn };
  for (let i = 0; i < differing.length; i += 2) {
    const x = differing[i];
    const y = differing[i + 1];
    const top = y < band;
    const bottom = y >= h - band;
    const left = x < band;
    const right = x >= w - band;
    const acrossWrap = (top && f.row === 0) || (bottom && f.row === meta.rows - 1) ||
      (left && f.column === 0) || (right && f.column === meta.columns - 1);
    if (acrossWrap) ++counts.wrap;
    else if (top || bottom || left || right) ++counts.edge;
    else ++counts.interior;
  }
  return counts;
}

await runCheck('phaser_bleed', async ({ exe, dir }) => {
  const sheets = [];
  const textures = {};
  for (const [index, c] of cases.entries()) {
    const sheet = await makeSheet(exe, dir, `sheet${index}`, ['--seed', seed, ...c.args]);
    const atlas = `/files/${sheet.name}.json`;
    textures[sheet.name] = { image: `/files/${sheet.name}.png`, atlas };
    const only = await writeIsolatedCopies(dir, sheet);
    only.forEach((name, cls) => (textures[`${sheet.name}-only${cls}`] = { image: `/files/${name}`, atlas }));
    sheets.push(sheet);
  }
  const edge = Math.max(...sheets.flatMap((s) => s.frames.map(([, f]) => Math.max(f.frame.w, f.frame.h)))) * scale;
  const slot = edge + 8;
  const pairsPerRow = 4;
  const rowsPerBatch = 4;

  const lines = [];
  await withPhaserPage(dir, dir, async (page, server) => {
    const opened = await inPage(page, server, 'open', {
      width: 2 * pairsPerRow * slot,
      height: rowsPerBatch * slot,
      pixelArt: false,
      textures,
    });
    lines.push(`renderer: ${opened.renderer.name}`);
    for (const [index, c] of cases.entries()) {
      const sheet = sheets[index];
      const { meta } = sheet.atlas;
      const tex = opened.textures[sheet.name];
      const expectedWrap = isPowerOfTwo(meta.size.w) && isPowerOfTwo(meta.size.h) ? 'REPEAT' : 'CLAMP_TO_EDGE';
      expect(tex.magFilter === 'LINEAR' && tex.minFilter === 'LINEAR',
        `${c.label}: Phaser filters the sheet with ${tex.minFilter}/${tex.magFilter}, not LINEAR`);
      expect(tex.wrapS === expectedWrap && tex.wrapT === expectedWrap,
        `${c.label}: a ${meta.size.w}x${meta.size.h} sheet wraps ${tex.wrapS}/${tex.wrapT} in Phaser, expected ${expectedWrap}`);
      expect(tex.frames >= sheet.frames.length,
        `${c.label}: Phaser made ${tex.frames} frames of ${sheet.frames.length}`);

      const total = { differ: 0, edge: 0, wrap: 0, interior: 0 };
      const perBatch = pairsPerRow * rowsPerBatch;
      for (let first = 0; first < sheet.frames.length; first += perBatch) {
        const batch = sheet.frames.slice(first, first + perBatch);
        const placements = [];
        const pairs = [];
        batch.forEach((entry, i) => {
          const x = (i % pairsPerRow) * 2 * slot;
          const y = Math.floor(i / pairsPerRow) * slot;
          const common = { frame: entry[0], y, scale, origin: [0, 0] };
          placements.push({ ...common, texture: sheet.name, x });
          placements.push({ ...common, texture: `${sheet.name}-only${parityClass(entry)}`, x: x + slot });
          const { w, h } = entry[1].frame;
          pairs.push({ ax: x, ay: y, bx: x + slot, by: y, w: w * scale, h: h * scale });
        });
        const { compared } = await inPage(page, server, 'draw', { placements, pairs });
        batch.forEach(([name, f], i) => {
          const counts = classify(compared[i], f.frame.w * scale, f.frame.h * scale, f, meta);
          expect(counts.drawn > 0, `${c.label}: ${name} drew nothing`);
          expect(counts.interior === 0,
            `${c.label}: ${name} differs in ${counts.interior} pixels away from its edges: the two textures do not hold the same frame`);
          if (c.clean) {
            expect(counts.differ === 0,
              `${c.label}: ${name} picks up pixels from outside its frame: ${counts.differ} px differ ` +
              `(${counts.edge} at its edges, ${counts.wrap} across the texture's wrap)`);
          }
          for (const key of Object.keys(total)) total[key] += counts[key];
        });
      }
      if (!c.clean) {
        expect(total.edge > 0, `${c.label}: no frame bleeds from its neighbours, so this check cannot see bleeding`);
        if (expectedWrap === 'REPEAT') {
          expect(total.wrap > 0, `${c.label}: nothing bleeds across the texture's wrap, so this check cannot see it`);
        }
      }
      lines.push(`${c.label} (${meta.size.w}x${meta.size.h}, ${tex.wrapS}): ${total.differ} px differ ` +
        `in ${sheet.frames.length} frames (${total.edge} from neighbours, ${total.wrap} across the wrap)`);
    }
    await inPage(page, server, 'close', {});
  });
  console.log(`phaser bleed at ${scale}x, linear filtering:\n  ${lines.join('\n  ')}`);
});
