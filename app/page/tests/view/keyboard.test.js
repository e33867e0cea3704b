import test from 'node:test';
import assert from 'node:assert/strict';

import { attachKeyboard } from '../../view/keyboard.js';
import { PageState, applyProject } from '../../model/state.js';
import { evidenceRecord, mainPage, matrixRecord, projectRecord } from '../fixtures.js';

// ---- Fixtures ---------------------------------------------------------------------

function row(number, credibility, relevance) {
  return evidenceRecord(number, { credibility, relevance, values: [null, null, null] });
}

// Three rows whose weight order (high first) is 2, 0, 1; three hypotheses.
function project() {
  return projectRecord([
    matrixRecord(
      'M',
      ['A', 'B', 'C'],
      [row('1', 'medium', 'medium'), row('2', 'low', 'low'), row('3', 'high', 'high')],
    ),
  ]);
}

/**
 * A matrix table as the view draws it (cells in entry order are enough here: the
 * keyboard reads the orders from the state, not from the table), with a name field,
 * a select and a button in it, and a logging controller stand-in.
 */
function matrix({
  selection = { evidence: 0, hypothesis: 0 },
  panelOpen = false,
  setup = () => {},
} = {}) {
  const win = mainPage();
  const doc = win.document;
  const state = new PageState();
  applyProject(state, null, project());
  state.selection = selection;
  setup(state);
  const table = doc.createElement('table');
  table.className = 'matrix';
  const head = table.insertRow();
  const name = doc.createElement('input');
  name.dataset.key = 'hyp-name:0';
  head.insertCell().append(name);
  for (let e = 0; e < 3; e += 1) {
    const tr = table.insertRow();
    for (let h = 0; h < 3; h += 1) {
      const td = tr.insertCell();
      td.setAttribute('role', 'gridcell');
      td.dataset.evidence = String(e);
      td.dataset.hypothesis = String(h);
      td.dataset.key = `cell:${e}:${h}`;
      td.tabIndex = -1;
    }
    const grade = doc.createElement('select');
    tr.insertCell().append(grade);
    const flag = doc.createElement('button');
    tr.insertCell().append(flag);
  }
  doc.getElementById('app').append(table);
  const calls = [];
  const detach = attachKeyboard(table, {
    state,
    setCell: (...args) => calls.push(['setCell', ...args]),
    select: (...args) => calls.push(['select', ...args]),
    openRatingPanel: () => calls.push(['openRatingPanel']),
    closeRatingPanel: () => {
      calls.push(['closeRatingPanel']);
      return panelOpen;
    },
  });
  const press = (target, key, init = {}) => {
    const event = new win.KeyboardEvent('keydown', {
      key,
      bubbles: true,
      cancelable: true,
      ...init,
    });
    target.dispatchEvent(event);
    return { calls: calls.splice(0), prevented: event.defaultPrevented };
  };
  const cell = (e, h) => table.querySelector(`[data-key="cell:${e}:${h}"]`);
  return { table, state, press, cell, detach, doc };
}

// ---- Rating the selected cell ---------------------------------------------------------

test('digits rate the selected cell and n, N, Delete and Backspace make it not applicable', () => {
  const m = matrix({ selection: { evidence: 1, hypothesis: 2 } });
  for (const [key, rating] of [
    ['1', 'veryUnexpected'],
    ['2', 'unexpected'],
    ['3', 'noBearing'],
    ['4', 'expected'],
    ['5', 'veryExpected'],
    ['n', null],
    ['N', null],
    ['Delete', null],
    ['Backspace', null],
  ]) {
    // The selection, not the focused cell, is what the key acts on.
    assert.deepEqual(
      m.press(m.cell(1, 2), key),
      { calls: [['setCell', 1, 2, rating]], prevented: true },
      key,
    );
  }
  for (const key of ['6', '0', 'x', ' ', 'Tab']) {
    assert.deepEqual(m.press(m.cell(1, 2), key), { calls: [], prevented: false }, key);
  }
});

test('Enter opens the panel; Escape closes it, or is left to the page when none is open', () => {
  const open = matrix({ panelOpen: true });
  assert.deepEqual(open.press(open.cell(0, 0), 'Enter'), {
    calls: [['openRatingPanel']],
    prevented: true,
  });
  assert.deepEqual(open.press(open.cell(0, 0), 'Escape'), {
    calls: [['closeRatingPanel']],
    prevented: true,
  });
  const closed = matrix({ panelOpen: false });
  assert.deepEqual(closed.press(closed.cell(0, 0), 'Escape'), {
    calls: [['closeRatingPanel']],
    prevented: false,
  });
});

