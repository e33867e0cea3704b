// What assistive technology reads from the matrix: the names of rating cells, headers,
// controls and score cells, kept true through the reuse of rows and in a long matrix; the
// matrix keyboard moving the real focus; and the live region that says a change of leader.

import test from 'node:test';
import assert from 'node:assert/strict';

import * as ops from '../../model/state.js';
import { PageState, applyProject, applyScores, scoreTicket } from '../../model/state.js';
import { followScroll, renderView } from '../../view/view.js';
import {
  evidenceRecord,
  fakeLayout,
  mainPage,
  matrixRecord,
  projectRecord,
  startController,
  until,
  editDocument,
} from '../fixtures.js';

// ---- Fixtures ---------------------------------------------------------------------

// The worked example's matrix, as the native side sends it.
function example() {
  const row = (number, name, credibility, relevance, flag, values) =>
    evidenceRecord(number, { code: `E${number}`, name, credibility, relevance, flag, values });
  return projectRecord([
    matrixRecord(
      'Border build-up',
      ['H1 Attack', 'H2 Bluff', 'H3 Exercise'],
      [
        row('1', 'Troops moved to border', 'high', 'high', 'none', [
          'veryExpected',
          'veryExpected',
          'expected',
        ]),
        row('2', 'All leave cancelled, one regiment', 'medium', 'medium', 'none', [
          'veryExpected',
          'expected',
          'expected',
        ]),
        row('3', 'Leader publicly denies intent', 'low', 'medium', 'none', [
          'noBearing',
          'expected',
          'expected',
        ]),
        row('4', 'No forward fuel stockpiles seen', 'high', 'high', 'red', [
          'veryUnexpected',
          'expected',
          'expected',
        ]),
        row('5', 'Reservists called up', 'medium', 'low', 'none', [
          'veryExpected',
          'expected',
          'unexpected',
        ]),
      ],
    ),
  ]);
}

const EXAMPLE_SCORES = {
  absolute: [-30, -7, -12.4],
  relative: [-23.014, 0, -5.427],
  legacy: [2, 0, 1],
  legacyWeighted: [3.5, 0, -2],
  diagnosticity: [1, 1, 1, 1, 1],
  order: [1, 2, 0],
  disagreement: [false, false, false],
};

function drawn(project, { scores = null, setup = () => {} } = {}) {
  const window = mainPage();
  const root = window.document.getElementById('app');
  const state = new PageState();
  applyProject(state, null, project);
  state.enterEvidence = scores === null;
  if (scores) applyScores(state, scoreTicket(state), scores);
  setup(state);
  const render = (options) => renderView(root, state, {}, options);
  render();
  return { window, root, state, render };
}

const byKey = (root, key) => root.querySelector(`[data-key="${key}"]`);
const label = (node) => node?.getAttribute('aria-label') ?? null;
const labels = (nodes) => [...nodes].map(label);

// ---- Names ------------------------------------------------------------------------

test('rating cells show their symbol and are named by the rating label', () => {
  const cases = [
    // [value, symbol, name]
    ['veryUnexpected', '--', 'Very unexpected (1)'],
    ['unexpected', '-', 'Unexpected (2)'],
    ['noBearing', '0', 'No bearing (3)'],
    ['expected', '+', 'Expected (4)'],
    ['veryExpected', '++', 'Very expected (5)'],
    [null, 'NA', 'Not applicable (N)'],
    ['consistent', 'NA', 'Not applicable (N)'],
  ];
  const hypotheses = cases.map((_, h) => `H${h + 1}`);
  const { root } = drawn(
    projectRecord([
      matrixRecord('M', hypotheses, [evidenceRecord('1', { values: cases.map(([v]) => v) })]),
    ]),
  );
  const cells = [...root.querySelectorAll('td.cell')];
  assert.deepEqual(
    cells.map((td) => [td.textContent, label(td), td.getAttribute('role')]),
    cases.map(([, symbol, name]) => [symbol, name, 'gridcell']),
  );
});

