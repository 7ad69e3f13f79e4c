// PixiJS 8 under Node loads a sheet written as pages (--max-size) from its
// first page's JSON hash: PixiJS's own spritesheet loader, given a loader
// that reads files from disk, follows `meta.related_multi_packs` to every
// other page; the textures it caches from the first page are every frame of
// every page, each sampling its own page's image at the frame's rectangle,
// whose pixels are those of the same frame in the sheet made without pages;
// each page's `animations` hold its trees whole.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { decodePng, expect, makeSheet, pixelAt, runCheck } from './lib/common.mjs';

// Node.js 18 and 20 have no `navigator`; PixiJS reads its user agent while loading.
globalThis.navigator ??= { userAgent: `Node.js ${process.version}` };
const { Spritesheet, Texture, TextureSource, spritesheetAsset } = await import('pixi.js');

const run = promisify(execFile);
const args = ['--seed', '43', '--frames', '3', '--columns', '5', '--rows', '3', '--cell-size', '40', '--margin', '2',
  '--spacing', '2'];
const maxSize = 256;

await runCheck('pixi_pages', async ({ exe, dir }) => {
  const whole = await makeSheet(exe, dir, 'whole', args);
  const argv = ['--headless', ...args, '--max-size', String(maxSize), '-o', join(dir, 'paged-{page}.png'),
    '--atlas', join(dir, 'paged.json')];
  await run(exe, argv).catch((error) => {
    throw new Error(`treesheet ${argv.join(' ')} failed: ${error.stderr || error.message}`);
  });

  // What PixiJS's asset loader would fetch, read from disk: a page's image
  // decoded into a texture (its pixels kept beside it for the comparison),
  // or another page's JSON parsed by the same spritesheet loader.
  const decoded = new Map();
  const loader = {
    async load(request) {
      if (Array.isArray(request)) {
        const out = {};
        for (const { src } of request) {
          const image = decodePng(await readFile(src));
          const source = new TextureSource({ width: image.width, height: image.height });
          decoded.set(source, image);
          out[src] = new Texture({ source });
        }
        return out;
      }
      const json = JSON.parse(await readFile(request.src, 'utf8'));
      return spritesheetAsset.loader.parse(json, { src: request.src, data: request.data }, loader);
    },
  };
  const first = join(dir, 'paged-0.json');
  const firstJson = JSON.parse(await readFile(first, 'utf8'));
  expect(await spritesheetAsset.loader.testParse(firstJson, { src: first }), 'PixiJS does not take the page for a spritesheet');
  const sheet = await spritesheetAsset.loader.parse(firstJson, { src: first }, loader);
  expect(sheet instanceof Spritesheet, 'the first page did not load as a Spritesheet');
  const related = firstJson.meta.related_multi_packs;
  expect(Array.isArray(related) && related.length >= 1, 'the first page names no other pages');
  expect(sheet.linkedSheets.length === related.length,
    `PixiJS linked ${sheet.linkedSheets.length} sheets of the ${related.length} the first page names`);

  // What Assets caches for the first page: every page's frames by name.
  const cached = spritesheetAsset.cache.getCacheableAssets([first], sheet);
  const wholeNames = Object.keys(whole.atlas.frames);
  let differing = 0;
  const sources = new Set();
  for (const name of wholeNames) {
    const texture = cached[name];
    expect(texture instanceof Texture, `${name} is not among the textures PixiJS caches from the first page`);
    const image = decoded.get(texture.source);
    expect(image, `${name} samples no page PixiJS loaded`);
    expect(image.width <= maxSize && image.height <= maxSize, `a page is ${image.width}x${image.height}`);
    sources.add(texture.source);
    const { x, y, width: w, height: h } = texture.frame;
    const f = whole.atlas.frames[name].frame;
    expect(w === f.w && h === f.h, `${name} is ${w}x${h} in PixiJS, ${f.w}x${f.h} without pages`);
    for (let yy = 0; yy < h; ++yy) {
      for (let xx = 0; xx < w; ++xx) {
        const a = pixelAt(image, x + xx, y + yy);
        const b = pixelAt(whole.image, f.x + xx, f.y + yy);
        if (a.some((v, c) => v !== b[c])) ++differing;
      }
    }
  }
  expect(differing === 0, `${differing} pixels of the paged frames differ from the sheet made without pages`);
  expect(sources.size === related.length + 1, `the frames sample ${sources.size} pages of ${related.length + 1}`);

  // Each page's animations: whole trees, every frame on that page.
  let trees = 0;
  for (const page of [sheet, ...sheet.linkedSheets]) {
    for (const [tree, textures] of Object.entries(page.animations)) {
      expect(textures.length === 3, `${tree} has ${textures.length} frames in its page's animation`);
      expect(textures.every((t) => t.source === page.textureSource), `${tree}'s frames are not all on its page`);
      ++trees;
    }
  }
  expect(trees === 15, `the pages' animations hold ${trees} trees of 15`);
  console.log(`pixi related_multi_packs: ${related.length + 1} pages from paged-0.json, ` +
    `${wholeNames.length} frames cached, each the pixels of its frame without pages; 15 trees animated on their pages`);
});
