// Undo and redo on a 2,000 x 40 matrix. Not a test (nothing is asserted); run by
// tests/e2e/measure-undo.
//
// time   in the real web view: one undo or redo from the call to the re-rendered page
//        (the history step, the state's bookkeeping and the controller's full render), and
//        with the style and layout it forces: for ratings in the rows on screen, for ratings
//        far away (the page scrolls there and draws those rows, the rows around it on the
//        scroll that follows), and for a removed hypothesis (every drawn row changes). For
//        comparison: a render with nothing changed, a rating in view, and selecting the
//        far cells without an edit. The web view's clock is coarse (whole milliseconds), so
//        the mean over many calls is given too.
// heap   what 1,000 rating steps add to the heap, measured with the page's own modules in
//        Node (the web view does not tell a page its heap size), after a full collection.

import { withApp } from './app.js';
import { History } from '../../app/page/model/history.js';
import { runEdit } from '../../app/page/model/edits.js';
import { RATINGS } from '../../app/page/model/document.js';
import { PageState, applyProject } from '../../app/page/model/state.js';

const ROWS = 2000;
const COLUMNS = 40;
const STEPS = 1000;
const RUNS = Number(process.env.RUNS ?? 40);

function project(rows, columns) {
  const ratings = [...RATINGS, null];
  const grades = ['low', 'medium', 'high'];
  const matrix = {
    attributes: [],
    name: 'Bench',
    sort: '',
    colorScheme: '',
    customColors: null,
    columns: [],
    hypotheses: Array.from({ length: columns }, (_, h) => ({
      attributes: [],
      name: `Hypothesis ${h + 1}`,
      extra: [],
    })),
    evidence: Array.from({ length: rows }, (_, e) => ({
      attributes: [],
      number: String(e + 1),
      code: `C${e % 17}`,
      name: `Evidence item ${e + 1}`,
      date: '',
      time: '',
      link: '',
      notes: `Notes of row ${e + 1}`,
      type: 'OBSERVATION',
      credibility: grades[e % 3],
      relevance: grades[(e * 7) % 3],
      flag: ['none', 'red', 'blue'][e % 3],
      values: Array.from({ length: columns }, (_, h) => ratings[(e * 31 + h * 17) % 6]),
      extra: [],
    })),
    ratingsQuestion: 'expectedness',
    veradinAttributes: [],
    veradinExtra: [],
    extra: [],
  };
  return {
    attributes: [],
    classification: '',
    title: 'Bench',
    lastIndex: String(rows),
    matrices: [matrix],
    extra: [],
  };
}

// A rating different from the one the cell holds, so every call is a step.
function nextRating(value, i) {
  const choices = RATINGS.filter((r) => r !== value);
  return choices[i % choices.length];
}

function heap() {
  if (typeof globalThis.gc !== 'function') throw new Error('run node with --expose-gc');
  for (let i = 0; i < 3; i += 1) globalThis.gc();
  return process.memoryUsage().heapUsed;
}

function measureHeap() {
  const state = new PageState();
  const doc = project(ROWS, COLUMNS);
  applyProject(state, null, doc);
  const history = new History();
  history.reset(doc);
  const before = heap();
  for (let i = 0; i < STEPS; i += 1) {
    const e = (i * 37) % ROWS;
    const h = (i * 7) % COLUMNS;
    runEdit(state, history, 'setCell', e, h, nextRating(doc.matrices[0].evidence[e].values[h], i));
  }
  const after = heap();
  if (history.size !== STEPS) throw new Error(`${history.size} steps recorded`);
  console.log(
    `heap: ${STEPS} rating steps on ${ROWS} x ${COLUMNS} add ${((after - before) / 1024 / 1024).toFixed(2)} MiB ` +
      `(${Math.round((after - before) / STEPS)} bytes a step)`,
  );
}

