// docs/engines/phaser.md, and the Phaser snippets of docs/lighting.md and
// the README, in headless Chromium with Phaser 4 and Phaser 3: every
// command and snippet run as written. The atlas's tree and the swaying tree
// (json-array, and a multi-atlas whose pages lie in a folder of their own,
// its animations made from the atlas) stand on their trunks' bases, pixel
// for pixel the PNG's frames, at the page's cell size and at others, the
// swaying ones at the sheet's frame rate; the lit tree, with each major's
// own light API (and the README's, which runs on both), is drawn in its
// frame's shape and brighter on the light's side.
import { runCheck } from './lib/common.mjs';
import { withDocsPage } from './lib/doc_check.mjs';

const majors = [4, 3];
const scripts = (major) => [`/phaser${major}.js`];
const base = [200, 300];

await runCheck('phaser_docs', async ({ exe, dir }) => {
  const lines = [];
  await withDocsPage(exe, dir, 'docs/engines/phaser.md', async ({ snippet, check, checkLit }) => {
    // The atlas at every size; the swaying trees, whose origins Phaser takes
    // from the same pivots, at the half-pixel sizes; the pages as written and,
    // in the current major, at 33 px.
    for (const major of majors) {
      const scriptsOf = scripts(major);
      const fewer = [20, 33];
      lines.push(...await check({ label: `phaser ${major}, atlas`, scripts: scriptsOf,
        ...(await snippet("this.load.atlas('forest'")), tree: 'tree_012', base }));
      lines.push(...await check({ label: `phaser ${major}, swaying`, scripts: scriptsOf,
        ...(await snippet('createFromAseprite')), tree: 'tree_003', base, sizes: fewer }));
      lines.push(...await check({ label: `phaser ${major}, pages`, scripts: scriptsOf,
        ...(await snippet('load.multiatlas')), tree: 'tree_100', base, sizes: major === 4 ? [20, 33] : [] }));
    }
    // Each major's lights, on this page and in docs/lighting.md (the same
    // code twice is run once); the README's, which picks the API it finds,
    // on both.
    for (const page of ['docs/engines/phaser.md', 'docs/lighting.md']) {
      lines.push(...await checkLit({ label: `${page}, phaser 4 lights`, scripts: scripts(4),
        ...(await snippet('.setLighting(true);\n', page)), tree: 'tree_012', base, brighter: 'left' }));
      lines.push(...await checkLit({ label: `${page}, phaser 3 lights`, scripts: scripts(3),
        ...(await snippet(".setPipeline('Light2D');\n", page)), tree: 'tree_012', base, brighter: 'left' }));
    }
    for (const major of majors) {
      lines.push(...await checkLit({ label: `README.md, phaser ${major} lights`, scripts: scripts(major),
        ...(await snippet('if (tree.setLighting)', 'README.md')), tree: 'tree_012', base, brighter: 'left' }));
    }
  });
  console.log(`phaser docs:\n  ${lines.join('\n  ')}`);
});
