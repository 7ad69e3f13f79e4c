// The pinned packages run on the Node.js running this check: every package
// in the lockfile whose `engines` names a Node.js range admits this version,
// and so does the range the checks themselves declare. Run under each Node.js
// the engine checks promise (Debian 12's 18 and the current 20).
import { readFile } from 'node:fs/promises';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import semver from 'semver';

const here = dirname(fileURLToPath(import.meta.url));
const lock = JSON.parse(await readFile(join(here, 'package-lock.json'), 'utf8'));
const version = process.versions.node;
const refused = [];
let ranges = 0;
for (const [path, entry] of Object.entries(lock.packages)) {
  const range = entry.engines?.node;
  if (!range) continue;
  ++ranges;
  if (!semver.satisfies(version, range)) refused.push(`${path || 'the engine checks'} ${entry.version ?? ''} needs Node.js ${range}`);
}
if (ranges === 0 || refused.length) {
  console.error(`node_versions: FAILED on Node.js ${version}: ` +
    (refused.length ? refused.join('; ') : 'the lockfile names no Node.js range at all'));
  process.exit(1);
}
console.log(`node_versions: Node.js ${version} is admitted by all ${ranges} ranges in the lockfile`);
