// docs/engines/pixijs.md in headless Chromium with PixiJS 8: every command
// and snippet run as written. The atlas's tree, the swaying tree and a
// frame of a sheet in pages (loaded through its pages' linked JSON) stand on
// their trunks' bases, pixel for pixel the PNG's frames, at the page's cell
// size and at others; the swaying one at the sheet's frame rate.
import { runCheck } from './lib/common.mjs';
import { withDocsPage } from './lib/doc_check.mjs';

const base = [200, 300];

await runCheck('pixi_docs', async ({ exe, dir }) => {
  const lines = await withDocsPage(exe, dir, 'docs/engines/pixijs.md', async ({ snippet, check }) => [
    ...(await check({ label: 'atlas', ...(await snippet('sheet.textures.tree_012')),
      tree: 'tree_012', base })),
    ...(await check({ label: 'swaying', ...(await snippet('AnimatedSprite')), tree: 'tree_003', base })),
    ...(await check({ label: 'pages', ...(await snippet("Sprite.from('tree_100_03')")), tree: 'tree_100_03',
      base, sizes: [20, 33] })),
  ]);
  console.log(`pixi docs, docs/engines/pixijs.md:\n  ${lines.join('\n  ')}`);
});
