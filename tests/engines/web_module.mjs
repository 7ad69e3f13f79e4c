// The WebAssembly module (build-web/treesheet.mjs) under Node against the
// native program: for a table of settings covering every option that shapes
// pixels, paintSheet is the program's PNG and paintTree the program's
// --trees square, pixel for pixel as an independent decoder reads them;
// atlasJson is the program's --atlas text; a refused setting throws the
// program's message; every other option of the program is refused as no
// sheet setting; the seed's range ends are the command line's.
import { execFile } from 'node:child_process';
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';
import { CheckFailure, decodePng, expect, runCheck } from './lib/common.mjs';

const run = promisify(execFile);
const webDir = process.argv[3];

// Files the settings name, as text: the program reads them from the check's
// folder, the module from the text handed over beside the name.
const files = {
  'warm.hex': '# warm\nf4d35e\nee964b\nf95738\n0d3b66\n3a5a40\nfaf0ca\n',
  'moss.gpl': 'GIMP Palette\nName: moss\n#\n 40  60  30\tdark\n 70 110  50\tmid\n120 160  70\tlight\n200 220 120\ttop\n',
  'mine.toml': '[[palette]]\nname = "rust"\nbase = [180, 80, 40]\n\n[[palette]]\nname = "teal"\n' +
    'bands = [[20, 90, 90], [40, 140, 130], [90, 200, 180]]\n\n[crown]\nbrightness_shift = [-20, 10]\n',
};
const contentKeys = { style: 'style-text', 'palette-file': 'palette-file-data', quantize: 'quantize-data' };

const cases = [
  { label: 'default', options: {}, seed: 7, tree: [3, 2] },
  { label: 'whole cells, a palette', options: { 'cell-size': '48', palette: 'green', columns: '8', rows: '4' },
    seed: 2026, tree: [7, 3] },
  { label: 'shipped style by name, its palette, pixel look',
    options: { style: 'winter', palette: 'snowy-oak', look: 'pixel', 'cell-size': '32', width: '256', height: '128' },
    seed: 42, tree: [1, 1] },
  { label: 'laid out, extruded, bled',
    options: { columns: '6', rows: '3', margin: '1', spacing: '2', extrude: '1', 'alpha-bleed': '' }, seed: 99,
    tree: [5, 2] },
  { label: 'swaying frames', options: { frames: '4', sway: '3', fps: '12', 'cell-size': '40', width: '120',
    height: '80' }, seed: 5, tree: [2, 1] },
  { label: 'picked trees', options: { trees: '7:1:1,2026:3:0,42:15:7', columns: '2', 'alpha-bleed': '' }, seed: 7,
    tree: [15, 7] },
  { label: 'cut cells, palette files, quantized',
    options: { width: '300', height: '100', 'palette-file': 'moss.gpl', quantize: 'warm.hex' }, seed: 11, tree: [4, 1] },
  { label: 'style file as text, its palette, tilted blobs',
    options: { style: 'mine.toml', palette: 'teal', 'blob-shape': 'tilted', layout: 'cone', 'size-class': '2',
      'cell-size': '37.5', width: '400', height: '150' }, seed: 4294967295, tree: [9, 3] },
  { label: 'small pixel cells, scatter, ellipses',
    options: { look: 'pixel', 'cell-size': '16', columns: '20', rows: '6', layout: 'scatter', 'blob-shape': 'ellipse',
      'size-class': '4' }, seed: 123456, tree: [19, 5] },
  { label: 'large cells, dark forest', options: { style: 'dark-forest', 'cell-size': '200', width: '800',
    height: '400' }, seed: 3, tree: [3, 1] },
  { label: 'species at random, shadows baked, bled', options: { species: 'random', shadow: 'baked', columns: '5',
    rows: '3', 'alpha-bleed': '' }, seed: 8, tree: [4, 2] },
  { label: 'pixel-look species on contact shadows', options: { look: 'pixel', species: 'random', shadow: 'contact',
    columns: '5', rows: '2', 'cell-size': '32' }, seed: 33, tree: [2, 1] },
  { label: 'variants, the leafy ones swaying', options: { variants: 'winter,stump,fall', frames: '2',
    'cell-size': '32', columns: '3', rows: '2', species: 'random' }, seed: 13, tree: [2, 1] },
];

