// KAPLAY 3001 in headless Chromium, as docs/engines/kaplay.md shows it: the
// page's commands and code run as written, the kaplay atlas loaded with
// loadSpriteAtlas, a swaying and a still tree each standing on its trunk's
// base, pixel for pixel the PNG's frames, at the page's cell size and at
// others; the swaying one at the sheet's frame rate.
import { runCheck } from './lib/common.mjs';
import { checkStandingTree, withDocsPage } from './lib/doc_check.mjs';

await runCheck('kaplay', async ({ exe, dir }) => {
  const lines = await withDocsPage(exe, dir, 'docs/engines/kaplay.md', async ({ snippet, check }) => [
    ...(await check({ label: 'swaying', ...(await snippet("anim: 'sway'")), tree: 'tree_003', base: [200, 300] })),
    // The still trees' anchors are the swaying trees' own: the half-pixel sizes.
    ...(await check({ label: 'still', ...(await snippet("k.sprite('tree_012')")), tree: 'tree_012',
      base: [200, 300], sizes: [20, 33] })),
  ]);
  console.log(`kaplay, docs/engines/kaplay.md:\n  ${lines.join('\n  ')}`);
});
