// The team view in the real web view. Not a test (nothing is asserted); run by
// tests/e2e/measure-team.
//   open     10 copies of a 300 x 12 matrix: from asking the team view to open them until
//            the frame that shows the strip and the marks is painted (reading the copies,
//            the comparison and the drawing included)
//   rating   a digit key in team view with 10 copies of 2,000 x 40: the page's own work
//            (until the rebuilt cell holds its new class) and the time to the painted frame,
//            as tests/e2e/measure-rating times it

import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { BOOTED, withApp } from './app.js';
import { press } from './fresh-app.js';
import { RATINGS, generatedProject } from './generated.js';
import { waitFor } from './webdriver.js';

const RUNS = Number(process.env.RUNS ?? 11);
const SAMPLES = Number(process.env.SAMPLES ?? 30);
const COPIES = 10;

// Analyst `a`'s copy: the same rows, every seventh cell rated one step otherwise.
function project(rows, hypotheses, a) {
  return generatedProject(rows, hypotheses, (i, h) => {
    const shift = a > 0 && (i * hypotheses + h + a) % 7 === 0 ? a : 0;
    return RATINGS[(i * 3 + h + shift) % 5];
  });
}

async function team(session, dir, rows, hypotheses) {
  const paths = [];
  for (let a = 0; a <= COPIES; a += 1) {
    const file = path.join(dir, `${rows}x${hypotheses}-analyst-${a}.achz`);
    const saved = await session.invoke('save_project', {
      path: file,
      project: project(rows, hypotheses, a),
      emitMarker: true,
    });
    if (!saved.ok) throw new Error(saved.error);
    paths.push(file);
  }
  await session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [
    `open-path:${paths[0]}`,
  ]);
  await waitFor(
    () =>
      session.execute(
        `return document.querySelector('table.matrix')?.getAttribute('aria-rowcount') === '${2 + rows}' || document.querySelectorAll('table.matrix tbody tr').length === ${rows};`,
      ),
    { what: 'the matrix', timeout: 60000 },
  );
  return paths.slice(1);
}

const OPEN = `const [paths, done] = arguments;
  import('./main.js').then(async ({ controller }) => {
    controller.team.leave();
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50)));
    const t0 = performance.now();
    await controller.team.open(paths);
    await controller.team.settle();
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done({
        painted: performance.now() - t0,
        marks: document.querySelectorAll('td.cell .team-marks').length,
      });
      channel.port2.postMessage(null);
    });
  }).catch((e) => done({ failed: String(e) }));`;

const INSTRUMENT = `
  const classes = { 1: 'v-veryUnexpected', 2: 'v-unexpected', 3: 'v-noBearing', 4: 'v-expected', 5: 'v-veryExpected' };
  window.addEventListener('keydown', (event) => {
    const want = classes[event.key];
    const key = event.target?.getAttribute?.('data-key');
    if (!want || !key?.startsWith('cell:')) return;
    const t0 = event.timeStamp;
    const tin = performance.now();
    const observer = new MutationObserver(() => {
      const cell = document.querySelector('[data-key="' + key + '"]');
      if (!cell?.classList.contains(want)) return;
      observer.disconnect();
      const sample = { handler: performance.now() - tin };
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          sample.painted = performance.now() - t0;
          window.__samples.push(sample);
        };
        channel.port2.postMessage(null);
      });
    });
    observer.observe(document.getElementById('app'), { childList: true, subtree: true, attributes: true });
  }, true);`;

async function keys(session, what) {
  await session.execute('window.__samples = [];');
  await session.executeAsync(`const done = arguments[0];
    import('./main.js').then((m) => { m.controller.handlers.selectCell(1000, 20); done(); });`);
  for (let i = 0; i < SAMPLES; i += 1) {
    await press(session, String((i % 5) + 1));
    await waitFor(() => session.execute(`return window.__samples.length > ${i};`), {
      what: `sample ${i + 1}`,
    });
    // The scores and the comparison of the new rating come back and are drawn before the
    // next key, as between an analyst's keys.
    await session.executeAsync(`const done = arguments[0];
      import('./main.js').then(async ({ controller }) => { await controller.team.settle(); await controller.settle(); done(); });`);
    await sleep(100);
  }
  const samples = await session.execute('return window.__samples;');
  console.log(`${what}, ${samples.length} keys`);
  console.log(`  handler  ${summary(samples.map((s) => s.handler))}`);
  console.log(`  painted  ${summary(samples.map((s) => s.painted))}`);
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms`;
}

const dir = await mkdtemp(path.join(tmpdir(), 'veradin-measure-team-'));

await withApp([], async (session) => {
  await session.executeAsync(BOOTED);
  await session.execute(
    `for (const dialog of document.querySelectorAll('dialog')) dialog.remove();`,
  );

  const small = await team(session, dir, 300, 12);
  const opens = [];
  for (let i = 0; i < RUNS; i += 1) {
    const run = await session.executeAsync(OPEN, [small]);
    if (run.failed) throw new Error(run.failed);
    opens.push(run.painted);
  }
  console.log(`open the team view, ${COPIES} copies of 300 x 12, ${RUNS} runs`);
  console.log(`  painted  ${summary(opens)}`);

  const large = await team(session, dir, 2000, 40);
  await session.execute(INSTRUMENT);
  // The same keys on the same matrix without the team view, for comparison.
  await keys(session, 'digit key without the team view, 2,000 x 40');
  const opened = await session.executeAsync(OPEN, [large]);
  if (opened.failed) throw new Error(opened.failed);
  console.log(`open the team view, ${COPIES} copies of 2,000 x 40, 1 run`);
  console.log(`  painted  ${opened.painted.toFixed(1)} ms`);
  await keys(session, `digit key in team view, ${COPIES} copies of 2,000 x 40`);
});
