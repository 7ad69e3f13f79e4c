// Phaser in headless Chromium: a static file server on the loopback
// interface, Debian's Chromium driven by playwright-core with a fresh
// profile, and a page that has Phaser and the drawing harness loaded.
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { basename, dirname, extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { CheckFailure } from './common.mjs';

const here = dirname(fileURLToPath(import.meta.url));
// Debian's Chromium; TREESHEET_CHROMIUM names another build to try.
const chromiumPath = process.env.TREESHEET_CHROMIUM || '/usr/bin/chromium';

const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.png': 'image/png',
};

const pageHtml = `<!doctype html>
<html><head><meta charset="utf-8"><title>treesheet engine check</title>
<style>html, body { margin: 0; background: transparent; }</style></head>
<body><script src="/phaser.min.js"></script><script src="/harness.js"></script></body></html>`;

// Serves the page, Phaser, the harness, and the files of one folder under
// /files/ (by plain name only), on 127.0.0.1 at a free port. The page posts
// what it reads back to /readback/NAME, where take(NAME) collects it: binary
// over loopback, far quicker than through the browser's debugging protocol.
export async function serveStatic(filesDir) {
  const fixed = {
    '/phaser.min.js': join(here, '..', 'node_modules', 'phaser', 'dist', 'phaser.min.js'),
    '/harness.js': join(here, '..', 'page', 'phaser_harness.js'),
  };
  const uploads = new Map();
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    try {
      if (request.method === 'POST' && path.startsWith('/readback/')) {
        const chunks = [];
        for await (const chunk of request) chunks.push(chunk);
        uploads.set(path.slice('/readback/'.length), Buffer.concat(chunks));
        response.writeHead(204);
        response.end();
        return;
      }
      if (path === '/favicon.ico') {
        response.writeHead(204);
        response.end();
        return;
      }
      if (path === '/' || path === '/index.html') {
        response.writeHead(200, { 'content-type': contentTypes['.html'], 'cache-control': 'no-store' });
        response.end(pageHtml);
        return;
      }
      let file = fixed[path];
      if (path.startsWith('/files/') && basename(path) === path.slice('/files/'.length)) {
        file = join(filesDir, basename(path));
      }
      if (!file) throw new Error('not served');
      const body = await readFile(file);
      response.writeHead(200, {
        'content-type': contentTypes[extname(file)] ?? 'application/octet-stream',
        'cache-control': 'no-store',
      });
      response.end(body);
    } catch {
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
    take(name) {
      const bytes = uploads.get(name);
      uploads.delete(name);
      return bytes;
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Starts headless Chromium with WebGL on SwiftShader (there is no GPU) and a
// profile folder of its own under `parentDir`, serves `filesDir`, opens the
// Phaser page and hands it and the server to `body`; everything is closed
// afterwards.
export async function withPhaserPage(parentDir, filesDir, body) {
  const server = await serveStatic(filesDir);
  const profile = await mkdtemp(join(parentDir, 'chromium-profile-'));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath,
      headless: true,
      chromiumSandbox: false,
      viewport: { width: 1280, height: 720 },
      deviceScaleFactor: 1,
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
    });
    const page = context.pages()[0] ?? (await context.newPage());
    const pageErrors = [];
    page.on('pageerror', (error) => pageErrors.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') pageErrors.push(message.text());
    });
    await page.goto(`${server.url}/index.html`);
    await page.waitForFunction(() => typeof window.Phaser === 'object' && typeof window.harness === 'object');
    try {
      return await body(page, server);
    } catch (error) {
      if (pageErrors.length) error.message += `\nthe page reported:\n  ${pageErrors.join('\n  ')}`;
      throw error;
    }
  } finally {
    await context?.close();
    await server.close();
    await rm(profile, { recursive: true, force: true });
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
