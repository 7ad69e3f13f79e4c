// Shared by the engine checks: the treesheet program under test, temporary
// folders, sheets made by the program and decoded here, and failing loudly.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import pngjs from 'pngjs';

const { PNG } = pngjs;
const run = promisify(execFile);

// A failed expectation: the check prints its message and exits with status 1.
export class CheckFailure extends Error {}

export function expect(condition, message) {
  if (!condition) throw new CheckFailure(message);
}

// Runs a check's body with a fresh temporary folder, removed afterwards,
// and turns the outcome into the process's exit status.
export async function runCheck(name, body) {
  const exe = process.argv[2];
  if (!exe) {
    console.error(`usage: node ${name}.mjs TREESHEET_EXECUTABLE`);
    process.exit(2);
  }
  const dir = await mkdtemp(join(tmpdir(), `treesheet-${name}-`));
  const started = performance.now();
  let status = 0;
  try {
    await body({ exe, dir });
    console.log(`${name}: passed in ${((performance.now() - started) / 1000).toFixed(1)} s`);
  } catch (error) {
    status = 1;
    if (error instanceof CheckFailure) console.error(`${name}: FAILED: ${error.message}`);
    else console.error(`${name}: FAILED with an error:`, error);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
  process.exit(status);
}

export function decodePng(bytes) {
  const png = PNG.sync.read(bytes);
  return { width: png.width, height: png.height, data: png.data };
}

export async function writePng(path, image) {
  const png = new PNG({ width: image.width, height: image.height });
  png.data.set(image.data);
  await writeFile(path, PNG.sync.write(png));
}

// Makes `name.png` and `name.json` in dir with the program, headless, and
// returns both decoded: the PNG with an independent decoder, the atlas as
// parsed JSON with its frames in the order written.
export async function makeSheet(exe, dir, name, args) {
  const pngPath = join(dir, `${name}.png`);
  const atlasPath = join(dir, `${name}.json`);
  const argv = ['--headless', ...args, '-o', pngPath, '--atlas', atlasPath];
  try {
    await run(exe, argv);
  } catch (error) {
    throw new CheckFailure(`treesheet ${argv.join(' ')} failed: ${error.stderr || error.message}`);
  }
  const image = decodePng(await readFile(pngPath));
  const atlas = JSON.parse(await readFile(atlasPath, 'utf8'));
  expect(image.width === atlas.meta.size.w && image.height === atlas.meta.size.h,
    `${name}: the PNG is ${image.width}x${image.height} but the atlas says ` +
    `${atlas.meta.size.w}x${atlas.meta.size.h}`);
  return { name, args, pngPath, atlasPath, image, atlas, frames: Object.entries(atlas.frames) };
}

export function isPowerOfTwo(n) {
  return n > 0 && (n & (n - 1)) === 0;
}

// The RGBA of one pixel of a decoded image.
export function pixelAt(image, x, y) {
  const i = (y * image.width + x) * 4;
  return [image.data[i], image.data[i + 1], image.data[i + 2], image.data[i + 3]];
}

// What a premultiplied-alpha renderer that starts from transparent black
// leaves for a straight-alpha texel drawn with normal blending: colours are
// multiplied by alpha, so a transparent texel reads back as (0, 0, 0, 0).
export function premultiplied([r, g, b, a]) {
  return [Math.round((r * a) / 255), Math.round((g * a) / 255), Math.round((b * a) / 255), a];
}

// Compares a region of a read-back drawing buffer with a region of a
// decoded PNG, each texel premultiplied; returns the number of pixels that
// differ and the first one. With `stopAtFirst`, counts at most one.
export function compareRegion(readBack, rx, ry, image, ix, iy, w, h, stopAtFirst = false) {
  let differing = 0;
  let first = null;
  for (let y = 0; y < h; ++y) {
    for (let x = 0; x < w; ++x) {
      const want = premultiplied(pixelAt(image, ix + x, iy + y));
      const got = pixelAt(readBack, rx + x, ry + y);
      if (want.some((v, c) => v !== got[c])) {
        ++differing;
        first ??= { x, y, want, got };
        if (stopAtFirst) return { differing, first };
      }
    }
  }
  return { differing, first };
}
