import test from 'node:test';
import assert from 'node:assert/strict';

import * as ops from '../../model/state.js';
import { PageState, applyProject, applyScores, scoreTicket } from '../../model/state.js';
import { renderView } from '../../view/view.js';
import {
  evidenceRecord,
  mainPage,
  matrixRecord,
  projectRecord,
  editDocument,
} from '../fixtures.js';

function row(number, values, fields = {}) {
  return evidenceRecord(number, { values, ...fields });
}

function project() {
  const matrix = matrixRecord(
    'Border',
    ['Attack', 'Bluff', 'Exercise'],
    [
      row('1', ['veryUnexpected', 'expected', null], { notes: 'check the date', flag: 'red' }),
      row('2', ['noBearing', 'veryExpected', 'unexpected'], { credibility: 'high' }),
      row('7', [null, null, 'expected'], { flag: 'blue' }),
      row('8', ['expected', 'expected', 'expected']),
    ],
  );
  return projectRecord([matrix], { lastIndex: '8' });
}

function page() {
  return mainPage().document.getElementById('app');
}

// Everything a render decides: the markup, and the live values markup does not show.
function shown(root) {
  const ui = root.querySelector('.ui');
  const fields = [...ui.querySelectorAll('input, select, button')].map((node) => [
    node.getAttribute('data-key'),
    node.value,
    node.disabled,
  ]);
  return { html: ui.outerHTML, fields };
}

function scores(order) {
  return {
    absolute: [-20, -5, -10],
    relative: [-15.04, 0, -5.25],
    legacy: [2, 0, 1],
    legacyWeighted: [2.5, 0, 1],
    diagnosticity: order,
    order: [1, 2, 0],
    disagreement: [false, true, false],
  };
}

const KEPT = {
  'a rating': ['0', '1', '2', '3'],
  'a grade': ['0', '1', '3'],
  'another selection': ['0', '1', '2', '3'],
};

test('a render over the table on screen gives the same page as a fresh one, edit after edit', () => {
  const state = new PageState();
  applyProject(state, '/tmp/border.vrd', project());
  const root = page();
  renderView(root, state, {});

  const edits = [
    ['a rating', () => editDocument(state, 'setCell', 1, 2, 'veryExpected')],
    ['scores in', () => applyScores(state, scoreTicket(state), scores([1, 3, 2, 4]))],
    ['a grade', () => editDocument(state, 'setGrade', 2, 'relevance', 'low')],
    ['a flag', () => editDocument(state, 'cycleFlag', 0)],
    ['a selection', () => (state.selection = { evidence: 3, hypothesis: 1 })],
    ['another selection', () => (state.selection = { evidence: 0, hypothesis: 0 })],
    [
      'a name and notes',
      () => {
        editDocument(state, 'setEvidenceName', 3, 'Convoy seen');
        editDocument(state, 'setEvidenceNotes', 3, 'from the air');
      },
    ],
    ['a sort that reorders rows', () => ops.setSort(state, 'diagnosticity')],
    ['ranked columns', () => ops.toggleRankHypotheses(state)],
    ['a column width', () => editDocument(state, 'setColumnWidth', 1, 90)],
    ['a row added', () => editDocument(state, 'addEvidence')],
    ['a row removed', () => editDocument(state, 'removeEvidence', 1)],
    ['a column added', () => editDocument(state, 'addHypothesis')],
    ['a column removed', () => editDocument(state, 'removeHypothesis', 0)],
    ['enter evidence mode', () => ops.toggleEnterEvidence(state)],
    ['back to scores', () => ops.toggleEnterEvidence(state)],
    // A field that holds a text the state never took shows the state's text again.
    [
      'a refused name',
      () => (root.querySelector('[data-key="ev-name:0"]').value = 'never committed'),
    ],
    [
      'refused header texts',
      () => {
        root.querySelector('[data-key="matrix-name"]').value = 'never committed';
        root.querySelector('[data-key="hyp-name:1"]').value = 'never committed';
      },
    ],
    ['nothing at all', () => {}],
  ];
  for (const [what, edit] of edits) {
    const before = new Map(
      [...root.querySelectorAll('tbody tr')].map((tr) => [tr.dataset.evidence, tr]),
    );
    edit();
    renderView(root, state, {});
    const fresh = page();
    renderView(fresh, state, {});
    assert.deepEqual(shown(root), shown(fresh), what);
    if (KEPT[what]) {
      // The very rows that were on screen, ratings and selection updated in place.
      const after = [...root.querySelectorAll('tbody tr')];
      const kept = after
        .filter((tr) => before.get(tr.dataset.evidence) === tr)
        .map((tr) => tr.dataset.evidence);
      assert.deepEqual(kept.sort(), KEPT[what], what);
    }
  }
});

test('focus and caret stay in a name field of a kept row, and scrolling keeps its place', () => {
  const state = new PageState();
  applyProject(state, '/tmp/border.vrd', project());
  const root = page();
  root.ownerDocument.body.append(root);
  renderView(root, state, {});
  const field = root.querySelector('[data-key="ev-name:2"]');
  field.focus();
  field.setSelectionRange(1, 3);
  const wrap = root.querySelector('.matrix-wrap');

  editDocument(state, 'setCell', 0, 0, 'expected');
  renderView(root, state, {});

  assert.equal(root.ownerDocument.activeElement, field);
  assert.deepEqual([field.selectionStart, field.selectionEnd], [1, 3]);
  assert.equal(root.querySelector('.matrix-wrap'), wrap);
  assert.ok(root.querySelector('[data-key="cell:0:0"]').classList.contains('v-expected'));
});

test('another matrix or document keeps the page parts that show the same, the toolbar part by part', () => {
  const state = new PageState();
  const two = project();
  two.matrices.push(
    matrixRecord('Coast', ['Raid', 'Drill'], [row('1', ['expected', 'unexpected'])]),
  );
  applyProject(state, '/tmp/border.vrd', two);
  const root = page();
  root.ownerDocument.body.append(root);
  renderView(root, state, {});

  const parts = () => [...root.querySelector('.toolbar').children];
  const steps = [
    ['another matrix', () => ops.switchMatrix(state, 1)],
    [
      'a sort the state never took, then the first matrix again',
      () => {
        root.querySelector('[data-key="sort-select"]').value = 'diagnosticity';
        ops.switchMatrix(state, 0);
      },
    ],
    ['another document', () => applyProject(state, '/tmp/coast.vrd', project())],
  ];
  for (const [what, step] of steps) {
    const toolbar = root.querySelector('.toolbar');
    const before = parts();
    const table = root.querySelector('table.matrix');
    const add = root.querySelector('[data-key="add-evidence"]');
    add.focus();
    step();
    renderView(root, state, {});
    const fresh = page();
    renderView(fresh, state, {});
    assert.deepEqual(shown(root), shown(fresh), what);
    // The toolbar stays; only its parts that changed are new. The table is always new.
    assert.equal(root.querySelector('.toolbar'), toolbar, what);
    const kept = parts().map((part) => before.includes(part));
    const changed = {
      'another matrix': ['matrix'],
      'a sort the state never took, then the first matrix again': ['matrix', 'scores'],
      'another document': ['matrix', 'file-name'],
    }[what];
    assert.deepEqual(
      parts()
        .filter((part, i) => !kept[i])
        .map((part) => part.dataset.area ?? part.className),
      changed,
      what,
    );
    assert.notEqual(root.querySelector('table.matrix'), table, what);
    // A kept button keeps the focus.
    assert.equal(root.ownerDocument.activeElement, add, what);
  }
});
