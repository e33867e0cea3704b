// Opening a document and switching matrix, timed in the real web view from the menu choice
// (or the matrix list's change) to the painted frame. Not a test (nothing is asserted); run
// by tests/e2e/measure-render against a release build.
//
// In the page, from the moment the choice reaches it:
//   in page  the new table is in the document (a mutation observer, so after the render)
//   laid out its style and layout done (forced at once: work the first frame does anyway);
//            for a switch, all of it is the page's own work; for an open, it includes
//            waiting for the host to read the file
//   painted  the second animation frame after that begins: the first frame's style, layout
//            and paint are done
// Opens alternate between two files of the same size so that each replaces the document;
// they are timed for documents of one matrix and of two, the two then switched between.
//
// Beside each switch, the same web view replaces a bare table of what the switch draws (as
// many rows, each a text field, the rating cells, two selects and two buttons, with no
// attributes, head or style of ours) and lays it out: the least that drawing the visible
// cells costs on this machine, which the switch's page work is compared with, pair by pair.

import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { evidenceRecord, matrixRecord, projectRecord } from '../../app/page/tests/fixtures.js';
import { BOOTED, withApp } from './app.js';

const RUNS = Number(process.env.RUNS ?? 11);
const RATINGS = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected', null];

function matrix(name, rows, columns) {
  const hypotheses = Array.from({ length: columns }, (_, h) => `Hypothesis ${h + 1}`);
  const evidence = Array.from({ length: rows }, (_, e) =>
    evidenceRecord(String(e + 1), {
      code: `C${e % 17}`,
      name: `Evidence item ${e + 1}`,
      notes: `Notes of row ${e + 1}`,
      type: 'OBSERVATION',
      credibility: ['low', 'medium', 'high'][e % 3],
      relevance: ['low', 'medium', 'high'][(e * 7) % 3],
      flag: ['none', 'red', 'blue'][e % 3],
      values: Array.from({ length: columns }, (_, h) => RATINGS[(e * 31 + h * 17) % 6]),
    }),
  );
  return matrixRecord(name, hypotheses, evidence);
}

function project(title, rows, columns, matrices = 1) {
  const list = Array.from({ length: matrices }, (_, m) =>
    matrix(`${title} ${m + 1}`, rows, columns),
  );
  return projectRecord(list, { title, lastIndex: String(rows) });
}

// Runs `act` in the page and times it to the new table in the page and to the paint.
const TIMED = `
  window.__timeToPaint = (act, arrived) => new Promise((resolve) => {
    let inPage = null;
    const start = performance.now();
    const observer = new MutationObserver(() => {
      if (!arrived()) return;
      observer.disconnect();
      inPage = performance.now() - start;
      void document.body.offsetHeight;
      const laidOut = performance.now() - start;
      const drawnRows = document.querySelectorAll('table.matrix tbody tr[data-evidence]');
      const firstRows = drawnRows.length;
      const firstCells = drawnRows[0]?.querySelectorAll('td.cell').length ?? 0;
      requestAnimationFrame(() => requestAnimationFrame(() => resolve({ inPage, laidOut, firstRows, firstCells, painted: performance.now() - start })));
    });
    observer.observe(document.getElementById('app'), { childList: true, subtree: true, attributes: true });
    act();
  });`;

const OPEN = `const [file, rows, done] = arguments;
  import('./main.js').then(async ({ controller }) => {
    await controller.tail;
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50)));
    const sample = await window.__timeToPaint(
      () => window.__veradinEvent('menu', { id: 'open-path:' + file }),
      () => controller.state.path === file &&
        document.querySelector('table.matrix')?.getAttribute('aria-rowcount') === String(rows + 2),
    );
    await controller.tail;
    await controller.settle();
    return sample;
  }).then(done, (e) => done({ failed: String(e) }));`;

const SWITCH = `const [index, done] = arguments;
  import('./main.js').then(async ({ controller }) => {
    await controller.settle();
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50)));
    const select = document.querySelector('[data-key="matrix-select"]');
    const sample = await window.__timeToPaint(
      () => {
        select.value = String(index);
        select.dispatchEvent(new Event('change', { bubbles: true }));
      },
      () => controller.state.activeMatrix === index && document.querySelector('table.matrix') !== null,
    );
    await controller.settle();
    return sample;
  }).then(done, (e) => done({ failed: String(e) }));`;

