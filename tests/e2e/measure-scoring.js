// The scoring round trip as the page sees it: JSON encoding, the bridge, decoding,
// scoring and the reply, for score_matrix, carrying_rows and lead_robustness. Not a test
// (nothing is asserted); run by tests/e2e/measure-scoring. Prints the figures and writes them to
// scoring-round-trip.json in the e2e output folder.

import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { BOOTED, OUTPUT, withApp } from './app.js';

// Builds a rated matrix in the page and times the scoring commands from the page's side.
const TIME_SCORING = `const [rows, columns, repeats, done] = arguments;
  const ratings = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected', null];
  const grades = ['low', 'medium', 'high'];
  const matrix = {
    attributes: [], name: 'Bench', sort: '', colorScheme: '', customColors: null, columns: [],
    hypotheses: Array.from({ length: columns }, (_, h) => ({ attributes: [], name: 'H' + h, extra: [] })),
    evidence: Array.from({ length: rows }, (_, e) => ({
      attributes: [], number: String(e + 1), code: '', name: 'E' + e, date: '', time: '', link: '',
      notes: 'n'.repeat(200), type: 'OBSERVATION', credibility: grades[e % 3], relevance: grades[(e * 7) % 3],
      flag: 'none', values: Array.from({ length: columns }, (_, h) => ratings[(e * 31 + h * 17) % 6]), extra: [],
    })),
    ratingsQuestion: 'expectedness', veradinAttributes: [], veradinExtra: [], extra: [],
  };
  import('./control/bridge.js').then(async (bridge) => {
    const timeOf = async (command, args) => {
      const samples = [];
      for (let i = 0; i < repeats; i++) {
        const start = performance.now();
        await bridge.invoke(command, args);
        samples.push(performance.now() - start);
      }
      samples.sort((a, b) => a - b);
      return { median: samples[Math.floor(samples.length / 2)], min: samples[0] };
    };
    done({
      score_matrix: await timeOf('score_matrix', { matrix }),
      carrying_rows: await timeOf('carrying_rows', { matrix, thresholdDb: 3 }),
      lead_robustness: await timeOf('lead_robustness', { matrix }),
    });
  }, (error) => done({ failed: String(error) }));`;

await withApp([], async (session) => {
  await session.executeAsync(BOOTED);
  const figures = {};
  for (const [rows, columns, repeats] of [
    [200, 10, 41],
    [2000, 40, 11],
  ]) {
    const timing = await session.executeAsync(TIME_SCORING, [rows, columns, repeats]);
    if (timing.failed) throw new Error(timing.failed);
    figures[`${rows}x${columns}`] = timing;
    for (const [command, { median, min }] of Object.entries(timing)) {
      console.log(
        `${command} ${rows}x${columns}: median ${median.toFixed(2)} ms, best ${min.toFixed(2)} ms`,
      );
    }
  }
  await mkdir(OUTPUT, { recursive: true });
  await writeFile(path.join(OUTPUT, 'scoring-round-trip.json'), JSON.stringify(figures, null, 2));
});
