// Time to build both exports of a 2,000 x 40 matrix in the real web view. Not a test
// (nothing is asserted); run it with
//   E2E_TESTS=tests/e2e/measure-export.js tests/e2e/run BUILD_DIR
// Prints the first build of each kind and the median and slowest of the RUNS - 1 after it,
// and the same for the record and each text alone.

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
      // The kinds take turns, so that neither gets the other's warm-up; the very first
      // build of each is reported apart, as an analyst's single export meets a cold engine.
      const builds = {
        csv: () => exporter.exportCsv(exporter.buildExportRecord(s)),
        html: () => exporter.exportHtml(exporter.buildExportRecord(s)),
      };
      const record = exporter.buildExportRecord(s);
      const parts = {
        'record alone': () => exporter.buildExportRecord(s).rows,
        'csv text alone': () => exporter.exportCsv(record),
        'html text alone': () => exporter.exportHtml(record),
      };
      const times = {};
      const sizes = {};
      for (let i = 0; i < runs; i += 1) {
        for (const [name, build] of Object.entries({ ...builds, ...parts })) {
          const start = performance.now();
          sizes[name] = build().length;
          (times[name] ??= []).push(performance.now() - start);
        }
      }
      const summary = {};
      for (const [name, list] of Object.entries(times)) {
        const rest = list.slice(1).sort((a, b) => a - b);
        summary[name] = {
          first: list[0],
          median: rest[Math.floor(rest.length / 2)],
          max: rest[rest.length - 1],
          size: sizes[name],
        };
      }
      done(summary);
    })
    .catch((error) => done({ failed: String(error) }));`;

await withApp([], async (session) => {
  await waitFor(() => session.execute(`return typeof window.__veradinEvent === 'function';`), {
    what: 'the page to boot',
    timeout: 30000,
  });
  const result = await session.executeAsync(MEASURE, [ROWS, HYPOTHESES, RUNS]);
  if (result.failed) throw new Error(result.failed);
  for (const [kind, { first, median, max, size }] of Object.entries(result)) {
    console.log(
      `${kind}: ${ROWS} x ${HYPOTHESES}, first ${first.toFixed(1)} ms, then median ${median.toFixed(1)} ms, slowest ${max.toFixed(1)} ms of ${RUNS - 1}; ${size} long`,
    );
  }
});
