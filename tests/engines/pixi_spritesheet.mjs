// PixiJS 8's Spritesheet under Node: our atlas parses into one texture per
// frame, each with the atlas's anchor as its default anchor and the frame's
// rectangle, and the frames tile the sheet as a grid, row by row, without
// overlapping: edge to edge over the whole sheet when it is plain or cut,
// at a constant pitch inside the margin when it is laid out. On a sheet of
// every species each frame PixiJS keeps carries its tree's species.
import { expect, makeSheet, runCheck } from './lib/common.mjs';

// Node.js 18 and 20 have no `navigator`; PixiJS reads its user agent while loading.
globalThis.navigator ??= { userAgent: `Node.js ${process.version}` };
const { Spritesheet, Texture, TextureSource } = await import('pixi.js');

const seed = '31';
const cases = [
  { label: 'plain', args: ['--columns', '8', '--rows', '4'], margin: 0, spacing: 0 },
  { label: 'laid out', args: ['--columns', '8', '--rows', '4', '--margin', '2', '--spacing', '4', '--extrude', '1'], margin: 2, spacing: 4 },
  { label: 'cut', args: ['--width', '1000'], margin: 0, spacing: 0 },
  { label: 'every species', args: ['--columns', '8', '--rows', '4', '--species', 'random', '--extrude', '1', '--spacing', '2'], margin: 0, spacing: 2, species: true },
];
const speciesNames = new Set(['broadleaf', 'conifer', 'birch', 'palm', 'bush', 'dead']);

// The frames' distinct starts and sizes along one axis, checked to be a
// grid: `count` tracks of one size (the last may be shorter, cut by the
// sheet's edge), starting at the margin, `spacing` apart, the last ending
// at the far margin.
function checkAxis(label, axis, rects, pos, size, count, extent, margin, spacing) {
  const starts = [...new Set(rects.map((r) => r[pos]))].sort((a, b) => a - b);
  expect(starts.length === count, `${label}: the frames start at ${starts.length} ${axis} positions, not ${count}`);
  let end = margin - spacing;
  let full = null;
  starts.forEach((start, i) => {
    const sizes = [...new Set(rects.filter((r) => r[pos] === start).map((r) => r[size]))];
    expect(sizes.length === 1, `${label}: frames starting at ${axis} ${start} differ in ${size}`);
    full ??= sizes[0];
    expect(sizes[0] === full || (i === count - 1 && sizes[0] < full),
      `${label}: the track at ${axis} ${start} is ${sizes[0]} px, the first one ${full}`);
    expect(start === end + spacing,
      `${label}: a track starts at ${axis} ${start}, ${start - end} after the last one ended, not ${spacing}`);
    end = start + sizes[0];
  });
  expect(end === extent - margin, `${label}: the frames end at ${axis} ${end}, not ${extent - margin}`);
  return starts;
}

await runCheck('pixi_spritesheet', async ({ exe, dir }) => {
  const lines = [];
  for (const [index, c] of cases.entries()) {
    const sheet = await makeSheet(exe, dir, `sheet${index}`, ['--seed', seed, ...c.args]);
    const { atlas } = sheet;
    const { w: width, h: height } = atlas.meta.size;
    // A source of the sheet's size stands for the decoded image: parsing
    // needs its dimensions only.
    const source = new TextureSource({ width, height });
    const spritesheet = new Spritesheet(new Texture({ source }), atlas);
    const textures = await spritesheet.parse();
    const names = Object.keys(atlas.frames);
    expect(Object.keys(textures).length === names.length,
      `${c.label}: PixiJS made ${Object.keys(textures).length} textures of ${names.length} frames`);

    const rects = [];
    for (const name of names) {
      const texture = textures[name];
      const f = atlas.frames[name];
      expect(texture, `${c.label}: PixiJS made no texture for ${name}`);
      expect(texture.source === source, `${c.label}: ${name} does not sample the sheet`);
      expect(texture.defaultAnchor.x === f.anchor.x && texture.defaultAnchor.y === f.anchor.y,
        `${c.label}: ${name}'s default anchor is (${texture.defaultAnchor.x}, ${texture.defaultAnchor.y}), ` +
        `the atlas says (${f.anchor.x}, ${f.anchor.y})`);
      const { x, y, width: w, height: h } = texture.frame;
      expect(x === f.frame.x && y === f.frame.y && w === f.frame.w && h === f.frame.h,
        `${c.label}: ${name}'s frame in PixiJS is ${JSON.stringify({ x, y, w, h })}, the atlas says ${JSON.stringify(f.frame)}`);
      expect(texture.orig.width === f.sourceSize.w && texture.orig.height === f.sourceSize.h,
        `${c.label}: ${name} is ${texture.orig.width}x${texture.orig.height} in PixiJS, its source ${f.sourceSize.w}x${f.sourceSize.h}`);
      rects.push({ name, x, y, w, h });
    }

    const columns = atlas.meta.columns;
    const rows = atlas.meta.rows;
    expect(names.length === columns * rows, `${c.label}: ${names.length} frames for ${columns}x${rows} cells`);
    const xs = checkAxis(c.label, 'x', rects, 'x', 'w', columns, width, c.margin, c.spacing);
    const ys = checkAxis(c.label, 'y', rects, 'y', 'h', rows, height, c.margin, c.spacing);
    // Row by row: frame k is column k mod columns of row k div columns, so
    // every grid cell holds exactly one frame.
    rects.forEach((r, k) => {
      expect(r.x === xs[k % columns] && r.y === ys[Math.floor(k / columns)],
        `${c.label}: ${r.name} is at (${r.x}, ${r.y}), not in column ${k % columns}, row ${Math.floor(k / columns)}`);
    });
    for (let i = 0; i < rects.length; ++i) {
      for (let j = i + 1; j < rects.length; ++j) {
        const a = rects[i];
        const b = rects[j];
        const overlap = a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
        expect(!overlap, `${c.label}: ${a.name} and ${b.name} overlap`);
      }
    }
    // The frame data PixiJS keeps beside each texture names its species.
    const kinds = new Set(names.map((name) => spritesheet.data.frames[name].species));
    if (c.species) {
      for (const kind of kinds) expect(speciesNames.has(kind), `${c.label}: a frame's species is ${kind}`);
      expect(kinds.size >= 3, `${c.label}: the frames hold ${kinds.size} species, not 3 or more`);
    } else {
      expect(kinds.size === 1 && kinds.has(undefined), `${c.label}: a sheet of broadleaves names species`);
    }
    const covered = rects.reduce((sum, r) => sum + r.w * r.h, 0);
    const anchors = [...new Set(names.map((n) => `(${textures[n].defaultAnchor.x}, ${textures[n].defaultAnchor.y})`))];
    lines.push(`${c.label} (${width}x${height}): ${names.length} textures in a ${columns}x${rows} grid, ` +
      `${covered} of ${width * height} px covered, anchors ${anchors.join(' ')}` +
      (c.species ? `, species ${[...kinds].sort().join(' ')}` : ''));
  }
  console.log(`pixi spritesheet:\n  ${lines.join('\n  ')}`);
});
