// Time from a digit key to the rated cell's new class on screen, in a 300 x 12 matrix in
// the real web view. Not a test (nothing is asserted); run by tests/e2e/measure-rating.
//
// Each key goes through the web view's input path (WebDriver actions). In the page,
// from the keydown event's time stamp:
//   queued  the event reaches the page's first listener
//   handler the page's own work: from that listener until the rebuilt matrix holds the
//           cell with its new rating class (a mutation observer, so when the key's
//           handler has finished)
//   class   queued + handler
//   frame   the next animation frame begins (style, layout and paint follow in it)
//   painted a task posted from that frame runs, which is after the frame's paint

import { mkdtemp } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { BOOTED, withApp } from './app.js';
import { press } from './fresh-app.js';
import { RATINGS, generatedProject } from './generated.js';
import { waitFor } from './webdriver.js';

const ROWS = 300;
const HYPOTHESES = 12;
const SAMPLES = Number(process.env.SAMPLES ?? 60);
function project() {
  return generatedProject(
    ROWS,
    HYPOTHESES,
    (i, h) => ((i + h) % 6 === 5 ? null : RATINGS[(i * 3 + h) % 5]),
    { title: 'Large' },
  );
}

const INSTRUMENT = `
  window.__samples = [];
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
      const sample = { class: performance.now() - t0, queued: tin - t0, handler: performance.now() - tin };
      requestAnimationFrame(() => {
        sample.frame = performance.now() - t0;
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

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms`;
}

const dir = await mkdtemp(path.join(tmpdir(), 'veradin-measure-rating-'));
const file = path.join(dir, 'large.ach');

await withApp([], async (session) => {
  await session.executeAsync(BOOTED);
  const saved = await session.invoke('save_project', {
    path: file,
    project: project(),
    emitMarker: true,
  });
  if (!saved.ok) throw new Error(saved.error);
  await session.execute(`window.__veradinEvent('menu', { id: arguments[0] });`, [
    `open-path:${file}`,
  ]);
  await waitFor(
    // Only the rows in view are drawn; the table states the full count.
    () =>
      session.execute(
        `return document.querySelector('table.matrix')?.getAttribute('aria-rowcount') === '${2 + ROWS}';`,
      ),
    { what: 'the large matrix', timeout: 60000 },
  );
  // Scores shown, so the score foot is rebuilt with every key as well.
  await session.executeAsync(`const done = arguments[0];
    import('./main.js').then((m) => { m.controller.leaveEnterEvidence(); done(); });`);
  await sleep(500);
  await session.execute(INSTRUMENT);
  // A cell halfway down, selected as a click or the arrows would select it.
  await session.executeAsync(`const done = arguments[0];
    import('./main.js').then((m) => { m.controller.handlers.selectCell(150, 6); done(); });`);
  const mode = await session.execute(
    `return document.querySelector('.mode-strip') ? 'Enter Evidence mode' : 'scores shown';`,
  );

  for (let i = 0; i < SAMPLES; ++i) {
    await press(session, String((i % 5) + 1));
    await waitFor(() => session.execute(`return window.__samples.length > ${i};`), {
      what: `sample ${i + 1}`,
    });
    // Let the debounced scoring and its re-render finish, as between an analyst's keys.
    await sleep(150);
  }
  const samples = await session.execute('return window.__samples;');
  console.log(
    `digit key to new cell class, ${ROWS} x ${HYPOTHESES}, ${mode}, ${samples.length} keys`,
  );
  for (const field of ['queued', 'handler', 'class', 'frame', 'painted']) {
    console.log(`  ${field.padEnd(8)} ${summary(samples.map((s) => s[field]))}`);
  }
});
