// The WebAssembly module's npm package (build-web/npm) as a game developer
// gets it: `npm pack` makes its tarball, which `npm install` puts into an
// empty project, offline. There the package's README example runs as
// written and prints what it says; `import createTreesheet from 'treesheet'`
// paints the program's PNG byte for byte and writes its atlas; TypeScript
// compiles a use of every member against the package's types and refuses
// what the module refuses (an unknown option, a number naming a file, no
// seed), and the types declare exactly the module's members and settings;
// docs/web.md's Phaser example makes its texture from the package at run
// time in headless Chromium, pixel for pixel the program's tree on its
// trunk's base, in Phaser 4 and 3.
import { execFile } from 'node:child_process';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import ts from 'typescript';
import { CheckFailure, decodePng, expect, runCheck } from './lib/common.mjs';
import { blockWith, codeBlocks } from './lib/doc_page.mjs';
import { withDocsPage } from './lib/doc_check.mjs';

const run = promisify(execFile);
const webDir = resolve(process.argv[3] ?? '');
const packageDir = join(webDir, 'npm');
const contentKeys = ['style-text', 'palette-file-data', 'quantize-data'];

async function sh(command, args, cwd) {
  try {
    return (await run(command, args, { cwd, maxBuffer: 64 << 20 })).stdout;
  } catch (error) {
    throw new CheckFailure(`${command} ${args.join(' ')} (in ${cwd}) failed: ${error.stderr || error.message}`);
  }
}

// The members of an interface the declaration file declares, by name.
function interfaceMembers(file, name) {
  const source = ts.createSourceFile(file, ts.sys.readFile(file), ts.ScriptTarget.Latest, true);
  const found = source.statements.find((s) => ts.isInterfaceDeclaration(s) && s.name.text === name);
  expect(found, `${file} declares no interface ${name}`);
  return found.members.map((m) => (ts.isStringLiteral(m.name) ? m.name.text : m.name.getText(source)));
}

// Type-checks TypeScript files of the project, strictly, as a project
// importing the package by its name would: the diagnostics, each with its
// file's name and line.
function typeErrors(project, files) {
  const program = ts.createProgram(files.map((f) => join(project, f)), {
    strict: true, noEmit: true, target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.NodeNext,
    moduleResolution: ts.ModuleResolutionKind.NodeNext, types: [], lib: ['lib.es2022.d.ts', 'lib.dom.d.ts'],
  });
  return ts.getPreEmitDiagnostics(program).map((d) => {
    const where = d.file ? `${d.file.fileName.slice(project.length + 1)}:` +
      `${d.file.getLineAndCharacterOfPosition(d.start).line + 1}` : '';
    return `${where} ${ts.flattenDiagnosticMessageText(d.messageText, ' ')}`;
  });
}

// A use of every member, as a TypeScript game would write it.
const everyMember = `import createTreesheet, { TreesheetError, type Pixels, type SheetOptions } from 'treesheet';

const ts = await createTreesheet();
const options: SheetOptions = { 'cell-size': 48, columns: '8', 'alpha-bleed': true, look: 'pixel', palette: undefined };
const sheet: Pixels = ts.paintSheet(options, 7);
const tree: Pixels = ts.paintTree({}, '7', 3, 1);
const text: string = ts.atlasJson(options, 7, 'forest.png') + ts.atlasJson(undefined, 4294967295);
const sizes: number = ts.sheetSize(options).width + ts.treeSize().height + sheet.rgba.length + tree.width;
ts.writeFile('/input/moss.gpl', new Uint8Array(4));
const named: string = ts.version + ts.shippedStyles.winter + ts.settings[0].accepted + ts.statusText(9);
const styled = ts.paintSheet({ style: 'mine.toml', 'style-text': new ArrayBuffer(1) }, 1);
try {
  ts.paintSheet({ count: 2 } as SheetOptions, 7);
} catch (error) {
  if (error instanceof TreesheetError || error instanceof ts.TreesheetError) console.log(error.status, error.option);
}
console.log(text.length, sizes, named.length, styled.width);
`;
// What the module refuses, each on its own line, each a compile error.
const refused = [
  "ts.paintSheet({ 'cell-szie': 48 }, 7);",
  'ts.paintSheet({ style: 5 }, 7);',
  'ts.paintSheet({});',
];

