// libGDX's text atlas as a maintained runtime parses it, under Node: the
// TextureAtlas of @esotericsoftware/spine-core reads our `.atlas` into one
// page, named for the PNG beside it, and a region per frame of the JSON hash
// atlas written in the same run, with its bounds, original size and offsets.
// The pixels each region names, sampled from the page as a renderer does
// (u, v to u2, v2), are the tree painted in that cell of a plain sheet of the
// same seed and grid, so a flipped y axis or swapped sizes cannot pass.
// Checked on a plain sheet, a laid-out one, one cut by its edge, and one of
// every species in the pixel look, whose regions carry each tree's species
// in front of its name (conifer_tree_003), as the JSON atlas's field says.
import { execFile } from 'node:child_process';
import { mkdir, readFile } from 'node:fs/promises';
import { promisify } from 'node:util';
import { dirname, join, resolve } from 'node:path';
import { TextureAtlas, TextureFilter, TextureWrap } from '@esotericsoftware/spine-core';
import { decodePng, expect, makeSheet, runCheck } from './lib/common.mjs';

const run = promisify(execFile);
const seed = '41';
const cases = [
  { label: 'plain 8x4', args: ['--columns', '8', '--rows', '4'] },
  { label: 'laid out 8x4', args: ['--columns', '8', '--rows', '4', '--margin', '2', '--spacing', '4', '--extrude', '1'] },
  { label: 'cut 1000x512', args: ['--width', '1000'] },
  { label: 'every species 8x4', args: ['--columns', '8', '--rows', '4', '--cell-size', '32'], kind: ['--species', 'random', '--look', 'pixel'] },
];

// Where the region's texture coordinates land on the page, in pixels; they
// must be whole, or a renderer would sample between texels.
function sampledRect(label, region, page) {
  const rect = {
    x: region.u * page.width,
    y: region.v * page.height,
    x2: region.u2 * page.width,
    y2: region.v2 * page.height,
  };
  for (const [k, v] of Object.entries(rect)) {
    expect(Math.abs(v - Math.round(v)) < 1e-6, `${label}: ${region.name}'s ${k} on the page is ${v}, not a whole pixel`);
    rect[k] = Math.round(v);
  }
  return rect;
}

// Pixels of `image` in the w x h rectangle at (x, y) that differ from those
// of `reference` at (rx, ry).
function differingPixels(image, x, y, reference, rx, ry, w, h) {
  let differing = 0;
  for (let row = 0; row < h; ++row) {
    const a = image.data.subarray(((y + row) * image.width + x) * 4, ((y + row) * image.width + x + w) * 4);
    const b = reference.data.subarray(((ry + row) * reference.width + rx) * 4, ((ry + row) * reference.width + rx + w) * 4);
    for (let i = 0; i < a.length; i += 4) {
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) ++differing;
    }
  }
  return differing;
}

