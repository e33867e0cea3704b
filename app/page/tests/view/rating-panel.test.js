import test from 'node:test';
import assert from 'node:assert/strict';

import { createRatingPanel, clampPanel } from '../../view/rating-panel.js';
import { PageState, applyProject } from '../../model/state.js';
import {
  evidenceRecord,
  mainPage,
  matrixRecord,
  projectRecord,
  editDocument,
} from '../fixtures.js';

// ---- Fixtures ---------------------------------------------------------------------

function row(number, values, notes = '', details = {}) {
  return evidenceRecord(number, { notes, values, ...details });
}

const E1_DETAILS = { code: 'E1', date: '2024-03-01', time: '08:00', type: 'OBSERVATION', link: '' };

function project() {
  return projectRecord([
    matrixRecord(
      'M',
      ['Spy', 'Accident'],
      [
        row('1', ['expected', null], 'first notes', E1_DETAILS),
        row('2', ['veryUnexpected', 'noBearing']),
      ],
    ),
  ]);
}

const PANEL = { width: 300, height: 400 };

/**
 * A page with a window of the given size, whose panel has a fixed size and stands where
 * its inline style puts it (by default 16 px from the bottom-right corner), and a
 * controller stand-in that edits the state as the real one does and logs every call.
 */
function page({ width = 1000, height = 800 } = {}) {
  const win = mainPage();
  const screen = { width, height };
  Object.defineProperty(win, 'innerWidth', { get: () => screen.width });
  Object.defineProperty(win, 'innerHeight', { get: () => screen.height });
  win.HTMLElement.prototype.getBoundingClientRect = function rect() {
    if (!this.classList.contains('rating-panel')) return new win.DOMRect(0, 0, 0, 0);
    const left = this.style.left ? parseFloat(this.style.left) : screen.width - 16 - PANEL.width;
    const top = this.style.top ? parseFloat(this.style.top) : screen.height - 16 - PANEL.height;
    return new win.DOMRect(left, top, PANEL.width, PANEL.height);
  };
  const root = win.document.getElementById('app');
  const state = new PageState();
  applyProject(state, null, project());
  const calls = [];
  let position = null;
  const deps = {
    choose(e, h, rating) {
      calls.push(['choose', e, h, rating]);
      editDocument(state, 'setCell', e, h, rating);
    },
    commitNotes(e, text) {
      calls.push(['commitNotes', e, text]);
      editDocument(state, 'setEvidenceNotes', e, text);
    },
    commitDetail(e, field, text) {
      calls.push(['commitDetail', e, field, text]);
      editDocument(state, 'setEvidenceDetail', e, field, text);
    },
    openLink(link) {
      calls.push(['openLink', link]);
    },
    focusCell(e, h) {
      calls.push(['focusCell', e, h]);
    },
    position: () => position,
    setPosition(left, top) {
      position = { left, top };
    },
  };
  const ratingPanel = createRatingPanel(root, deps);
  return {
    win,
    root,
    state,
    calls,
    ratingPanel,
    screen,
    get position() {
      return position;
    },
    set position(value) {
      position = value;
    },
    panel: () => root.querySelector('.rating-panel'),
    key: (target, key, init = {}) => {
      const event = new win.KeyboardEvent('keydown', {
        key,
        bubbles: true,
        cancelable: true,
        ...init,
      });
      target.dispatchEvent(event);
      return event;
    },
    mouse: (target, type, init = {}) => {
      const event = new win.MouseEvent(type, { bubbles: true, cancelable: true, ...init });
      target.dispatchEvent(event);
      return event;
    },
    openOn(e, h) {
      state.selection = { evidence: e, hypothesis: h };
      return ratingPanel.open(state);
    },
  };
}

const at = (panel) => ({ left: parseFloat(panel.style.left), top: parseFloat(panel.style.top) });

// ---- Content and opening ------------------------------------------------------------

