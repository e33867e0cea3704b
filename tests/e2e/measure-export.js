// Time to build both exports of a 2,000 x 40 matrix in the real web view. Not a test
// (nothing is asserted); run it with
//   E2E_TESTS=tests/e2e/measure-export.js tests/e2e/run BUILD_DIR
// Prints, per kind, the first build (a cold engine, as a single export meets it) and then
// RUNS more: wall time in the page and CPU time of the web content process.

import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';

import { withApp } from './app.js';
import { waitFor } from './webdriver.js';

const RUNS = Number(process.env.RUNS ?? 15);
const ROWS = 2000;
const HYPOTHESES = 40;

const SETUP = `const [rows, hypotheses, done] = arguments;
  Promise.all([import('./model/state.js'), import('./model/export.js'), import('./control/bridge.js')])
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
      window.__exportBench = { s, exporter };
      done({});
    })
    .catch((error) => done({ failed: String(error) }));`;

// Builds `count` exports of `kind` in the page; returns the wall time of each.
const BUILD = `const [kind, count, done] = arguments;
  const { s, exporter } = window.__exportBench;
  const write = kind === 'csv' ? exporter.exportCsv : exporter.exportHtml;
  const times = [];
  for (let i = 0; i < count; i += 1) {
    const start = performance.now();
    write(exporter.buildExportRecord(s));
    times.push(performance.now() - start);
  }
  done(times);`;

// The machine may be shared, so wall time in the page overstates the work; the CPU time
// of the web content process is measured beside it.
const TICK_MS = 1000 / Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());

function webProcessCpuMs(rootPid) {
  const children = new Map();
  const names = new Map();
  const cpu = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const pid = Number(entry);
      const ppid = Number(fields[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(pid);
      names.set(pid, stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')));
      cpu.set(pid, (Number(fields[11]) + Number(fields[12])) * TICK_MS);
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  const queue = [rootPid];
  while (queue.length > 0) {
    const pid = queue.pop();
    // The kernel cuts process names to 15 characters: "WebKitWebProces".
    if (/^WebKitWebProc/.test(names.get(pid) ?? '')) total += cpu.get(pid);
    queue.push(...(children.get(pid) ?? []));
  }
  return total;
}

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];

await withApp([], async (session, driver) => {
  await waitFor(() => session.execute(`return typeof window.__veradinEvent === 'function';`), {
    what: 'the page to boot',
    timeout: 30000,
  });
  const setup = await session.executeAsync(SETUP, [ROWS, HYPOTHESES]);
  if (setup.failed) throw new Error(setup.failed);
  const measure = async (kind, count) => {
    const before = webProcessCpuMs(driver.child.pid);
    const wall = await session.executeAsync(BUILD, [kind, count]);
    return { wall, cpu: (webProcessCpuMs(driver.child.pid) - before) / count };
  };
  // The first build of each kind meets a cold engine, as an analyst's single export does.
  for (const kind of ['csv', 'html']) {
    const { wall, cpu } = await measure(kind, 1);
    console.log(
      `${kind} first: ${ROWS} x ${HYPOTHESES}, ${wall[0].toFixed(0)} ms wall, ${cpu.toFixed(0)} ms CPU`,
    );
  }
  for (const kind of ['csv', 'html']) {
    const { wall, cpu } = await measure(kind, RUNS);
    console.log(
      `${kind} warm: median ${median(wall).toFixed(0)} ms wall (slowest ${Math.max(...wall).toFixed(0)}), ${cpu.toFixed(0)} ms CPU each over ${RUNS}`,
    );
  }
});