test('headers name each column by its hypothesis, each row by number and name, each score row by its caption', () => {
  const project = example();
  project.matrices[0].hypotheses.push({ attributes: [], name: '  ', extra: [] });
  project.matrices[0].evidence.push(
    evidenceRecord('12', { name: '', values: [null, null, null, null] }),
  );
  const { root } = drawn(project, {
    scores: { ...EXAMPLE_SCORES, relative: [-23.014, 0, -5.427, 0], order: [1, 3, 2, 0] },
    setup: (s) => (s.showLegacyWeighted = true),
  });
  assert.deepEqual(labels(root.querySelectorAll('tr.head-row th[data-hypothesis]')), [
    'H1 Attack',
    'H2 Bluff',
    'H3 Exercise',
    'Unnamed hypothesis',
  ]);
  assert.deepEqual(labels(root.querySelectorAll('tbody th[scope="row"]')), [
    'E1 Troops moved to border',
    'E2 All leave cancelled, one regiment',
    'E3 Leader publicly denies intent',
    'E4 No forward fuel stockpiles seen',
    'E5 Reservists called up',
    'E12',
  ]);
  // Captioned headers are named by their captions (the group row's show in capitals).
  assert.deepEqual(labels(root.querySelectorAll('tfoot th[scope="row"]')), [
    'Weight of evidence',
    'Inconsistency Score',
    'Weighted Inconsistency',
  ]);
  assert.deepEqual(labels(root.querySelectorAll('thead th:not([data-hypothesis])')), [
    null,
    'Hypotheses',
    'Evidence quality',
    null,
    'Evidence',
    'Credibility',
    'Relevance',
    'Flag',
    null,
  ]);
});

test('selects, flag buttons and remove buttons are named for what they edit; keys and tooltips stay', () => {
  const project = example();
  const rows = project.matrices[0].evidence;
  rows[1].flag = 'blue';
  rows[2].flag = 'purple';
  project.matrices[0].hypotheses[2].name = '';
  const { root } = drawn(project);
  const cases = [
    // [data-key, name, tooltip or null]
    ['cred:3', 'Credibility of E4', null],
    ['rel:3', 'Relevance of E4', null],
    ['cred:0', 'Credibility of E1', null],
    ['flag:0', 'Flag: none', null],
    ['flag:1', 'Flag: blue', null],
    ['flag:2', 'Flag: none', null],
    ['flag:3', 'Flag: red', null],
    ['hyp-remove:0', 'Remove hypothesis H1 Attack', 'Remove hypothesis'],
    ['hyp-remove:2', 'Remove hypothesis', 'Remove hypothesis'],
    ['ev-remove:3', 'Remove evidence E4', 'Remove evidence'],
  ];
  for (const [key, name, tooltip] of cases) {
    const node = byKey(root, key);
    assert.equal(label(node), name, key);
    assert.equal(node.getAttribute('title'), tooltip, key);
  }
  // The symbols stay what the eye reads.
  assert.deepEqual(
    ['flag:1', 'flag:2', 'flag:3'].map((k) => byKey(root, k).textContent),
    ['B', '·', 'R'],
  );
  assert.equal(byKey(root, 'hyp-remove:0').textContent, '×');
});

test('score cells are named with their values as shown, the minus written as a minus sign', () => {
  const { root, state, render } = drawn(example(), {
    scores: EXAMPLE_SCORES,
    setup: (s) => (s.showLegacyWeighted = true),
  });
  // Rows as [text, name] per hypothesis column.
  const foot = () =>
    [...root.querySelectorAll('tfoot tr')].map((tr) =>
      [...tr.cells].slice(1, 4).map((td) => [td.textContent, label(td)]),
    );
  assert.deepEqual(foot(), [
    [
      ['-23.0 dB', '\u221223.0 dB'],
      ['0.0 dB', '0.0 dB'],
      ['-5.4 dB', '\u22125.4 dB'],
    ],
    [
      ['2', '2'],
      ['0', '0'],
      ['1', '1'],
    ],
    [
      ['3.5', '3.5'],
      ['0', '0'],
      ['-2', '\u22122'],
    ],
  ]);
  assert.deepEqual(
    labels([...root.querySelectorAll('tfoot tr')][0].querySelectorAll('td:not([data-hypothesis])')),
    [null, null, null, null],
  );
  // Without a result the cells are empty and unnamed.
  ops.resetScores(state);
  render();
  assert.deepEqual(labels(root.querySelectorAll('tfoot td[data-hypothesis]')), Array(9).fill(null));
});