test('the panel shows the cell question, the cell, six answers and the row notes', () => {
  const p = page();
  assert.equal(p.openOn(0, 1), true);
  const panel = p.panel();
  assert.equal(panel.parentElement, p.root);
  assert.equal(panel.getAttribute('role'), 'dialog');
  assert.equal(
    panel.getAttribute('aria-label'),
    'If this hypothesis were true, how expected would this item be?',
  );
  assert.deepEqual([panel.dataset.evidence, panel.dataset.hypothesis], ['0', '1']);
  assert.deepEqual(
    [...panel.children].map(
      (child) => child.dataset.key ?? `${child.tagName.toLowerCase()}.${child.className}`,
    ),
    [
      'panel-close',
      'p.cell-question',
      'header.panel-head',
      'panel-level:veryUnexpected',
      'panel-level:unexpected',
      'panel-level:noBearing',
      'panel-level:expected',
      'panel-level:veryExpected',
      'panel-level:na',
      'label.',
      'panel-notes:0',
      'fieldset.panel-details',
      'panel-indicator:0',
    ],
  );
  const close = panel.querySelector('.panel-close');
  assert.deepEqual([close.textContent, close.getAttribute('aria-label')], ['×', 'Close']);
  assert.equal(panel.querySelector('.cell-question').textContent, panel.getAttribute('aria-label'));
  assert.equal(panel.querySelector('.panel-hypothesis').textContent, 'Accident');
  assert.equal(panel.querySelector('.panel-evidence').textContent, 'Row 1');
  // A reader hears which cell the panel rates and the answer it holds.
  const said = p.win.document.getElementById(panel.getAttribute('aria-describedby'));
  assert.equal(said.textContent, 'Accident, E1 Row 1. Now Not applicable (N).');
  assert.ok(panel.querySelector('.panel-head').contains(said));
  const levels = [...panel.querySelectorAll('[data-key^="panel-level:"]')];
  assert.deepEqual(
    levels.map((b) => [b.querySelector('.swatch').className, b.textContent]),
    [
      ['swatch v-veryUnexpected', 'Very unexpected (1)'],
      ['swatch v-unexpected', 'Unexpected (2)'],
      ['swatch v-noBearing', 'No bearing (3)'],
      ['swatch v-expected', 'Expected (4)'],
      ['swatch v-veryExpected', 'Very expected (5)'],
      ['swatch v-na', 'Not applicable (N)'],
    ],
  );
  const notes = panel.querySelector('textarea');
  assert.equal(notes.id, 'panel-notes');
  assert.equal(notes.getAttribute('aria-label'), 'Notes');
  assert.equal(notes.value, 'first notes');
  assert.equal(panel.querySelector('label').htmlFor, 'panel-notes');
  assert.equal(panel.querySelector('label').textContent, 'Notes');
});

test('opening focuses the answer the cell holds', () => {
  for (const [e, h, key] of [
    [0, 0, 'panel-level:expected'],
    [0, 1, 'panel-level:na'],
    [1, 0, 'panel-level:veryUnexpected'],
  ]) {
    const p = page();
    p.openOn(e, h);
    assert.equal(p.win.document.activeElement.dataset.key, key, `cell ${e}:${h}`);
  }
});

test('without a cell to open on, nothing opens', () => {
  for (const selection of [null, { evidence: 2, hypothesis: 0 }, { evidence: 0, hypothesis: 2 }]) {
    const p = page();
    p.state.selection = selection;
    assert.equal(p.ratingPanel.open(p.state), false);
    assert.equal(p.panel(), null);
  }
  const p = page();
  p.state.project = null;
  p.state.selection = { evidence: 0, hypothesis: 0 };
  assert.equal(p.ratingPanel.open(p.state), false);
});

test('opening on another cell replaces the panel and keeps the notes typed in the first', () => {
  const p = page();
  p.openOn(0, 0);
  p.panel().querySelector('textarea').value = 'typed';
  p.openOn(1, 1);
  assert.equal(p.root.querySelectorAll('.rating-panel').length, 1);
  assert.equal(p.panel().dataset.evidence, '1');
  assert.equal(p.state.project.matrices[0].evidence[0].notes, 'typed');
  // The old panel's cell is not focused: the new panel takes the focus.
  assert.deepEqual(p.calls, [['commitNotes', 0, 'typed']]);
  assert.equal(p.win.document.activeElement.dataset.key, 'panel-level:noBearing');
});

