// Phaser 3 or 4 (the check's second argument) in headless Chromium loads a
// sheet written as pages (--max-size) with load.multiatlas: one texture whose
// sources are the pages, each of the atlas's size and within the limit, every
// frame drawn at 1x the pixels of the same frame in the sheet made without
// pages, frames of every page among them. On a swaying, laid-out sheet with
// extruded edges and bled alpha, and on a still sheet whose cells are cut by
// its edges.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { compareRegion, decodePng, expect, makeSheet, runCheck } from './lib/common.mjs';
import { inPage, phaserMajor, withPhaserPage } from './lib/browser.mjs';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
const cases = [
  {
    label: 'swaying 6x3 in 4 frames, laid out, within 160 px',
    args: ['--seed', '41', '--frames', '4', '--columns', '6', '--rows', '3', '--cell-size', '32', '--margin', '1',
      '--spacing', '2', '--extrude', '1', '--alpha-bleed'],
    maxSize: 160,
  },
  { label: 'still, cut 300x200 at 45.5 px, within 128 px', args: ['--seed', '42', '--width', '300', '--height', '200',
    '--cell-size', '45.5'], maxSize: 128 },
];
const gap = 4;

const major = phaserMajor();

await runCheck(`phaser${major}_pages`, async ({ exe, dir }) => {
  const lines = [];
  await withPhaserPage(dir, dir, async (page, server) => {
    for (const [index, c] of cases.entries()) {
      const whole = await makeSheet(exe, dir, `whole${index}`, c.args);
      const name = `paged${index}`;
      const argv = ['--headless', ...c.args, '--max-size', String(c.maxSize), '-o', join(dir, `${name}.png`),
        '--atlas', join(dir, `${name}.json`)];
      await run(exe, argv).catch((error) => {
        throw new Error(`treesheet ${argv.join(' ')} failed: ${error.stderr || error.message}`);
      });
      const atlas = JSON.parse(await readFile(join(dir, `${name}.json`), 'utf8'));
      const pages = atlas.textures;
      expect(pages.length >= 2, `${c.label}: ${pages.length} page(s), the check wants two or more`);

      const frames = pages.flatMap((t, p) => t.frames.map((f) => ({ ...f, page: p })));
      const edge = Math.max(...frames.map((f) => f.frame.w));
      const across = Math.ceil(Math.sqrt(frames.length));
      const slot = edge + gap;
      const opened = await inPage(page, server, 'open', {
        width: across * slot,
        height: Math.ceil(frames.length / across) * slot,
        pixelArt: true,
        textures: { sheet: { multiatlas: `/files/${name}.json`, path: '/files/' } },
      });
      const sources = opened.textures.sheet.sources;
      expect(sources.length === pages.length, `${c.label}: Phaser made ${sources.length} sources of ${pages.length} pages`);
      for (const [p, t] of pages.entries()) {
        expect(sources[p].width === t.size.w && sources[p].height === t.size.h,
          `${c.label}: page ${p} is ${sources[p].width}x${sources[p].height} in Phaser, the atlas says ${t.size.w}x${t.size.h}`);
        expect(t.size.w <= c.maxSize && t.size.h <= c.maxSize, `${c.label}: page ${p} is ${t.size.w}x${t.size.h}`);
      }
      expect(opened.textures.sheet.frames === frames.length,
        `${c.label}: Phaser holds ${opened.textures.sheet.frames} frames of ${frames.length}`);

      const placements = frames.map((f, i) => ({
        texture: 'sheet', frame: f.filename, x: (i % across) * slot + gap / 2, y: Math.floor(i / across) * slot + gap / 2,
        origin: [0, 0],
      }));
      const { pixels } = await inPage(page, server, 'draw', { placements });
      await inPage(page, server, 'close', {});

      // Each frame as drawn against the same frame of the sheet made without
      // pages; a frame that sheet cuts at its edge is drawn whole here, its
      // uncut part the same and the rest transparent.
      const wholeFrames = whole.atlas.frames;
      const pagesSeen = new Set();
      for (const [i, f] of frames.entries()) {
        const w0 = wholeFrames[f.filename];
        expect(w0, `${c.label}: ${f.filename} is not in the sheet made without pages`);
        const at = placements[i];
        const { x, y, w, h } = w0.frame;
        const { differing, first } = compareRegion(pixels, at.x, at.y, whole.image, x, y, w, h);
        expect(differing === 0, `${c.label}: ${f.filename} (page ${f.page}) drawn at 1x differs from the sheet's frame ` +
          `in ${differing} pixels; first at (${first?.x}, ${first?.y}): ${JSON.stringify(first?.got)} for ${JSON.stringify(first?.want)}`);
        for (let yy = 0; yy < f.frame.h; ++yy) {
          for (let xx = 0; xx < f.frame.w; ++xx) {
            if (xx < w && yy < h) continue;
            const alpha = pixels.data[((at.y + yy) * pixels.width + at.x + xx) * 4 + 3];
            expect(alpha === 0, `${c.label}: ${f.filename} is drawn beyond the sheet's cut frame at (${xx}, ${yy})`);
          }
        }
        pagesSeen.add(f.page);
      }
      expect(pagesSeen.size === pages.length, `${c.label}: frames drawn from ${pagesSeen.size} of ${pages.length} pages`);
      const png = decodePng(await readFile(join(dir, `${name}-0.png`)));
      expect(png.width === pages[0].size.w, `${c.label}: the first page's PNG is ${png.width} wide`);
      lines.push(`${c.label}: ${pages.length} pages, ${frames.length} frames drawn from all of them, each the ` +
        'pixels of its frame without pages');
    }
  }, major);
  console.log(`phaser ${major} multiatlas:\n  ${lines.join('\n  ')}`);
});