await runCheck('libgdx_atlas', async ({ exe, dir }) => {
  const lines = [];
  const references = new Map();
  for (const [index, c] of cases.entries()) {
    const atlasPath = join(dir, `sheet${index}.atlas`);
    const kind = c.kind ?? [];
    const sheet = await makeSheet(exe, dir, `sheet${index}`, ['--seed', seed, ...c.args, ...kind, '--atlas', atlasPath]);
    const { meta } = sheet.atlas;
    const frames = new Map(sheet.frames);
    const cell = meta.cellSize;
    expect(Number.isInteger(cell), `${c.label}: the cell size is ${cell}, this check needs whole cells`);

    // The trees as painted, cell (c, r) at (c * cell, r * cell).
    const gridKey = `${meta.columns}x${meta.rows}x${cell}${kind.join('')}`;
    if (!references.has(gridKey)) {
      references.set(gridKey, (await makeSheet(exe, dir, `plain${references.size}`,
        ['--seed', seed, '--columns', String(meta.columns), '--rows', String(meta.rows), '--cell-size', String(cell), ...kind])).image);
    }
    const reference = references.get(gridKey);

    const atlas = new TextureAtlas(await readFile(atlasPath, 'utf8'));
    expect(atlas.pages.length === 1, `${c.label}: the atlas has ${atlas.pages.length} pages, not 1`);
    const [page] = atlas.pages;
    // libGDX opens the page relative to the atlas's own folder.
    const pagePath = resolve(dirname(atlasPath), page.name);
    expect(pagePath === sheet.pngPath, `${c.label}: the page ${page.name} resolves to ${pagePath}, not ${sheet.pngPath}`);
    const pageImage = decodePng(await readFile(pagePath));
    expect(page.width === pageImage.width && page.height === pageImage.height,
      `${c.label}: the page is ${page.width}x${page.height} in the atlas, its PNG ${pageImage.width}x${pageImage.height}`);
    expect(page.minFilter === TextureFilter.Nearest && page.magFilter === TextureFilter.Nearest,
      `${c.label}: the page's filters are ${TextureFilter[page.minFilter]}, ${TextureFilter[page.magFilter]}, not Nearest`);
    expect(page.uWrap === TextureWrap.ClampToEdge && page.vWrap === TextureWrap.ClampToEdge && !page.pma,
      `${c.label}: the page repeats or claims premultiplied alpha`);

    expect(atlas.regions.length === frames.size,
      `${c.label}: the parser found ${atlas.regions.length} regions, the JSON atlas has ${frames.size} frames`);
    // A sheet of many species names each region for its tree's species.
    const names = [...frames].map(([name, f]) => (f.species ? `${f.species}_${name}` : name));
    const species = new Set([...frames.values()].map((f) => f.species).filter((s) => s));
    expect(!c.kind || species.size >= 3, `${c.label}: the JSON atlas names ${species.size} species, not 3 or more`);
    expect(c.kind || species.size === 0, `${c.label}: a sheet of broadleaves names species`);
    let sampled = 0;
    for (const [k, region] of atlas.regions.entries()) {
      const label = `${c.label}: ${region.name}`;
      expect(region.name === names[k], `${c.label}: region ${k} is named ${region.name}, frame ${k} ${names[k]}`);
      expect(region.page === page, `${label} is not on the page`);
      const f = frames.get([...frames.keys()][k]);
      const got = {
        x: region.x, y: region.y, w: region.width, h: region.height,
        origW: region.originalWidth, origH: region.originalHeight,
        offsetX: region.offsetX, offsetY: region.offsetY, degrees: region.degrees, index: region.index,
      };
      // libGDX measures a trimmed frame's offset from the original's bottom
      // left corner; the JSON from its top left.
      const want = {
        x: f.frame.x, y: f.frame.y, w: f.frame.w, h: f.frame.h,
        origW: f.sourceSize.w, origH: f.sourceSize.h,
        offsetX: f.spriteSourceSize.x, offsetY: f.sourceSize.h - f.spriteSourceSize.y - f.spriteSourceSize.h,
        degrees: f.rotated ? 90 : 0, index: -1,
      };
      expect(JSON.stringify(got) === JSON.stringify(want),
        `${label} parses as ${JSON.stringify(got)}, the JSON atlas says ${JSON.stringify(want)}`);

      const rect = sampledRect(label, region, page);
      const w = rect.x2 - rect.x;
      const h = rect.y2 - rect.y;
      expect(w === f.frame.w && h === f.frame.h, `${label} samples ${w}x${h} texels, not ${f.frame.w}x${f.frame.h}`);
      const column = k % meta.columns;
      const row = Math.floor(k / meta.columns);
      expect(f.column === column && f.row === row, `${label} is cell (${f.column}, ${f.row}), not (${column}, ${row})`);
      const differing = differingPixels(pageImage, rect.x, rect.y, reference, column * cell, row * cell, w, h);
      expect(differing === 0,
        `${label} samples (${rect.x}, ${rect.y}) ${w}x${h}, which differs from the tree of cell (${column}, ${row}) ` +
        `in ${differing} of ${w * h} pixels`);
      sampled += w * h;
    }
    const sizes = [...new Set(atlas.regions.map((r) => `${r.width}x${r.height}`))];
    lines.push(`${c.label}: page ${page.name} ${page.width}x${page.height}, ${atlas.regions.length} regions ` +
      `(${sizes.join(', ')}) as in the JSON atlas, ${sampled} px sampled, all equal to their painted cells` +
      (species.size ? `; species in the names: ${[...species].sort().join(', ')}` : ''));
  }

  // The libGDX page's command, as written (with --cell-size and a JSON atlas
  // to compare with), at cell sizes from 16 to 64 px, and the page's own Java
  // lines that find a tree's base, run on every region the parser reads: the
  // base is the JSON atlas's anchor, counted up from the region's bottom as
  // libGDX's y axis points. The lines run as JavaScript with Java's casts,
  // float suffixes and types dropped; their arithmetic is the same in both.
  const pageText = await readFile(new URL('../../docs/engines/libgdx.md', import.meta.url), 'utf8');
  const java = pageText.match(/```java\n([\s\S]*?)```/)[1];
  const from = java.indexOf('int cell');
  const to = java.indexOf('\n', java.indexOf('float baseY'));
  expect(from >= 0 && to > from, 'the libGDX page no longer finds the base with int cell ... float baseY');
  const baseOf = new Function('tree', `${java.slice(from, to).replace(/\(float\)\s*/g, '')
    .replace(/\b(int|float)\s+/g, 'let ').replace(/(\d)f\b/g, '$1')}\nreturn [baseX, baseY];`);
  const command = pageText.match(/```sh\n([\s\S]*?)```/)[1];
  const bases = [];
  for (const cell of [16, 20, 31, 33, 64]) {
    const folder = join(dir, `page${cell}`);
    await mkdir(join(folder, 'assets'), { recursive: true });
    await run('/bin/sh', ['-c', `treesheet() { '${resolve(exe)}' --cell-size ${cell} --atlas assets/forest.json "$@"; }\n` +
      `cd '${folder}' || exit 1\n${command}`]);
    const json = JSON.parse(await readFile(join(folder, 'assets/forest.json'), 'utf8'));
    const parsed = new TextureAtlas(await readFile(join(folder, 'assets/forest.atlas'), 'utf8'));
    expect(parsed.regions.length === Object.keys(json.frames).length, `${cell} px: not every frame is a region`);
    for (const region of parsed.regions) {
      const f = json.frames[region.name];
      const [baseX, baseY] = baseOf({ getRegionWidth: () => region.width });
      const wantX = f.anchor.x * f.frame.w;
      const wantY = f.frame.h - f.anchor.y * f.frame.h;
      expect(Math.abs(baseX - wantX) < 1e-9 && Math.abs(baseY - wantY) < 1e-9,
        `${cell} px: ${region.name}'s base by the page is (${baseX}, ${baseY}), by the atlas (${wantX}, ${wantY})`);
    }
    bases.push(`${cell} px: ${json.frames.tree_012.anchor.x * cell}, ${cell - json.frames.tree_012.anchor.y * cell}`);
  }
  lines.push(`the page's command and base lines at ${bases.join('; ')} (up from the bottom), as the atlas`);
  console.log(`libGDX atlas via spine-core's TextureAtlas:\n  ${lines.join('\n  ')}`);
});