// ---- Answering and closing ------------------------------------------------------------

test('clicking an answer rates the panel cell and closes with focus to it, committing typed notes', () => {
  for (const [key, rating, typed] of [
    ['panel-level:veryExpected', 'veryExpected', null],
    ['panel-level:na', null, 'typed first'],
  ]) {
    const p = page();
    p.openOn(1, 1);
    // The selection moved on after opening; the answer still goes to the panel's cell.
    p.state.selection = { evidence: 0, hypothesis: 0 };
    if (typed !== null) p.panel().querySelector('textarea').value = typed;
    p.panel().querySelector(`[data-key="${key}"]`).click();
    assert.equal(p.panel(), null);
    // Unchanged notes are not committed again: choosing has rendered already.
    assert.deepEqual(p.calls, [
      ['choose', 1, 1, rating],
      ...(typed === null ? [] : [['commitNotes', 1, typed]]),
      ['focusCell', 1, 1],
    ]);
    assert.equal(p.state.project.matrices[0].evidence[1].values[1], rating);
    assert.equal(p.state.project.matrices[0].evidence[1].notes, typed ?? '');
  }
});

test('the close button closes with focus to the cell and changes no rating', () => {
  const p = page();
  p.openOn(0, 0);
  p.panel().querySelector('.panel-close').click();
  assert.equal(p.panel(), null);
  assert.deepEqual(p.calls, [
    ['commitNotes', 0, 'first notes'],
    ['focusCell', 0, 0],
  ]);
  assert.equal(p.state.dirty, false);
});

test('keys in the panel answer outside the notes and type inside them', () => {
  const cases = [
    // [focused control, key, rating chosen (undefined: none), panel still open]
    ['.panel-close', '4', 'expected', false],
    ['[data-key="panel-level:veryUnexpected"]', '5', 'veryExpected', false],
    ['.panel-close', 'n', null, false],
    ['.panel-close', 'N', null, false],
    ['textarea', '4', undefined, true],
    ['textarea', 'n', undefined, true],
    ['.panel-close', 'Delete', null, false],
    ['#panel-date', '4', undefined, true],
    ['#panel-code', 'n', undefined, true],
    ['.panel-close', 'Backspace', null, false],
    ['textarea', 'Backspace', undefined, true],
    ['.panel-close', '6', undefined, true],
  ];
  for (const [selector, key, rating, stays] of cases) {
    const p = page();
    p.openOn(0, 1);
    const target = p.panel().querySelector(selector);
    target.focus();
    const event = p.key(target, key);
    const chose = p.calls.find((call) => call[0] === 'choose');
    assert.deepEqual(
      chose,
      rating === undefined ? undefined : ['choose', 0, 1, rating],
      `${key} on ${selector}`,
    );
    assert.equal(event.defaultPrevented, rating !== undefined, `${key} on ${selector}`);
    assert.equal(p.panel() !== null, stays, `${key} on ${selector}`);
  }
});

test('a digit with Control held is left to the menu', () => {
  const p = page();
  p.openOn(0, 1);
  const event = p.key(p.panel().querySelector('.panel-close'), '1', { ctrlKey: true });
  assert.equal(event.defaultPrevented, false);
  assert.ok(p.panel());
});

test('Escape in the notes closes the panel and keeps what was typed', () => {
  const p = page();
  p.openOn(0, 1);
  const notes = p.panel().querySelector('textarea');
  notes.focus();
  notes.value = 'seen twice';
  const event = p.key(notes, 'Escape');
  assert.equal(event.defaultPrevented, true);
  assert.equal(p.panel(), null);
  assert.equal(p.state.project.matrices[0].evidence[0].notes, 'seen twice');
  assert.equal(p.state.dirty, true);
  assert.deepEqual(p.calls.at(-1), ['focusCell', 0, 1]);
});

