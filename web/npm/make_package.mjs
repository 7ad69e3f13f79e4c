// Writes the npm package of the WebAssembly module into a folder: the module
// as it is, package.json, the README, and treesheet.d.ts, whose SheetOptions
// are made from the module's own table of sheet settings (each setting's
// purpose, values and default as its comment).
//
//   node make_package.mjs MODULE.mjs VERSION OUT_DIR
import { copyFile, mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const [modulePath, version, outArg] = process.argv.slice(2);
if (!modulePath || !version || !outArg) {
  console.error('usage: node make_package.mjs MODULE.mjs VERSION OUT_DIR');
  process.exit(2);
}
const out = resolve(outArg);
await mkdir(out, { recursive: true });

// A value's TypeScript type by the setting's kind: text always, a number
// where a number or a word is, true or false for a flag.
const typeOf = { flag: 'boolean | string', integer: 'number | string', real: 'number | string',
  word: 'number | string', file: 'string', trees: 'string', text: 'string' };

const { default: createTreesheet } = await import(pathToFileURL(resolve(modulePath)).href);
const ts = await createTreesheet();
const members = ts.settings.map((setting) => {
  const type = typeOf[setting.kind];
  if (!type) throw new Error(`no TypeScript type for the setting kind ${setting.kind} (--${setting.name})`);
  const text = `${setting.purpose}. Accepted: ${setting.accepted}; default: ${setting.default}.`.replace(/\*\//g, '* /');
  return `  /** --${setting.name}: ${text} */\n  '${setting.name}'?: ${type} | null;`;
});
const template = await readFile(join(here, 'treesheet.d.ts.in'), 'utf8');
await writeFile(join(out, 'treesheet.d.ts'), template.replace('@SHEET_OPTIONS@', members.join('\n')));

const manifest = {
  name: 'treesheet',
  version,
  description: 'Procedurally painted tree sprite sheets for games, made at run time: the treesheet program\'s ' +
    'WebAssembly module, pixel for pixel its PNG',
  type: 'module',
  main: './treesheet.mjs',
  types: './treesheet.d.ts',
  exports: { '.': { types: './treesheet.d.ts', default: './treesheet.mjs' } },
  files: ['treesheet.mjs', 'treesheet.d.ts', 'README.md'],
  sideEffects: false,
  engines: { node: '>=18' },
  keywords: ['sprite sheet', 'trees', 'procedural', 'pixel art', 'game assets', 'webassembly'],
};
await writeFile(join(out, 'package.json'), `${JSON.stringify(manifest, null, 2)}\n`);
await copyFile(resolve(modulePath), join(out, 'treesheet.mjs'));
await copyFile(join(here, 'README.md'), join(out, 'README.md'));
