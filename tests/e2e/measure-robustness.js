// "How solid is the lead?" on a 2,000 x 40 matrix in the real web view. Not a test (nothing
// is asserted); run by tests/e2e/measure-robustness against a release build.
//
// The toolbar button's whole path: from the click through the lead_robustness round trip
// (measure-scoring times that alone) to the panel and its outlined cells in the page, and
// to the next frame. The web view's clock is coarse (whole milliseconds).

import { BOOTED, loadLongMatrix, withApp } from './app.js';

const RUNS = Number(process.env.RUNS ?? 15);
const ROWS = 2000;
const HYPOTHESES = 40;

const MEASURE = `const [runs, done] = arguments;
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const stats = (samples) => {
    const sorted = [...samples].sort((a, b) => a - b);
    return { median: sorted[Math.floor(sorted.length / 2)], min: sorted[0], max: sorted[sorted.length - 1] };
  };
  import('./main.js').then(async ({ controller }) => {
    controller.leaveEnterEvidence();
    await controller.settle();

    // The button's path: click, request, result applied, page rebuilt with the panel.
    const button = () => document.querySelector('[data-key="robustness-btn"]');
    const onScreen = [];
    const painted = [];
    let result = null;
    for (let i = 0; i < runs; i++) {
      await frame();
      const arrived = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          if (document.querySelector('aside.robustness-panel')) {
            observer.disconnect();
            resolve(performance.now());
          }
        });
        observer.observe(controller.root, { childList: true, subtree: true });
      });
      const start = performance.now();
      button().click();
      const at = await arrived;
      await frame();
      onScreen.push(at - start);
      painted.push(performance.now() - start);
      result = controller.state.robustness;
      // A second click hides the panel again.
      button().click();
      await frame();
    }
    const first = result.challengers[0];
    return {
      summary: {
        challengers: result.challengers.length,
        fewest: first?.ratingsToOvertake ?? null,
        changes: result.challengers.reduce((sum, c) => sum + c.changes.length, 0),
      },
      onScreen: stats(onScreen), painted: stats(painted),
    };
  }).then(done, (error) => done({ failed: String(error) }));`;

const format = ({ median, min, max }) =>
  `median ${median.toFixed(1)} ms (min ${min.toFixed(1)}, max ${max.toFixed(1)})`;

await withApp([], async (session) => {
  await session.command('POST', '/timeouts', { script: 15 * 60 * 1000 });
  await session.executeAsync(BOOTED);
  await loadLongMatrix(session, ROWS, HYPOTHESES);
  const r = await session.executeAsync(MEASURE, [RUNS]);
  if (r.failed) throw new Error(r.failed);
  const size = `${ROWS} x ${HYPOTHESES}`;
  console.log(
    `${size}: ${r.summary.challengers} challengers, the first needs ${r.summary.fewest} rating${r.summary.fewest === 1 ? '' : 's'}, ${r.summary.changes} change lines`,
  );
  console.log(`${size} button -> panel in page        ${format(r.onScreen)}`);
  console.log(`${size} button -> next frame           ${format(r.painted)}`);
});
