// The rating panel and the matrix keyboard on the real page: the controller, the view and
// the key events as the browser sends them, to whichever element holds focus.

import test from 'node:test';
import assert from 'node:assert/strict';

import {
  MemoryStorage,
  evidenceRecord,
  matrixRecord,
  projectRecord,
  startController,
} from '../fixtures.js';

function row(number) {
  return evidenceRecord(number, { values: [null, null, null] });
}

function project() {
  return projectRecord(
    [matrixRecord('Matrix 1', ['H1', 'H2', 'H3'], [row('1'), row('2'), row('3')])],
    {
      title: 'Untitled',
      lastIndex: '3',
    },
  );
}

// The native side: the unsaved flags it was sent, in order, are in `unsaved`.
function nativeAnswers(unsaved) {
  return {
    take_pending_open: null,
    read_draft: null,
    take_reloaded_work: null,
    new_project: project,
    recent_files: [],
    set_unsaved: ({ unsaved: flag }) => {
      unsaved.push(flag);
      return null;
    },
    set_menu_state: null,
    set_undo_state: null,
    score_matrix: {
      absolute: [0, 0, 0],
      relative: [0, 0, 0],
      legacy: [0, 0, 0],
      legacyWeighted: [0, 0, 0],
      diagnosticity: [0, 0, 0],
      order: [0, 1, 2],
      disagreement: [false, false, false],
    },
  };
}

async function start() {
  const native = { unsaved: [] };
  const {
    window: win,
    doc,
    controller,
  } = await startController({
    answers: nativeAnswers(native.unsaved),
    storage: new MemoryStorage({ 'ach.showWelcome': 'false' }),
    debounceMs: 1,
  });
  const { state } = controller;
  return {
    win,
    doc,
    state,
    controller,
    native,
    cell: (e, h) => doc.querySelector(`[data-key="cell:${e}:${h}"]`),
    panel: () => doc.querySelector('.rating-panel'),
    focused: () => doc.activeElement?.getAttribute('data-key') ?? null,
    /** Presses a key where the focus is, as the browser would. */
    press(key) {
      const event = new win.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
      doc.activeElement.dispatchEvent(event);
      return event.defaultPrevented;
    },
    value: (e, h) => state.project.matrices[0].evidence[e].values[h],
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

test('a matrix rated from the keyboard alone: every key lands on the cell that has focus', async () => {
  const p = await start();
  p.cell(0, 0).focus();
  const keys = [
    '1',
    'ArrowRight',
    '2',
    'ArrowRight',
    '3',
    'ArrowRight',
    'ArrowDown',
    '4',
    'ArrowLeft',
    '5',
    'ArrowLeft',
    'n',
    'ArrowDown',
    'Delete',
    'ArrowRight',
    '2',
  ];
  for (const key of keys) assert.equal(p.press(key), true, key);
  assert.deepEqual(
    p.state.project.matrices[0].evidence.map((r) => r.values),
    [
      ['veryUnexpected', 'unexpected', 'noBearing'],
      [null, 'veryExpected', 'expected'],
      [null, 'unexpected', null],
    ],
  );
  assert.equal(p.focused(), 'cell:2:1');
  assert.ok(p.cell(2, 1).classList.contains('v-unexpected'));
  assert.ok(p.cell(2, 1).classList.contains('selected'));
  assert.ok(p.cell(1, 1).classList.contains('v-veryExpected'));
  assert.equal(p.state.dirty, true);
});

test('"2" typed into a hypothesis name stays in the field', async () => {
  const p = await start();
  const name = p.doc.querySelector('[data-key="hyp-name:0"]');
  name.focus();
  assert.equal(p.press('2'), false);
  assert.equal(p.value(0, 0), null);
  assert.equal(p.state.dirty, false);
});

test('Enter opens the panel on the selected cell; "4" on its close button answers and closes it', async () => {
  const p = await start();
  p.cell(0, 0).focus();
  p.press('ArrowDown');
  assert.equal(p.press('Enter'), true);
  assert.deepEqual([p.panel().dataset.evidence, p.panel().dataset.hypothesis], ['1', '0']);
  assert.equal(p.focused(), 'panel-level:na');

  p.panel().querySelector('.panel-close').focus();
  assert.equal(p.press('4'), true);
  assert.equal(p.panel(), null);
  assert.equal(p.value(1, 0), 'expected');
  assert.equal(p.focused(), 'cell:1:0');
  assert.ok(p.cell(1, 0).classList.contains('v-expected'));
});

test('a panel opened by a click stays through re-renders, which commit its notes; Escape in the notes closes it', async () => {
  const p = await start();
  p.cell(2, 2).dispatchEvent(
    new p.win.MouseEvent('mousedown', { button: 0, bubbles: true, cancelable: true }),
  );
  const panel = p.panel();
  assert.ok(panel);
  assert.equal(p.state.selection.evidence, 2);

  // Rating another cell from outside the panel re-renders the page under it.
  p.controller.setCell(0, 0, 'expected');
  await settle();
  assert.equal(p.panel(), panel);

  const notes = panel.querySelector('textarea');
  notes.focus();
  notes.value = 'Seen by two sources';
  notes.dispatchEvent(new p.win.InputEvent('input', { bubbles: true }));
  // A rebuild while the notes have focus takes their text into the row and leaves the
  // caret where it is.
  p.controller.update();
  assert.equal(p.state.project.matrices[0].evidence[2].notes, 'Seen by two sources');
  assert.equal(p.focused(), 'panel-notes:2');
  assert.equal(p.press('4'), false, 'a digit in the notes is text');
  assert.equal(p.value(2, 2), null);
  assert.equal(p.press('Escape'), true);
  assert.equal(p.panel(), null);
  assert.equal(p.state.project.matrices[0].evidence[2].notes, 'Seen by two sources');
  assert.equal(p.focused(), 'cell:2:2');
  await settle();
  assert.equal(p.native.unsaved.at(-1), true);
});

test('a window resize re-places a dragged panel inside the window', async () => {
  const p = await start();
  let width = 1000;
  Object.defineProperty(p.win, 'innerWidth', { get: () => width });
  p.win.HTMLElement.prototype.getBoundingClientRect = function rect() {
    return new p.win.DOMRect(
      parseFloat(this.style.left) || 0,
      parseFloat(this.style.top) || 0,
      300,
      200,
    );
  };
  p.controller.panelPosition = { left: 650, top: 40 };
  p.cell(0, 0).focus();
  p.press('Enter');
  assert.equal(p.panel().style.left, '650px');
  width = 800;
  p.win.dispatchEvent(new p.win.Event('resize'));
  assert.equal(p.panel().style.left, '500px');
  assert.deepEqual(p.controller.panelPosition, { left: 500, top: 40 });
});