await runCheck('web_npm', async ({ exe, dir }) => {
  const lines = [];
  // Packed and installed, as a user does it.
  // npm's cache of its own, empty: nothing comes from the machine's.
  const cache = ['--cache', join(dir, 'npm-cache')];
  const packed = JSON.parse(await sh('npm', ['pack', packageDir, '--pack-destination', dir, '--json', ...cache], dir));
  const tarball = join(dir, packed[0].filename);
  const files = packed[0].files.map((f) => f.path).sort();
  expect(JSON.stringify(files) === JSON.stringify(['README.md', 'package.json', 'treesheet.d.ts', 'treesheet.mjs']),
    `the tarball holds ${files.join(', ')}`);
  const game = join(dir, 'game');
  await mkdir(game);
  await writeFile(join(game, 'package.json'), '{ "name": "a-game", "private": true, "type": "module" }\n');
  await sh('npm', ['install', '--offline', '--no-audit', '--no-fund', ...cache, tarball], game);
  const installed = join(game, 'node_modules', 'treesheet');
  expect((await readdir(installed)).includes('treesheet.d.ts'), `${installed} holds no types`);
  lines.push(`${packed[0].filename} (${(packed[0].size / 1024).toFixed(0)} KiB) installed into an empty project`);

  // The README's example, as written.
  const readme = await readFile(join(installed, 'README.md'), 'utf8');
  const example = blockWith(await codeBlocks(join(installed, 'README.md')), 'js', 'createTreesheet', 'README.md');
  const said = /console\.log\([^)]*\);\s*\/\/ (.*)$/m.exec(example.text)?.[1];
  expect(said, 'the README example says nothing of what it prints');
  await writeFile(join(game, 'example.mjs'), example.text);
  const printed = (await sh(process.execPath, ['example.mjs'], game)).trim();
  expect(printed === said, `the README example prints ${JSON.stringify(printed)}, not ${JSON.stringify(said)}`);
  expect(readme.includes('--seed 7 --cell-size 48 --columns 8 --rows 4'), 'the README names another command');
  lines.push(`the README example prints ${printed}`);

  // The program's pixels and atlas, from the package imported by its name.
  await sh(resolve(exe), ['--headless', '--seed', '7', '--cell-size', '48', '--columns', '8', '--rows', '4', '-o',
    join(dir, 'program.png'), '--atlas', join(dir, 'program.json')], dir);
  await writeFile(join(game, 'paint.mjs'), `import { writeFileSync } from 'node:fs';
import createTreesheet from 'treesheet';
const ts = await createTreesheet();
const options = { 'cell-size': 48, columns: 8, rows: 4 };
const { width, height, rgba } = ts.paintSheet(options, 7);
writeFileSync('painted.rgba', rgba);
writeFileSync('painted.json', JSON.stringify({ width, height, atlas: ts.atlasJson(options, 7, 'program.png'),
  members: Object.keys(ts), settings: ts.settings.map((s) => s.name) }));
`);
  await sh(process.execPath, ['paint.mjs'], game);
  const painted = JSON.parse(await readFile(join(game, 'painted.json'), 'utf8'));
  const program = decodePng(await readFile(join(dir, 'program.png')));
  const rgba = await readFile(join(game, 'painted.rgba'));
  expect(painted.width === program.width && painted.height === program.height && rgba.equals(program.data),
    `the package paints ${painted.width}x${painted.height}, not the program's ${program.width}x${program.height} ` +
    'pixels byte for byte');
  expect(painted.atlas === await readFile(join(dir, 'program.json'), 'utf8'), 'the package writes another atlas');
  lines.push(`'treesheet' imported by name paints the program's ${program.width}x${program.height} PNG and its atlas`);

  // The types: every member used, strictly; what the module refuses refused.
  await writeFile(join(game, 'every.mts'), everyMember);
  const errors = typeErrors(game, ['every.mts']);
  expect(errors.length === 0, `the package's types refuse a use of every member:\n  ${errors.join('\n  ')}`);
  const preamble = "import createTreesheet from 'treesheet';\nconst ts = await createTreesheet();\n";
  await writeFile(join(game, 'refused.mts'), preamble + refused.join('\n') + '\n');
  const refusals = typeErrors(game, ['refused.mts']);
  for (const [i, line] of refused.entries()) {
    expect(refusals.some((e) => e.startsWith(`refused.mts:${i + 3} `)),
      `TypeScript takes ${line}; it said:\n  ${refusals.join('\n  ')}`);
  }
  const declared = join(installed, 'treesheet.d.ts');
  const members = interfaceMembers(declared, 'Treesheet').sort();
  expect(JSON.stringify(members) === JSON.stringify([...painted.members].sort()),
    `the types declare ${members.join(', ')}; the module has ${[...painted.members].sort().join(', ')}`);
  const options = interfaceMembers(declared, 'SheetOptions').sort();
  const settings = [...painted.settings, ...contentKeys].sort();
  expect(JSON.stringify(options) === JSON.stringify(settings),
    `SheetOptions names ${options.join(', ')}; the module takes ${settings.join(', ')}`);
  lines.push(`tsc --strict takes a use of all ${members.length} members and refuses ${refused.length} misuses; ` +
    `SheetOptions names the ${painted.settings.length} settings and ${contentKeys.length} file contents`);

  // docs/web.md's Phaser example, the installed package served by an import map.
  const mounts = { '/npm/treesheet/': installed };
  const importMap = { treesheet: '/npm/treesheet/treesheet.mjs' };
  lines.push(...await withDocsPage(exe, dir, 'docs/web.md', async ({ snippet, check }) => {
    const found = [];
    for (const major of [4, 3]) {
      found.push(...await check({ label: `phaser ${major}, trees made at run time`, scripts: [`/phaser${major}.js`],
        ...(await snippet('textures.addAtlas')), tree: 'tree_012', base: [200, 300], sizes: [] }));
    }
    return found;
  }, { mounts, importMap }));
  console.log(`npm package:\n  ${lines.join('\n  ')}`);
});
