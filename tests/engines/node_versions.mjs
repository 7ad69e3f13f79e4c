// The pinned packages run on the Node.js running this check: every package
// in the lockfile whose `engines` names a Node.js range admits this version,
// and so does the range the checks themselves declare. Run under each Node.js
// the engine checks promise (Debian 12's 18 and the current 20). The engines
// package.json lists as `browserOnly` are served to Chromium as files and
// never run on Node.js, so their ranges (the Node.js their own build tools
// need) are left out; a package the checks import under Node.js may not be
// listed there.
import { readdir, readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import semver from 'semver';

const here = dirname(fileURLToPath(import.meta.url));
const lock = JSON.parse(await readFile(join(here, 'package-lock.json'), 'utf8'));
const browserOnly = new Set(JSON.parse(await readFile(join(here, 'package.json'), 'utf8')).browserOnly ?? []);
// Whether a check imports the package under Node.js: then it is no browser's only.
const imported = async (name) => {
  for (const file of await readdir(here, { recursive: true })) {
    if (!/\.m?js$/.test(file) || file.startsWith('node_modules') || file.startsWith('page')) continue;
    if ((await readFile(join(here, file), 'utf8')).match(new RegExp(`from '${name}(/[^']*)?'`))) return file;
  }
  return null;
};
for (const name of browserOnly) {
  const file = await imported(name);
  if (file) {
    console.error(`node_versions: FAILED: ${name} is listed as browserOnly but ${file} imports it under Node.js`);
    process.exit(1);
  }
}
const version = process.versions.node;
const refused = [];
let ranges = 0;
let skipped = 0;
for (const [path, entry] of Object.entries(lock.packages)) {
  const range = entry.engines?.node;
  if (!range) continue;
  if (browserOnly.has(path.replace(/^node_modules\//, ''))) {
    ++skipped;
    continue;
  }
  ++ranges;
  if (!semver.satisfies(version, range)) refused.push(`${path || 'the engine checks'} ${entry.version ?? ''} needs Node.js ${range}`);
}
if (ranges === 0 || refused.length) {
  console.error(`node_versions: FAILED on Node.js ${version}: ` +
    (refused.length ? refused.join('; ') : 'the lockfile names no Node.js range at all'));
  process.exit(1);
}
console.log(`node_versions: Node.js ${version} is admitted by all ${ranges} ranges in the lockfile ` +
  `(the ranges of ${skipped} packages only served to the browser left out)`);
