import test from 'node:test';
import assert from 'node:assert/strict';

import * as ops from '../../model/state.js';
import { PageState, applyProject, applyScores, scoreTicket } from '../../model/state.js';
import {
  OVERSCAN_ROWS,
  WINDOW_MIN_ROWS,
  drawnRuns,
  windowCovers,
  windowRange,
} from '../../model/row-window.js';
import { followScroll, renderView } from '../../view/view.js';
import {
  assertRendersLikeFresh,
  evidenceRecord,
  laidOutRoot,
  matrixRecord,
  projectRecord,
  scrollMatrix,
  editDocument,
} from '../fixtures.js';

const ROW = 27;
const VIEW = { viewport: 270, rowHeight: ROW };

test('the drawn range, its cover test and the runs of the body', () => {
  // [count, scrollTop] -> range
  const ranges = [
    [WINDOW_MIN_ROWS, 0, null],
    [500, 0, [0, 10 + OVERSCAN_ROWS]],
    [500, 100 * ROW, [100 - OVERSCAN_ROWS, 110 + OVERSCAN_ROWS]],
    [500, 100 * ROW + 5, [100 - OVERSCAN_ROWS, 110 + OVERSCAN_ROWS]],
    [500, 495 * ROW, [495 - OVERSCAN_ROWS, 500]],
    // Scrolled past the end (a shrunk matrix): the last rows are still drawn.
    [500, 900 * ROW, [499 - OVERSCAN_ROWS, 500]],
  ];
  for (const [count, scrollTop, expected] of ranges) {
    assert.deepEqual(
      windowRange(count, { ...VIEW, scrollTop }),
      expected,
      `${count} rows at ${scrollTop}`,
    );
  }
  assert.equal(
    windowRange(500, { viewport: 270, rowHeight: 0, scrollTop: 0 }),
    null,
    'no layout: all rows',
  );

  const range = [100 - OVERSCAN_ROWS, 110 + OVERSCAN_ROWS];
  assert.equal(windowCovers(range, 500, { ...VIEW, scrollTop: 100 * ROW }), true);
  assert.equal(
    windowCovers(range, 500, { ...VIEW, scrollTop: 92 * ROW }),
    false,
    'near the top edge',
  );
  assert.equal(
    windowCovers(range, 500, { ...VIEW, scrollTop: 108 * ROW }),
    false,
    'near the bottom edge',
  );
  assert.equal(
    windowCovers([0, 22], 500, { ...VIEW, scrollTop: 0 }),
    true,
    'the first row cannot be passed',
  );

  assert.deepEqual(drawnRuns(3, null), [{ position: 0 }, { position: 1 }, { position: 2 }]);
  assert.deepEqual(drawnRuns(10, [4, 6], [1, 5, 9, 42, -1]), [
    { skip: 1 },
    { position: 1 },
    { skip: 2 },
    { position: 4 },
    { position: 5 },
    { skip: 3 },
    { position: 9 },
  ]);
  assert.deepEqual(drawnRuns(10, [0, 2]), [{ position: 0 }, { position: 1 }, { skip: 8 }]);
});

// ---- The view over a long matrix ------------------------------------------------------

function project(rows) {
  const ratings = ['veryUnexpected', 'expected', null, 'noBearing'];
  const evidence = Array.from({ length: rows }, (_, e) =>
    evidenceRecord(String(e + 1), { values: [0, 1, 2].map((h) => ratings[(e + h) % 4]) }),
  );
  return projectRecord([matrixRecord('Long', ['Attack', 'Bluff', 'Exercise'], evidence)], {
    lastIndex: String(rows),
  });
}

const page = laidOutRoot;
const scrollTo = (root, top) => scrollMatrix(root, { scrollTop: top });

// The body as `E{number}` for drawn rows and `[height]` for spacers.
function body(root) {
  return [...root.querySelector('table.matrix').tBodies[0].rows].map((tr) =>
    tr.classList.contains('row-spacer') ? `[${tr.cells[0].style.height}]` : tr.dataset.evidence,
  );
}

