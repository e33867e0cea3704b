// Rendering speed of the main page in the real web view. Not a test (nothing is asserted);
// run by tests/e2e/measure-render against a release build.
//
// For each matrix size: one render of the page after an edit (the controller's render, which
// only draws: the view's rebuild; the reports to the host are the change step's) with scores
// shown and the decisive panel open, alone and with the style and layout it forces; a fresh
// render as after opening a file; and the scoring round trip alone. For 300 x 12 also the
// time from a rating key on a cell to the new scores on screen, the 50 ms debounce and the
// score_matrix round trip included. The web view's clock is coarse (whole milliseconds).

import { withApp } from './app.js';

const RUNS = Number(process.env.RUNS ?? 15);

const MEASURE = `const [rows, columns, runs, withKeys, done] = arguments;
  const ratings = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected', null];
  const grades = ['low', 'medium', 'high'];
  const matrix = {
    attributes: [], name: 'Bench', sort: '', colorScheme: '', customColors: null, columns: [],
    hypotheses: Array.from({ length: columns }, (_, h) => ({ attributes: [], name: 'Hypothesis ' + (h + 1), extra: [] })),
    evidence: Array.from({ length: rows }, (_, e) => ({
      attributes: [], number: String(e + 1), code: 'C' + (e % 17), name: 'Evidence item ' + (e + 1), date: '', time: '',
      link: '', notes: 'Notes of row ' + (e + 1), type: 'OBSERVATION', credibility: grades[e % 3],
      relevance: grades[(e * 7) % 3], flag: ['none', 'red', 'blue'][e % 3],
      values: Array.from({ length: columns }, (_, h) => ratings[(e * 31 + h * 17) % 6]), extra: [],
    })),
    ratingsQuestion: 'expectedness', veradinAttributes: [], veradinExtra: [], extra: [],
  };
  const project = { attributes: [], classification: '', title: 'Bench', lastIndex: String(rows), matrices: [matrix], extra: [] };
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const stats = (samples) => {
    const sorted = [...samples].sort((a, b) => a - b);
    return { median: sorted[Math.floor(sorted.length / 2)], min: sorted[0], max: sorted[sorted.length - 1] };
  };
  import('./main.js').then(async ({ controller }) => {
    await controller.ready;
    await controller.tail;
    for (const dialog of document.querySelectorAll('dialog')) dialog.remove();
    await controller.files.loadUntitled(async () => project);
    controller.leaveEnterEvidence();
    await controller.settle();
    await controller.requestDecisive();
    const shown = {
      scores: document.querySelectorAll('tfoot tr.score-db td[data-hypothesis]').length,
      decisive: document.querySelector('aside.decisive') !== null,
      cells: document.querySelectorAll('td[role="gridcell"]').length,
    };
    const script = [];
    const withLayout = [];
    for (let i = 0; i < runs; i++) {
      await frame();
      const start = performance.now();
      controller.render();
      const built = performance.now();
      void document.body.offsetHeight;
      script.push(built - start);
      withLayout.push(performance.now() - start);
    }
    // The rebuild alone, into a root outside the document: no style, layout or
    // accessibility work, which tells the page's own cost apart from the engine's.
    const { renderView } = await import('./view/view.js');
    const detachedRoot = document.createElement('div');
    const detached = [];
    for (let i = 0; i < runs; i++) {
      const start = performance.now();
      renderView(detachedRoot, controller.state, controller.handlers);
      detached.push(performance.now() - start);
    }
    // A fresh rebuild, as after opening a file or switching matrix: nothing on screen is
    // kept. Timed to the end of the forced layout and to the next frame.
    const freshScript = [];
    const fresh = [];
    const freshFrame = [];
    for (let i = 0; i < runs; i++) {
      await frame();
      controller.state.generation += 1;
      const start = performance.now();
      controller.render();
      freshScript.push(performance.now() - start);
      void document.body.offsetHeight;
      fresh.push(performance.now() - start);
      await frame();
      freshFrame.push(performance.now() - start);
    }
    // The native scoring round trip alone: the matrix out, the scores back.
    const matrixNow = controller.state.project.matrices[0];
    const roundTrip = [];
    for (let i = 0; i < runs; i++) {
      const start = performance.now();
      await controller.backend.scoreMatrix(matrixNow);
      roundTrip.push(performance.now() - start);
    }
    const result = {
      shown, render: stats(script), renderWithLayout: stats(withLayout), detached: stats(detached),
      freshScript: stats(freshScript), fresh: stats(fresh), freshFrame: stats(freshFrame), roundTrip: stats(roundTrip),
    };
    if (withKeys) {
      const onScreen = [];
      const painted = [];
      for (let i = 0; i < runs; i++) {
        await frame();
        const e = (i * 7) % rows;
        const h = (i * 3) % columns;
        controller.handlers.selectCell(e, h);
        const cell = document.querySelector('[data-key="cell:' + e + ':' + h + '"]');
        const fresh = () => {
          const row = document.querySelector('tfoot tr.score-db');
          return row !== null && !row.classList.contains('stale');
        };
        const arrived = new Promise((resolve) => {
          const observer = new MutationObserver(() => {
            if (fresh()) {
              observer.disconnect();
              resolve(performance.now());
            }
          });
          observer.observe(controller.root, { childList: true, subtree: true, attributes: true });
        });
        // A rating the cell does not have: one it has already changes nothing, and no scores come.
        const had = ratings.indexOf(controller.state.project.matrices[0].evidence[e].values[h]);
        const digit = 1 + (i % 5) === had + 1 ? 1 + ((i + 1) % 5) : 1 + (i % 5);
        const start = performance.now();
        cell.dispatchEvent(new KeyboardEvent('keydown', { key: String(digit), bubbles: true, cancelable: true }));
        const at = await arrived;
        await frame();
        onScreen.push(at - start);
        painted.push(performance.now() - start);
      }
      result.keyToScores = stats(onScreen);
      result.keyToNextFrame = stats(painted);
    }
    return result;
  }).then(done, (error) => done({ failed: String(error) }));`;

const format = ({ median, min, max }) =>
  `median ${median.toFixed(1)} ms (min ${min.toFixed(1)}, max ${max.toFixed(1)})`;

await withApp([], async (session) => {
  await session.command('POST', '/timeouts', { script: 15 * 60 * 1000 });
  for (const [rows, columns, withKeys] of [
    [300, 12, true],
    [2000, 40, false],
  ]) {
    const r = await session.executeAsync(MEASURE, [rows, columns, RUNS, withKeys]);
    if (r.failed) throw new Error(r.failed);
    const size = `${rows} x ${columns}`.padEnd(10);
    console.log(
      `${size} shown: ${r.shown.cells} cells, ${r.shown.scores} score cells, decisive panel ${r.shown.decisive}`,
    );
    console.log(`${size} render (script)          ${format(r.render)}`);
    console.log(`${size} render + style/layout    ${format(r.renderWithLayout)}`);
    console.log(`${size} rebuild outside document ${format(r.detached)}`);
    console.log(`${size} fresh render (script)    ${format(r.freshScript)}`);
    console.log(`${size} fresh render + layout    ${format(r.fresh)}`);
    console.log(`${size} fresh render, next frame ${format(r.freshFrame)}`);
    console.log(`${size} score_matrix round trip  ${format(r.roundTrip)}`);
    if (r.keyToScores) {
      console.log(`${size} rating key -> scores in page   ${format(r.keyToScores)}`);
      console.log(`${size} rating key -> next frame       ${format(r.keyToNextFrame)}`);
    }
  }
});
