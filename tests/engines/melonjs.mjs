// melonJS 20 in headless Chromium, as docs/engines/melonjs.md shows it: the
// page's command and code run as written, the melonjs atlas read by
// TextureAtlas, a swaying tree made with createAnimationFromName standing on
// its trunk's base (the frames' pivots), pixel for pixel the PNG's frames,
// at the page's cell size and at others, and at the sheet's frame rate.
import { runCheck } from './lib/common.mjs';
import { withDocsPage } from './lib/doc_check.mjs';

await runCheck('melonjs', async ({ exe, dir }) => {
  const lines = await withDocsPage(exe, dir, 'docs/engines/melonjs.md', async ({ snippet, check }) =>
    check({ label: 'swaying', ...(await snippet('createAnimationFromName')), tree: 'tree_003',
      base: [200, 300] }));
  console.log(`melonjs, docs/engines/melonjs.md:\n  ${lines.join('\n  ')}`);
});
