// Excalibur 1.0 in headless Chromium, as docs/engines/excalibur.md shows
// it: the page's command and code run as written, the laid-out sheet sliced
// with SpriteSheet.fromImageSource (margin and spacing mapped to its
// originOffset and margin), a swaying tree standing on its trunk's base,
// pixel for pixel the PNG's frames, at the page's cell size and at others,
// and at the sheet's frame rate.
import { runCheck } from './lib/common.mjs';
import { withDocsPage } from './lib/doc_check.mjs';

await runCheck('excalibur', async ({ exe, dir }) => {
  const lines = await withDocsPage(exe, dir, 'docs/engines/excalibur.md', async ({ snippet, check }) =>
    check({ label: 'swaying', ...(await snippet('fromImageSource')), tree: 'tree_003', base: [200, 300] }));
  console.log(`excalibur, docs/engines/excalibur.md:\n  ${lines.join('\n  ')}`);
});