test('a long matrix draws the rows in view, spacers for the rest, and its size for assistive technology', async () => {
  const state = new PageState();
  applyProject(state, '/tmp/long.achz', project(400));
  const root = page();
  renderView(root, state, {});
  // jsdom's window is 768 pixels high; the matrix area 140 less: 24 rows in view. A new
  // table draws just those, and the rows beyond its edge after its first frame.
  assert.deepEqual(body(root), [
    ...Array.from({ length: 24 }, (_, e) => String(e)),
    `[${(400 - 24) * ROW}px]`,
  ]);
  const frame = () =>
    new Promise((resolve) => root.ownerDocument.defaultView.requestAnimationFrame(resolve));
  await frame();
  await frame();
  await new Promise((resolve) => setTimeout(resolve, 5));
  // Measured by then, the sticky head (one row high here) covers one of those rows.
  const drawn = 23 + OVERSCAN_ROWS;
  assert.deepEqual(body(root), [
    ...Array.from({ length: drawn }, (_, e) => String(e)),
    `[${(400 - drawn) * ROW}px]`,
  ]);
  const table = root.querySelector('table.matrix');
  assert.equal(table.getAttribute('aria-rowcount'), String(2 + 400));
  assert.equal(table.tBodies[0].rows[5].getAttribute('aria-rowindex'), '8');
  const spacer = table.tBodies[0].rows[drawn];
  assert.equal(spacer.getAttribute('aria-hidden'), 'true');
  assert.equal(spacer.cells[0].colSpan, 3 + 5);

  scrollTo(root, 200 * ROW);
  const rows = body(root);
  // The selected cell's row (the first) stays: the matrix keeps its tab stop.
  assert.equal(rows[0], '0');
  assert.equal(rows[1], `[${(200 - OVERSCAN_ROWS - 1) * ROW}px]`);
  assert.equal(rows[2], String(200 - OVERSCAN_ROWS));
  assert.equal(rows.at(-1), `[${(400 - 200 - 23 - OVERSCAN_ROWS) * ROW}px]`);

  // A short matrix is drawn whole, without the sizes.
  const short = new PageState();
  applyProject(short, null, project(WINDOW_MIN_ROWS));
  const other = page();
  renderView(other, short, {});
  assert.equal(body(other).length, WINDOW_MIN_ROWS);
  assert.equal(other.querySelector('table.matrix').hasAttribute('aria-rowcount'), false);
});

test('the selected row and a field being typed in stay drawn, and the typed text stays', () => {
  const state = new PageState();
  applyProject(state, null, project(400));
  state.selection = { evidence: 350, hypothesis: 1 };
  const root = page();
  root.ownerDocument.body.append(root);
  renderView(root, state, {}, { focusSelection: true });
  assert.equal(root.ownerDocument.activeElement.dataset.key, 'cell:350:1');
  assert.ok(body(root).includes('350'));

  scrollTo(root, 0);
  const field = root.querySelector('[data-key="ev-name:3"]');
  field.focus();
  field.value = 'Half typed';
  scrollTo(root, 300 * ROW);
  assert.ok(body(root).includes('3'), 'the focused row is still drawn');
  assert.ok(body(root).includes('350'), 'the selected row is still drawn');
  assert.ok(!body(root).includes('10'));
  assert.equal(root.ownerDocument.activeElement, field);
  assert.equal(field.value, 'Half typed');
  assert.equal(root.querySelector('[data-key="ev-name:3"]'), field);
});

test('renders over a scrolled long matrix give the same page as a fresh one scrolled there', () => {
  const state = new PageState();
  applyProject(state, null, project(300));
  const root = page();
  renderView(root, state, {});
  scrollTo(root, 150 * ROW);
  const edits = [
    ['a rating in view', () => editDocument(state, 'setCell', 150, 1, 'veryExpected')],
    [
      'scores in',
      () =>
        applyScores(state, scoreTicket(state), {
          absolute: [-9, -3, 0],
          relative: [-9, -3, 0],
          legacy: [3, 1, 0],
          legacyWeighted: [3, 1, 0],
          diagnosticity: Array.from({ length: 300 }, (_, e) => (e * 7) % 11),
          order: [2, 1, 0],
          disagreement: [false, false, false],
        }),
    ],
    ['a selection far away', () => (state.selection = { evidence: 5, hypothesis: 0 })],
    ['a sort that reorders rows', () => ops.setSort(state, 'diagnosticity')],
    ['a row removed', () => editDocument(state, 'removeEvidence', 151)],
    ['a row added', () => editDocument(state, 'addEvidence')],
    ['a row in view watched for', () => editDocument(state, 'setIndicator', 152, true)],
    ['a row far away watched for', () => editDocument(state, 'setIndicator', 20, true)],
    ['one of them seen', () => editDocument(state, 'markSeen', 152, '2027-01-04')],
    ['enter evidence mode', () => ops.toggleEnterEvidence(state)],
  ];
  assertRendersLikeFresh(root, state, edits, (node) => scrollTo(node, 150 * ROW));
});
