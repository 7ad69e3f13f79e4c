// The playground (build-web/index.html) in Debian's headless Chromium, served
// by a small static server: for a table of settings given in the address,
// the canvas holds the program's sheet pixel for pixel (as a canvas keeps
// them: premultiplied); a click picks the tree under it and the sheet of
// picked trees is the program's --trees sheet, a click on a frame's edge
// pixels picks that frame; the controls are the module's settings, an
// option of the run in the address is left out; the PNG and atlas downloads
// are the program's files (the PNG's pixels exactly, bled colours too);
// settings changed in the controls go to the address, and that address
// opened afresh paints the same sheet. TREESHEET_SCREENSHOT=FILE also saves
// a picture of the page.
import { execFile } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';
import { CheckFailure, compareRegion, decodePng, expect, runCheck } from './lib/common.mjs';

const run = promisify(execFile);
const webDir = process.argv[3];
const chromiumPath = process.env.TREESHEET_CHROMIUM || '/usr/bin/chromium';
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.css': 'text/css' };

// Any static file server serves the page; this one serves the folder as it is.
async function serve(folder) {
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://localhost').pathname)).replace(/^\/+/, '');
    try {
      const body = await readFile(join(folder, path || 'index.html'));
      response.writeHead(200, { 'content-type': types[extname(path || 'index.html')] ?? 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((r) => server.close(r)) };
}

async function programSheet(exe, dir, name, args) {
  const png = join(dir, `${name}.png`);
  const atlas = join(dir, `${name}.json`);
  try {
    await run(exe, ['--headless', ...args, '-o', png, '--atlas', atlas]);
  } catch (error) {
    throw new CheckFailure(`treesheet ${args.join(' ')} failed: ${error.stderr || error.message}`);
  }
  return { image: decodePng(await readFile(png)), atlas: await readFile(atlas, 'utf8') };
}

// Waits for the render that follows an action, and returns the canvas.
async function canvasAfter(page, action) {
  const before = await page.evaluate(() => Number(document.getElementById('status').dataset.renders || 0));
  await action();
  await page.waitForFunction((count) => Number(document.getElementById('status').dataset.renders || 0) > count,
    before, { timeout: 60000 });
  return readCanvas(page);
}

async function readCanvas(page) {
  const result = await page.evaluate(() => {
    const status = document.getElementById('status');
    const canvas = document.getElementById('sheet');
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    // Base64 in slices: far quicker through the debugging protocol than a list of numbers.
    let text = '';
    for (let at = 0; at < data.length; at += 0x8000) text += String.fromCharCode(...data.subarray(at, at + 0x8000));
    return { state: status.dataset.state, message: status.textContent, width: canvas.width, height: canvas.height,
      data: btoa(text), hash: location.hash };
  });
  expect(result.state === 'ready', `the page shows no sheet: ${result.message}`);
  return { ...result, data: Buffer.from(result.data, 'base64') };
}

function expectSame(label, canvas, image) {
  expect(canvas.width === image.width && canvas.height === image.height,
    `${label}: the canvas is ${canvas.width}x${canvas.height}, the program's sheet ${image.width}x${image.height}`);
  const { differing, first } = compareRegion(canvas, 0, 0, image, 0, 0, image.width, image.height);
  expect(differing === 0, `${label}: ${differing} canvas pixels differ from the program's sheet, the first at ` +
    `(${first?.x}, ${first?.y}): ${JSON.stringify(first?.got)} for ${JSON.stringify(first?.want)}`);
}

const cases = [
  { label: 'default', hash: 'seed=7', args: ['--seed', '7'] },
  { label: 'cells and a palette', hash: 'seed=2026&cell-size=48&palette=green&columns=8&rows=4',
    args: ['--seed', '2026', '--cell-size', '48', '--palette', 'green', '--columns', '8', '--rows', '4'] },
  { label: 'a shipped style, pixel look', hash: 'seed=42&style=winter&look=pixel&cell-size=32&width=256&height=128',
    args: ['--seed', '42', '--style', 'winter', '--look', 'pixel', '--cell-size', '32', '--width', '256', '--height',
      '128'] },
  { label: 'laid out and bled', hash: 'seed=99&columns=6&rows=3&margin=1&spacing=2&extrude=1&alpha-bleed',
    args: ['--seed', '99', '--columns', '6', '--rows', '3', '--margin', '1', '--spacing', '2', '--extrude', '1',
      '--alpha-bleed'] },
  { label: 'swaying frames', hash: 'seed=5&frames=4&sway=3&cell-size=40&width=120&height=80',
    args: ['--seed', '5', '--frames', '4', '--sway', '3', '--cell-size', '40', '--width', '120', '--height', '80'] },
];

await runCheck('web_playground', async ({ exe, dir }) => {
  expect(webDir, 'usage: web_playground.mjs TREESHEET_EXECUTABLE BUILD_WEB_FOLDER');
  const server = await serve(webDir);
  const profile = await mkdtemp(join(dir, 'chromium-profile-'));
  let context;
  const lines = [];
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumPath, headless: true, chromiumSandbox: false, acceptDownloads: true,
      viewport: { width: 1400, height: 900 }, deviceScaleFactor: 1,
      args: ['--no-sandbox', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync'],
    });
    const page = context.pages()[0] ?? (await context.newPage());
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    let loads = 0;
    const open = async (hash) => {
      // A query of its own makes each address a fresh load, not a jump within the page.
      await page.goto(`${server.url}/index.html?load=${++loads}#${hash}`);
      await page.waitForFunction(() => ['ready', 'error'].includes(document.getElementById('status').dataset.state),
        null, { timeout: 60000 });
      return readCanvas(page);
    };

    // The address's settings paint the program's sheets.
    for (const c of cases) {
      const canvas = await open(c.hash);
      const { image } = await programSheet(exe, dir, 'case', c.args);
      expectSame(c.label, canvas, image);
      lines.push(`${c.label}: the canvas is the program's ${image.width}x${image.height} sheet`);
    }

    // Opened with nothing in its address, the page shows the pixel look and says so.
    const opening = await open('');
    const { image: pixelSheet } = await programSheet(exe, dir, 'opening', ['--seed', '2026', '--look', 'pixel']);
    expectSame('the page opened afresh', opening, pixelSheet);
    const opened = await page.textContent('#command-line');
    expect(opened.includes('--look pixel'), `the command line of the page opened afresh is ${opened}`);
    lines.push('opening: with nothing in the address, the pixel look\'s sheet of seed 2026');

    // Downloads: the PNG decodes to the program's pixels exactly (transparent
    // pixels keep their bled colours), the atlas is the program's text.
    await open(cases[3].hash);
    const { image, atlas } = await programSheet(exe, dir, 'trees-99', cases[3].args);
    const [png] = await Promise.all([page.waitForEvent('download'), page.click('#download-png')]);
    expect(png.suggestedFilename() === 'trees-99.png', `the PNG is offered as ${png.suggestedFilename()}`);
    const downloaded = decodePng(await readFile(await png.path()));
    expect(downloaded.width === image.width && Buffer.compare(downloaded.data, image.data) === 0,
      'the downloaded PNG is not the program\'s pixels');
    const [json] = await Promise.all([page.waitForEvent('download'), page.click('#download-atlas')]);
    expect(await readFile(await json.path(), 'utf8') === atlas.replace(/"image": "[^"]*"/, '"image": "trees-99.png"'),
      'the downloaded atlas is not the program\'s');
    const command = await page.textContent('#command-line');
    expect(command === 'treesheet --headless --seed 99 --columns 6 --rows 3 --margin 1 --spacing 2 --extrude 1 ' +
      '--alpha-bleed -o trees-99.png --atlas trees-99.json', `the command line shown is ${command}`);
    lines.push('downloads: the PNG has the program\'s pixels, the atlas its text; the command line matches');

    // Picking: a click on the tree at column 3, row 1 (2x zoom) picks
    // 7:3:1; with one at 5:0 the sheet of picked trees is the program's.
    await open('seed=7');
    await page.click('[data-zoom="2"]');
    const box = await page.locator('#sheet').boundingBox();
    await page.mouse.click(box.x + (3 * 64 + 32) * 2, box.y + (1 * 64 + 40) * 2);
    await page.mouse.click(box.x + (5 * 64 + 20) * 2, box.y + (0 * 64 + 50) * 2);
    const picks = await page.$$eval('#pick-list li', (items) => items.map((item) => item.textContent));
    expect(JSON.stringify(picks) === '["7:3:1","7:5:0"]', `the picks are ${JSON.stringify(picks)}`);
    expect(await page.locator('#picks-overlay div').count() === 2, 'the picked trees are not framed in the view');
    const pickedSheet = await canvasAfter(page, () => page.click('#show-picked'));
    const { image: pickedImage } = await programSheet(exe, dir, 'picked', ['--trees', '7:3:1,7:5:0']);
    expectSame('the sheet of picked trees', pickedSheet, pickedImage);
    expect(pickedSheet.hash === '#trees=7%3A3%3A1%2C7%3A5%3A0', `the picked sheet's address is ${pickedSheet.hash}`);
    lines.push('picking: two clicks pick 7:3:1 and 7:5:0; their sheet is the program\'s --trees sheet');

    // A frame holds the clicks from its first column to its last and from
    // its first row to its last, and the pixels just past them are its
    // neighbours': at 4x, each click in the middle of one sheet pixel.
    await open('seed=7&width=192&height=128');
    await page.click('[data-zoom="4"]');
    const picksNow = () => page.$$eval('#pick-list li', (items) => items.map((item) => item.textContent));
    for (const [x, y, what, want] of [
      [64, 20, 'the first column of frame 1:0', ['7:1:0']],
      [63, 20, 'the last column of frame 0:0', ['7:1:0', '7:0:0']],
      [127, 40, 'the last column of frame 1:0', ['7:0:0']],
      [128, 40, 'the first column of frame 2:0', ['7:0:0', '7:2:0']],
      [100, 63, 'the last row of frame 1:0', ['7:0:0', '7:2:0', '7:1:0']],
      [100, 64, 'the first row of frame 1:1', ['7:0:0', '7:2:0', '7:1:0', '7:1:1']],
    ]) {
      await page.locator('#sheet').click({ position: { x: x * 4 + 2, y: y * 4 + 2 } });
      const picks = await picksNow();
      expect(JSON.stringify(picks) === JSON.stringify(want),
        `a click on pixel (${x}, ${y}), ${what}, leaves the picks ${JSON.stringify(picks)}`);
    }
    lines.push('picking: a click on a frame\'s first or last column or row picks that frame, one beyond it the next');

    // The controls are the module's settings; an option of the run in the
    // address (count) has no control, is left out of the address, and the
    // sheet is painted without it.
    const withCount = await open('seed=7&count=2');
    const { image: seven } = await programSheet(exe, dir, 'seven', ['--seed', '7']);
    expectSame('an address with count', withCount, seven);
    expect(withCount.hash === '#seed=7', `the address with count became ${withCount.hash}`);
    const controlNames = await page.$$eval('[id^="option-"]:not(#option-groups)',
      (elements) => elements.map((element) => element.id.slice('option-'.length)).sort());
    const settingNames = await page.evaluate(() => window.playground.ts.settings.map((s) => s.name).sort());
    expect(JSON.stringify(controlNames) === JSON.stringify(settingNames),
      `the controls are ${controlNames.join(', ')}; the module's settings ${settingNames.join(', ')}`);
    expect(!controlNames.includes('count') && controlNames.includes('shadow'),
      `the controls ${controlNames.join(', ')} show count, or no shadow`);
    lines.push(`controls: the module's ${settingNames.length} settings; count in the address is left out`);

    // A change in the controls goes to the address; opened afresh, the
    // address paints the same sheet.
    await open('seed=123');
    await canvasAfter(page, () => page.selectOption('#option-palette', 'autumn'));
    const changed = await canvasAfter(page, () => page.fill('#option-cell-size', '40'));
    expect(changed.hash === '#seed=123&palette=autumn&cell-size=40', `the address is ${changed.hash}`);
    const reopened = await open(changed.hash.slice(1));
    const { image: roundTrip } = await programSheet(exe, dir, 'round', ['--seed', '123', '--palette', 'autumn',
      '--cell-size', '40']);
    expectSame('the reopened address', reopened, roundTrip);
    expect(await page.inputValue('#option-palette') === 'autumn' && await page.inputValue('#option-cell-size') === '40',
      'the reopened page does not show the settings in its controls');
    lines.push('address: the controls\' settings reopen as the same sheet');

    // A refused value says the program's message and paints nothing new.
    await page.fill('#option-cell-size', '0');
    await page.waitForFunction(() => document.getElementById('status').dataset.state === 'error');
    const message = await page.textContent('#status');
    expect(message.startsWith("bad value '0' for --cell-size"), `a bad cell size says: ${message}`);
    expect(errors.length === 0, `the page reported errors: ${errors.join('; ')}`);

    if (process.env.TREESHEET_SCREENSHOT) {
      await open('seed=2026&cell-size=48&palette=green&columns=10&rows=4');
      await page.click('[data-ground="grass"]');
      const frame = await page.locator('#sheet').boundingBox();
      await page.mouse.click(frame.x + (2 * 48 + 24) * 2, frame.y + (1 * 48 + 30) * 2);
      await page.screenshot({ path: process.env.TREESHEET_SCREENSHOT });
    }
  } finally {
    await context?.close();
    await server.close();
    await rm(profile, { recursive: true, force: true });
  }
  console.log(`the playground in Chromium:\n  ${lines.join('\n  ')}`);
});