test('names follow a rating, a rename and a renumbering, on kept rows as on rebuilt ones', () => {
  const { window, root, state, render } = drawn(example());
  const cell = byKey(root, 'cell:0:1');
  // The selected cell's control has the focus, named as the cell is spoken.
  const focused = () => window.document.activeElement;
  state.selection = { evidence: 0, hypothesis: 1 };
  render({ focusSelection: true });
  assert.equal(focused().closest('td'), cell);
  assert.equal(label(focused()), 'H2 Bluff, E1 Troops moved to border, Very expected (5)');

  // The row is kept and its cell renamed in place; the focus stays in it, on a new
  // control, which a reader speaks anew.
  editDocument(state, 'setCell', 0, 1, 'unexpected');
  render({ focusSelection: true });
  assert.equal(byKey(root, 'cell:0:1'), cell);
  assert.equal(focused().closest('td'), cell);
  assert.deepEqual([cell.textContent, label(cell)], ['-', 'Unexpected (2)']);
  assert.equal(label(focused()), 'H2 Bluff, E1 Troops moved to border, Unexpected (2)');

  editDocument(state, 'setHypothesisName', 1, 'H2 Feint');
  editDocument(state, 'setEvidenceName', 3, 'Fuel seen');
  editDocument(state, 'removeEvidence', 0);
  render();
  assert.equal(label(root.querySelector('th[data-hypothesis="1"]')), 'H2 Feint');
  assert.equal(label(byKey(root, 'hyp-remove:1')), 'Remove hypothesis H2 Feint');
  // Rows keep their numbers when another goes: E4 is now entry 2.
  const row = root.querySelector('tbody tr[data-evidence="2"]');
  assert.equal(label(row.querySelector('th')), 'E4 Fuel seen');
  assert.deepEqual(
    ['cred:2', 'rel:2', 'ev-remove:2'].map((k) => label(byKey(root, k))),
    ['Credibility of E4', 'Relevance of E4', 'Remove evidence E4'],
  );
});

test('a long matrix drawn in part names every drawn row and cell, also after scrolling', () => {
  const window = mainPage();
  fakeLayout(window, 27);
  const root = window.document.getElementById('app');
  const ratings = ['veryUnexpected', 'expected', null];
  const evidence = Array.from({ length: 300 }, (_, e) =>
    evidenceRecord(String(e + 1), {
      name: `Report ${e + 1}`,
      values: [0, 1].map((h) => ratings[(e + h) % 3]),
    }),
  );
  const state = new PageState();
  applyProject(state, null, projectRecord([matrixRecord('Long', ['Attack', 'Bluff'], evidence)]));
  renderView(root, state, {});
  const check = () => {
    const rows = [...root.querySelectorAll('tbody tr[data-evidence]')];
    assert.ok(rows.length > 10 && rows.length < 300, `${rows.length} rows drawn`);
    for (const tr of rows) {
      const e = Number(tr.dataset.evidence);
      assert.equal(label(tr.querySelector('th')), `E${e + 1} Report ${e + 1}`);
      assert.deepEqual(
        labels(tr.querySelectorAll('td.cell')),
        [0, 1].map(
          (h) => ['Very unexpected (1)', 'Expected (4)', 'Not applicable (N)'][(e + h) % 3],
        ),
      );
    }
    return rows;
  };
  check();
  const wrap = root.querySelector('.matrix-wrap');
  wrap.scrollTop = 150 * 27;
  followScroll(root);
  const rows = check();
  const middle = rows.find((tr) => tr.dataset.evidence === '150');
  assert.equal(middle.getAttribute('aria-rowindex'), String(3 + 150));
  assert.equal(root.querySelector('table.matrix').getAttribute('aria-rowcount'), String(2 + 300));
});

// ---- Focus and the live region, through the controller ------------------------------

// A controller on the worked example whose score answers lead with `leader.current`.
async function exampleController() {
  const leader = { current: 1 };
  const score = ({ matrix }) => {
    const columns = matrix.hypotheses.map((_, h) => h);
    const relative = columns.map((h) => (h === leader.current ? 0 : -3));
    const others = columns.filter((h) => h !== leader.current);
    return { ...EXAMPLE_SCORES, relative, order: [leader.current, ...others] };
  };
  const session = await startController({
    defaults: {
      take_pending_open: null,
      new_project: example,
      example_project: example,
      recent_files: [],
      set_unsaved: null,
      set_menu_state: null,
      score_matrix: score,
    },
  });
  for (const dialog of session.doc.querySelectorAll('dialog')) dialog.remove();
  await session.controller.settle();
  return { ...session, leader };
}

