// Time to build both exports of a 2,000 x 40 matrix in the real web view. Not a test
// (nothing is asserted); run it with
//   E2E_TESTS=tests/e2e/measure-export.js tests/e2e/run BUILD_DIR
// Prints the median and the slowest of RUNS builds of each kind, record included.

import { withApp } from './app.js';
import { waitFor } from './webdriver.js';

const RUNS = Number(process.env.RUNS ?? 15);
const ROWS = 2000;
const HYPOTHESES = 40;

const MEASURE = `const [rows, hypotheses, runs, done] = arguments;
  Promise.all([import('./state.js'), import('./export.js'), import('./bridge.js')])
    .then(async ([state, exporter, bridge]) => {
      const ratings = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected', null];
      const grades = ['low', 'medium', 'high'];
      const project = await bridge.invoke('new_project', {});
      const matrix = project.matrices[0];
      matrix.hypotheses = Array.from({ length: hypotheses }, (_, h) => ({
        attributes: [], name: 'Hypothesis ' + (h + 1) + ', "quoted" <b>', extra: [] }));
      matrix.columns = [];
      matrix.evidence = Array.from({ length: rows }, (_, e) => ({
        attributes: [], number: String(e + 1), code: 'C' + (e % 17), name: 'Evidence item ' + (e + 1) + ' & more',
        date: '', time: '', link: '', notes: '', type: '', credibility: grades[e % 3],
        relevance: grades[(e + 1) % 3], flag: ['none', 'red', 'blue'][e % 3],
        values: Array.from({ length: hypotheses }, (_, h) => ratings[(e * 7 + h * 3) % 6]), extra: [] }));
      const s = new state.PageState();
      state.applyProject(s, '/docs/big.achz', project);
      s.enterEvidence = false;
      s.sort = 'diagnosticity';
      s.rankHypotheses = true;
      s.showLegacyWeighted = true;
      const ticket = state.scoreTicket(s);
      state.applyScores(s, ticket, await bridge.invoke('score_matrix', { matrix }));
      const time = (build) => {
        const times = [];
        let size = 0;
        for (let i = 0; i < runs; i += 1) {
          const start = performance.now();
          size = build().length;
          times.push(performance.now() - start);
        }
        times.sort((a, b) => a - b);
        return { median: times[Math.floor(times.length / 2)], max: times[times.length - 1], size };
      };
      const record = exporter.buildExportRecord(s);
      done({
        csv: time(() => exporter.exportCsv(exporter.buildExportRecord(s))),
        html: time(() => exporter.exportHtml(exporter.buildExportRecord(s))),
        'record alone': time(() => exporter.buildExportRecord(s).rows),
        'csv text alone': time(() => exporter.exportCsv(record)),
        'html text alone': time(() => exporter.exportHtml(record)),
      });
    })
    .catch((error) => done({ failed: String(error) }));`;

await withApp([], async (session) => {
  await waitFor(() => session.execute(`return typeof window.__veradinEvent === 'function';`), {
    what: 'the page to boot',
    timeout: 30000,
  });
  const result = await session.executeAsync(MEASURE, [ROWS, HYPOTHESES, RUNS]);
  if (result.failed) throw new Error(result.failed);
  for (const [kind, { median, max, size }] of Object.entries(result)) {
    console.log(
      `${kind}: ${ROWS} x ${HYPOTHESES}, median ${median.toFixed(1)} ms, slowest ${max.toFixed(1)} ms of ${RUNS}, ${size} long`,
    );
  }
});