// The options with each file's text beside its name, as the module takes them.
function moduleOptions(options) {
  const given = { ...options };
  for (const [setting, key] of Object.entries(contentKeys)) {
    if (given[setting] in files) given[key] = files[given[setting]];
  }
  return given;
}

function programArguments(options, dir) {
  const args = [];
  for (const [name, value] of Object.entries(options)) {
    args.push(`--${name}`);
    if (value !== '') args.push(name in contentKeys && value in files ? join(dir, value) : value);
  }
  return args;
}

async function program(exe, dir, args) {
  try {
    await run(exe, ['--headless', ...args], { cwd: dir });
  } catch (error) {
    throw new CheckFailure(`treesheet ${args.join(' ')} failed: ${error.stderr || error.message}`);
  }
}

function compare(label, got, want) {
  expect(got.width === want.width && got.height === want.height,
    `${label}: the module paints ${got.width}x${got.height}, the program ${want.width}x${want.height}`);
  let differing = 0;
  let first = -1;
  for (let i = 0; i < want.data.length; ++i) {
    if (got.rgba[i] !== want.data[i]) {
      ++differing;
      if (first < 0) first = i >> 2;
    }
  }
  expect(differing === 0, `${label}: ${differing} bytes differ from the program's PNG, the first in pixel ` +
    `(${first % want.width}, ${Math.floor(first / want.width)})`);
}