function press(doc, key) {
  const target = doc.activeElement;
  const event = new doc.defaultView.KeyboardEvent('keydown', {
    key,
    bubbles: true,
    cancelable: true,
  });
  target.dispatchEvent(event);
  return event.defaultPrevented;
}

test('the matrix keys move the focus from cell to cell, and a digit renames the focused cell', async () => {
  const { doc, controller } = await exampleController();
  controller.focusKey('cell:0:0');
  // The focused cell (its control has the focus) and the cell's name.
  const cellOf = () => doc.activeElement.closest('td');
  const focused = () => [cellOf().getAttribute('data-key'), label(cellOf())];
  assert.deepEqual(focused(), ['cell:0:0', 'Very expected (5)']);
  const steps = [
    // [key, focused key, its name]
    ['ArrowRight', 'cell:0:1', 'Very expected (5)'],
    ['ArrowRight', 'cell:0:2', 'Expected (4)'],
    ['ArrowRight', 'cell:0:2', 'Expected (4)'],
    ['ArrowDown', 'cell:1:2', 'Expected (4)'],
    ['ArrowLeft', 'cell:1:1', 'Expected (4)'],
    ['2', 'cell:1:1', 'Unexpected (2)'],
    ['n', 'cell:1:1', 'Not applicable (N)'],
    ['ArrowUp', 'cell:0:1', 'Very expected (5)'],
  ];
  for (const [key, at, name] of steps) {
    const before = cellOf();
    assert.equal(press(doc, key), true, key);
    assert.deepEqual(focused(), [at, name], key);
    // Only one cell of the matrix is a tab stop: the focused one's control.
    assert.deepEqual(
      [...doc.querySelectorAll('td.cell, td.cell .cell-item')]
        .filter((node) => node.tabIndex === 0)
        .map((node) => node.closest('td').dataset.key),
      [at],
    );
    if (!key.startsWith('Arrow')) assert.equal(cellOf(), before, `${key} keeps the focused cell`);
  }
  controller.dispose();
});

test('a cell focused other than by the keys becomes the selection the keys act on', async () => {
  const { doc, controller, state } = await exampleController();
  const key = () => doc.activeElement.closest('[data-key]').getAttribute('data-key');
  // A screen reader moves the focus onto another cell: the keys act where it is.
  doc.querySelector('[data-key="cell:2:1"]').focus();
  assert.deepEqual(state.selection, { evidence: 2, hypothesis: 1 });
  assert.equal(doc.querySelector('[data-key="cell:2:1"] .cell-item').tabIndex, 0);
  assert.equal(key(), 'cell:2:1');
  press(doc, '2');
  assert.equal(state.project.matrices[0].evidence[2].values[1], 'unexpected');
  assert.equal(state.project.matrices[0].evidence[0].values[0], 'veryExpected');

  // The panel stays on its cell while the keys move on; Escape hands the focus back to
  // that cell, and the next digit rates the cell that has the focus.
  controller.handlers.openRatingPanel();
  controller.focusKey('cell:2:1');
  press(doc, 'ArrowDown');
  assert.equal(key(), 'cell:3:1');
  press(doc, 'Escape');
  assert.equal(doc.querySelector('.rating-panel'), null);
  assert.equal(key(), 'cell:2:1');
  assert.deepEqual(state.selection, { evidence: 2, hypothesis: 1 });
  press(doc, '5');
  assert.equal(state.project.matrices[0].evidence[2].values[1], 'veryExpected');
  assert.equal(state.project.matrices[0].evidence[3].values[1], 'expected');
  controller.dispose();
});

