// Phaser in headless Chromium: a static file server on the loopback
// interface, Debian's Chromium driven by playwright-core with a fresh
// profile, and a page that has Phaser (3 or 4, both from the lockfile) and
// the drawing harness loaded.
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { basename, dirname, extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { CheckFailure, compareRegion, expect, pixelAt } from './common.mjs';

const here = dirname(fileURLToPath(import.meta.url));
// Debian's Chromium; TREESHEET_CHROMIUM names another build to try.
const chromiumPath = process.env.TREESHEET_CHROMIUM || '/usr/bin/chromium';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
};

// Answers with text or a file's bytes (by its extension's type), never to
// be cached; a file that cannot be read throws.
export async function sendBody(response, { text, file, type }) {
  const body = file ? await readFile(file) : text;
  response.writeHead(200, {
    'content-type': contentTypes[type ?? extname(file)] ?? 'application/octet-stream',
    'cache-control': 'no-store',
  });
  response.end(body);
}

// An HTTP server of handler(request, response, path) on 127.0.0.1 at a
// free port, answering 204 for the favicon and 404 when handler throws:
// { url, close }. `path` is the request's, decoded.
export async function listenOnLoopback(handler, notFound = () => {}) {
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    try {
      if (path === '/favicon.ico') {
        response.writeHead(204);
        response.end();
        return;
      }
      await handler(request, response, path);
    } catch {
      notFound(path);
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

const pageHtml = `<!doctype html>
<html><head><meta charset="utf-8"><title>treesheet engine check</title>
<style>html, body { margin: 0; background: transparent; }</style></head>
<body><script src="/phaser.min.js"></script><script src="/harness.js"></script></body></html>`;

// The npm package of each Phaser major the checks load: both are in the
// lockfile, Phaser 4 under the alias `phaser4`.
export const phaserPackages = { 3: 'phaser', 4: 'phaser4' };

// The Phaser major a check runs on: its second argument, 3 when none is given.
export function phaserMajor() {
  const given = process.argv[3] ?? '3';
  if (!Object.hasOwn(phaserPackages, given)) {
    throw new CheckFailure(`no Phaser major ${given}: the checks have ${Object.keys(phaserPackages).join(' and ')}`);
  }
  return Number(given);
}

export function phaserScript(major) {
  return join(here, '..', 'node_modules', phaserPackages[major], 'dist', 'phaser.min.js');
}

// Serves the page, Phaser, the harness, and the files of one folder under
// /files/ (by plain name only), on 127.0.0.1 at a free port. The page posts
// what it reads back to /readback/NAME, where take(NAME) collects it: binary
// over loopback, far quicker than through the browser's debugging protocol.
export async function serveStatic(filesDir, major = 3) {
  const fixed = {
    '/phaser.min.js': phaserScript(major),
    '/harness.js': join(here, '..', 'page', 'phaser_harness.js'),
  };
  const uploads = new Map();
  const server = await listenOnLoopback(async (request, response, path) => {
    if (request.method === 'POST' && path.startsWith('/readback/')) {
      const chunks = [];
      for await (const chunk of request) chunks.push(chunk);
      uploads.set(path.slice('/readback/'.length), Buffer.concat(chunks));
      response.writeHead(204);
      response.end();
      return;
    }
    if (path === '/' || path === '/index.html') {
      await sendBody(response, { text: pageHtml, type: '.html' });
      return;
    }
    let file = fixed[path];
    if (path.startsWith('/files/') && basename(path) === path.slice('/files/'.length)) {
      file = join(filesDir, basename(path));
    }
    if (!file) throw new Error('not served');
    await sendBody(response, { file });
  });
  return {
    ...server,
    take(name) {
      const bytes = uploads.get(name);
      uploads.delete(name);
      return bytes;
    },
  };
}

// Headless Debian Chromium with WebGL on SwiftShader (there is no GPU).
export function chromiumLaunchOptions() {
  return {
    executablePath: chromiumPath,
    headless: true,
    chromiumSandbox: false,
    args: [
      '--no-sandbox',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
    ],
  };
}

const pageSettings = { viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1 };

async function sharedEndpoint(endpointFile) {
  try {
    return (await readFile(endpointFile, 'utf8')).trim();
  } catch (error) {
    throw new CheckFailure(`the shared Chromium's endpoint ${endpointFile} cannot be read: ${error.message}`);
  }
}

// A browser to open fresh contexts in, each with the pages' settings: the
// shared one that browser_server.mjs started when TREESHEET_CHROMIUM_SERVER
// names its endpoint file, otherwise one of its own. Returns newContext()
// and what closes the browser (or the connection to the shared one).
export async function openBrowser() {
  const endpointFile = process.env.TREESHEET_CHROMIUM_SERVER;
  const browser = endpointFile ? await chromium.connect(await sharedEndpoint(endpointFile))
    : await chromium.launch(chromiumLaunchOptions());
  return { newContext: () => browser.newContext(pageSettings), close: () => browser.close() };
}

// A fresh browser context: in the shared browser that browser_server.mjs
// started when TREESHEET_CHROMIUM_SERVER names its endpoint file, otherwise
// in a browser of its own with a profile folder under `parentDir`. Returns
// the context and what closes everything it opened.
async function openContext(parentDir) {
  const endpointFile = process.env.TREESHEET_CHROMIUM_SERVER;
  if (endpointFile) {
    const browser = await chromium.connect(await sharedEndpoint(endpointFile));
    try {
      const context = await browser.newContext(pageSettings);
      return { context, close: () => browser.close() };
    } catch (error) {
      await browser.close();
      throw error;
    }
  }
  const profile = await mkdtemp(join(parentDir, 'chromium-profile-'));
  const removeProfile = () => rm(profile, { recursive: true, force: true });
  try {
    const context = await chromium.launchPersistentContext(profile, { ...chromiumLaunchOptions(), ...pageSettings });
    return { context, close: async () => { await context.close(); await removeProfile(); } };
  } catch (error) {
    await removeProfile();
    throw error;
  }
}

// Opens a browser context (see openContext), serves `filesDir`, opens the
// page with Phaser `major` and hands it and the server to `body`; everything
// is closed afterwards. A page whose Phaser is not of that major fails.
export async function withPhaserPage(parentDir, filesDir, body, major = 3) {
  const server = await serveStatic(filesDir, major);
  let opened;
  try {
    opened = await openContext(parentDir);
    const { context } = opened;
    const page = context.pages()[0] ?? (await context.newPage());
    const pageErrors = [];
    page.on('pageerror', (error) => pageErrors.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') pageErrors.push(message.text());
    });
    await page.goto(`${server.url}/index.html`);
    await page.waitForFunction(() => typeof window.Phaser === 'object' && typeof window.harness === 'object');
    const version = await page.evaluate(() => window.Phaser.VERSION);
    expect(version.split('.')[0] === String(major), `the page loaded Phaser ${version}, not Phaser ${major}`);
    try {
      return await body(page, server);
    } catch (error) {
      if (pageErrors.length) error.message += `\nthe page reported:\n  ${pageErrors.join('\n  ')}`;
      throw error;
    }
  } finally {
    await opened?.close();
    await server.close();
  }
}

// Runs a harness function in the page; a game opened or drawn with anything
// but WebGL fails the check, naming the renderer it got. Read-back pixels
// come back as { width, height, data } with rows top-down.
export async function inPage(page, server, fn, params) {
  const result = await page.evaluate(
    async ({ fn, params }) => {
      try {
        return { ok: true, value: await window.harness[fn](params) };
      } catch (error) {
        return { ok: false, message: String(error && error.stack ? error.stack : error) };
      }
    },
    { fn, params },
  );
  if (!result.ok) throw new CheckFailure(`in the page, ${fn}: ${result.message}`);
  const { renderer } = result.value;
  if (renderer && renderer.type !== 'WEBGL') {
    throw new CheckFailure(`Phaser did not draw with WebGL (renderer: ${JSON.stringify(renderer)})`);
  }
  const { pixels } = result.value;
  if (pixels) {
    const data = server.take(pixels.upload);
    if (!data || data.length !== pixels.width * pixels.height * 4) {
      throw new CheckFailure(`the page's read-back of ${pixels.width}x${pixels.height} pixels did not arrive whole`);
    }
    result.value.pixels = { width: pixels.width, height: pixels.height, data };
  }
  return result.value;
}

// Moves the game's clock by hand under a sprite that 'playAnimation' started,
// in steps of stepMs, and reads it back at each of sampleTimes (ms since it
// started). After every step the sprite must show sheet frame
// expected(elapsed).index; at each read-back the animation must be playing
// as expected(elapsed).playing says, and the sprite's pixels must be exactly
// that frame's rectangle of the sheet, region(index), with nothing drawn
// besides. Returns the steps taken and what each read-back showed.
export async function checkPlayback(page, server, { label, image, sampleTimes, stepMs, expected, region }) {
  let steps = 0;
  const seen = [];
  for (const t of sampleTimes) {
    const target = Math.ceil(t / stepMs);
    const state = await inPage(page, server, 'advance', { steps: target - steps, delta: stepMs });
    state.shownAfter.forEach((frame, i) => {
      const elapsed = (steps + i + 1) * stepMs;
      const want = expected(elapsed).index;
      expect(frame === String(want), `${label}: ${elapsed} ms in, the sprite shows sheet frame ${frame}, not ${want}`);
    });
    steps = target;
    const want = expected(state.elapsed);
    expect(state.playing === want.playing,
      `${label}: at ${state.elapsed} ms the animation is ${state.playing ? '' : 'not '}playing`);
    expect(Number.isInteger(state.left) && Number.isInteger(state.top),
      `${label}: the sprite's corner is at (${state.left}, ${state.top}), between pixels`);
    const { x, y, w, h } = region(want.index);
    const { differing } = compareRegion(state.pixels, state.left, state.top, image, x, y, w, h);
    expect(differing === 0,
      `${label}: at ${state.elapsed} ms the sprite's pixels differ from sheet frame ${want.index} in ${differing} of ${w * h}`);
    let drawn = 0;
    for (let p = 0; p < state.pixels.width * state.pixels.height; ++p) {
      if (state.pixels.data[p * 4 + 3] !== 0) ++drawn;
    }
    let opaque = 0;
    for (let p = 0; p < w * h; ++p) {
      if (pixelAt(image, x + (p % w), y + Math.floor(p / w))[3] !== 0) ++opaque;
    }
    expect(drawn === opaque, `${label}: at ${state.elapsed} ms ${drawn - opaque} pixels were drawn besides the sprite`);
    seen.push({ elapsed: state.elapsed, index: want.index, playing: state.playing });
  }
  return { steps, seen };
}
