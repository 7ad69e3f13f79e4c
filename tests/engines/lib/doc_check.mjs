// The checks of a docs snippet that stands a tree on a point: its command
// run as written (at the cell size it gives and at others, a JSON hash atlas
// written beside it to know the truth by), its code run as written in
// Chromium, and what the engine drew found in a screenshot: pixel for pixel
// the tree's frame of the PNG, on whole pixels with its trunk's base (the
// atlas's anchor) less than a pixel from the point, and nothing else drawn;
// swaying, its frames in order at the sheet's frame rate, the page's clock
// moved by hand; lit, in its frame's shape and brighter towards the light.
import { mkdir, readFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { decodePng, expect, pixelAt } from './common.mjs';
import { openBrowser } from './browser.mjs';
import { blockWith, canvasShot, codeBlocks, findDrawn, openTabs, repositoryRoot, runDocCommand, serveDocFolder,
  shellCommands, showDocPage, strayPixels, untilDrawn } from './doc_page.mjs';

// The cell sizes every snippet that stands a tree is run at, beside its own:
// below 32 px the base moves with the cell (at 20 px it lies on a half
// pixel, at 31 on five eighths), from 32 px it is 4 pixels above the bottom
// (at 33 on a half pixel again).
const cellSizes = [16, 20, 24, 31, 33, 64];
const seed = '2026';

// Whether two regions of an image hold the same pixels.
function samePicture(image, a, b) {
  for (let y = 0; y < a.h; ++y) {
    for (let x = 0; x < a.w; ++x) {
      if (pixelAt(image, a.x + x, a.y + y).some((v, c) => v !== pixelAt(image, b.x + x, b.y + y)[c])) return false;
    }
  }
  return true;
}

// Runs a block's commands in folder; each treesheet command gets `extra`.
async function runBlock(exe, folder, commands, extra) {
  await mkdir(folder, { recursive: true });
  for (const words of commands) await runDocCommand(exe, folder, words, words[0] === 'treesheet' ? extra : []);
}

// The arguments a check adds to a docs command: the cell size, a seed when
// the command gives none (so the check sees the same trees every time) and
// a JSON hash atlas, truth.json, to know the frames by.
function addedArguments(commands, size) {
  const givesSeed = commands.some((words) => words.includes('--seed'));
  return [...(size ? ['--cell-size', String(size)] : []), ...(givesSeed ? [] : ['--seed', seed]), '--atlas',
    'truth.json'];
}

// The JSON hash atlas a check wrote beside a docs command, truth.json in
// folder: its frames by name, each with the path of the image it lies on
// (a sheet of pages lists its pages' frames), its animations and meta.
async function readTruth(folder) {
  const atlas = JSON.parse(await readFile(join(folder, 'truth.json'), 'utf8'));
  const frames = {};
  if (atlas.textures) {
    for (const page of atlas.textures) {
      for (const f of page.frames) frames[f.filename] = { ...f, image: resolve(folder, page.image) };
    }
  } else {
    const image = resolve(folder, atlas.meta.image);
    for (const [name, f] of Object.entries(atlas.frames)) frames[name] = { ...f, image };
  }
  return { frames, animations: atlas.animations, meta: atlas.meta };
}

// Moves the clock under a tree playing its frames, reading back the tree's
// rectangle a few times a frame for a loop and two frames more: every change
// must be to the next frame, and the frames must last the sheet's
// 1000 / fps ms on average, or at most one display frame (16 ms) longer,
// which an engine that steps on display frames may take. Returns what was
// seen.
async function checkTiming(tab, { label, image, frames, found, fps }) {
  const n = frames.length;
  frames.forEach((frame, k) => expect(!samePicture(image, frame.rect, frames[(k + 1) % n].rect),
    `${label}: frames ${k} and ${(k + 1) % n} of the tree are the same picture, so the check cannot tell them apart`));
  const period = 1000 / fps;
  const step = Math.max(16, Math.floor(period / 2.5 / 16) * 16);
  const { w, h } = frames[0].rect;
  const clip = { x: found.left, y: found.top, width: w, height: h };
  const corner = { x: found.left, y: found.top };
  const samples = [];
  for (let t = step; t <= (n + 2) * period; t += step) {
    await tab.clock.runFor(step);
    const shown = findDrawn(await canvasShot(tab, clip), image, frames, corner,
      { reach: 0, background: found.background });
    expect(shown, `${label}: ${t} ms on, the tree's rectangle shows none of its frames`);
    samples.push([t, shown.index]);
  }
  const changes = [];
  for (let i = 1; i < samples.length; ++i) {
    const [t, index] = samples[i];
    const before = samples[i - 1][1];
    if (index === before) continue;
    expect(index === (before + 1) % n, `${label}: ${t} ms on, the tree went from frame ${before} to frame ${index}`);
    changes.push(t);
  }
  expect(changes.length >= n, `${label}: the tree changed frame ${changes.length} times in ${samples.at(-1)[0]} ms`);
  const frameCount = changes.length - 1;
  const span = changes.at(-1) - changes[0];
  const mean = span / frameCount;
  const slack = (2 * step) / frameCount;
  expect(mean >= period - slack && mean <= period + 16 + slack,
    `${label}: a frame lasts ${mean.toFixed(1)} ms on average over ${frameCount} frames, not the sheet's ` +
    `${period.toFixed(1)} ms (${fps} fps)`);
  return `${frameCount} frames in ${span} ms, ${mean.toFixed(1)} ms each (the sheet's ${period.toFixed(1)})`;
}

// Runs body(item, slot) on each of items, one at a time in each slot.
async function inTurns(items, slots, body) {
  const results = new Array(items.length);
  let next = 0;
  await Promise.all(slots.map(async (slot) => {
    while (next < items.length) {
      const i = next++;
      results[i] = await body(items[i], slot);
    }
  }));
  return results;
}

// Checks one snippet at its own cell size (the docs command as written,
// where the frames' timing is checked too, when `timing`) and at each other
// of `sizes`. The server's page must already hold the snippet's code. `tree`
// is the sprite the snippet stands at `base`: a still tree's frame, or a
// swaying tree whose frames the truth atlas's animations list. Returns a
// line per run.
export async function checkStandingTree({ exe, dir, tabs, server, label, commands, tree, base, sizes = cellSizes,
  timing = true }) {
  const one = async (size, slot) => {
    const name = `${label.replace(/[^a-z0-9]+/gi, '-')}-${size ?? 'as-written'}`;
    const folder = join(dir, name);
    const what = `${label}, ${size ? `${size} px cells` : 'as written'}`;
    await runBlock(exe, folder, commands, addedArguments(commands, size));
    const truth = await readTruth(folder);
    const names = truth.animations?.[tree] ?? [tree];
    expect(names.every((n) => truth.frames[n]), `${what}: the sheet has no ${tree}`);
    const image = decodePng(await readFile(truth.frames[names[0]].image));
    const frames = names.map((n) => ({ name: n, rect: truth.frames[n].frame }));
    const { anchor, frame } = truth.frames[names[0]];
    const exact = { x: base[0] - anchor.x * frame.w, y: base[1] - anchor.y * frame.h };
    const { tab, errors } = await showDocPage(slot, server, name);
    // Watched in the tree's place (a pixel more each way) until it shows;
    // then the whole canvas, once.
    const reach = 1;
    const clip = { x: Math.round(exact.x) - reach, y: Math.round(exact.y) - reach, width: frame.w + 2 * reach,
      height: frame.h + 2 * reach };
    let { found } = await untilDrawn(tab, errors, (s) => findDrawn(s, image, frames, exact, { reach }),
      { label: what, clip, server });
    const shot = await canvasShot(tab);
    found = findDrawn(shot, image, frames, exact, { reach }) ?? found;
    // On whole pixels, the engine may round either way.
    expect(Math.abs(found.left - exact.x) < 1 && Math.abs(found.top - exact.y) < 1,
      `${what}: ${found.name} is drawn with its corner at (${found.left}, ${found.top}), its trunk's base then ` +
      `${(found.left - exact.x).toFixed(3)}, ${(found.top - exact.y).toFixed(3)} px from (${base})`);
    const stray = strayPixels(shot, { left: found.left, top: found.top, w: frame.w, h: frame.h }, found.background);
    expect(stray === 0, `${what}: ${stray} pixels are drawn besides ${found.name}`);
    let line = `${what}: ${found.name} at (${found.left}, ${found.top}), anchor (${anchor.x * frame.w}, ` +
      `${anchor.y * frame.h}) of ${frame.w}x${frame.h}`;
    expect(errors.length === 0, `${what}: the page reported:\n  ${errors.join('\n  ')}`);
    // The frames' timing goes on in this tab while the other tabs take the
    // other sizes.
    const timed = timing && size === null && names.length > 1 ? async () => {
      line += `; ${await checkTiming(tab, { label: what, image, frames, found, fps: truth.meta.fps })}`;
      expect(errors.length === 0, `${what}: the page reported:\n  ${errors.join('\n  ')}`);
    } : async () => {};
    return { line: () => line, cellSize: truth.meta.cellSize, timed };
  };
  // As written first: a size the command already gives is not run again.
  const asWritten = await one(null, tabs[0]);
  expect(tabs.length >= 2, 'checkStandingTree needs a tab for the timing and one for the other sizes');
  const [others] = await Promise.all([
    inTurns(sizes.filter((size) => size !== asWritten.cellSize), tabs.slice(1), one),
    asWritten.timed(),
  ]);
  return [asWritten, ...others].map((run) => run.line());
}

// Where the shot shows the shape of the image's region (x, y, w, h) with
// its corner at (left, top), whatever its colours: every transparent texel
// the background, all but a hundredth of the opaque ones something else.
function shapeAt(shot, left, top, image, { x, y, w, h }, background) {
  let opaque = 0;
  let missing = 0;
  for (let yy = 0; yy < h; ++yy) {
    for (let xx = 0; xx < w; ++xx) {
      const alpha = pixelAt(image, x + xx, y + yy)[3];
      const got = pixelAt(shot, left - shot.left + xx, top - shot.top + yy);
      const blank = got.slice(0, 3).every((v, c) => v === background[c]);
      if (alpha === 0 && !blank) return false;
      if (alpha === 255) {
        ++opaque;
        if (blank) ++missing;
      }
    }
  }
  return opaque > 0 && missing * 100 <= opaque;
}

// Checks a snippet that lights a still tree with one light: run as written,
// the tree is drawn in its frame's shape on whole pixels with its base less
// than a pixel from `base`, not as the PNG's colours (it is lit), nothing
// else drawn, and its half on the light's side (`brighter`: 'left' or
// 'right') brighter than the other. Returns a line.
export async function checkLitTree({ exe, dir, tabs, server, label, commands, tree, base, brighter }) {
  const name = label.replace(/[^a-z0-9]+/gi, '-');
  const folder = join(dir, name);
  await runBlock(exe, folder, commands, addedArguments(commands, null));
  const truth = await readTruth(folder);
  expect(truth.frames[tree], `${label}: the sheet has no ${tree}`);
  const image = decodePng(await readFile(truth.frames[tree].image));
  const { anchor, frame } = truth.frames[tree];
  const exact = { x: base[0] - anchor.x * frame.w, y: base[1] - anchor.y * frame.h };
  const { tab, errors } = await showDocPage(tabs[0], server, name);
  // The tree in its shape, and lit: not the PNG's own colours (Phaser 4
  // draws it so until its lighting shader is ready).
  let background;
  const { found } = await untilDrawn(tab, errors, (shot) => {
    background = pixelAt(shot, 0, 0).slice(0, 3);
    for (const top of [Math.floor(exact.y), Math.ceil(exact.y)]) {
      for (const left of [Math.floor(exact.x), Math.ceil(exact.x)]) {
        if (!shapeAt(shot, left, top, image, frame, background)) continue;
        if (findDrawn(shot, image, [{ name: tree, rect: frame }], { x: left, y: top }, { reach: 0, background })) {
          continue;
        }
        return { left, top };
      }
    }
    return null;
  }, { label: `${label} (${tree} lit in its shape)`, server });
  const shot = await canvasShot(tab);
  const stray = strayPixels(shot, { left: found.left, top: found.top, w: frame.w, h: frame.h }, background);
  expect(stray === 0, `${label}: ${stray} pixels are drawn besides ${tree}`);
  const sums = { left: 0, right: 0 };
  const counts = { left: 0, right: 0 };
  for (let y = 0; y < frame.h; ++y) {
    for (let x = 0; x < frame.w; ++x) {
      if (pixelAt(image, frame.x + x, frame.y + y)[3] === 0) continue;
      const side = 2 * x + 1 < frame.w ? 'left' : 'right';
      sums[side] += pixelAt(shot, found.left + x, found.top + y).slice(0, 3).reduce((a, b) => a + b, 0);
      counts[side] += 1;
    }
  }
  const lit = sums[brighter] / counts[brighter];
  const other = brighter === 'left' ? 'right' : 'left';
  const dark = sums[other] / counts[other];
  expect(lit > dark * 1.05, `${label}: ${tree}'s ${brighter} half, towards the light, has mean brightness ` +
    `${lit.toFixed(1)}, its ${other} half ${dark.toFixed(1)}`);
  expect(errors.length === 0, `${label}: the page reported:\n  ${errors.join('\n  ')}`);
  return `${label}: ${tree} lit at (${found.left}, ${found.top}), its ${brighter} half ${(lit / dark).toFixed(2)}x ` +
    `as bright as the other`;
}

// The code of the one JavaScript block of `blocks` (a docs page's) that
// holds `marker`, and the commands of the shell block before it, which make
// the files it loads.
export function snippetOf(blocks, marker, page) {
  const code = blockWith(blocks, 'js', marker, page);
  const before = blocks.filter((b) => b.lang === 'sh' && b.line < code.line).at(-1);
  expect(before, `${page}: no shell block comes before the code holding ${JSON.stringify(marker)}`);
  return { commands: shellCommands(before.text), code: code.text };
}

// Opens what the checks of docs pages share: a server of dir, a browser (see
// openBrowser) and tabs in it. Hands body `snippet(marker, page)`, the
// snippet of `page` (by default the one named here) holding marker (see
// snippetOf); `check(options)`, which puts options.code in the server's page
// (after options.scripts or `scripts`, Phaser's say) and runs
// checkStandingTree with the rest; and `checkLit(options)`, which does the
// same for checkLitTree. The server serves `mounts` beside dir, and the
// page's import map has `importMap` beside the engines' modules (see
// serveDocFolder and pageHtml).
export async function withDocsPage(exe, dir, page, body, { scripts = [], mounts = {}, importMap = {} } = {}) {
  const pages = new Map();
  const blocksOf = async (name) => {
    if (!pages.has(name)) pages.set(name, await codeBlocks(join(repositoryRoot, name)));
    return pages.get(name);
  };
  const server = await serveDocFolder(dir, mounts);
  let browser;
  let opened;
  try {
    browser = await openBrowser();
    opened = await openTabs(browser, 3);
    const { tabs } = opened;
    const snippet = async (marker, name = page) => snippetOf(await blocksOf(name), marker, name);
    // A snippet seen before, the same commands and code in the same engine
    // (a page's code shown again on another), is not run again.
    const seen = new Map();
    const once = (options, run) => {
      const key = JSON.stringify([options.commands, options.code, options.scripts ?? scripts, options.tree,
        options.base, options.sizes, options.brighter]);
      if (seen.has(key)) return [`${options.label}: the code of ${seen.get(key)}, run there`];
      seen.set(key, options.label);
      server.setPage({ code: options.code, scripts: options.scripts ?? scripts, importMap });
      return run({ exe, dir, tabs, server, ...options });
    };
    const check = async (options) => once(options, checkStandingTree);
    const checkLit = async (options) => [await once(options, checkLitTree)].flat();
    return await body({ snippet, check, checkLit, server, tabs });
  } finally {
    await opened?.close();
    await browser?.close();
    await server.close();
  }
}
