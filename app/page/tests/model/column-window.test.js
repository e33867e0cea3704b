import test from 'node:test';
import assert from 'node:assert/strict';

import * as ops from '../../model/state.js';
import { PageState, applyProject } from '../../model/state.js';
import {
  OVERSCAN_COLUMNS,
  WINDOW_MIN_COLUMNS,
  columnRange,
  columnsCover,
} from '../../model/column-window.js';
import { renderView } from '../../view/view.js';
import {
  assertRendersLikeFresh,
  evidenceRecord,
  laidOutRoot,
  matrixRecord,
  projectRecord,
  scrollMatrix,
  editDocument,
} from '../fixtures.js';

const VIEW = { viewport: 1000, start: 200 };
const widths = (count, width = 100) => Array.from({ length: count }, () => width);

test('the drawn columns and their cover test', () => {
  // [widths, scrollLeft] -> range; 200 pixels of row headers, then the columns.
  const cases = [
    ['few columns are all drawn', widths(WINDOW_MIN_COLUMNS), 0, null],
    ['at the left', widths(40), 0, [0, 8 + OVERSCAN_COLUMNS]],
    ['scrolled in', widths(40), 1000, [8 - OVERSCAN_COLUMNS, 18 + OVERSCAN_COLUMNS]],
    ['mid-column', widths(40), 1050, [8 - OVERSCAN_COLUMNS, 19 + OVERSCAN_COLUMNS]],
    ['at the right', widths(40), 3200, [30 - OVERSCAN_COLUMNS, 40]],
    // The matrix lost columns under a scrolled view: the last ones are still drawn.
    ['past the end', widths(40), 9000, [39 - OVERSCAN_COLUMNS, 40]],
    ['wide columns', [...widths(10), ...widths(30, 500)], 0, [0, 8 + OVERSCAN_COLUMNS]],
    ['no layout', widths(40, 0), 0, null],
  ];
  for (const [what, list, scrollLeft, expected] of cases) {
    assert.deepEqual(columnRange(list, { ...VIEW, scrollLeft }), expected, what);
  }
  const range = [8 - OVERSCAN_COLUMNS, 18 + OVERSCAN_COLUMNS];
  const covers = (scrollLeft) => columnsCover(range, widths(40), { ...VIEW, scrollLeft });
  assert.equal(covers(1000), true);
  assert.equal(covers(700), false, 'near the left edge');
  assert.equal(covers(1300), false, 'near the right edge');
  assert.equal(columnsCover([0, 10], widths(40), { ...VIEW, scrollLeft: 0 }), true, 'the first');
});

// ---- The view over a wide matrix ----------------------------------------------------------

const HYPOTHESES = 30;

function project(rows = 5) {
  const ratings = ['veryUnexpected', 'expected', null, 'noBearing'];
  const evidence = Array.from({ length: rows }, (_, e) =>
    evidenceRecord(String(e + 1), {
      values: Array.from({ length: HYPOTHESES }, (_, h) => ratings[(e + h) % 4]),
    }),
  );
  const names = Array.from({ length: HYPOTHESES }, (_, h) => `H${h + 1}`);
  return projectRecord([matrixRecord('Wide', names, evidence)]);
}

// A wide matrix in a state that shows its scores.
function wideState(rows) {
  const state = new PageState();
  applyProject(state, null, project(rows));
  if (state.enterEvidence) ops.toggleEnterEvidence(state);
  return state;
}

const page = laidOutRoot;
const scrollTo = (root, left) => scrollMatrix(root, { scrollLeft: left });

// A row as the hypotheses of its drawn cells and `[width]` for a spacer.
function columnsOf(tr) {
  return [...tr.cells]
    .filter((cell) => cell.hasAttribute('data-hypothesis') || cell.classList.contains('col-spacer'))
    .map((cell) => cell.dataset.hypothesis ?? `[${cell.firstChild.style.width}]`);
}