await runCheck('web_module', async ({ exe, dir }) => {
  expect(webDir, 'usage: web_module.mjs TREESHEET_EXECUTABLE BUILD_WEB_FOLDER');
  const { default: createTreesheet, TreesheetError } = await import(pathToFileURL(join(webDir, 'treesheet.mjs')).href);
  const ts = await createTreesheet();
  for (const [name, text] of Object.entries(files)) await writeFile(join(dir, name), text);
  const lines = [];
  for (const c of cases) {
    const picked = 'trees' in c.options;
    const sheet = ts.paintSheet(moduleOptions(c.options), c.seed);
    expect(sheet.rgba instanceof Uint8ClampedArray && sheet.rgba.length === sheet.width * sheet.height * 4,
      `${c.label}: paintSheet gave no RGBA array of its size`);
    const args = programArguments(c.options, dir);
    await program(exe, dir, [...args, ...(picked ? [] : ['--seed', String(c.seed)]), '-o', 'sheet.png', '--atlas',
      'sheet.json']);
    compare(`${c.label}, sheet`, sheet, decodePng(await readFile(join(dir, 'sheet.png'))));
    const atlas = ts.atlasJson(moduleOptions(c.options), c.seed, 'sheet.png');
    expect(atlas === await readFile(join(dir, 'sheet.json'), 'utf8'), `${c.label}: the atlas differs from the program's`);

    // The tree: --trees with the source sheet's size in pixels, without
    // the layout and frames of whole sheets.
    const [column, row] = c.tree;
    const { width, height } = picked ? { width: 1024, height: 512 }
      : ts.sheetSize(moduleOptions(Object.fromEntries(Object.entries(c.options).filter(([name]) =>
        ['cell-size', 'columns', 'rows', 'width', 'height'].includes(name)))));
    const treeOptions = Object.fromEntries(Object.entries(c.options).filter(([name]) =>
      !['margin', 'spacing', 'extrude', 'frames', 'sway', 'fps', 'trees', 'columns', 'rows', 'width', 'height',
        'variants'].includes(name)));
    const tree = ts.paintTree(moduleOptions(c.options), c.seed, column, row);
    await program(exe, dir, [...programArguments(treeOptions, dir), '--width', String(width), '--height',
      String(height), '--trees', `${c.seed}:${column}:${row}`, '-o', 'tree.png']);
    compare(`${c.label}, tree ${column}:${row}`, tree, decodePng(await readFile(join(dir, 'tree.png'))));
    lines.push(`${c.label}: sheet ${sheet.width}x${sheet.height}, tree ${tree.width}x${tree.height}, atlas: identical`);
  }

  // Refusals are the program's lines, without its name.
  for (const [options, args] of [
    [{ 'cell-size': '0' }, ['--cell-size', '0']],
    [{ palette: 'purple' }, ['--palette', 'purple']],
    [{ width: '16384', height: '16384' }, ['--width', '16384', '--height', '16384']],
    [{ style: 'wintr' }, ['--style', 'wintr']],
  ]) {
    let thrown;
    try {
      ts.paintSheet(options, 1);
    } catch (error) {
      thrown = error;
    }
    expect(thrown instanceof TreesheetError, `${JSON.stringify(options)}: nothing was refused`);
    let stderr = '';
    try {
      await run(exe, ['--headless', ...args, '-o', join(dir, 'refused.png')]);
    } catch (error) {
      stderr = error.stderr.trim().replace(/^treesheet: /, '');
    }
    expect(thrown.message === stderr, `${JSON.stringify(options)}: the module says "${thrown.message}", ` +
      `the program "${stderr}"`);
  }
  // Every option of the program, from its --help: those the module lists as
  // settings are painted above (each set by some case); every other one is
  // refused as no sheet setting, naming it.
  const { stdout: help } = await run(exe, ['--help']);
  const programOptions = [...help.matchAll(/^ {2}(?:-\w,)?--([a-z][a-z0-9-]*)/gm)].map((match) => match[1]);
  expect(programOptions.includes('cell-size') && programOptions.includes('output'),
    `the program's --help lists no options: ${programOptions.join(', ')}`);
  const settingNames = ts.settings.map((setting) => setting.name);
  for (const name of settingNames) {
    expect(programOptions.includes(name), `the setting ${name} is no option of the program`);
    expect(cases.some((c) => name in c.options), `no case sets ${name}, which the module takes`);
  }
  const refusal = (options, seed = 1) => {
    try {
      ts.paintSheet(options, seed);
    } catch (error) {
      return error;
    }
    return null;
  };
  const refused = programOptions.filter((name) => !settingNames.includes(name));
  for (const name of refused) {
    for (const value of ['1', true]) {
      const thrown = refusal({ [name]: value });
      expect(thrown instanceof TreesheetError && thrown.status === 15 && thrown.option === name &&
        thrown.message.startsWith(`--${name} is not a sheet setting`),
      `${name}: ${thrown ? `status ${thrown.status}: ${thrown.message}` : 'taken as a setting'}`);
    }
  }
  // The example of the module's page, as written there.
  const documented = refusal({ count: '2' }, 7);
  expect(documented?.message === '--count is not a sheet setting: it shapes no pixel of the sheet',
    `count '2' says: ${documented?.message}`);
  // The examples of how options are read, as written there.
  await program(exe, dir, ['--palette', 'snowy-pine', '--style', 'winter', '--seed', '7', '-o', 'documented.png']);
  compare('the documented palette before its style', ts.paintSheet({ palette: 'snowy-pine', style: 'winter' }, 7),
    decodePng(await readFile(join(dir, 'documented.png'))));
  let documentedTree;
  try {
    ts.paintTree({}, 7, 0.5, 1);
  } catch (error) {
    documentedTree = error;
  }
  expect(documentedTree?.message ===
    "bad column 0.5: accepted: a whole number, the tree's column in the sheet's grid counted from 0",
  `paintTree({}, 7, 0.5, 1) says: ${documentedTree?.message}`);
  const shadowFile = refusal({ shadow: 'x.png' });
  expect(shadowFile?.status === 15 && shadowFile.message.startsWith("--shadow 'x.png' is not a sheet setting"),
    `a shadow file is not refused: ${shadowFile?.message}`);
  lines.push(`refused as no sheet setting, naming it: ${refused.join(', ')}; --shadow FILE`);

  const small = { width: '128', height: '64' };
  // Option objects are read as the command line reads its words. Names
  // Object.prototype has, a '__proto__' key from JSON.parse, an empty name
  // and a name holding '=' are refused like any unknown name, with the
  // program's line where the program has one.
  const programRefusal = async (args) => {
    try {
      await run(exe, ['--headless', ...args, '-o', join(dir, 'refused.png')]);
    } catch (error) {
      return error.stderr.trim().replace(/^treesheet: /, '');
    }
    throw new CheckFailure(`treesheet ${args.join(' ')} was not refused`);
  };
  for (const name of ['constructor', 'toString', 'valueOf', 'hasOwnProperty', '__proto__']) {
    for (const options of [{ ...small, [name]: '1' }, JSON.parse(`{"width": "128", ${JSON.stringify(name)}: "1"}`)]) {
      const thrown = refusal(options);
      const said = await programRefusal([`--${name}`, '1']);
      expect(thrown instanceof TreesheetError && thrown.status === 10 && thrown.option === name &&
        thrown.message === said, `${name}: ${thrown ? thrown.message : 'taken'}; the program says "${said}"`);
    }
  }
  const misshapen = [
    [{ '': '48' }, '', "no option name: give an option's long name without its dashes, as cell-size"],
    [{ 'cell-size=48': '' }, 'cell-size=48',
      "option name 'cell-size=48' holds '=': give the name and the value apart (name 'cell-size', value '48')"],
    [{ 'style-text': { crown: {} } }, 'style-text', 'bad value an object for style-text: not a file\'s content'],
    [{ 'palette-file': 'moss.gpl', 'palette-file-data': ['40 60 30'] }, 'palette-file-data',
      'bad value an array for palette-file-data: not a file\'s content'],
    [{ style: 5, 'style-text': files['mine.toml'] }, 'style', 'bad value 5 for --style: not text; accepted: a style file'],
    [{ style: 5 }, 'style', 'bad value 5 for --style: not text'],
    [{ width: { value: 128 } }, 'width', 'bad value an object for --width: not text or a number; accepted: an integer'],
  ];
  for (const [options, option, message] of misshapen) {
    const thrown = refusal(options);
    expect(thrown instanceof TreesheetError && thrown.option === option && thrown.message.startsWith(message),
      `${JSON.stringify(options)}: ${thrown ? `${thrown.name} (${thrown.option}): ${thrown.message}` : 'taken'}`);
  }
  lines.push('refused as the command line refuses them: prototype names, __proto__, \'\', \'cell-size=48\', ' +
    'file contents and values of the wrong type');

  // The order of an object's keys is no order of the options: a palette
  // before its style, a style given only as text with its palette named.
  for (const [options, args] of [
    [{ palette: 'snowy-pine', style: 'winter', ...small }, ['--palette', 'snowy-pine', '--style', 'winter']],
    [{ palette: 'teal', 'style-text': files['mine.toml'], ...small }, ['--palette', 'teal', '--style', 'mine.toml']],
    [{ trees: '7:20:1', width: '2048' }, ['--trees', '7:20:1', '--width', '2048']],
  ]) {
    const picked = 'trees' in options;
    await program(exe, dir, [...args, ...(picked ? [] : ['--width', '128', '--height', '64', '--seed', '3']), '-o',
      'ordered.png']);
    compare(`${JSON.stringify(options).slice(0, 60)}`, ts.paintSheet(options, 3),
      decodePng(await readFile(join(dir, 'ordered.png'))));
  }
  lines.push('options in any order: a palette before its style, a style given as text with its palette');

  // A tree's column and row are whole numbers within a C int, as a number
  // or its text; anything else is refused naming the argument.
  const tree = ts.paintTree(small, 5, 1, 0);
  compare('the tree 5:1:0 given as text', ts.paintTree(small, 5, '1', '0'), { ...tree, data: tree.rgba });
  for (const value of [NaN, 2 ** 32, -(2 ** 31) - 1, 0.9, 'x', '1.5', Infinity, -Infinity, {}]) {
    for (const [what, args] of [['column', [value, 0]], ['row', [0, value]]]) {
      let thrown;
      try {
        ts.paintTree(small, 5, ...args);
      } catch (error) {
        thrown = error;
      }
      const start = `bad ${what} ${typeof value === 'string' ? JSON.stringify(value) : value === null ||
        typeof value !== 'object' ? String(value) : 'an object'}: accepted: a whole number`;
      expect(thrown instanceof TreesheetError && thrown.option === what && thrown.message.startsWith(start),
        `paintTree with the ${what} ${String(value)}: ${thrown ? `${thrown.name}: ${thrown.message}` : 'painted'}`);
    }
  }
  lines.push('paintTree refuses a column or row of NaN, 2^32, 0.9, \'x\', Infinity, naming it');

  // A tree in a state: the program's square of that frame of the tree
  // picked in that state alone; a state that is none is refused.
  await program(exe, dir, ['--width', '128', '--height', '64', '--trees', '5:1:0', '--variants', 'fall', '-o',
    'fall.png']);
  const fallRow = decodePng(await readFile(join(dir, 'fall.png')));
  const edge = fallRow.height;
  const fourth = { width: edge, height: edge, data: new Uint8Array(edge * edge * 4) };
  for (let y = 0; y < edge; ++y) {
    fourth.data.set(fallRow.data.subarray((y * fallRow.width + 4 * edge) * 4, (y * fallRow.width + 5 * edge) * 4),
      y * edge * 4);
  }
  compare('the tree 5:1:0 falling, frame 4', ts.paintTree(small, 5, 1, 0, 'fall', 4), fourth);
  let unknown;
  try {
    ts.paintTree(small, 5, 1, 0, 'seasons');
  } catch (error) {
    unknown = error;
  }
  expect(unknown instanceof TreesheetError && unknown.message.includes("no variant is named 'seasons'"),
    `paintTree with the variant seasons: ${unknown ? unknown.message : 'painted'}`);
  lines.push('paintTree paints a tree in a state, frame by frame, as the program picks it');

  // The seed's range is the command line's: its lowest value paints the
  // program's sheet, one below it and one above the highest are refused.
  await program(exe, dir, ['--width', '128', '--height', '64', '--seed', '-2147483648', '-o', 'lowest.png']);
  const lowest = decodePng(await readFile(join(dir, 'lowest.png')));
  compare('the lowest seed', ts.paintSheet(small, -2147483648), lowest);
  compare('the lowest seed as text', ts.paintSheet(small, '-2147483648'), lowest);
  for (const seed of [-2147483649, '-2147483649', 4294967296]) {
    const thrown = refusal(small, seed);
    expect(thrown instanceof TreesheetError && thrown.status === 9 && thrown.option === 'seed' &&
      thrown.message.includes(String(seed)), `the seed ${seed}: ${thrown ? thrown.message : 'taken'}`);
  }
  // A seed that is no number is called what it is.
  for (const [seed, said] of [[NaN, 'NaN'], [Infinity, 'Infinity'], [1.5, '1.5'], ['x', '"x"']]) {
    const thrown = refusal(small, seed);
    expect(thrown instanceof TreesheetError && thrown.message.startsWith(`bad seed ${said}: accepted: an integer`),
      `the seed ${String(seed)}: ${thrown ? thrown.message : 'taken'}`);
  }
  lines.push('seeds: -2147483648 paints the program\'s sheet; -2147483649 and 4294967296 are refused');
  console.log(`the web module against the program:\n  ${lines.join('\n  ')}`);
});
