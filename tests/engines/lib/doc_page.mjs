// Runs the code of a docs page as a reader would: its shell commands with
// the program under test, in a folder of their own, and its JavaScript as
// written in a page of headless Chromium that serves that folder, the
// engines from the lockfile under their npm names (an import map) and
// nothing else. The page's clock is Playwright's fake one, moved by hand, so
// an animation is seen at known times; what the engine drew is read from a
// screenshot and found against the sheet's PNG pixel by pixel.
import { execFile } from 'node:child_process';
import { mkdir, readFile, stat } from 'node:fs/promises';
import { join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { CheckFailure, decodePng, expect, pixelAt } from './common.mjs';
import { listenOnLoopback, phaserScript, sendBody } from './browser.mjs';

const run = promisify(execFile);
const here = fileURLToPath(new URL('.', import.meta.url));
const checksRoot = resolve(here, '..');
export const repositoryRoot = resolve(checksRoot, '..', '..');
const modulesRoot = join(checksRoot, 'node_modules');

// The ES modules an import map names, by the name a reader's code imports.
const moduleFiles = {
  kaplay: 'kaplay/dist/kaplay.mjs',
  excalibur: 'excalibur/build/esm/excalibur.min.js',
  melonjs: 'melonjs/build/index.js',
  'pixi.js': 'pixi.js/dist/pixi.mjs',
};

// The fenced code blocks of a markdown file, in order: { lang, text, line }.
export async function codeBlocks(markdownPath) {
  const lines = (await readFile(markdownPath, 'utf8')).split('\n');
  const blocks = [];
  for (let i = 0; i < lines.length; ++i) {
    const open = /^```(\S*)\s*$/.exec(lines[i]);
    if (!open) continue;
    const start = i + 1;
    let end = start;
    while (end < lines.length && lines[end] !== '```') ++end;
    blocks.push({ lang: open[1], text: lines.slice(start, end).join('\n'), line: start });
    i = end;
  }
  return blocks;
}

// The one block of a page that holds `marker`, in language lang.
export function blockWith(blocks, lang, marker, page) {
  const found = blocks.filter((b) => b.lang === lang && b.text.includes(marker));
  expect(found.length === 1, `${page}: ${found.length} ${lang} blocks hold ${JSON.stringify(marker)}, not one`);
  return found[0];
}

// The commands of a shell block as argument lists: lines joined where they
// end in a backslash, comments dropped, words split as the shell splits them
// (quotes, no expansions; a block that needs more than that fails here).
export function shellCommands(text) {
  const joined = text.replace(/\\\n/g, ' ');
  const commands = [];
  for (const line of joined.split('\n')) {
    const words = [];
    let word = null;
    for (let i = 0; i < line.length; ++i) {
      const c = line[i];
      if (c === '#' && word === null) break;
      if (c === ' ' || c === '\t') {
        if (word !== null) words.push(word);
        word = null;
      } else if (c === "'" || c === '"') {
        const close = line.indexOf(c, i + 1);
        if (close < 0) throw new CheckFailure(`unterminated quote in ${JSON.stringify(line)}`);
        const quoted = line.slice(i + 1, close);
        if (c === '"' && /[$`\\]/.test(quoted)) throw new CheckFailure(`expansion in ${JSON.stringify(line)}`);
        word = (word ?? '') + quoted;
        i = close;
      } else if ('|&;<>()$`*?[]~'.includes(c)) {
        throw new CheckFailure(`the check runs plain commands only, not ${JSON.stringify(line)}`);
      } else {
        word = (word ?? '') + c;
      }
    }
    if (word !== null) words.push(word);
    if (words.length) commands.push(words);
  }
  return commands;
}

// Runs a command of a docs page, as written, in dir: treesheet (the program
// under test) with `extra` arguments after it (a cell size, say), or
// `mkdir -p FOLDER`. Anything else fails the check.
export async function runDocCommand(exe, dir, words, extra = []) {
  if (words[0] === 'mkdir' && words[1] === '-p' && words.length === 3) {
    await mkdir(join(dir, words[2]), { recursive: true });
    return;
  }
  expect(words[0] === 'treesheet', `the docs command ${words.join(' ')} does not run treesheet`);
  const argv = [...words.slice(1), ...extra];
  try {
    await run(resolve(exe), argv, { cwd: dir });
  } catch (error) {
    throw new CheckFailure(`treesheet ${argv.join(' ')} (from the docs) failed: ${error.stderr || error.message}`);
  }
}

// A page on black: the import map of the engines' modules and the
// reader's code as a module, after the scripts in `scripts` (Phaser).
function pageHtml({ scripts = [], code, importMap = {} }) {
  const imports = { ...Object.fromEntries(Object.keys(moduleFiles).map((name) => [name, `/node_modules/${name}`])),
    ...importMap };
  const tags = scripts.map((src) => `<script src="${src}"></script>`).join('');
  // The code goes in as it is; only a closing script tag could end it early.
  expect(!/<\/script/i.test(code), 'a docs snippet holds a closing script tag');
  return `<!doctype html>
<html><head><meta charset="utf-8"><title>treesheet docs check</title>
<style>html, body { margin: 0; background: #000; }</style>
<script type="importmap">${JSON.stringify({ imports })}</script></head>
<body>${tags}<script type="module">
${code}
</script></body></html>`;
}

// Serves filesDir at the root of 127.0.0.1:PORT (what a reader's game
// folder holds), the page set by setPage as index.html of every folder (so
// that its relative names resolve in that folder), Phaser 3 and 4 as
// /phaser3.js and /phaser4.js, each module of the import map at
// /node_modules/NAME, and the folders that `mounts` names
// ({ '/treesheet/': folder }) under their prefixes. Nothing outside them is
// served.
export async function serveDocFolder(filesDir, mounts = {}) {
  let html = '';
  const fixed = {
    '/phaser3.js': phaserScript(3),
    '/phaser4.js': phaserScript(4),
    ...Object.fromEntries(Object.entries(moduleFiles).map(([name, file]) => [`/node_modules/${name}`,
      join(modulesRoot, file)])),
  };
  const roots = [['/', resolve(filesDir)], ...Object.entries(mounts).map(([prefix, folder]) => [prefix, resolve(folder)])]
    .sort((a, b) => b[0].length - a[0].length);
  const missing = [];
  const server = await listenOnLoopback(async (request, response, path) => {
    if (path.endsWith('/index.html')) {
      await sendBody(response, { text: html, type: '.html' });
      return;
    }
    let file = fixed[path];
    if (!file) {
      const [prefix, folder] = roots.find(([p]) => path.startsWith(p));
      const inside = normalize(join(folder, path.slice(prefix.length)));
      if (inside !== folder && !inside.startsWith(folder + sep)) throw new Error('outside');
      if (!(await stat(inside)).isFile()) throw new Error('not a file');
      file = inside;
    }
    await sendBody(response, { file });
  }, (path) => missing.push(path));
  return {
    ...server,
    setPage(page) {
      html = pageHtml(page);
    },
    // The paths asked for and not served, since the last call.
    takeMissing() {
      return missing.splice(0);
    },
  };
}

// When the page's fake clock stands as it opens, in ms.
export const clockStart = 1000;

// Opens `count` tabs of browser (see openBrowser), each in a context of its
// own on the fake clock, paused at clockStart, to show docs pages in one
// after another (the clock goes on from page to page; loading a page is
// dearer than a context). Each tab collects what its page reports as
// errors. Returns the tabs ({ tab, errors }) and what closes them.
export async function openTabs(browser, count) {
  const tabs = [];
  try {
    for (let i = 0; i < count; ++i) {
      const context = await browser.newContext();
      const slot = { context, tab: null, errors: [] };
      tabs.push(slot);
      await context.clock.install({ time: 0 });
      await context.clock.pauseAt(clockStart);
      slot.tab = await context.newPage();
      slot.tab.on('pageerror', (error) => slot.errors.push(error.message));
      slot.tab.on('console', (message) => {
        if (message.type() === 'error') slot.errors.push(message.text());
      });
    }
  } catch (error) {
    await Promise.all(tabs.map((slot) => slot.context.close()));
    throw error;
  }
  return { tabs, close: () => Promise.all(tabs.map((slot) => slot.context.close())) };
}

// Shows the server's page from `folder` in one of openTabs's tabs, its
// errors so far forgotten. Returns the page and the list of its errors.
export async function showDocPage(slot, server, folder = '') {
  // The page before is gone, and all it said, once a blank one has loaded.
  await slot.tab.goto('about:blank');
  slot.errors.length = 0;
  await slot.tab.goto(`${server.url}/${folder ? `${folder}/` : ''}index.html`);
  return { tab: slot.tab, errors: slot.errors };
}

// What the page's canvas shows, composited as the reader sees it: a
// screenshot of the one canvas element (or of `clip` within it, in canvas
// pixels), decoded. The canvas must be drawn one to one, its size in the
// page its size in pixels.
export async function canvasShot(tab, clip = null) {
  const canvas = tab.locator('canvas');
  const count = await canvas.count();
  expect(count === 1, `the page has ${count} canvases, not one`);
  const [box, size] = await Promise.all([canvas.boundingBox(),
    canvas.evaluate((element) => ({ width: element.width, height: element.height }))]);
  expect(box.width === size.width && box.height === size.height,
    `the canvas of ${size.width}x${size.height} pixels is shown at ${box.width}x${box.height}, not one to one`);
  const area = clip ?? { x: 0, y: 0, width: size.width, height: size.height };
  const shot = decodePng(await tab.screenshot({
    clip: { x: box.x + area.x, y: box.y + area.y, width: area.width, height: area.height },
    animations: 'allow', caret: 'initial', scale: 'css',
  }));
  return { ...shot, left: area.x, top: area.y };
}

// The colour a straight-alpha texel shows drawn with normal blending over
// an opaque background colour.
function over([r, g, b, a], background) {
  return [r, g, b].map((v, c) => Math.round((v * a + background[c] * (255 - a)) / 255));
}

// Whether the shot shows the image's region (x, y, w, h) drawn over the
// background with its corner at (left, top) in canvas pixels: opaque and
// transparent texels exactly, a partly transparent one within 1 a channel
// (blending rounds it either way).
function showsAt(shot, left, top, image, { x, y, w, h }, background) {
  for (let yy = 0; yy < h; ++yy) {
    for (let xx = 0; xx < w; ++xx) {
      const texel = pixelAt(image, x + xx, y + yy);
      const want = over(texel, background);
      const got = pixelAt(shot, left - shot.left + xx, top - shot.top + yy);
      const tolerance = texel[3] === 0 || texel[3] === 255 ? 0 : 1;
      if (want.some((v, c) => Math.abs(v - got[c]) > tolerance)) return false;
    }
  }
  return true;
}

// Finds which of `frames` ({ name, rect } of the sheet's PNG) the shot shows
// with its corner at whole canvas pixels within `reach` of `corner`, over
// `background` (by default the colour of the shot's top-left pixel).
// Returns { name, index, left, top, background } or null.
export function findDrawn(shot, image, frames, corner, { reach = 1, background } = {}) {
  const bg = background ?? pixelAt(shot, 0, 0).slice(0, 3);
  for (const [index, frame] of frames.entries()) {
    for (let dy = -reach; dy <= reach; ++dy) {
      for (let dx = -reach; dx <= reach; ++dx) {
        const left = Math.round(corner.x) + dx;
        const top = Math.round(corner.y) + dy;
        if (left < shot.left || top < shot.top || left + frame.rect.w > shot.left + shot.width ||
            top + frame.rect.h > shot.top + shot.height) continue;
        if (showsAt(shot, left, top, image, frame.rect, bg)) return { name: frame.name, index, left, top, background: bg };
      }
    }
  }
  return null;
}

// The pixels of the shot outside the rectangle (left, top, w, h) that are
// not the background colour.
export function strayPixels(shot, { left, top, w, h }, background) {
  let stray = 0;
  for (let y = 0; y < shot.height; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      const cx = shot.left + x;
      const cy = shot.top + y;
      if (cx >= left && cx < left + w && cy >= top && cy < top + h) continue;
      if (pixelAt(shot, x, y).slice(0, 3).some((v, c) => v !== background[c])) ++stray;
    }
  }
  return stray;
}

const sleep = (ms) => new Promise((resolveSleep) => setTimeout(resolveSleep, ms));

// Moves the clock on until `ready(shot)` holds for a shot
// of the canvas, or of `clip` within it (the engine has loaded what it
// needs and drawn), giving the page real time between steps for its files
// to arrive. Returns what ready returned and the fake time it took. A
// failure names what the page reported and what `server` did not find.
export async function untilDrawn(tab, errors, ready, { label, clip = null, server = null, limitMs = 10000 } = {}) {
  const failed = (what) => {
    const missing = server?.takeMissing() ?? [];
    return new CheckFailure(`${label}: ${what}` +
      (errors.length ? `; the page reported:\n  ${errors.join('\n  ')}` : '') +
      (missing.length ? `\n  not found on the server: ${missing.join(', ')}` : ''));
  };
  const started = performance.now();
  let fake = 0;
  // Steps that grow to 800 ms: a shot is dear, and what loads on a step
  // is seen at the next.
  for (let stepMs = 50; performance.now() - started < limitMs; stepMs = Math.min(2 * stepMs, 800)) {
    await tab.clock.runFor(stepMs);
    fake += stepMs;
    if (errors.length) throw failed('it failed');
    if ((await tab.locator('canvas').count()) === 1) {
      const found = ready(await canvasShot(tab, clip));
      if (found) return { found, fake };
    }
    await sleep(5);
  }
  throw failed(`nothing as expected was drawn within ${limitMs / 1000} s`);
}