test('a wide matrix draws the columns in view, a spacer for the rest in every row, and its size for assistive technology', () => {
  const state = wideState();
  const root = page();
  renderView(root, state, {});
  const table = root.querySelector('table.matrix');
  const head = columnsOf(table.tHead.rows[1]);
  assert.ok(head.length < HYPOTHESES, `drew ${head.length} columns`);
  assert.equal(head[0], '0');
  assert.match(head.at(-1), /^\[\d+px\]$/);
  for (const tr of [...table.tBodies[0].rows, ...table.tFoot.rows]) {
    assert.deepEqual(columnsOf(tr), head, 'every row has the same columns');
  }
  // The group header still spans the hypotheses, counted without the spacers.
  const group = table.tHead.rows[0].cells[1];
  assert.equal(group.colSpan, head.length);
  assert.equal(group.getAttribute('aria-colspan'), String(HYPOTHESES));
  assert.equal(table.getAttribute('aria-colcount'), String(1 + HYPOTHESES + 4));
  const row = table.tBodies[0].rows[0];
  assert.equal(row.cells[0].getAttribute('aria-colindex'), '1');
  assert.equal(row.querySelector('[data-hypothesis="3"]').getAttribute('aria-colindex'), '5');
  assert.equal(
    row.cells[row.cells.length - 1].getAttribute('aria-colindex'),
    String(HYPOTHESES + 5),
  );
  assert.equal(row.querySelector('.col-spacer').getAttribute('aria-hidden'), 'true');

  // Fewer hypotheses: drawn whole, without the numbers.
  const narrow = new PageState();
  applyProject(narrow, null, project());
  for (let h = HYPOTHESES - 1; h >= WINDOW_MIN_COLUMNS; h -= 1)
    editDocument(narrow, 'removeHypothesis', h);
  const other = page();
  renderView(other, narrow, {});
  const whole = other.querySelector('table.matrix');
  assert.equal(columnsOf(whole.tHead.rows[1]).length, WINDOW_MIN_COLUMNS);
  assert.equal(whole.hasAttribute('aria-colcount'), false);
  assert.equal(whole.querySelector('[aria-colindex]'), null);
});

test('scrolling sideways moves the drawn columns, keeping the selected cell and a field being typed in', () => {
  const state = wideState();
  state.selection = { evidence: 1, hypothesis: 0 };
  const root = page();
  root.ownerDocument.body.append(root);
  const handlers = {
    setHypothesisName: (h, text) => editDocument(state, 'setHypothesisName', h, text),
  };
  renderView(root, state, handlers, { focusSelection: true });
  const field = root.querySelector('[data-key="hyp-name:2"]');
  field.focus();
  field.value = 'Half typed';

  scrollTo(root, 10000);
  const head = columnsOf(root.querySelector('table.matrix').tHead.rows[1]);
  assert.ok(head.includes(String(HYPOTHESES - 1)), 'the last column is drawn');
  assert.ok(head.includes('0'), 'the selected cell keeps its column');
  assert.ok(head.includes('2'), 'so does the focused field');
  assert.ok(!head.includes('10'));
  const focused = root.ownerDocument.activeElement;
  assert.equal(focused.dataset.key, 'hyp-name:2');
  assert.equal(focused.value, 'Half typed');
  assert.equal(root.querySelector('[data-key="cell:1:0"] .cell-item').tabIndex, 0);
});

test('rows drawn on scrolling down take the columns the table on screen has', () => {
  // A long and wide matrix: the column of a name field typed in stays drawn while the
  // field has focus, and the rows drawn later line up with the head even once it has not.
  const state = wideState(300);
  state.selection = null;
  const root = page();
  root.ownerDocument.body.append(root);
  renderView(root, state, {});
  scrollMatrix(root, { scrollLeft: 2000 });
  root.querySelector('[data-key="hyp-name:25"]').focus();
  scrollMatrix(root, { scrollLeft: 0 });
  const table = root.querySelector('table.matrix');
  const head = columnsOf(table.tHead.rows[1]);
  assert.ok(head.includes('25'), 'the focused field keeps its column');
  root.ownerDocument.activeElement.blur();
  scrollMatrix(root, { scrollTop: 200 * 27 });
  for (const tr of table.tBodies[0].rows) {
    if (tr.hasAttribute('data-evidence'))
      assert.deepEqual(columnsOf(tr), head, tr.dataset.evidence);
  }
});

test('renders over a matrix scrolled sideways give the same page as a fresh one scrolled there', () => {
  const state = wideState();
  const root = page();
  renderView(root, state, {});
  scrollTo(root, 1500);
  const edits = [
    ['a rating in view', () => editDocument(state, 'setCell', 2, 16, 'veryExpected')],
    ['a selection far away', () => (state.selection = { evidence: 3, hypothesis: 1 })],
    ['a column narrowed', () => editDocument(state, 'setColumnWidth', 17, 60)],
    ['a hypothesis removed', () => editDocument(state, 'removeHypothesis', 15)],
    ['the details shown', () => ops.toggleShowDetails(state)],
    ['enter evidence mode', () => ops.toggleEnterEvidence(state)],
  ];
  assertRendersLikeFresh(
    root,
    state,
    edits,
    (node) => scrollTo(node, 1500),
    (node, what) => {
      // Row headers, hypotheses, the three detail columns when shown, then Credibility,
      // Relevance, Flag and the remove buttons.
      const count = String(
        1 + ops.currentMatrix(state).hypotheses.length + (state.showDetails ? 3 : 0) + 4,
      );
      const table = node.querySelector('table.matrix');
      const cells = table.tBodies[0].rows[0].cells;
      assert.equal(table.getAttribute('aria-colcount'), count, `${what}: the column count`);
      assert.equal(cells[cells.length - 1].getAttribute('aria-colindex'), count, `${what}: last`);
    },
  );
});
