// A grid slicer, as engines and map editors cut a sheet given only a tile
// size, a margin and a spacing: a laid-out sheet yields exactly its columns
// and rows with no pixels left over, and tile (c, r) is the cell painted at
// (c * 64, r * 64) of the plain sheet made with the same seed and size,
// pixel for pixel.
import { expect, makeSheet, runCheck } from './lib/common.mjs';

const seed = '123';
const tile = 64;
const margin = 2;
const spacing = 4;
const grid = ['--columns', '5', '--rows', '3'];

// How many whole tiles fit along one axis, and the pixels left after them.
function sliceAxis(extent) {
  const count = Math.floor((extent - 2 * margin + spacing) / (tile + spacing));
  return { count, leftOver: extent - 2 * margin - count * tile - (count - 1) * spacing };
}

await runCheck('grid_slicer', async ({ exe, dir }) => {
  const plain = await makeSheet(exe, dir, 'plain', ['--seed', seed, ...grid]);
  const laid = await makeSheet(exe, dir, 'laid', ['--seed', seed, ...grid, '--margin', String(margin),
    '--spacing', String(spacing), '--extrude', '1']);
  const across = sliceAxis(laid.image.width);
  const down = sliceAxis(laid.image.height);
  expect(across.count === 5 && down.count === 3 && across.leftOver === 0 && down.leftOver === 0,
    `a ${laid.image.width}x${laid.image.height} sheet slices into ${across.count}x${down.count} tiles with ` +
    `${across.leftOver} and ${down.leftOver} px left over, not 5x3 with none`);
  expect(plain.image.width === 5 * tile && plain.image.height === 3 * tile,
    `the plain sheet is ${plain.image.width}x${plain.image.height}, not ${5 * tile}x${3 * tile}`);

  let opaque = 0;
  for (let r = 0; r < down.count; ++r) {
    for (let c = 0; c < across.count; ++c) {
      const tx = margin + c * (tile + spacing);
      const ty = margin + r * (tile + spacing);
      for (let y = 0; y < tile; ++y) {
        const got = ((ty + y) * laid.image.width + tx) * 4;
        const want = ((r * tile + y) * plain.image.width + c * tile) * 4;
        const a = laid.image.data.subarray(got, got + tile * 4);
        const b = plain.image.data.subarray(want, want + tile * 4);
        if (a.equals(b)) {
          for (let x = 3; x < a.length; x += 4) if (a[x]) ++opaque;
          continue;
        }
        let x = 0;
        while (a.readUInt32BE(x * 4) === b.readUInt32BE(x * 4)) ++x;
        expect(false, `tile (${c}, ${r}) differs from its painted cell, first at (${x}, ${y}) of the tile: ` +
          `${[...a.subarray(x * 4, x * 4 + 4)]} in the laid-out sheet, ${[...b.subarray(x * 4, x * 4 + 4)]} painted`);
      }
    }
  }
  expect(opaque > 0, 'every tile is empty: nothing was compared');
  console.log(`grid slicer: ${laid.image.width}x${laid.image.height} sliced with tile ${tile}, margin ${margin}, ` +
    `spacing ${spacing} gives ${across.count}x${down.count} tiles, each identical to its painted cell ` +
    `(${opaque} opaque px compared)`);
});