test('the notes are committed when the field loses focus, once per change', () => {
  const p = page();
  p.openOn(1, 0);
  const notes = p.panel().querySelector('textarea');
  notes.value = 'from the field';
  notes.dispatchEvent(new p.win.Event('change', { bubbles: true }));
  assert.deepEqual(p.calls, [['commitNotes', 1, 'from the field']]);
  assert.equal(p.state.project.matrices[0].evidence[1].notes, 'from the field');
});

test('closing by the controller commits the notes and does not move focus', () => {
  const p = page();
  assert.equal(p.ratingPanel.close(), false);
  p.openOn(0, 0);
  p.panel().querySelector('textarea').value = 'half typed';
  assert.equal(p.ratingPanel.isOpen(), true);
  assert.equal(p.ratingPanel.close(), true);
  assert.equal(p.ratingPanel.isOpen(), false);
  assert.deepEqual(p.calls, [['commitNotes', 0, 'half typed']]);
});

test('textsDiffer tells whether the notes or a detail field holds uncommitted text', () => {
  const p = page();
  assert.equal(p.ratingPanel.textsDiffer(p.state), false);
  p.openOn(0, 0);
  assert.equal(p.ratingPanel.textsDiffer(p.state), false);
  p.panel().querySelector('textarea').value = 'changed';
  assert.equal(p.ratingPanel.textsDiffer(p.state), true);
  p.panel().querySelector('textarea').value = 'first notes';
  p.panel().querySelector('#panel-type').value = 'REPORT';
  assert.equal(p.ratingPanel.textsDiffer(p.state), true, 'a detail');
  p.panel().querySelector('#panel-type').value = 'OBSERVATION';
  assert.equal(p.ratingPanel.textsDiffer(p.state), false);
  p.state.project.matrices[0].evidence.splice(0, 2);
  assert.equal(p.ratingPanel.textsDiffer(p.state), true, 'its row is gone');
});

// ---- Details ----------------------------------------------------------------------------

const FIELDS = ['code', 'date', 'time', 'type', 'link'];

test("the Details section holds five labelled fields with the row's texts", () => {
  const p = page();
  p.openOn(0, 1);
  const section = p.panel().querySelector('fieldset.panel-details');
  assert.equal(section.querySelector('legend').textContent, 'Details');
  const labels = [...section.querySelectorAll('label')];
  assert.deepEqual(
    labels.map((label) => label.textContent),
    ['Code', 'Date', 'Time', 'Type', 'Source link'],
  );
  for (const [i, field] of FIELDS.entries()) {
    const input = section.querySelector(`[data-key="panel-${field}:0"]`);
    assert.equal(labels[i].htmlFor, input.id, field);
    assert.equal(input.value, E1_DETAILS[field], field);
    assert.equal(input.type, 'text', field);
  }
  assert.equal(section.querySelector('#panel-date').placeholder, 'YYYY-MM-DD');
});

test('a detail is committed when its field changes, and on close only when typed in the panel', () => {
  const p = page();
  p.openOn(0, 0);
  const date = p.panel().querySelector('#panel-date');
  // Any text is kept as typed: the hint is no rule.
  date.value = 'early March';
  date.dispatchEvent(new p.win.Event('change', { bubbles: true }));
  assert.deepEqual(p.calls, [['commitDetail', 0, 'date', 'early March']]);
  assert.equal(p.state.project.matrices[0].evidence[0].date, 'early March');
  assert.equal(p.state.dirty, true);

  // The type was edited elsewhere (the table) while the panel was open; closing keeps it.
  editDocument(p.state, 'setEvidenceDetail', 0, 'type', 'REPORT');
  p.panel().querySelector('#panel-time').value = '09:30';
  p.ratingPanel.close();
  assert.deepEqual(p.calls.slice(1), [
    ['commitNotes', 0, 'first notes'],
    ['commitDetail', 0, 'time', '09:30'],
  ]);
  const e1 = p.state.project.matrices[0].evidence[0];
  assert.deepEqual([e1.date, e1.time, e1.type], ['early March', '09:30', 'REPORT']);
});