test('keys in the table controls, with a modifier or without a selection are left alone', () => {
  const m = matrix();
  for (const target of [
    m.table.querySelector('input'),
    m.table.querySelector('select'),
    m.table.querySelector('button'),
  ]) {
    for (const key of ['2', 'Delete', 'ArrowDown', 'Enter']) {
      assert.deepEqual(
        m.press(target, key),
        { calls: [], prevented: false },
        `${key} in ${target.tagName}`,
      );
    }
  }
  for (const modifier of ['ctrlKey', 'altKey', 'metaKey']) {
    assert.deepEqual(
      m.press(m.cell(0, 0), '2', { [modifier]: true }),
      { calls: [], prevented: false },
      modifier,
    );
  }
  const none = matrix({ selection: null });
  assert.deepEqual(none.press(none.cell(0, 0), '2'), { calls: [], prevented: false });
  const gone = matrix({ setup: (state) => (state.project = null) });
  assert.deepEqual(gone.press(gone.cell(0, 0), 'ArrowDown'), { calls: [], prevented: false });
});

test('a detached keyboard no longer acts', () => {
  const m = matrix();
  m.detach();
  assert.deepEqual(m.press(m.cell(0, 0), '3'), { calls: [], prevented: false });
});

// ---- Moving -----------------------------------------------------------------------------

test('arrows move one step in entry order and stop at the edges without scrolling', () => {
  const cases = [
    // [selection, key, new selection or null when it stays]
    [[0, 0], 'ArrowRight', [0, 1]],
    [[0, 1], 'ArrowLeft', [0, 0]],
    [[0, 0], 'ArrowDown', [1, 0]],
    [[2, 1], 'ArrowUp', [1, 1]],
    [[0, 2], 'ArrowRight', null],
    [[0, 0], 'ArrowLeft', null],
    [[0, 0], 'ArrowUp', null],
    [[2, 0], 'ArrowDown', null],
  ];
  for (const [[e, h], key, to] of cases) {
    const m = matrix({ selection: { evidence: e, hypothesis: h } });
    assert.deepEqual(
      m.press(m.cell(e, h), key),
      { calls: to ? [['select', ...to]] : [], prevented: true },
      `${key} from ${e}:${h}`,
    );
  }
});

test('with rows sorted by weight, ArrowDown follows the sorted rows', () => {
  const sorted = (state) => {
    state.enterEvidence = false;
    state.sort = 'weight';
  };
  // Weight order is 2, 0, 1.
  for (const [from, key, to] of [
    [2, 'ArrowDown', 0],
    [0, 'ArrowDown', 1],
    [0, 'ArrowUp', 2],
  ]) {
    const m = matrix({ selection: { evidence: from, hypothesis: 1 }, setup: sorted });
    assert.deepEqual(m.press(m.cell(from, 1), key), {
      calls: [['select', to, 1]],
      prevented: true,
    });
  }
  const last = matrix({ selection: { evidence: 1, hypothesis: 1 }, setup: sorted });
  assert.deepEqual(last.press(last.cell(1, 1), 'ArrowDown'), { calls: [], prevented: true });

  // Enter Evidence mode keeps entry order whatever sort is chosen.
  const entering = matrix({
    selection: { evidence: 2, hypothesis: 1 },
    setup: (state) => (state.sort = 'weight'),
  });
  assert.deepEqual(entering.press(entering.cell(2, 1), 'ArrowDown'), {
    calls: [],
    prevented: true,
  });
});

test('with hypotheses ranked, ArrowRight follows the ranking', () => {
  const ranked = (state) => {
    state.enterEvidence = false;
    state.rankHypotheses = true;
    state.viewCols = [2, 0, 1];
  };
  const m = matrix({ selection: { evidence: 0, hypothesis: 2 }, setup: ranked });
  assert.deepEqual(m.press(m.cell(0, 2), 'ArrowRight'), {
    calls: [['select', 0, 0]],
    prevented: true,
  });
  const end = matrix({ selection: { evidence: 0, hypothesis: 1 }, setup: ranked });
  assert.deepEqual(end.press(end.cell(0, 1), 'ArrowRight'), { calls: [], prevented: true });
});

test('a selection outside the displayed orders leaves arrows alone', () => {
  const m = matrix({ selection: { evidence: 7, hypothesis: 0 } });
  assert.deepEqual(m.press(m.cell(0, 0), 'ArrowDown'), { calls: [], prevented: false });
  assert.deepEqual(m.press(m.cell(0, 0), 'ArrowRight'), { calls: [], prevented: false });
});