const MEASURE = `const [project, runs, done] = arguments;
  const ratings = ['veryUnexpected', 'unexpected', 'noBearing', 'expected', 'veryExpected'];
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  import('./main.js').then(async ({ controller }) => {
    await controller.ready;
    await controller.tail;
    for (const dialog of document.querySelectorAll('dialog')) dialog.remove();
    await controller.files.loadUntitled(async () => project);
    controller.leaveEnterEvidence();
    await controller.settle();
    const rows = project.matrices[0].evidence.length;
    const columns = project.matrices[0].hypotheses.length;
    const out = {};
    // From a quiet frame: the call to the rebuilt page, then with the style and layout it forces.
    const time = async (kind, fn) => {
      await frame();
      const start = performance.now();
      fn();
      const built = performance.now();
      void document.body.offsetHeight;
      const laid = performance.now();
      (out[kind] ??= { script: [], layout: [] }).script.push(built - start);
      out[kind].layout.push(laid - start);
    };
    // For comparison: the controller's render with nothing changed.
    for (let i = 0; i < runs; i += 1) await time('a render, nothing changed', () => controller.render());
    // Rating steps on the rows in view, as an analyst undoes what they just did.
    const rate = (e, h) => {
      const value = controller.state.project.matrices[0].evidence[e].values[h];
      controller.setCell(e, h, ratings.find((r) => r !== value));
    };
    for (let i = 0; i < runs; i += 1) {
      await time('a rating in view, for comparison', () => rate(i % 12, (i * 7) % columns));
    }
    await controller.settle();
    for (let i = 0; i < runs; i += 1) await time('undo of a rating in view', () => controller.undo());
    for (let i = 0; i < runs; i += 1) await time('redo of a rating in view', () => controller.redo());
    await controller.settle();
    // Rating steps spread over the matrix: each undo or redo scrolls to a part not drawn.
    for (let i = 0; i < runs; i += 1) rate((i * 97) % rows, (i * 7) % columns);
    await controller.settle();
    for (let i = 0; i < runs; i += 1) await time('undo of a rating far away', () => controller.undo());
    for (let i = 0; i < runs; i += 1) await time('redo of a rating far away', () => controller.redo());
    // For comparison: the same cells selected without an edit, as a click or the arrows do.
    for (let i = 0; i < runs; i += 1) {
      const e = (i * 97) % rows, h = (i * 7) % columns;
      await time('selecting those cells, no edit', () => controller.handlers.selectCell(e, h));
    }
    await controller.settle();
    controller.handlers.selectCell(0, 0);
    for (let i = 0; i < runs / 4; i += 1) {
      controller.handlers.removeHypothesis(i % columns);
      await controller.settle();
      await time('undo of a removed hypothesis', () => controller.undo());
      await controller.settle();
      await time('redo of a removed hypothesis', () => controller.redo());
      await controller.settle();
      controller.undo();
      await controller.settle();
    }
    return out;
  }).then(done, (e) => done({ failed: String(e) }));`;

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const mean = values.reduce((a, b) => a + b, 0) / values.length;
  return `mean ${mean.toFixed(2)} ms, median ${at(0.5).toFixed(0)} ms, p90 ${at(0.9).toFixed(0)} ms, max ${sorted.at(-1).toFixed(0)} ms (${values.length} calls)`;
}

measureHeap();

await withApp([], async (session) => {
  await session.command('POST', '/timeouts', { script: 15 * 60 * 1000 });
  const out = await session.executeAsync(MEASURE, [project(ROWS, COLUMNS), RUNS]);
  if (out?.failed) throw new Error(out.failed);
  console.log(`undo and redo to the re-rendered page, ${ROWS} x ${COLUMNS}, scores shown:`);
  for (const [kind, { script, layout }] of Object.entries(out)) {
    console.log(`  ${kind}`);
    console.log(`    page script      ${summary(script)}`);
    console.log(`    with its layout  ${summary(layout)}`);
  }
});