test('Open is enabled only for web and file links and hands the link to the host', () => {
  const cases = [
    ['', false],
    ['https://example.org/a', true],
    ['  HTTP://example.org/a  ', true],
    ['file:///home/a.pdf', true],
    ['javascript:alert(1)', false],
    ['data:text/html,x', false],
    ['example.org/a', false],
    ['https://example.org/a b', false],
  ];
  for (const [link, enabled] of cases) {
    const p = page();
    p.openOn(0, 0);
    const field = p.panel().querySelector('#panel-link');
    const open = p.panel().querySelector('[data-key="panel-link-open:0"]');
    assert.equal(open.textContent, 'Open');
    assert.equal(open.disabled, true, 'an empty link');
    field.value = link;
    field.dispatchEvent(new p.win.Event('input', { bubbles: true }));
    assert.equal(open.disabled, !enabled, link);
    open.click();
    assert.deepEqual(
      p.calls.filter((call) => call[0] === 'openLink'),
      enabled ? [['openLink', link.trim()]] : [],
      link,
    );
    assert.ok(p.panel(), 'the panel stays open');
  }
  const p = page();
  p.state.project.matrices[0].evidence[1].link = 'https://example.org/kept';
  p.openOn(1, 0);
  assert.equal(
    p.panel().querySelector('[data-key="panel-link-open:1"]').disabled,
    false,
    'a stored link',
  );
});

// ---- Placement and dragging -----------------------------------------------------------

test('a panel without a remembered place takes its corner; a window too small pulls it in', () => {
  const p = page();
  p.openOn(0, 0);
  assert.deepEqual([p.panel().style.left, p.panel().style.right], ['', '']);

  const small = page({ width: 250, height: 300 });
  small.openOn(0, 0);
  assert.deepEqual(at(small.panel()), { left: 0, top: 0 });
  assert.equal(small.panel().style.right, 'auto');
  assert.equal(small.position, null, 'a forced place is not remembered');
  // Back in a large window, the panel returns to its corner.
  small.screen.width = 1000;
  small.screen.height = 800;
  small.ratingPanel.place();
  assert.equal(small.panel().style.left, '');
});

test('clampPanel keeps the panel inside the window', () => {
  const p = page();
  p.openOn(0, 0);
  for (const [left, top, expected] of [
    [100, 50, { left: 100, top: 50 }],
    [900, 600, { left: 700, top: 400 }],
    [-20, -5, { left: 0, top: 0 }],
  ]) {
    assert.deepEqual(clampPanel(p.panel(), left, top), expected);
    assert.deepEqual(at(p.panel()), expected);
    assert.deepEqual([p.panel().style.right, p.panel().style.bottom], ['auto', 'auto']);
  }
});

function drag(p, from, to, { release = true } = {}) {
  const panel = p.panel();
  const start = p.mouse(panel, 'mousedown', {
    button: 0,
    buttons: 1,
    clientX: from[0],
    clientY: from[1],
  });
  p.mouse(p.win.document.body, 'mousemove', { buttons: 1, clientX: to[0], clientY: to[1] });
  if (release)
    p.mouse(p.win.document.body, 'mouseup', { button: 0, clientX: to[0], clientY: to[1] });
  return start;
}

test('dragging past the right edge stops flush with it, and the panel reopens there', () => {
  const p = page();
  p.openOn(0, 0);
  // The panel starts at (684, 384); the pointer travels 500 right and 100 up.
  const start = drag(p, [700, 400], [1200, 300]);
  assert.equal(start.defaultPrevented, true);
  assert.deepEqual(at(p.panel()), { left: 700, top: 284 });
  assert.deepEqual(p.position, { left: 700, top: 284 });

  p.panel().querySelector('.panel-close').click();
  p.openOn(1, 1);
  assert.deepEqual(at(p.panel()), { left: 700, top: 284 });
});

test('shrinking the window moves a dragged panel back inside and remembers that', () => {
  const p = page();
  p.openOn(0, 0);
  drag(p, [700, 400], [600, 300]);
  assert.deepEqual(at(p.panel()), { left: 584, top: 284 });
  p.screen.width = 700;
  p.screen.height = 500;
  p.ratingPanel.place();
  assert.deepEqual(at(p.panel()), { left: 400, top: 100 });
  assert.deepEqual(p.position, { left: 400, top: 100 });
});