test('the live region says the scores when they show and a change of leader once they settle', async () => {
  const { doc, controller, state, leader } = await exampleController();
  const region = doc.querySelector('.live-region');
  assert.deepEqual(
    ['role', 'aria-live', 'aria-atomic'].map((name) => region.getAttribute(name)),
    ['status', 'polite', 'true'],
  );
  // Each rating differs from the cell's last one: a rating it already has changes nothing.
  const rate = async () => {
    const now = state.project.matrices[0].evidence[0].values[0];
    controller.setCell(0, 0, now === 'expected' ? 'unexpected' : 'expected');
    await controller.settle();
  };
  const SCORES_SHOWN =
    'Weight of evidence: H1 Attack 0.0 dB, H2 Bluff \u22123.0 dB, H3 Exercise \u22123.0 dB.';
  const steps = [
    // [what, action, leader of the next scores, the region's text after]
    ['a rating in Enter Evidence mode', rate, 0, ''],
    ['leaving the mode', () => controller.leaveEnterEvidence(), 0, SCORES_SHOWN],
    ['a rating that keeps the leader', rate, 0, SCORES_SHOWN],
    ['a rating that changes the leader', rate, 2, 'H3 Exercise now leads.'],
    ['a rating that keeps it again', rate, 2, 'H3 Exercise now leads.'],
    // The leader is the same hypothesis through a rename and a removal of another.
    [
      'a rename of the leader, then a rating',
      async () => {
        controller.handlers.setHypothesisName(2, 'H3 Drill');
        await rate();
      },
      2,
      'H3 Exercise now leads.',
    ],
    [
      'a removal of a column before the leader',
      async () => {
        controller.handlers.removeHypothesis(0);
        await controller.settle();
      },
      1,
      'H3 Exercise now leads.',
    ],
    ['a change back', rate, 0, 'H2 Bluff now leads.'],
    [
      'another document',
      async () => {
        await controller.files.loadUntitled(async () => example());
        await controller.settle();
      },
      2,
      '',
    ],
  ];
  for (const [what, action, next, text] of steps) {
    leader.current = next;
    await action();
    await until(() => !state.scoresStale, `scores after ${what}`);
    assert.equal(region.textContent, text, what);
  }
  // The region stays out of the rebuilt view.
  assert.equal(region.parentNode, doc.getElementById('app'));
  assert.equal(doc.querySelectorAll('.live-region').length, 1);
  controller.dispose();
});

test('what is said without a move of focus reaches the focused cell anew, described by it', async () => {
  const { doc, controller, state, leader } = await exampleController();
  controller.leaveEnterEvidence();
  await controller.settle();
  controller.focusKey('cell:0:0');
  const before = doc.activeElement;
  leader.current = 2;
  controller.setCell(0, 0, 'expected');
  await controller.settle();
  await until(() => !state.scoresStale, 'the scores');
  // A reader that hears only a new focus hears the control again, then the notice.
  const item = doc.activeElement;
  assert.notEqual(item, before);
  assert.equal(item.getAttribute('data-key'), 'cell:0:0');
  assert.equal(item.getAttribute('aria-describedby'), 'announcement');
  assert.equal(doc.getElementById('announcement').textContent, 'H3 Exercise now leads.');
  // Leaving it drops the description: coming back does not say the notice again.
  controller.focusKey('cred:0');
  assert.equal(item.hasAttribute('aria-describedby'), false);
  controller.dispose();
});

test('every list and text field of the page has a label tied to it, with its name', async () => {
  const { doc, controller } = await exampleController();
  const fields = [...doc.querySelectorAll('#app select, #app input[type="text"]')];
  assert.ok(fields.length > 10);
  const labels = [...doc.querySelectorAll('label')];
  for (const field of fields) {
    const tied = labels.find((node) => field.id !== '' && node.htmlFor === field.id);
    // The label says what the accessible name says.
    assert.equal(tied?.textContent, field.getAttribute('aria-label'), field.dataset.key);
  }
  assert.equal(doc.querySelector('label[for="cred:1"]').textContent, 'Credibility of E2');
  controller.dispose();
});

test('the question before the scores gives the focus back to the cell, and the scores are said', async () => {
  const { doc, controller, state } = await exampleController();
  if (!state.enterEvidence) controller.toggleEnterEvidence();
  controller.focusKey('cell:1:2');
  controller.toggleEnterEvidence();
  const confirm = doc.querySelector('[data-key="leave-evidence-confirm"]');
  assert.equal(doc.activeElement, doc.querySelector('[data-key="leave-evidence-cancel"]'));
  confirm.click();
  assert.equal(state.enterEvidence, false);
  assert.equal(doc.activeElement.getAttribute('data-key'), 'cell:1:2');
  assert.equal(
    doc.getElementById('announcement').textContent,
    'Weight of evidence: H2 Bluff 0.0 dB, H1 Attack \u22123.0 dB, H3 Exercise \u22123.0 dB.',
  );
  controller.dispose();
});
