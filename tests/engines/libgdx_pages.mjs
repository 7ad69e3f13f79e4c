// libGDX's text atlas of a sheet written as pages (--max-size), as a
// maintained runtime parses it under Node (spine-core's TextureAtlas): one
// page per PNG, named as written beside the atlas, of its PNG's size and
// within the limit; a region per frame on its page, every frame of a tree on
// one page in order of its index; and the pixels each region samples (u, v
// to u2, v2) those of the same frame in the sheet made without pages.
import { readFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { TextureAtlas } from '@esotericsoftware/spine-core';
import { decodePng, expect, makeSheet, pixelAt, runCheck } from './lib/common.mjs';

const run = promisify(execFile);
const args = ['--seed', '44', '--frames', '4', '--columns', '4', '--rows', '3', '--cell-size', '48', '--margin', '1',
  '--spacing', '2', '--extrude', '1'];
const maxSize = 256;

await runCheck('libgdx_pages', async ({ exe, dir }) => {
  const whole = await makeSheet(exe, dir, 'whole', args);
  const atlasPath = join(dir, 'paged.atlas');
  const argv = ['--headless', ...args, '--max-size', String(maxSize), '-o', join(dir, 'paged.png'), '--atlas', atlasPath];
  await run(exe, argv).catch((error) => {
    throw new Error(`treesheet ${argv.join(' ')} failed: ${error.stderr || error.message}`);
  });
  const atlas = new TextureAtlas(await readFile(atlasPath, 'utf8'));
  expect(atlas.pages.length >= 2, `the atlas has ${atlas.pages.length} page(s), the check wants two or more`);
  const images = new Map();
  for (const [k, page] of atlas.pages.entries()) {
    const path = resolve(dirname(atlasPath), page.name);
    expect(path === join(dir, `paged-${k}.png`), `page ${k} is ${page.name}, not paged-${k}.png`);
    const image = decodePng(await readFile(path));
    expect(page.width === image.width && page.height === image.height,
      `page ${k} is ${page.width}x${page.height} in the atlas, its PNG ${image.width}x${image.height}`);
    expect(image.width <= maxSize && image.height <= maxSize, `page ${k} is ${image.width}x${image.height}`);
    images.set(page, image);
  }
  const wholeFrames = whole.atlas.frames;
  expect(atlas.regions.length === Object.keys(wholeFrames).length,
    `${atlas.regions.length} regions for ${Object.keys(wholeFrames).length} frames`);
  const pageOfTree = new Map();
  let sampled = 0;
  for (const region of atlas.regions) {
    const name = `${region.name}_${String(region.index).padStart(2, '0')}`;
    const f = wholeFrames[name]?.frame;
    expect(f, `region ${region.name} index ${region.index} is no frame of the sheet made without pages`);
    if (!pageOfTree.has(region.name)) pageOfTree.set(region.name, region.page);
    expect(pageOfTree.get(region.name) === region.page, `${region.name}'s frames lie on two pages`);
    const image = images.get(region.page);
    const x = Math.round(region.u * region.page.width);
    const y = Math.round(region.v * region.page.height);
    const w = Math.round(region.u2 * region.page.width) - x;
    const h = Math.round(region.v2 * region.page.height) - y;
    expect(w === f.w && h === f.h, `${name} samples ${w}x${h}, the frame is ${f.w}x${f.h}`);
    let differing = 0;
    for (let yy = 0; yy < h; ++yy) {
      for (let xx = 0; xx < w; ++xx) {
        const a = pixelAt(image, x + xx, y + yy);
        const b = pixelAt(whole.image, f.x + xx, f.y + yy);
        if (a.some((v, c) => v !== b[c])) ++differing;
      }
    }
    expect(differing === 0, `${name} on ${region.page.name} differs from the frame without pages in ${differing} pixels`);
    sampled += w * h;
  }
  console.log(`libGDX pages via spine-core's TextureAtlas: ${atlas.pages.length} pages, ${atlas.regions.length} regions, ` +
    `${pageOfTree.size} trees each on one page, ${sampled} px sampled, all equal to the frames without pages`);
});