// Replaces a bare table of `rows` rows of `cells` rating cells with a new one, with the
// page hidden, and times it to laid out.
const FLOOR = `const [rows, cells, done] = arguments;
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 50)));
  const bare = () => {
    const table = document.createElement('table');
    const body = table.createTBody();
    for (let r = 0; r < rows; r += 1) {
      const tr = body.insertRow();
      const name = document.createElement('input');
      name.value = 'Evidence item ' + r;
      tr.insertCell().append(name);
      for (let c = 0; c < cells; c += 1) tr.insertCell().textContent = ['++', '-', '0', 'NA'][(r + c) % 4];
      for (let k = 0; k < 2; k += 1) {
        const select = document.createElement('select');
        for (const grade of ['low', 'medium', 'high']) select.add(new Option(grade));
        tr.insertCell().append(select);
      }
      for (let k = 0; k < 2; k += 1) {
        const button = document.createElement('button');
        button.textContent = 'x';
        tr.insertCell().append(button);
      }
    }
    return table;
  };
  (async () => {
    const ui = document.querySelector('#app > .ui');
    ui.style.display = 'none';
    const before = bare();
    document.body.append(before);
    void document.body.offsetHeight;
    await frame();
    const start = performance.now();
    const after = bare();
    before.replaceWith(after);
    void document.body.offsetHeight;
    const laidOut = performance.now() - start;
    after.remove();
    ui.style.display = '';
    void document.body.offsetHeight;
    await frame();
    return { laidOut };
  })().then(done, (e) => done({ failed: String(e) }));`;

function summary(samples, field) {
  const sorted = samples.map((s) => s[field]).sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms (min ${sorted[0].toFixed(1)}, max ${sorted.at(-1).toFixed(1)})`;
}

async function sampled(session, script, argsFor) {
  const samples = [];
  for (let i = 0; i < RUNS; i += 1) {
    const sample = await session.executeAsync(script, argsFor(i));
    if (sample?.failed) throw new Error(sample.failed);
    samples.push(sample);
  }
  return samples;
}

const dir = await mkdtemp(path.join(tmpdir(), 'veradin-measure-open-'));
try {
  await withApp([], async (session) => {
    await session.command('POST', '/timeouts', { script: 10 * 60 * 1000 });
    await session.executeAsync(BOOTED);
    await session.execute(TIMED);
    for (const [rows, columns] of [
      [300, 12],
      [2000, 40],
    ]) {
      // Documents of one such matrix, and of two for switching between them.
      const files = { 1: [], 2: [] };
      for (const matrices of [1, 2]) {
        for (const name of ['a', 'b']) {
          const file = path.join(dir, `${name}-${matrices}-${rows}x${columns}.ach`);
          const saved = await session.invoke('save_project', {
            path: file,
            project: project(name, rows, columns, matrices),
            emitMarker: true,
          });
          if (!saved.ok) throw new Error(saved.error);
          files[matrices].push(file);
        }
      }
      const size = `${rows} x ${columns}`.padEnd(10);
      for (const matrices of [1, 2]) {
        const opens = await sampled(session, OPEN, (i) => [files[matrices][i % 2], rows]);
        const what = matrices === 1 ? 'open' : 'open, 2 matrices';
        console.log(`${size} ${what} -> table in page ${summary(opens, 'inPage')}`);
        console.log(`${size} ${what} -> laid out      ${summary(opens, 'laidOut')}`);
        console.log(`${size} ${what} -> painted       ${summary(opens, 'painted')}`);
      }
      const switches = [];
      const floors = [];
      for (let i = 0; i < RUNS; i += 1) {
        const sample = await session.executeAsync(SWITCH, [(i + 1) % 2]);
        if (sample?.failed) throw new Error(sample.failed);
        switches.push(sample);
        // As many rows and rating cells as the switch drew in its first frame.
        const floor = await session.executeAsync(FLOOR, [sample.firstRows, sample.firstCells]);
        if (floor?.failed) throw new Error(floor.failed);
        floors.push({ ...floor, ratio: sample.laidOut / floor.laidOut });
      }
      console.log(`${size} switch -> table in page ${summary(switches, 'inPage')}`);
      console.log(`${size} switch -> laid out      ${summary(switches, 'laidOut')}`);
      console.log(`${size} switch -> painted       ${summary(switches, 'painted')}`);
      console.log(
        `${size} bare table of the cells the switch draws -> laid out ${summary(floors, 'laidOut')}`,
      );
      console.log(
        `${size} switch laid out / bare table: ${summary(floors, 'ratio').replace(/ ms/g, '')}`,
      );
    }
  });
} finally {
  await rm(dir, { recursive: true, force: true });
}