test('presses on controls do not drag the panel', () => {
  for (const selector of ['.panel-close', '.panel-level .swatch', 'textarea', 'label']) {
    const p = page();
    p.openOn(0, 0);
    const target = p.panel().querySelector(selector);
    const down = p.mouse(target, 'mousedown', {
      button: 0,
      buttons: 1,
      clientX: 700,
      clientY: 400,
    });
    p.mouse(p.win.document.body, 'mousemove', { buttons: 1, clientX: 600, clientY: 300 });
    assert.equal(down.defaultPrevented, false, selector);
    assert.equal(p.panel().style.left, '', selector);
  }
});

test('a press on the panel scroll bar does not drag it', () => {
  const p = page();
  p.openOn(0, 0);
  const panel = p.panel();
  Object.defineProperty(panel, 'scrollHeight', { value: 900 });
  Object.defineProperty(panel, 'clientHeight', { value: 398 });
  Object.defineProperty(panel, 'clientWidth', { value: 283 });
  Object.defineProperty(panel, 'clientLeft', { value: 1 });
  // The panel's left edge is at 684: inner width ends at 684 + 1 + 283 = 968.
  const onBar = p.mouse(panel, 'mousedown', { button: 0, buttons: 1, clientX: 970, clientY: 500 });
  assert.equal(onBar.defaultPrevented, false);
  const beside = p.mouse(panel, 'mousedown', { button: 0, buttons: 1, clientX: 960, clientY: 500 });
  assert.equal(beside.defaultPrevented, true);
});

test('a drag ends when the button is found released, or the window loses focus', () => {
  const released = page();
  released.openOn(0, 0);
  drag(released, [700, 400], [600, 300], { release: false });
  released.mouse(released.win.document.body, 'mousemove', {
    buttons: 0,
    clientX: 100,
    clientY: 100,
  });
  released.mouse(released.win.document.body, 'mousemove', {
    buttons: 1,
    clientX: 100,
    clientY: 100,
  });
  assert.deepEqual(at(released.panel()), { left: 584, top: 284 });
  assert.deepEqual(released.position, { left: 584, top: 284 });

  const blurred = page();
  blurred.openOn(0, 0);
  drag(blurred, [700, 400], [650, 350], { release: false });
  blurred.win.dispatchEvent(new blurred.win.Event('blur'));
  assert.deepEqual(blurred.position, { left: 634, top: 334 });
});

test('closing during a drag forgets the place dragged to; a press without a move keeps none', () => {
  const p = page();
  p.openOn(0, 0);
  drag(p, [700, 400], [600, 300], { release: false });
  p.ratingPanel.close();
  assert.equal(p.position, null);
  p.mouse(p.win.document.body, 'mouseup', { button: 0 });
  assert.equal(p.position, null);

  p.openOn(0, 0);
  p.mouse(p.panel(), 'mousedown', { button: 0, buttons: 1, clientX: 700, clientY: 400 });
  p.mouse(p.win.document.body, 'mouseup', { button: 0, clientX: 700, clientY: 400 });
  assert.equal(p.position, null);
  assert.equal(p.panel().style.left, '');
});

test('the panel is placed again whenever its size changes, until it closes', () => {
  const observers = [];
  const p = page();
  p.win.ResizeObserver = class {
    constructor(callback) {
      this.callback = callback;
      this.watched = [];
      observers.push(this);
    }
    observe(node) {
      this.watched.push(node);
    }
    disconnect() {
      this.watched = [];
    }
  };
  p.position = { left: 5000, top: 10 };
  p.openOn(0, 0);
  assert.deepEqual(observers[0].watched, [p.panel()]);
  PANEL.width = 500;
  try {
    observers[0].callback([]);
    assert.deepEqual(at(p.panel()), { left: 500, top: 10 });
  } finally {
    PANEL.width = 300;
  }
  p.ratingPanel.close();
  assert.deepEqual(observers[0].watched, []);
});
